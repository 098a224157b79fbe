#include "HiveloCore/Storage/DiskSpaceReservation.h"

#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace hivelo {

namespace {

std::int64_t availableBytesOf(const std::filesystem::path& folder) {
    return VirtualMemoryReader::readVolumeHeadroom(folder.string(), 0).availableBytes;
}

}  // namespace

void reserveWritableRanges(platform::DataFile& file, const std::filesystem::path& folder,
                           const std::vector<ByteRange>& ranges, std::int64_t fileSize, const std::string& operation) {
    const std::int64_t page = std::max<std::int64_t>(platform::dataFiles().pageSize(), 1);
    std::vector<ByteRange> pages;
    std::int64_t requested = 0;
    for (const auto& range : ranges) {
        if (range.length <= 0 || range.offset >= fileSize) continue;
        std::int64_t start = range.offset / page * page;
        std::int64_t end = std::min(fileSize, saturatingAdd(range.offset, range.length));
        end = std::min(fileSize, saturatingAdd(end, page - 1) / page * page);
        if (end <= start) continue;
        pages.push_back({start, end - start});
        requested = saturatingAdd(requested, end - start);
    }

    for (const auto& range : pages) {
        try {
            file.reserveSpace(range.offset, range.length);
        } catch (const std::system_error& error) {
            const int code = error.code().value();
            if (code == ENOSPC) throw DiskPoolError::insufficientDiskSpace(availableBytesOf(folder), requested);
            if (code != EOPNOTSUPP) throw DiskPoolError::posixFailure(operation, code);
            // No reservation on this file system: the free space has to hold every page asked
            // for, as if none were backed yet. A volume whose free space cannot be read is let
            // through, as pool creation does.
            std::int64_t available = availableBytesOf(folder);
            if (available > 0 && available < requested)
                throw DiskPoolError::insufficientDiskSpace(available, requested);
            return;
        }
    }
}

}  // namespace hivelo

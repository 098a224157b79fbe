#pragma once
// Writing through a shared mapping into a hole of a sparse file on a full volume ends the
// process with SIGBUS. Before the disk lab writes pages that may not be backed yet, it reserves
// them; where the file system cannot reserve space it checks the free space instead.
#include "platform/data_files.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hivelo {

struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

// Reserves every range of `file`, each rounded out to whole pages and clipped to `fileSize`.
// Throws DiskPoolError::insufficientDiskSpace (the volume's free bytes against the bytes asked
// for) when the volume holding `folder` is full, or has too little free space where the file
// system cannot reserve; DiskPoolError::posixFailure(`operation`, errno) on other failures.
void reserveWritableRanges(platform::DataFile& file, const std::filesystem::path& folder,
                           const std::vector<ByteRange>& ranges, std::int64_t fileSize, const std::string& operation);

}  // namespace hivelo

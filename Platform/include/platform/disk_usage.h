#pragma once
// How much disk space the files below a folder take (in place of the file manager's directory
// enumerator with the allocated-size resource values).
#include <cstdint>
#include <filesystem>

namespace platform {

struct FolderUsage {
    std::int64_t allocatedBytes = 0;  // space taken on disk by the regular files counted
    std::int64_t fileCount = 0;       // regular files counted

    bool operator==(const FolderUsage&) const = default;
};

class DiskUsage {
public:
    virtual ~DiskUsage() = default;
    // Walks everything below `folder` (itself followed when it is a link; links below it are
    // neither followed nor counted), hidden entries included, unreadable entries and folders
    // passed over. Sums the allocated size of each regular file (st_blocks, not the length: a
    // sparse file counts what it takes) and stops once `maxFiles` files are counted. All zero
    // when `folder` cannot be read.
    virtual FolderUsage measureFolder(const std::filesystem::path& folder, std::int64_t maxFiles) = 0;
};

// The process-wide backend (the real file system unless a test put a fake in place).
DiskUsage& diskUsage();

}  // namespace platform

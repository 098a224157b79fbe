/*
 * Measures a folder tree by walking it depth first through directory descriptors, counting regular
 * files and their allocated bytes until maxFiles files have been counted. Symbolic links are never
 * followed, neither when an entry is examined nor when a folder is opened. diskUsage() keeps one
 * static LinuxDiskUsage and returns what provide<DiskUsage> gives for it.
 */
#include "platform/disk_usage.h"

#include "platform/provider.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

class LinuxDiskUsage final : public DiskUsage {
public:
    FolderUsage measureFolder(const std::filesystem::path& folder, std::int64_t maxFiles) override {
        FolderUsage usage;
        // A zero or negative limit gives an empty result without opening anything.
        if (maxFiles <= 0) return usage;
        int rootFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0) return usage;
        DIR* root = ::fdopendir(rootFd);
        if (!root) {
            ::close(rootFd);
            return usage;
        }
        // Depth first, each folder before its contents. A folder that cannot be opened (or a
        // tree deeper than the descriptors we may hold) is passed over.
        std::vector<DIR*> stack{root};
        while (!stack.empty()) {
            // Checked before each entry, so fileCount never passes maxFiles; folders still open
            // are closed after the loop.
            if (usage.fileCount >= maxFiles) break;
            DIR* dir = stack.back();
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                ::closedir(dir);
                stack.pop_back();
                continue;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            struct stat st{};
            // The link itself is examined, so a link is neither a regular file nor a folder and is
            // skipped; an entry removed since readdir is skipped too.
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                std::int64_t allocated = 0;
                // st_blocks counts 512-byte units: 8 blocks give 4096 bytes. Either overflow pins
                // the total at the int64 maximum.
                if (__builtin_mul_overflow(static_cast<std::int64_t>(st.st_blocks), std::int64_t{512}, &allocated) ||
                    __builtin_add_overflow(usage.allocatedBytes, allocated, &usage.allocatedBytes))
                    usage.allocatedBytes = std::numeric_limits<std::int64_t>::max();
                ++usage.fileCount;
            } else if (S_ISDIR(st.st_mode)) {
                // O_NOFOLLOW keeps a link put in the folder's place after fstatat from being
                // followed.
                int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0) continue;
                DIR* sub = ::fdopendir(fd);
                if (sub)
                    stack.push_back(sub);
                else
                    ::close(fd);
            }
        }
        for (DIR* dir : stack) ::closedir(dir);
        return usage;
    }
};

}  // namespace

DiskUsage& diskUsage() {
    static LinuxDiskUsage real;
    return provide<DiskUsage>(real);
}

}  // namespace platform

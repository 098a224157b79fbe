#include "Platform/testing/scoped_tmpfs.h"

#include <cerrno>
#include <sched.h>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <sys/mount.h>
#include <unistd.h>

namespace platform::testing {
namespace {

// Mounts made after this live in a mount namespace of the calling thread's own, with nothing
// propagating back: they vanish with the process even when a test crashes before it could
// unmount. Where that is refused, mounts go to the shared namespace and rely on the destructor.
bool isolateMounts() {
    thread_local const bool isolated = [] {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return isolated;
}

}  // namespace

ScopedTmpfs::ScopedTmpfs(std::int64_t sizeBytes) {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/hivelo-tmpfs-XXXXXX";
    if (!::mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
    path_ = folder;
    mount(sizeBytes);
}

ScopedTmpfs::ScopedTmpfs(std::int64_t sizeBytes, const std::filesystem::path& mountPoint) : path_(mountPoint) {
    std::error_code error;
    removeFolder_ = std::filesystem::create_directories(mountPoint, error);
    mount(sizeBytes);
}

void ScopedTmpfs::mount(std::int64_t sizeBytes) {
    isolateMounts();
    const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0700";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) mounted_ = true;
    else error_ = std::strerror(errno);
}

ScopedTmpfs::~ScopedTmpfs() {
    if (mounted_ && ::umount2(path_.c_str(), 0) != 0) (void)::umount2(path_.c_str(), MNT_DETACH);
    if (removeFolder_) ::rmdir(path_.c_str());
}

}  // namespace platform::testing

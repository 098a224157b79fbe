/*
 * Small POSIX file helpers: making private folders, replacing a file atomically through a uniquely
 * named temporary file, reading a bounded regular file, advisory locking on a separate lock file,
 * and renaming a bad file aside under a timestamped name. Failures either throw std::system_error
 * carrying errno or come back as none.
 */
#include "platform/files.h"

#include "platform/dates.h"
#include "platform/uuid.h"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Loops over partial writes and retries on EINTR; when it returns false, errno holds the cause.
bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void ensurePrivateDirectory(const path& directory) {
    if (directory.empty()) throw std::system_error(EINVAL, std::generic_category(), "empty folder path");
    struct stat st{};
    // stat follows links, and a folder that already exists is accepted with whatever mode it has;
    // only folders made here get 0700.
    if (stat(directory.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw std::system_error(ENOTDIR, std::generic_category(), directory.string());
    }
    // Parents are made first; the comparison ends the recursion at the root, whose parent is
    // itself.
    if (directory.has_parent_path() && directory.parent_path() != directory) ensurePrivateDirectory(directory.parent_path());
    // EEXIST is tolerated in case another process made the folder in between.
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("mkdir " + directory.string());
}

void writeFileAtomically(const path& target, std::string_view data, mode_t mode) {
    path folder = target.has_parent_path() ? target.parent_path() : path(".");
    // The temporary file sits in the target's folder so the rename stays on one file system and
    // replaces the target in one step; O_EXCL and O_NOFOLLOW refuse anything already at that name.
    path temp = folder / fmt::format(".{}.tmp-{}", target.filename().string(), newUUIDString());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throwErrno("create " + temp.string());
    int err = 0;
    if (!writeAll(fd, data)) err = errno;
    if (!err && fchmod(fd, mode) != 0) err = errno;  // umask must not widen or narrow the mode
    // Syncing before the rename means the target name never points at content not yet on disk.
    if (!err && fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    // Only the first error is kept; the temporary file is removed whichever step failed.
    if (err) {
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), "write " + target.string());
    }
}

std::optional<std::string> readFile(const path& file, std::size_t maxBytes, bool noFollow) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) return std::nullopt;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (maxBytes != SIZE_MAX && static_cast<std::uint64_t>(st.st_size) > maxBytes)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

path FileLock::lockPathFor(const path& target) { return path(target.string() + ".lock"); }

FileLock::FileLock(const path& target, Mode mode) {
    path lockPath = lockPathFor(target);
    try {
        // Every failure in the constructor returns without setting fd_, so the object then holds
        // no lock.
        if (lockPath.has_parent_path()) ensurePrivateDirectory(lockPath.parent_path());
    } catch (const std::system_error&) {
        return;
    }
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    int rc;
    do {
        rc = ::flock(fd, mode == Mode::exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

std::optional<path> moveAsideCorrupt(const path& file, std::chrono::system_clock::time_point now) {
    path aside = path(file.string() + ".corrupt-" + dates::utcStamp(now));
    std::error_code ec;
    // symlink_status counts even a dangling link as taken; clashes get suffixes -1 up to -99 after
    // the stamp.
    for (int i = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)) && i < 100; ++i)
        aside = path(file.string() + ".corrupt-" + dates::utcStamp(now) + "-" + std::to_string(i));
    if (::rename(file.c_str(), aside.c_str()) != 0) return std::nullopt;
    return aside;
}

}  // namespace platform

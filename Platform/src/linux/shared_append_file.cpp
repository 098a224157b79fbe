/*
 * Appends bytes to a file that several processes may write, rotating it by size into numbered
 * copies. append makes the private parent folder, takes the exclusive FileLock on the file and
 * rotates when the file has reached rotateAtBytes_. It then opens, writes all the bytes and
 * closes, all under that lock, so one process's rotation and writes cannot interleave with
 * another's. readCurrent reads under a shared lock, and removeAll deletes the file and its
 * rotations.
 */
#include "platform/shared_append_file.h"

#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// generic_category lets callers compare the errno value against std::errc values.
[[noreturn]] void throwError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Opens for appending, creating the file 0600 when missing; never follows a link and accepts
// only a regular file.
int openForAppend(const std::filesystem::path& file) {
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = -1;
    // Opens an existing file first; if it is missing, creates it exclusively, and if another
    // process created it in between (EEXIST), tries the plain open again, for at most three
    // rounds.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(file.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) break;
        fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            (void)::fchmod(fd, 0600);  // the umask must not change the mode
        } else if (errno != EEXIST) {
            break;
        }
    }
    // errno here is the one left by the last failed open.
    if (fd < 0) throwError(errno, "open " + file.string());
    struct stat st{};
    // O_NOFOLLOW refuses a final symbolic link, and this check refuses folders, devices and FIFOs;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a reader.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throwError(EINVAL, "open " + file.string() + " (not a regular file)");
    }
    return fd;
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
    while (!bytes.empty()) {
        // Short writes resume where they stopped, and writes interrupted by a signal (EINTR) are
        // retried.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwError(errno, "write " + file.string());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

SharedAppendFile::SharedAppendFile(std::filesystem::path file, std::uint64_t rotateAtBytes, int keptRotations)
    : file_(std::move(file)), rotateAtBytes_(rotateAtBytes), keptRotations_(keptRotations) {}

std::filesystem::path SharedAppendFile::rotatedFile(int number) const {
    // For example, "app.log" with number 2 gives "app.log.2".
    return std::filesystem::path(file_.string() + "." + std::to_string(number));
}

// Called under the exclusive lock; errors are ignored.
void SharedAppendFile::rotateIfDue() const {
    struct stat st{};
    if (::lstat(file_.c_str(), &st) != 0) return;
    // An absent file, or one below the limit, is left as it is.
    if (static_cast<std::uint64_t>(st.st_size) < rotateAtBytes_) return;
    (void)::unlink(rotatedFile(keptRotations_).c_str());
    for (int i = keptRotations_ - 1; i >= 1; --i) {
        const std::filesystem::path from = rotatedFile(i);
        if (::lstat(from.c_str(), &st) == 0) (void)::rename(from.c_str(), rotatedFile(i + 1).c_str());
    }
    (void)::rename(file_.c_str(), rotatedFile(1).c_str());
}

void SharedAppendFile::append(std::string_view bytes) const {
    ensurePrivateDirectory(file_.parent_path());
    FileLock lock(file_);
    rotateIfDue();
    const int fd = openForAppend(file_);
    // The descriptor is closed on both paths, and a write error is rethrown after the close.
    try {
        writeAll(fd, bytes, file_);
    } catch (...) {
        (void)::close(fd);
        throw;
    }
    (void)::close(fd);
}

std::optional<std::string> SharedAppendFile::readCurrent() const {
    struct stat st{};
    // A missing file gives nullopt before any lock is taken.
    if (::lstat(file_.c_str(), &st) != 0) return std::nullopt;
    FileLock lock(file_, FileLock::Mode::shared);
    return readFile(file_, SIZE_MAX, /*noFollow=*/true);
}

void SharedAppendFile::removeAll() const {
    struct stat st{};
    std::optional<FileLock> lock;
    const std::filesystem::path folder = file_.parent_path();
    // removeAll returns without deleting anything when foreignFolder reports true for the parent.
    if (foreignFolder(folder)) return;
    // The lock is taken only when the parent is an existing folder; otherwise the unlinks below
    // run without it.
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) lock.emplace(file_);
    (void)::unlink(file_.c_str());
    for (int i = 1; i <= keptRotations_; ++i) (void)::unlink(rotatedFile(i).c_str());
}

}  // namespace platform

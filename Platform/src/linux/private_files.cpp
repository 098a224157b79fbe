/*
 * Reads a small file that a given user owns, refusing it unless its status passes a set of checks.
 * The path is opened without following a final symlink and checked with fstat through the same
 * descriptor, so the checks and the read both concern one file. The status is judged by
 * checkPrivateFileStatus, and only an accepted file is read, bounded by maxBytes. The result
 * carries a verdict, the contents only when the file is accepted, and an errno for unreadable
 * cases.
 */
#include "Platform/src/linux/private_files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// The first failing check decides the verdict: a root-owned file with mode 0666 read by another
// uid gives otherOwner, not writableByOthers.
PrivateFileVerdict checkPrivateFileStatus(const struct stat& status, uid_t expectedOwner, std::size_t maxBytes) {
    if (S_ISLNK(status.st_mode)) return PrivateFileVerdict::symbolicLink;
    if (!S_ISREG(status.st_mode)) return PrivateFileVerdict::notRegularFile;
    if (status.st_uid != expectedOwner) return PrivateFileVerdict::otherOwner;
    // Only group or other write bits refuse the file; read bits are allowed.
    if (status.st_mode & (S_IWGRP | S_IWOTH)) return PrivateFileVerdict::writableByOthers;
    // A negative size counts as too large, and a size exactly equal to maxBytes is accepted.
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) return PrivateFileVerdict::tooLarge;
    return PrivateFileVerdict::accepted;
}

PrivateFileRead readPrivateFileChecked(const std::filesystem::path& file, std::size_t maxBytes) {
    // The expected owner is the effective uid of this process.
    return readPrivateFileChecked(file, maxBytes, ::geteuid());
}

PrivateFileRead readPrivateFileChecked(const std::filesystem::path& file, std::size_t maxBytes,
                                       std::uint32_t expectedOwner) {
    // O_NONBLOCK: a FIFO planted under the name must not hang us before fstat refuses it.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR: return {PrivateFileVerdict::missing, std::nullopt};
        // With O_NOFOLLOW, a symlink as the last path component makes open fail with ELOOP.
        case ELOOP: return {PrivateFileVerdict::symbolicLink, std::nullopt};
        // Only this case carries an errno; missing and symbolicLink leave it out.
        default: return {PrivateFileVerdict::unreadable, std::nullopt, errno};
        }
    }
    PrivateFileRead result;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result.verdict = PrivateFileVerdict::unreadable;
        result.errnoCode = errno;
    } else {
        result.verdict = checkPrivateFileStatus(status, expectedOwner, maxBytes);
    }
    if (result.verdict == PrivateFileVerdict::accepted) {
        // Read at most one byte past the limit: the file may have grown since fstat.
        std::string data;
        char buffer[16384];
        while (true) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                result.verdict = PrivateFileVerdict::unreadable;
                result.errnoCode = errno;
                break;
            }
            if (n == 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            // With maxBytes 10 and a file that has grown to 20 bytes since fstat, the first read
            // returns 20 and the verdict becomes tooLarge.
            if (data.size() > maxBytes) {
                result.verdict = PrivateFileVerdict::tooLarge;
                break;
            }
        }
        // Contents are set only when every read succeeded and the total stayed within the bound.
        if (result.verdict == PrivateFileVerdict::accepted) result.contents = std::move(data);
    }
    ::close(fd);
    return result;
}

std::optional<std::string> readOwnedPrivateFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // The verdict and errno are dropped, so every outcome other than accepted gives nullopt.
    return readPrivateFileChecked(file, maxBytes).contents;
}

}  // namespace platform

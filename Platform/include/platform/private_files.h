#pragma once
// Reading small files that other programs of the suite drop into a shared folder. Such a file
// is trusted only when it is a regular file of our own user that nobody else may rewrite; a
// symbolic link, a file of another owner or a group/world-writable file is ignored, so another
// local account cannot feed us commands or status.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::size_t kPrivateFileMaxBytes = 64 * 1024;

enum class PrivateFileVerdict {
    accepted,
    missing,             // no such file (or the folder is missing)
    symbolicLink,        // refused by O_NOFOLLOW
    notRegularFile,
    otherOwner,
    writableByOthers,    // group- or world-writable
    tooLarge,
    unreadable,          // any other open/read failure
};

struct PrivateFileRead {
    PrivateFileVerdict verdict = PrivateFileVerdict::missing;
    std::optional<std::string> contents;  // set only when accepted
    int errnoCode = 0;                    // the failure behind `unreadable`
};

// Opens with O_NOFOLLOW, checks the opened file (no race between check and read) and reads it.
// `expectedOwner` defaults to the effective uid of this process.
PrivateFileRead readPrivateFileChecked(const std::filesystem::path& file,
                                       std::size_t maxBytes = kPrivateFileMaxBytes);
PrivateFileRead readPrivateFileChecked(const std::filesystem::path& file, std::size_t maxBytes,
                                       std::uint32_t expectedOwner);

// The contents when the file passes every check, else none.
std::optional<std::string> readOwnedPrivateFile(const std::filesystem::path& file,
                                                std::size_t maxBytes = kPrivateFileMaxBytes);

}  // namespace platform

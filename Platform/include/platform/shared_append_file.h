#pragma once
// A file that several processes append to, such as a log the application and the command-line
// tool share. Every append, with the size check and rotation before it, runs under the exclusive
// lock of FileLock on the file; a reader takes the shared lock, so nobody sees half a line or half
// a rotation.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SharedAppendFile {
public:
    // Before an append, a file that has reached `rotateAtBytes` moves to "<file>.1", the earlier
    // ones one number up, and "<file>.<keptRotations>" is dropped. Creates nothing on disk.
    SharedAppendFile(std::filesystem::path file, std::uint64_t rotateAtBytes, int keptRotations);

    const std::filesystem::path& file() const { return file_; }
    // "<file>.<number>"
    std::filesystem::path rotatedFile(int number) const;

    // Creates the file's folder (0700) when missing, rotates when due and appends `bytes` whole.
    // The file is never opened through a symbolic link, is created 0600 when missing, and must be
    // a regular file. Throws std::system_error naming the step ("open <file>", "write <file>");
    // ForeignFolderError, having changed nothing, when the folder is foreign (see files.h).
    void append(std::string_view bytes) const;

    // The current file's contents, read under the shared lock without following a link; none
    // when it is missing (no lock file is made then), not a regular file, or unreadable.
    std::optional<std::string> readCurrent() const;

    // Removes the file and its rotations, under the lock when the folder exists; errors are ignored,
    // and nothing is removed from a foreign folder.
    void removeAll() const;

private:
    void rotateIfDue() const;

    std::filesystem::path file_;
    std::uint64_t rotateAtBytes_;
    int keptRotations_;
};

}  // namespace platform

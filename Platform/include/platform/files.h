#pragma once
// Atomic state files, private folders and sidecar locks.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

using std::filesystem::path;

// Creates the folder and missing parents with mode 0700 (folders that exist keep theirs).
// Throws std::system_error.
void ensurePrivateDirectory(const path& directory);

// Writes a temporary file beside `target` (O_CREAT|O_EXCL|O_NOFOLLOW, `mode`), fsyncs it and
// renames it over the target. The target's folder must exist. Throws std::system_error;
// on failure the target is untouched and the temporary file removed.
void writeFileAtomically(const path& target, std::string_view data, mode_t mode = 0600);

// The whole file, or none when it is missing, unreadable, not a regular file, or larger
// than `maxBytes`. Symbolic links are followed unless `noFollow`.
std::optional<std::string> readFile(const path& file, std::size_t maxBytes = SIZE_MAX, bool noFollow = false);

// An advisory flock on "<target>.lock", held for the object's lifetime. The lock file is
// created 0600 (with its folder, 0700) when missing.
class FileLock {
public:
    enum class Mode { shared, exclusive };
    explicit FileLock(const path& target, Mode mode = Mode::exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // False when the lock file could not be opened or locked; work goes on unlocked then.
    bool locked() const { return fd_ >= 0; }
    static path lockPathFor(const path& target);

private:
    int fd_ = -1;
};

// Renames a file that failed to decode to "<name>.corrupt-<UTC yyyyMMdd'T'HHmmss'Z'>" so the
// next save cannot destroy it. Returns the new path, or none when nothing was moved.
std::optional<path> moveAsideCorrupt(const path& file,
                                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace platform

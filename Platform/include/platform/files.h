#pragma once
// Atomic state files, private folders and sidecar locks.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

using std::filesystem::path;

// A folder of another user, which a run as root leaves alone: what root made there would be
// root's, and the user could no longer change or remove it (root with the user's HOME: sudo -E,
// a cron job or a service). An ordinary user is kept out of such a folder by the kernel itself.
struct ForeignFolder {
    path folder;            // the folder named, the nearest one above it that exists, or a link on the way
    std::uint32_t owner = 0;
    std::string ownerName;  // the owner's login name; empty when the password database has none

    bool operator==(const ForeignFolder&) const = default;
};

// The folder a file's name lives in: its parent, or "." for a bare name.
path folderOf(const path& file);

// None where this program may create, replace, rename or lock entries in `folder` (made with its
// parents when missing): it does not run as root, or the folder (where it does not exist yet, the
// nearest one above it that does) is root's, or is a folder everyone may write with the sticky
// bit set, as /tmp, where each entry stays its maker's. A symbolic link on the way that another
// user owns makes the folder theirs too: they choose where it leads, and may change it.
std::optional<ForeignFolder> foreignFolder(const path& folder);

// "<folder> belongs to alice (uid 1000), and this program runs as root: run it as alice, or give
// root a home of its own (sudo -H)".
std::string describe(const ForeignFolder& folder);

// What every function here that would change something in a foreign folder throws (EPERM),
// before it changes anything; what() is describe().
class ForeignFolderError : public std::system_error {
public:
    explicit ForeignFolderError(ForeignFolder folder);
    const ForeignFolder& folder() const { return folder_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    ForeignFolder folder_;
    std::string text_;
};

// Throws ForeignFolderError when foreignFolder(folder) names one.
void requireOwnFolder(const path& folder);

// The text of a failure of the functions here: describe() for a foreign folder, else the
// system's text of the error number.
std::string failureText(const std::system_error& error);

// Creates the folder and missing parents with mode 0700 (folders that exist keep theirs).
// Throws std::system_error; ForeignFolderError, having made nothing, where the folder is foreign.
void ensurePrivateDirectory(const path& directory);

// Writes a temporary file beside `target` (`mode`), fsyncs it and renames it over the target,
// then fsyncs the folder. The temporary file has no name while it is written (O_TMPFILE) and is
// named ".<name>.tmp-<uuid>" only for the rename, so a writer killed midway leaves at most that
// one name behind (see removeStaleTemporaryFiles). The target's folder must exist. Throws
// std::system_error (ForeignFolderError for a foreign folder); on failure the target is untouched
// and the temporary file removed.
void writeFileAtomically(const path& target, std::string_view data, std::uint32_t mode = 0600);

// Where `file` leads: while the name is a symbolic link, what it points to (a relative link
// taken from the link's own folder), up to a name that is not a link, which need not exist yet.
// Folders above each name are left as written. Throws std::system_error with ELOOP after 40
// links.
path finalLinkTarget(const path& file);

// For files a user or an installer may place as links (dotfile managers, stow- or Nix-style
// installs): writeFileAtomically on finalLinkTarget(file), so the link stays as it is and the
// file it leads to is replaced (or, when the link leads to nothing yet, made) in its own folder.
// A regular file that is replaced keeps its permission bits (0777; set-id and sticky bits are
// dropped) and its group where this process may set it; where it may not, the default group
// gets no more than others may do. The owner is this process's. `mode` is for a new file only.
// A link that leads to something other than a regular file is refused with EINVAL and nothing
// changes; at the name itself anything is replaced, as writeFileAtomically does. The program's own state
// keeps writeFileAtomically, which replaces whatever is at the name, a link too. Run as root, a
// link that another user owns, or that lies in a foreign folder, is not followed: ForeignFolderError.
void writeFileThroughLinks(const path& file, std::string_view data, std::uint32_t mode = 0600);

// Removes the ".<name>.tmp-*" files that writeFileAtomically left beside `target` when its
// writer was killed. Only safe while holding the lock every writer of `target` takes, so no
// live writer's file can go. Returns how many were removed; errors are ignored, and nothing is
// removed from a foreign folder.
int removeStaleTemporaryFiles(const path& target);

// Removes the name `file` (a link itself, never what it leads to); false when nothing was there.
// Throws std::system_error (ForeignFolderError, having removed nothing, in a foreign folder).
bool removeFile(const path& file);

// What a read of a whole file found.
struct FileRead {
    enum class Outcome {
        read,
        missing,         // no such file, or its folder is missing
        symbolicLink,    // refused: the name is a link and links were not to be followed
        notRegularFile,  // refused: a FIFO, a socket, a device, a folder...
        tooLarge,        // larger than the cap
        unreadable,      // opening or reading failed otherwise; see errnoCode
    };
    Outcome outcome = Outcome::missing;
    std::optional<std::string> contents;  // set only when read
    int errnoCode = 0;                    // behind missing and unreadable
    std::size_t maxBytes = SIZE_MAX;      // the cap it was read with

    // Why nothing was read, in English: "it is a symbolic link", "it is not a regular file",
    // "it is larger than N bytes" or the system's text; empty when read.
    std::string reason() const;
};

// Reads a whole file of at most `maxBytes`. Anything but a regular file is refused, without
// being opened when it is so before the open (a device at the end of a link is never opened),
// and the open never blocks, so a FIFO or a device put there meanwhile cannot hang the caller.
// The size is judged by the bytes read, never more than maxBytes + 1 of them: kernel files
// claim sizes they do not hold (every sysfs file says 4096). With `noFollow` a symbolic link as
// the last component is refused too (folders above it may be links): for the program's own
// state, where a link is not its own. Files a user or an installer places (user defaults, the
// autostart entry, language packs, the release log) and kernel files follow links.
FileRead readFileChecked(const path& file, std::size_t maxBytes = SIZE_MAX, bool noFollow = false);

// The contents of readFileChecked, or none when it read nothing.
std::optional<std::string> readFile(const path& file, std::size_t maxBytes = SIZE_MAX, bool noFollow = false);

// An advisory flock on "<target>.lock", held for the object's lifetime. The lock file is
// created 0600 (with its folder, 0700) when missing, except by `sharedExisting`: a reader's
// shared lock on a lock file that is already there, which creates nothing and fails with ENOENT
// when the file or its folder is missing (and with another error when it is not a regular file).
// No lock is taken in a foreign folder, not even a shared one on a file that is there (it would
// hold up the owner's own writers): EPERM, and foreign() tells whose it is.
class FileLock {
public:
    enum class Mode { shared, exclusive, sharedExisting };
    explicit FileLock(const path& target, Mode mode = Mode::exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // False when the lock file could not be opened or locked; `error()` then tells why.
    bool locked() const { return fd_ >= 0; }
    int error() const { return error_; }  // errno of the failure, 0 when locked
    // The foreign folder that refused the lock, when that was the failure.
    const std::optional<ForeignFolder>& foreign() const { return foreign_; }
    // Why no lock was taken: describe() for a foreign folder, else the system's text of error().
    std::string errorText() const;
    static path lockPathFor(const path& target);

private:
    int fd_ = -1;
    int error_ = 0;
    std::optional<ForeignFolder> foreign_;
};

// A file opened for reading (links followed), closed when destroyed: reads from the current
// position, reads at an offset that leave the position alone, and the open file's size, so size
// and contents come from one file even when the name is replaced meanwhile. The open never
// blocks: a FIFO, socket or device is refused with EINVAL (a folder opens and fails at its first
// read). Failures throw std::filesystem::filesystem_error carrying the path and the errno.
class FileReader {
public:
    explicit FileReader(const path& file);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::int64_t size() const;
    // Up to `count` bytes; 0 at the end of the file.
    std::size_t read(void* buffer, std::size_t count);
    std::size_t readAt(void* buffer, std::size_t count, std::int64_t offset);

private:
    path file_;
    int fd_ = -1;
};

// One write of the whole text to standard error, so that lines of several threads or processes
// never interleave; a failure is ignored (there is nowhere left to report it).
void writeToStandardError(std::string_view text);

// Renames a file that failed to decode to "<name>.corrupt-<UTC yyyyMMdd'T'HHmmss'Z'>" so the
// next save cannot destroy it. Returns the new path, or none when nothing was moved.
std::optional<path> moveAsideCorrupt(const path& file,
                                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Renames `file` (a symbolic link itself, not its target) to "<name>.<tag>-<UTC stamp>", with
// "-1", "-2", ... added when that name is taken; an existing name is never replaced. A regular
// file of ours is then made private (0600), since it may hold what was refused for being
// readable or writable by others. Returns the new path. Throws std::system_error
// (ForeignFolderError, having moved nothing, in a foreign folder).
path moveAside(const path& file, std::string_view tag,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace platform

#include "platform/files.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void throwFileError(const char* what, const path& file) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(errno, std::system_category()));
}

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

namespace {

std::string loginName(uid_t uid) {
    struct passwd pw{};
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name) return result->pw_name;
    return {};
}

ForeignFolder foreignOwnerOf(const path& entry, uid_t owner) {
    return ForeignFolder{entry, static_cast<std::uint32_t>(owner), loginName(owner)};
}

}  // namespace

path folderOf(const path& file) { return file.has_parent_path() ? file.parent_path() : path("."); }

std::optional<ForeignFolder> foreignFolder(const path& folder) {
    // Only root passes the kernel's own check on another user's folder.
    if (::geteuid() != 0) return std::nullopt;
    std::error_code ec;
    path current = folder.empty() ? path(".") : folder;
    if (!current.is_absolute()) current = std::filesystem::absolute(current, ec);
    if (ec) return std::nullopt;
    struct stat st{};
    // A link on the way that another user placed leads wherever they like, now or later.
    path prefix = current.root_path();
    for (const auto& part : current.relative_path()) {
        if (part.empty()) continue;
        prefix /= part;
        if (::lstat(prefix.c_str(), &st) != 0) break;
        if (S_ISLNK(st.st_mode) && st.st_uid != 0) return foreignOwnerOf(prefix, st.st_uid);
    }
    while (::stat(current.c_str(), &st) != 0) {
        // Only a folder still to be made is judged by the one above it; any other failure is
        // the change's own to report.
        if (errno != ENOENT || !current.has_parent_path() || current.parent_path() == current) return std::nullopt;
        current = current.parent_path();
    }
    if (st.st_uid == 0) return std::nullopt;
    // A shared folder such as /tmp: a new entry there is its maker's, and the sticky bit keeps
    // everyone else's as they are.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH)) return std::nullopt;
    return foreignOwnerOf(current, st.st_uid);
}

std::string describe(const ForeignFolder& folder) {
    if (folder.ownerName.empty())
        return fmt::format("{} belongs to uid {}, and this program runs as root: run it as that user, or give root a "
                           "home of its own (sudo -H)",
                           folder.folder.string(), folder.owner);
    return fmt::format("{} belongs to {} (uid {}), and this program runs as root: run it as {}, or give root a home "
                       "of its own (sudo -H)",
                       folder.folder.string(), folder.ownerName, folder.owner, folder.ownerName);
}

// std::system_error's own what() adds the error number's text, "Operation not permitted", which
// would only hide the way out that describe() gives.
ForeignFolderError::ForeignFolderError(ForeignFolder folder)
    : std::system_error(EPERM, std::generic_category(), describe(folder)),
      folder_(std::move(folder)),
      text_(describe(folder_)) {}

void requireOwnFolder(const path& folder) {
    if (auto foreign = foreignFolder(folder)) throw ForeignFolderError(std::move(*foreign));
}

std::string failureText(const std::system_error& error) {
    if (const auto* foreign = dynamic_cast<const ForeignFolderError*>(&error)) return describe(foreign->folder());
    return errnoDescription(error.code().value());
}

namespace {

void makeDirectories(const path& directory) {
    struct stat st{};
    if (stat(directory.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw std::system_error(ENOTDIR, std::generic_category(), directory.string());
    }
    if (directory.has_parent_path() && directory.parent_path() != directory) makeDirectories(directory.parent_path());
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("mkdir " + directory.string());
}

}  // namespace

void ensurePrivateDirectory(const path& directory) {
    if (directory.empty()) throw std::system_error(EINVAL, std::generic_category(), "empty folder path");
    requireOwnFolder(directory);
    makeDirectories(directory);
}

namespace {

std::string temporaryPrefix(const path& target) {
    // Appended piece by piece: "." + name draws a false -Wrestrict from GCC 12.
    std::string prefix(1, '.');
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

// The rename is only durable once the folder's entry is on disk too.
void syncFolder(const path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// What the new file gets: its permission bits, and the group of the file it replaces, if any.
struct NewFileAccess {
    mode_t mode;
    std::optional<gid_t> group;
};

// Writes, gives the file its group and then its mode, and syncs; 0 or the errno of the first
// failure. Callers create it 0600, so nobody reads it meanwhile under a group it was not meant for.
int fillAndSync(int fd, std::string_view data, NewFileAccess access) {
    if (!writeAll(fd, data)) return errno;
    mode_t mode = access.mode;
    // Who may not set that group gets the default one; its members then get no more than
    // everyone else had, since they are not the group the bits were meant for.
    if (access.group && ::fchown(fd, static_cast<uid_t>(-1), *access.group) != 0)
        mode = (mode & ~mode_t{070}) | (mode & ((mode & 07) << 3));
    if (fchmod(fd, mode) != 0) return errno;  // umask must not widen or narrow the mode
    if (fsync(fd) != 0) return errno;
    return 0;
}

// An unnamed file in `folder`, given the name `temp` once it is complete. -1 with errno set
// when unnamed files are unavailable here (file system, no /proc) or the folder is unusable.
int writeUnnamed(const path& folder, const path& temp, std::string_view data, NewFileAccess access) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int err = fillAndSync(fd, data, access);
    if (!err) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) err = errno;
    }
    ::close(fd);
    if (err) {
        errno = err;
        return -1;
    }
    return 0;
}

void replaceFile(const path& target, std::string_view data, NewFileAccess access) {
    path folder = folderOf(target);
    requireOwnFolder(folder);
    path temp = folder / (temporaryPrefix(target) + newUUIDString());
    if (writeUnnamed(folder, temp, data, access) != 0) {
        const int unnamedError = errno;
        // Only a missing feature falls back to a named file; a folder that is missing, not a
        // folder or not writable fails the same way for both.
        if (unnamedError != EOPNOTSUPP && unnamedError != EISDIR && unnamedError != EINVAL &&
            unnamedError != ENOENT && unnamedError != EXDEV && unnamedError != EPERM)
            throw std::system_error(unnamedError, std::generic_category(), "write " + target.string());
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throwErrno("create " + temp.string());
        int err = fillAndSync(fd, data, access);
        if (::close(fd) != 0 && !err) err = errno;
        if (err) {
            ::unlink(temp.c_str());
            throw std::system_error(err, std::generic_category(), "write " + target.string());
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw std::system_error(err, std::generic_category(), "write " + target.string());
    }
    syncFolder(folder);
}

}  // namespace

void writeFileAtomically(const path& target, std::string_view data, std::uint32_t mode) {
    replaceFile(target, data, {static_cast<mode_t>(mode), std::nullopt});
}

namespace {

// Follows `file` while it is a link, handing each link to `onLink` before it is followed.
template <class OnLink>
path followLinks(const path& file, OnLink onLink) {
    path current = file;
    for (int links = 0;; ++links) {
        struct stat st{};
        // Nothing there, or nothing that can be looked at: the write at that name says why.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (links == 40) throw std::system_error(ELOOP, std::generic_category(), "follow " + file.string());
        onLink(current, st);
        std::error_code error;
        const path target = std::filesystem::read_symlink(current, error);
        if (error) throw std::system_error(error, "follow " + current.string());
        // Not normalised: ".." after a linked folder is the kernel's to resolve, as for the link itself.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
}

}  // namespace

path finalLinkTarget(const path& file) {
    return followLinks(file, [](const path&, const struct stat&) {});
}

void writeFileThroughLinks(const path& file, std::string_view data, std::uint32_t mode) {
    // Run as root, a link of another user's, or one in their folder, is theirs to point anywhere:
    // at a system file, say. It is judged before it is followed.
    const path target = followLinks(file, [](const path& link, const struct stat& st) {
        requireOwnFolder(folderOf(link));
        if (::geteuid() == 0 && st.st_uid != 0) throw ForeignFolderError(foreignOwnerOf(link, st.st_uid));
    });
    struct stat st{};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (target != file && exists && !S_ISREG(st.st_mode))
        throw std::system_error(EINVAL, std::generic_category(),
                                "write " + file.string() + ": its link leads to " + target.string() +
                                    ", which is not a regular file");
    // Whoever placed the file chose who may read it; a set-id or sticky bit on a file of
    // settings is no such choice and is not carried over.
    if (exists && S_ISREG(st.st_mode)) replaceFile(target, data, {st.st_mode & mode_t{0777}, st.st_gid});
    else replaceFile(target, data, {static_cast<mode_t>(mode), std::nullopt});
}

int removeStaleTemporaryFiles(const path& target) {
    const path folder = folderOf(target);
    if (foreignFolder(folder)) return 0;
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    std::vector<path> stale;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) stale.push_back(it->path());
    int removed = 0;
    for (const auto& file : stale)
        if (::unlink(file.c_str()) == 0) ++removed;
    return removed;
}

bool removeFile(const path& file) {
    requireOwnFolder(folderOf(file));
    if (::unlink(file.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    throwErrno("remove " + file.string());
}

namespace {

// Opens for reading without blocking: a FIFO would otherwise wait for a writer, and a device
// could wait too, before anything can look at what was opened.
int openForReading(const path& file, bool noFollow) {
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    int fd;
    do {
        fd = ::open(file.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Once the file is known to be regular, reads behave as they would without O_NONBLOCK on every
// file system.
void makeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

std::string FileRead::reason() const {
    switch (outcome) {
    case Outcome::read: return {};
    case Outcome::symbolicLink: return "it is a symbolic link";
    case Outcome::notRegularFile: return "it is not a regular file";
    case Outcome::tooLarge: {
        std::string text = "it is larger than ";  // built piece by piece: GCC 12 -Wrestrict
        text += std::to_string(maxBytes);
        text += " bytes";
        return text;
    }
    case Outcome::missing:
    case Outcome::unreadable: break;
    }
    return errnoDescription(errnoCode ? errnoCode : (outcome == Outcome::missing ? ENOENT : EIO));
}

FileRead readFileChecked(const path& file, std::size_t maxBytes, bool noFollow) {
    FileRead result;
    result.maxBytes = maxBytes;
    auto failed = [&](int error) {
        result.errnoCode = error;
        if (error == ENOENT || error == ENOTDIR) result.outcome = FileRead::Outcome::missing;
        else if (error == ELOOP && noFollow) result.outcome = FileRead::Outcome::symbolicLink;
        else result.outcome = FileRead::Outcome::unreadable;
        return result;
    };
    // Looked at before it is opened: opening a device can do something by itself (a watchdog
    // starts, a tape rewinds), and a link may lead to one. The fstat below still decides.
    struct stat st{};
    if ((noFollow ? ::lstat(file.c_str(), &st) : ::stat(file.c_str(), &st)) != 0) return failed(errno);
    if (noFollow && S_ISLNK(st.st_mode)) {
        result.outcome = FileRead::Outcome::symbolicLink;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.outcome = FileRead::Outcome::notRegularFile;
        return result;
    }
    int fd = openForReading(file, noFollow);
    if (fd < 0) return failed(errno);
    if (fstat(fd, &st) != 0) {
        result.errnoCode = errno;
        result.outcome = FileRead::Outcome::unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        result.outcome = FileRead::Outcome::notRegularFile;
    } else {
        // Judged by what it holds, not by st_size: kernel files claim sizes of their own.
        const std::size_t limit = maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1;
        makeBlocking(fd);
        std::string out;
        char buf[65536];
        result.outcome = FileRead::Outcome::read;
        while (out.size() < limit) {
            ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
            if (n < 0) {
                if (errno == EINTR) continue;
                result.errnoCode = errno;
                result.outcome = FileRead::Outcome::unreadable;
                break;
            }
            if (n == 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        if (result.outcome == FileRead::Outcome::read && out.size() > maxBytes) result.outcome = FileRead::Outcome::tooLarge;
        if (result.outcome == FileRead::Outcome::read) result.contents = std::move(out);
    }
    ::close(fd);
    return result;
}

std::optional<std::string> readFile(const path& file, std::size_t maxBytes, bool noFollow) {
    return readFileChecked(file, maxBytes, noFollow).contents;
}

FileReader::FileReader(const path& file) : file_(file) {
    fd_ = openForReading(file, /*noFollow=*/false);
    if (fd_ < 0) throwFileError("cannot open file", file_);
    struct stat st{};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
        throwFileError("cannot read file attributes", file_);
    }
    // A folder keeps failing at its first read, as it always did.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd_);
        errno = EINVAL;
        throwFileError("not a regular file", file_);
    }
    makeBlocking(fd_);
}

FileReader::~FileReader() { ::close(fd_); }  // a failed close changes nothing that was read

std::int64_t FileReader::size() const {
    struct stat st{};
    if (::fstat(fd_, &st) != 0) throwFileError("cannot read file attributes", file_);
    return static_cast<std::int64_t>(st.st_size);
}

std::size_t FileReader::read(void* buffer, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throwFileError("cannot read file", file_);
    }
}

std::size_t FileReader::readAt(void* buffer, std::size_t count, std::int64_t offset) {
    for (;;) {
        ssize_t n = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throwFileError("cannot read file", file_);
    }
}

void writeToStandardError(std::string_view text) { (void)!::write(STDERR_FILENO, text.data(), text.size()); }

path FileLock::lockPathFor(const path& target) { return path(target.string() + ".lock"); }

FileLock::FileLock(const path& target, Mode mode) {
    path lockPath = lockPathFor(target);
    foreign_ = foreignFolder(folderOf(lockPath));
    if (foreign_) {
        error_ = EPERM;
        return;
    }
    int fd = -1;
    if (mode == Mode::sharedExisting) {
        // flock needs no write access; a reader leaves the folder as it is.
        fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            return;
        }
    } else {
        try {
            if (lockPath.has_parent_path()) ensurePrivateDirectory(lockPath.parent_path());
        } catch (const std::system_error& error) {
            error_ = error.code().value();
            return;
        }
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = errno;
            return;
        }
    }
    int rc;
    do {
        rc = ::flock(fd, mode == Mode::exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

std::string FileLock::errorText() const {
    if (foreign_) return describe(*foreign_);
    return errnoDescription(error_ ? error_ : EIO);
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

namespace {

// Only a regular file of our own is touched; a link is never followed.
void makePrivate(const path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::fchmod(fd, 0600);
    ::close(fd);
}

}  // namespace

path moveAside(const path& file, std::string_view tag, std::chrono::system_clock::time_point now) {
    requireOwnFolder(folderOf(file));
    const std::string base = file.string() + "." + std::string(tag) + "-" + dates::utcStamp(now);
    for (int i = 0; i < 1000; ++i) {
        const path aside = i == 0 ? path(base) : path(base + "-" + std::to_string(i));
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            makePrivate(aside);
            return aside;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) throwErrno("move aside " + file.string());
        // No RENAME_NOREPLACE on this file system: look, then rename.
        struct stat st{};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(file.c_str(), aside.c_str()) != 0) throwErrno("move aside " + file.string());
        makePrivate(aside);
        return aside;
    }
    throw std::system_error(EEXIST, std::generic_category(), "move aside " + file.string());
}

std::optional<path> moveAsideCorrupt(const path& file, std::chrono::system_clock::time_point now) {
    try {
        return moveAside(file, "corrupt", now);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace platform

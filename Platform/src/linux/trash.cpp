#include "Platform/src/linux/trash.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/provider.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The names tried for one item before giving up: "name", "name.2", ... "name.<kMaxNameAttempts>".
constexpr int kMaxNameAttempts = 10'000;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

TrashOutcome outcome(TrashStatus status, int errnoCode = 0) { return {status, errnoCode, std::nullopt}; }

TrashOutcome foreignOutcome(TrashStatus status, ForeignFolder folder) { return {status, EPERM, std::move(folder)}; }

TrashOutcome outcomeFromErrno(int e) {
    switch (e) {
        case ENOENT: return outcome(TrashStatus::notFound, e);
        case ENOTDIR: return outcome(TrashStatus::notDirectory, e);
        case ELOOP: return outcome(TrashStatus::symbolicLink, e);
        default: return outcome(TrashStatus::failed, e);
    }
}

// Opening a component with O_NOFOLLOW failed: tell a link apart from anything else that is not a
// folder, since ELOOP and ENOTDIR are both possible for a link.
TrashOutcome componentFailure(int parentFd, const std::string& name, int e) {
    struct stat st{};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return outcome(TrashStatus::symbolicLink, e);
    return outcomeFromErrno(e);
}

std::optional<fs::path> resolvedPathOf(int fd) {
    std::error_code ec;
    fs::path p = fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(fd), ec);
    if (ec || p.empty() || !p.is_absolute()) return std::nullopt;
    return p;
}

// "/a/b/" and "/a/b" alike, with "." and ".." resolved; "/" stays "/".
fs::path standardised(const fs::path& p) {
    fs::path normal = p.lexically_normal();
    std::string s = normal.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// The part of `inner` below `outer`, or none when `inner` is not strictly below it.
std::optional<std::string> strictlyBelow(const std::string& outer, const std::string& inner) {
    std::string prefix = outer == "/" ? outer : outer + "/";
    if (inner.size() <= prefix.size() || inner.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return inner.substr(prefix.size());
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string localDeletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local)) ::gmtime_r(&now, &local);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

// The name to try on attempt `n` (1-based): the name itself, then "stem.n.ext" ("notes.2.txt",
// ".cache.2", "folder.2"), cut so that "<name>.trashinfo" still fits in NAME_MAX bytes.
std::string candidateName(const std::string& name, int n) {
    constexpr std::size_t kInfoSuffix = sizeof(".trashinfo") - 1;
    std::string stem = name, ext;
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    std::string number = n == 1 ? std::string() : fmt::format(".{}", n);
    std::size_t budget = NAME_MAX - kInfoSuffix;
    if (stem.size() + number.size() + ext.size() > budget) {
        if (ext.size() > budget / 2) ext.clear();
        std::size_t keep = budget - number.size() - ext.size();
        if (stem.size() > keep) {
            // Do not leave half a UTF-8 sequence behind.
            while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
            stem.resize(keep);
        }
    }
    return stem + number + ext;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Moves without ever replacing an item already at the target.
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without RENAME_NOREPLACE: the info file already holds the name for us, so
    // only a stray item left in files/ could be in the way.
    struct stat st{};
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDir, from, toDir, to);
}

// One trash folder opened for moves: its files/ and info/ folders, and how its Path= lines are
// written (absolute for the home trash, relative to the top folder for a "$topdir" trash).
struct TrashTarget {
    Fd top, files, info;
    fs::path topPath;
    std::optional<fs::path> relativeTo;
    dev_t device = 0;
    ino_t inode = 0;
};

// A folder of ours inside `parentFd`, made 0700 when missing; refused when it is a link, not a
// folder, or belongs to someone else.
std::optional<Fd> openOwnFolder(int parentFd, const char* name, uid_t uid, TrashOutcome& failure) {
    if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        failure = outcome(TrashStatus::noTrash, errno);
        return std::nullopt;
    }
    Fd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        failure = outcome(TrashStatus::noTrash, errno);
        return std::nullopt;
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
        failure = outcome(TrashStatus::noTrash, EPERM);
        return std::nullopt;
    }
    return fd;
}

std::optional<TrashTarget> openHomeTrash(TrashOutcome& failure) {
    auto dataHome = paths::dataHome();
    if (!dataHome) {
        failure = outcome(TrashStatus::noTrash, ENOENT);
        return std::nullopt;
    }
    TrashTarget target;
    target.topPath = *dataHome / "Trash";
    try {
        ensurePrivateDirectory(target.topPath);
    } catch (const ForeignFolderError& e) {
        failure = foreignOutcome(TrashStatus::noTrash, e.folder());
        return std::nullopt;
    } catch (const std::system_error& e) {
        failure = outcome(TrashStatus::noTrash, e.code().value());
        return std::nullopt;
    }
    // The home trash may itself be a link the user made; what lies inside it may not.
    target.top = Fd(::open(target.topPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!target.top.valid()) {
        failure = outcome(TrashStatus::noTrash, errno);
        return std::nullopt;
    }
    uid_t uid = ::getuid();
    auto files = openOwnFolder(target.top.get(), "files", uid, failure);
    if (!files) return std::nullopt;
    auto info = openOwnFolder(target.top.get(), "info", uid, failure);
    if (!info) return std::nullopt;
    target.files = std::move(*files);
    target.info = std::move(*info);
    struct stat st{};
    if (::fstat(target.top.get(), &st) != 0) {
        failure = outcome(TrashStatus::noTrash, errno);
        return std::nullopt;
    }
    target.device = st.st_dev;
    target.inode = st.st_ino;
    return target;
}

// The top folder of the file system holding `resolved` (a resolved path on `device`).
std::optional<fs::path> topFolderOf(const fs::path& resolved, dev_t device) {
    fs::path current = resolved;
    while (current != current.root_path()) {
        fs::path parent = current.parent_path();
        struct stat st{};
        if (::lstat(parent.c_str(), &st) != 0) return std::nullopt;
        if (st.st_dev != device) return current;
        current = parent;
    }
    return current;
}

std::optional<TrashTarget> openTopFolderTrash(const fs::path& resolvedFolder, dev_t device, TrashOutcome& failure) {
    auto top = topFolderOf(resolvedFolder, device);
    if (!top) {
        failure = outcome(TrashStatus::noTrash, errno);
        return std::nullopt;
    }
    Fd topFd(::open(top->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!topFd.valid() || ::fstat(topFd.get(), &st) != 0 || st.st_dev != device) {
        failure = outcome(TrashStatus::noTrash, topFd.valid() ? EXDEV : errno);
        return std::nullopt;
    }
    // A drive of another user's, mounted with its top folder theirs: root makes no trash there.
    if (auto foreign = foreignFolder(*top)) {
        failure = foreignOutcome(TrashStatus::noTrash, std::move(*foreign));
        return std::nullopt;
    }
    uid_t uid = ::getuid();
    std::string name = ".Trash-" + std::to_string(uid);
    TrashTarget target;
    auto trashFd = openOwnFolder(topFd.get(), name.c_str(), uid, failure);
    if (!trashFd) return std::nullopt;
    target.top = std::move(*trashFd);
    target.topPath = *top / name;
    auto files = openOwnFolder(target.top.get(), "files", uid, failure);
    if (!files) return std::nullopt;
    auto info = openOwnFolder(target.top.get(), "info", uid, failure);
    if (!info) return std::nullopt;
    target.files = std::move(*files);
    target.info = std::move(*info);
    if (::fstat(target.top.get(), &st) != 0 || st.st_dev != device) {
        failure = outcome(TrashStatus::noTrash, EXDEV);
        return std::nullopt;
    }
    target.device = st.st_dev;
    target.inode = st.st_ino;
    target.relativeTo = *top;
    return target;
}

class LinuxTrashSourceFolder final : public TrashSourceFolder {
public:
    LinuxTrashSourceFolder(Fd fd, fs::path resolved, dev_t device, bool isTopFolder)
        : fd_(std::move(fd)), path_(std::move(resolved)), device_(device), isTopFolder_(isTopFolder) {}

    fs::path path() const override { return path_; }

    TrashListing children() override {
        TrashListing listing;
        // A descriptor of its own, so the listing starts at the beginning every time.
        int fd = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            listing.outcome = outcomeFromErrno(errno);
            return listing;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            listing.outcome = outcomeFromErrno(errno);
            ::close(fd);
            return listing;
        }
        const std::string ownTrash = ".Trash-" + std::to_string(::getuid());
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0) listing.outcome = outcomeFromErrno(errno);
                break;
            }
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (isTopFolder_ && (name == ownTrash || name == ".Trash")) continue;
            listing.names.push_back(std::move(name));
        }
        ::closedir(dir);
        if (!listing.outcome.ok()) listing.names.clear();
        return listing;
    }

    TrashMove moveChildToTrash(const std::string& name) override {
        TrashMove move;
        if (!isPlainName(name)) {
            move.outcome = outcome(TrashStatus::failed, EINVAL);
            return move;
        }
        // Moving an item out changes its folder: root leaves another user's folder as it is.
        if (auto foreign = foreignFolder(path_)) {
            move.outcome = foreignOutcome(TrashStatus::failed, std::move(*foreign));
            return move;
        }
        struct stat child{};
        if (::fstatat(fd_.get(), name.c_str(), &child, AT_SYMLINK_NOFOLLOW) != 0) {
            move.outcome = outcomeFromErrno(errno);
            return move;
        }
        TrashTarget* target = trashTarget(move.outcome);
        if (!target) return move;
        if (child.st_dev == target->device && child.st_ino == target->inode) {
            move.outcome = outcome(TrashStatus::failed, EINVAL);  // the trash itself
            return move;
        }

        fs::path original = path_ / name;
        std::string pathText = original.string();
        if (target->relativeTo) pathText = original.lexically_relative(*target->relativeTo).string();
        const std::string info = trashInfoText(pathText, localDeletionDate());

        for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
            std::string trashedName = candidateName(name, attempt);
            std::string infoName = trashedName + ".trashinfo";
            // The info file comes first and claims the name; only then does the item move.
            Fd infoFd(::openat(target->info.get(), infoName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!infoFd.valid()) {
                if (errno == EEXIST) continue;
                move.outcome = outcome(TrashStatus::failed, errno);
                return move;
            }
            if (!writeAll(infoFd.get(), info) || ::fsync(infoFd.get()) != 0) {
                int e = errno;
                ::unlinkat(target->info.get(), infoName.c_str(), 0);
                move.outcome = outcome(TrashStatus::failed, e);
                return move;
            }
            infoFd.reset();
            if (renameNoReplace(fd_.get(), name.c_str(), target->files.get(), trashedName.c_str()) != 0) {
                int e = errno;
                ::unlinkat(target->info.get(), infoName.c_str(), 0);
                if (e == EEXIST || e == ENOTEMPTY) continue;
                move.outcome = outcomeFromErrno(e);
                return move;
            }
            move.item = TrashedItem{original, target->topPath / "files" / trashedName,
                                    target->topPath / "info" / infoName};
            return move;
        }
        move.outcome = outcome(TrashStatus::failed, EEXIST);
        return move;
    }

private:
    TrashTarget* trashTarget(TrashOutcome& failure) {
        if (target_) return &*target_;
        // Without a home trash nothing moves: its file system is unknown, and an item that
        // belongs there must not end up in a trash at the top of the home file system.
        target_ = openHomeTrash(failure);
        if (!target_) return nullptr;
        if (target_->device == device_) return &*target_;
        target_ = openTopFolderTrash(path_, device_, failure);
        return target_ ? &*target_ : nullptr;
    }

    Fd fd_;
    fs::path path_;
    dev_t device_;
    bool isTopFolder_;
    std::optional<TrashTarget> target_;
};

class FreedesktopTrash final : public Trash {
public:
    TrashFolderOpening openFolderBelow(const fs::path& root, const fs::path& folder) override {
        TrashFolderOpening opening;
        if (!root.is_absolute() || !folder.is_absolute()) {
            opening.outcome = outcome(TrashStatus::outsideRoot, EINVAL);
            return opening;
        }
        fs::path standardRoot = standardised(root);
        auto below = strictlyBelow(standardRoot.string(), standardised(folder).string());
        if (!below) {
            opening.outcome = outcome(TrashStatus::outsideRoot, EPERM);
            return opening;
        }

        std::error_code ec;
        fs::path resolvedRoot = fs::canonical(standardRoot, ec);
        if (ec) {
            opening.outcome = outcomeFromErrno(ec.value());
            return opening;
        }
        Fd current(::open(resolvedRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!current.valid()) {
            opening.outcome = outcomeFromErrno(errno);
            return opening;
        }
        // One folder at a time, never following a link, so a link anywhere below the root is
        // refused instead of leading elsewhere.
        for (const auto& component : fs::path(*below)) {
            std::string name = component.string();
            Fd next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) {
                opening.outcome = componentFailure(current.get(), name, errno);
                return opening;
            }
            current = std::move(next);
        }

        auto resolved = resolvedPathOf(current.get());
        if (!resolved || !strictlyBelow(resolvedRoot.string(), resolved->string())) {
            opening.outcome = outcome(TrashStatus::outsideRoot, EPERM);
            return opening;
        }
        struct stat self{}, parent{};
        if (::fstat(current.get(), &self) != 0 || ::fstatat(current.get(), "..", &parent, 0) != 0) {
            opening.outcome = outcomeFromErrno(errno);
            return opening;
        }
        bool isTopFolder = self.st_dev != parent.st_dev;
        opening.folder =
            std::make_unique<LinuxTrashSourceFolder>(std::move(current), std::move(*resolved), self.st_dev, isTopFolder);
        return opening;
    }
};

}  // namespace

std::string percentEncodePath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep)
            out.push_back(static_cast<char>(c));
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string trashInfoText(const std::string& path, const std::string& deletionDate) {
    return "[Trash Info]\nPath=" + percentEncodePath(path) + "\nDeletionDate=" + deletionDate + "\n";
}

Trash& trash() {
    static FreedesktopTrash real;
    return provide<Trash>(real);
}

}  // namespace platform

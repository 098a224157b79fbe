/*
 * Implements the Linux file backend. LinuxDataFiles creates, opens, inspects and removes files,
 * and hands out LinuxDataFile objects that each own one descriptor and close it when destroyed.
 * Mappings come back as LinuxMapping objects, which own their region and unmap it when destroyed.
 * Failures surface as std::system_error carrying the errno and a short operation name, and the
 * loops here retry calls that a signal interrupted (EINTR). statusOf turns a statx result into the
 * DataFileStatus that both the per-descriptor and the per-path status calls return.
 */
#include "Platform/src/linux/data_files.h"

#include "platform/files.h"
#include "platform/provider.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The generic category lets callers compare the thrown code with std::errc values.
[[noreturn]] void throwErrno(int code, const std::string& what) {
    throw std::system_error(code, std::generic_category(), what);
}

// Reads errno at the moment of the call, so it must come straight after the failing call, before
// anything else can change errno.
[[noreturn]] void throwLastError(const std::string& what) { throwErrno(errno, what); }

// Adds whole seconds and nanoseconds, then converts to TimePoint's duration; e.g. tv_sec 2 and
// tv_nsec 500000000 give 2.5 s after the epoch, truncated if that duration is coarser.
dates::TimePoint timePointOf(const struct statx_timestamp& t) {
    return dates::TimePoint(std::chrono::duration_cast<dates::TimePoint::duration>(std::chrono::seconds(t.tv_sec) +
                                                                                  std::chrono::nanoseconds(t.tv_nsec)));
}

DataFileStatus statusOf(const struct statx& stx) {
    DataFileStatus status;
    // Identity pairs device and inode, so two hard links to one file compare equal, while a file
    // replaced under the same name does not.
    status.identity = {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    status.isRegularFile = S_ISREG(stx.stx_mode);
    status.isSymbolicLink = S_ISLNK(stx.stx_mode);
    status.ownedByCurrentUser = stx.stx_uid == ::geteuid();
    // 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file type
    // bits.
    status.permissions = stx.stx_mode & 07777;
    status.sizeBytes = static_cast<std::int64_t>(stx.stx_size);
    // stx_blocks counts 512-byte units whatever the file system's block size; e.g. 8 blocks is
    // 4096 bytes.
    status.allocatedBytes = static_cast<std::int64_t>(stx.stx_blocks) * 512;
    status.modifiedAt = timePointOf(stx.stx_mtime);
    // Birth time stays unset when the file system does not report it, which the returned mask
    // tells.
    if (stx.stx_mask & STATX_BTIME) status.createdAt = timePointOf(stx.stx_btime);
    return status;
}

// Every statx here asks for this, except the one in removeIfSame, which asks only for the inode.
constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

class LinuxMapping final : public MemoryMapping {
public:
    LinuxMapping(void* address, std::int64_t length) : address_(address), length_(length) {}
    // Unmaps the full length given at construction; copying is deleted, so each region is unmapped
    // once.
    ~LinuxMapping() override { ::munmap(address_, static_cast<std::size_t>(length_)); }
    LinuxMapping(const LinuxMapping&) = delete;
    LinuxMapping& operator=(const LinuxMapping&) = delete;

    std::byte* data() override { return static_cast<std::byte*>(address_); }
    std::int64_t length() const override { return length_; }
    // Only a hint; a failure is ignored.
    void adviseRandomAccess() override { (void)::madvise(address_, static_cast<std::size_t>(length_), MADV_RANDOM); }
    // Clamps to the mapped length; e.g. flush(10000) on a 4096-byte mapping syncs 4096 bytes, and
    // zero or a negative length does nothing. MS_SYNC waits until the write completes.
    void flush(std::int64_t length) override {
        if (length > length_) length = length_;
        if (length <= 0) return;
        if (::msync(address_, static_cast<std::size_t>(length), MS_SYNC) != 0) throwLastError("msync");
    }

private:
    void* address_;
    std::int64_t length_;
};

std::unique_ptr<MemoryMapping> mapOrThrow(std::int64_t length, int flags, int fd, const char* what) {
    // A zero length is refused, and a negative one would turn into a huge size_t, so both are
    // thrown as EINVAL before mmap.
    if (length <= 0) throwErrno(EINVAL, what);
    void* address = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE, flags, fd, 0);
    if (address == MAP_FAILED || address == nullptr) throwLastError(what);
    return std::make_unique<LinuxMapping>(address, length);
}

class LinuxDataFile final : public DataFile {
public:
    explicit LinuxDataFile(int fd) : fd_(fd) {}
    // Closes the descriptor exactly once; copying is deleted so no second object can close it too.
    ~LinuxDataFile() override { ::close(fd_); }
    LinuxDataFile(const LinuxDataFile&) = delete;
    LinuxDataFile& operator=(const LinuxDataFile&) = delete;

    DataFileStatus status() override {
        struct statx stx{};
        // AT_EMPTY_PATH with an empty path makes statx describe the open descriptor itself, so the
        // result holds even after the path is renamed or removed.
        if (::statx(fd_, "", AT_EMPTY_PATH, kStatxMask, &stx) != 0) throwLastError("fstat");
        return statusOf(stx);
    }

    void reserveSpace(std::int64_t offset, std::int64_t length) override {
        if (offset < 0 || length <= 0) throwErrno(EINVAL, "fallocate");
        // Mode 0 allocates real blocks and grows the file size when offset plus length passes the
        // end.
        while (::fallocate(fd_, 0, offset, length) != 0) {
            if (errno != EINTR) throwLastError("fallocate");
        }
    }

    void setLength(std::int64_t length) override {
        // Shrinking discards the data past length; growing adds a range that reads back as zeros.
        while (::ftruncate(fd_, length) != 0) {
            if (errno != EINTR) throwLastError("ftruncate");
        }
    }

    std::unique_ptr<MemoryMapping> mapShared(std::int64_t length) override {
        // Shared mapping: stores through it reach the file, and flush pushes them to storage.
        return mapOrThrow(length, MAP_SHARED, fd_, "mmap");
    }

    // Returns whether O_DIRECT is now set; on false the descriptor keeps buffered I/O. A failing
    // fstatfs does not stop the attempt.
    bool enableDirectIO() override {
        // On tmpfs and ramfs the page cache is the storage itself: there is nothing to bypass,
        // and newer kernels accept O_DIRECT there only as a no-op.
        struct statfs fsInfo{};
        if (::fstatfs(fd_, &fsInfo) == 0 && (fsInfo.f_type == TMPFS_MAGIC || fsInfo.f_type == RAMFS_MAGIC)) return false;
        // Reads the current status flags and adds O_DIRECT so the others stay as they were.
        int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0) return false;
        return ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0;
    }

    // Returns the count actually written, which may be less than count, so a caller wanting
    // everything written must loop.
    std::int64_t writeAt(const void* buffer, std::int64_t count, std::int64_t offset) override {
        for (;;) {
            ssize_t n = ::pwrite(fd_, buffer, static_cast<std::size_t>(count), offset);
            if (n >= 0) return n;
            if (errno != EINTR) throwLastError("pwrite");
        }
    }

    // A return of 0 means the offset is at or past the end of the file.
    std::int64_t readAt(void* buffer, std::int64_t count, std::int64_t offset) override {
        for (;;) {
            ssize_t n = ::pread(fd_, buffer, static_cast<std::size_t>(count), offset);
            if (n >= 0) return n;
            if (errno != EINTR) throwLastError("pread");
        }
    }

    // fsync flushes the data and all metadata; syncData below skips metadata that is not needed to
    // read the data back.
    void syncAll() override {
        if (::fsync(fd_) != 0) throwLastError("fsync");
    }

    void syncData() override {
        if (::fdatasync(fd_) != 0) throwLastError("fdatasync");
    }

    // Offset 0 with length 0 covers the whole file; it is advice only and its result is ignored.
    void dropCachedPages() override { (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED); }

private:
    int fd_;
};

int createExclusiveDescriptor(const fs::path& file, std::uint32_t permissions) {
    requireOwnFolder(folderOf(file));
    // With O_CREAT and O_EXCL the open fails with EEXIST if anything, a link included, already has
    // the name, so this never opens an existing file.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions & 07777);
    if (fd < 0) throwLastError("open " + file.string());
    // The umask may only narrow the mode at creation; the caller asked for exactly this one.
    if (::fchmod(fd, permissions & 07777) != 0) {
        // errno is saved first because close and unlink can overwrite it.
        int code = errno;
        ::close(fd);
        ::unlink(file.c_str());
        // The new file was unlinked above, so a failed call leaves nothing behind.
        throwErrno(code, "fchmod " + file.string());
    }
    return fd;
}

}  // namespace

DataFiles& dataFiles() {
    // Built on first call and kept until exit; what callers receive is whatever provide returns
    // for it.
    static LinuxDataFiles real;
    return provide<DataFiles>(real);
}

std::unique_ptr<DataFile> LinuxDataFiles::createExclusive(const fs::path& file, std::uint32_t permissions) {
    return std::make_unique<LinuxDataFile>(createExclusiveDescriptor(file, permissions));
}

std::unique_ptr<DataFile> LinuxDataFiles::openExisting(const fs::path& file) {
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps the open
    // itself from waiting.
    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throwLastError("open " + file.string());
    // Non-blocking only mattered for opening; transfers on the file behave as usual.
    int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor stays non-blocking.
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<LinuxDataFile>(fd);
}

std::unique_ptr<DataFile> LinuxDataFiles::createScratch(const fs::path& directory, const std::string& fallbackName,
                                                        std::uint32_t permissions) {
    // Even a file without a name takes the folder's space and, for a moment, a name there.
    requireOwnFolder(directory);
    // O_TMPFILE makes a file with no name in that folder; with O_EXCL it can never be linked into
    // the folder later.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, permissions & 07777);
    if (fd >= 0) {
        (void)::fchmod(fd, permissions & 07777);
        return std::make_unique<LinuxDataFile>(fd);
    }
    // EOPNOTSUPP: the file system has no unnamed files; EISDIR/EINVAL: a kernel without them.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throwLastError("open " + directory.string());
    // fallbackName is used as it stands; if something already has that name, O_EXCL makes the call
    // throw.
    fs::path file = directory / fallbackName;
    fd = createExclusiveDescriptor(file, permissions);
    ::unlink(file.c_str());
    return std::make_unique<LinuxDataFile>(fd);
}

std::optional<DataFileStatus> LinuxDataFiles::status(const fs::path& file) {
    struct statx stx{};
    // Every failure, not only a missing file, gives nullopt; a link at the path is described
    // itself, so isSymbolicLink can be true.
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, kStatxMask, &stx) != 0) return std::nullopt;
    return statusOf(stx);
}

bool LinuxDataFiles::removeIfSame(const fs::path& file, const FileIdentity& identity) {
    const fs::path name = file.filename();
    // Refuses names that would point at the folder itself or its parent; e.g. "dir/" has an empty
    // filename.
    if (name.empty() || name == "." || name == "..") throwErrno(EINVAL, "unlink " + file.string());
    const fs::path folder = folderOf(file);
    requireOwnFolder(folder);
    // The check and the unlink both go through this one descriptor: renaming the folder, or
    // putting another folder or a link in its place, cannot turn the unlink onto another file.
    const int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFD < 0) {
        const int code = errno;
        // With O_DIRECTORY a link answers ENOTDIR: it is refused, not taken for "nothing there".
        struct stat entry{};
        // lstat tells a link at the folder path (thrown as ELOOP) apart from a plain file in the
        // path (no folder, so false).
        if (code == ENOTDIR && ::lstat(folder.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            throwErrno(ELOOP, "open " + folder.string());
        if (code == ENOENT || code == ENOTDIR) return false;
        throwErrno(code, "open " + folder.string());
    }
    // Closes folderFD on every return and throw from here on.
    struct FolderCloser {
        int fd;
        ~FolderCloser() { ::close(fd); }
    } closer{folderFD};
    afterFolderOpened();

    struct statx stx{};
    // Looks the name up relative to folderFD without following a link there.
    if (::statx(folderFD, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &stx) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throwLastError("stat " + file.string());
    }
    // A different identity means the name now belongs to another file; it is left in place and
    // false returned.
    if (statusOf(stx).identity != identity) return false;
    if (::unlinkat(folderFD, name.c_str(), 0) != 0) {
        // The entry vanished between the check and the unlink, so nothing was removed.
        if (errno == ENOENT) return false;
        throwLastError("unlink " + file.string());
    }
    return true;
}

std::unique_ptr<MemoryMapping> LinuxDataFiles::mapAnonymous(std::int64_t length) {
    // Private anonymous memory is backed by no file and starts zero-filled; MAP_ANONYMOUS takes -1
    // as the descriptor.
    return mapOrThrow(length, MAP_PRIVATE | MAP_ANONYMOUS, -1, "mmap");
}

std::int64_t LinuxDataFiles::pageSize() {
    long size = ::sysconf(_SC_PAGESIZE);
    // Falls back to 4096 if sysconf reports no size.
    return size > 0 ? size : 4096;
}

}  // namespace platform

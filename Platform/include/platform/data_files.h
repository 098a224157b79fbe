#pragma once
// Files the disk lab maps and measures: pool files and the benchmark's scratch file (in place of
// open, fcntl F_PREALLOCATE/F_NOCACHE/F_FULLFSYNC, ftruncate, mmap, msync and unlink on macOS).
// Linux backend over open (O_NOFOLLOW, O_EXCL, O_TMPFILE), fallocate, ftruncate, mmap
// MAP_SHARED, msync, O_DIRECT, fsync, fdatasync, posix_fadvise, statx and unlinkat.
// Failures throw std::system_error whose code is the errno value, so callers can name the step
// that failed together with its error number.
#include "platform/dates.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Which file an open descriptor or a directory entry is: (st_dev, st_ino).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct DataFileStatus {
    FileIdentity identity;
    bool isRegularFile = false;
    bool isSymbolicLink = false;
    bool ownedByCurrentUser = false;  // owner is this process's effective user
    std::uint32_t permissions = 0;    // the mode's permission bits (07777)
    std::int64_t sizeBytes = 0;
    std::int64_t allocatedBytes = 0;  // 512-byte blocks × 512
    dates::TimePoint modifiedAt;                // the contents' modification time
    std::optional<dates::TimePoint> createdAt;  // birth time, where the file system keeps one

    bool operator==(const DataFileStatus&) const = default;
};

// A mapping of memory, unmapped when destroyed.
class MemoryMapping {
public:
    virtual ~MemoryMapping() = default;
    virtual std::byte* data() = 0;
    virtual std::int64_t length() const = 0;
    // madvise(MADV_RANDOM); advice only, its result is ignored.
    virtual void adviseRandomAccess() = 0;
    // msync(MS_SYNC) of the first `length` bytes (clamped to the mapping). Throws.
    virtual void flush(std::int64_t length) = 0;
};

// An open read-write descriptor, closed when destroyed. Mappings made from it outlive it.
class DataFile {
public:
    virtual ~DataFile() = default;

    // The open file's status (fstat). Throws.
    virtual DataFileStatus status() = 0;
    // Disk space for [offset, offset + length) (fallocate, mode 0); the size grows when the
    // range ends past it. Throws: ENOSPC when the volume is full, EOPNOTSUPP when its file
    // system cannot reserve space.
    virtual void reserveSpace(std::int64_t offset, std::int64_t length) = 0;
    // ftruncate. Throws.
    virtual void setLength(std::int64_t length) = 0;
    // `length` bytes from offset 0, readable, writable and shared with the file. Throws.
    virtual std::unique_ptr<MemoryMapping> mapShared(std::int64_t length) = 0;

    // Switches the descriptor to transfers that bypass the page cache (O_DIRECT). False when
    // the file system refuses, and on memory file systems (tmpfs, ramfs), whose pages are the
    // cache itself; callers then flush and drop the cache around their transfers instead.
    virtual bool enableDirectIO() = 0;
    // pwrite / pread at `offset`, EINTR retried: the bytes moved, 0 at the end of the file.
    // Throws on any error. With direct I/O the buffer, count and offset must be aligned.
    virtual std::int64_t writeAt(const void* buffer, std::int64_t count, std::int64_t offset) = 0;
    virtual std::int64_t readAt(void* buffer, std::int64_t count, std::int64_t offset) = 0;
    // fsync: data and metadata down to the device. Throws.
    virtual void syncAll() = 0;
    // fdatasync. Throws.
    virtual void syncData() = 0;
    // posix_fadvise(POSIX_FADV_DONTNEED) over the whole file: clean cached pages are dropped.
    // Advice only, its result is ignored.
    virtual void dropCachedPages() = 0;
};

class DataFiles {
public:
    virtual ~DataFiles() = default;

    // O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, with exactly `permissions` whatever the umask.
    // Throws (EEXIST when the name is taken, by a link too). Like every call here that makes or
    // removes a name, it throws ForeignFolderError (files.h), having done nothing, in a foreign folder.
    virtual std::unique_ptr<DataFile> createExclusive(const std::filesystem::path& file, std::uint32_t permissions) = 0;
    // O_RDWR | O_NOFOLLOW | O_NONBLOCK: a link in the last component is refused (ELOOP) and a
    // FIFO cannot block the caller. Throws.
    virtual std::unique_ptr<DataFile> openExisting(const std::filesystem::path& file) = 0;
    // A scratch file in `directory` that leaves no name behind: an O_TMPFILE file, or where the
    // file system refuses those, `fallbackName` made as createExclusive makes it and unlinked at
    // once. Throws.
    virtual std::unique_ptr<DataFile> createScratch(const std::filesystem::path& directory,
                                                    const std::string& fallbackName, std::uint32_t permissions) = 0;
    // The entry itself, a link not followed (lstat). None when it cannot be read.
    virtual std::optional<DataFileStatus> status(const std::filesystem::path& file) = 0;
    // Unlinks `file` only while it still is the file `identity` names. The folder is opened once
    // (a link as its last component refused) and the entry checked and unlinked in that folder,
    // so a folder renamed or replaced meanwhile cannot make it delete another file. False when
    // nothing is there or another file took the name. Throws for other failures.
    virtual bool removeIfSame(const std::filesystem::path& file, const FileIdentity& identity) = 0;
    // A private, readable and writable anonymous mapping. Throws.
    virtual std::unique_ptr<MemoryMapping> mapAnonymous(std::int64_t length) = 0;
    // The size of a memory page.
    virtual std::int64_t pageSize() = 0;
};

// The process-wide backend (Linux unless a test put a fake in place).
DataFiles& dataFiles();

}  // namespace platform

#include "QuilKit/Foundation/QuilChecksum.h"

#include "platform/sha256.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quil {
namespace {

// Reads go through a buffer of at most this size; a larger chunk or sample gives the same digest.
constexpr std::int64_t kMaxBuffer = 4 << 20;

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::system_category()));
}

class ReadHandle {
public:
    explicit ReadHandle(const std::filesystem::path& file) : file_(file) {
        do {
            fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) throwFileError("cannot open file", file, errno);
    }
    ~ReadHandle() { ::close(fd_); }  // a failed close changes nothing that was read
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    std::int64_t size() const {
        struct stat st{};
        if (::fstat(fd_, &st) != 0) throwFileError("cannot read file attributes", file_, errno);
        return static_cast<std::int64_t>(st.st_size);
    }

    // One read of up to `count` bytes, at `offset` when given; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t count, std::int64_t offset = -1) {
        for (;;) {
            ssize_t n = offset < 0 ? ::read(fd_, buffer, count) : ::pread(fd_, buffer, count, offset);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throwFileError("cannot read file", file_, errno);
        }
    }

    // Feeds up to `count` bytes from `offset` to the digest, fewer only at the end of the file.
    void feed(platform::Sha256& digest, std::int64_t offset, std::int64_t count) {
        std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 1, kMaxBuffer)));
        while (count > 0) {
            std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count, std::ssize(buffer)));
            std::size_t got = read(buffer.data(), want, offset);
            if (got == 0) break;
            digest.update(buffer.data(), got);
            offset += static_cast<std::int64_t>(got);
            count -= static_cast<std::int64_t>(got);
        }
    }

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

std::string hex(const std::array<std::uint8_t, 32>& digest) { return platform::hexLower(digest.data(), digest.size()); }

}  // namespace

std::string QuilChecksum::sha256(const std::filesystem::path& file, std::int64_t chunkSize) {
    if (chunkSize < 1) throw std::invalid_argument("chunk size must be at least 1 byte");
    ReadHandle handle(file);
    platform::Sha256 digest;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(chunkSize, kMaxBuffer)));
    for (;;) {
        std::size_t got = handle.read(buffer.data(), buffer.size());
        if (got == 0) break;
        digest.update(buffer.data(), got);
    }
    return hex(digest.finish());
}

std::string QuilChecksum::partialFingerprint(const std::filesystem::path& file, std::int64_t sampleBytes) {
    if (sampleBytes < 1) throw std::invalid_argument("sample size must be at least 1 byte");
    // Size and contents come from the same open file, so a rename in between cannot mix two files.
    ReadHandle handle(file);
    const std::int64_t size = handle.size();

    platform::Sha256 digest;
    std::uint8_t sizeBytes[8];
    const auto u = static_cast<std::uint64_t>(size);
    for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    digest.update(sizeBytes, sizeof sizeBytes);

    handle.feed(digest, 0, sampleBytes);
    if (sampleBytes < size) handle.feed(digest, size - sampleBytes, sampleBytes);
    return hex(digest.finish());
}

}  // namespace quil

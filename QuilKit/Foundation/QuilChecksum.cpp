#include "QuilKit/Foundation/QuilChecksum.h"

#include "platform/files.h"
#include "platform/sha256.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quil {
namespace {

// Reads go through a buffer of at most this size; a larger chunk or sample gives the same digest.
constexpr std::int64_t kMaxBuffer = 4 << 20;

// Feeds up to `count` bytes from `offset` to the digest, fewer only at the end of the file.
void feed(platform::FileReader& file, platform::Sha256& digest, std::int64_t offset, std::int64_t count) {
    std::vector<char> buffer(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 1, kMaxBuffer)));
    while (count > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count, std::ssize(buffer)));
        std::size_t got = file.readAt(buffer.data(), want, offset);
        if (got == 0) break;
        digest.update(buffer.data(), got);
        offset += static_cast<std::int64_t>(got);
        count -= static_cast<std::int64_t>(got);
    }
}

std::string hex(const std::array<std::uint8_t, 32>& digest) { return platform::hexLower(digest.data(), digest.size()); }

}  // namespace

std::string QuilChecksum::sha256(const std::filesystem::path& file, std::int64_t chunkSize) {
    if (chunkSize < 1) throw std::invalid_argument("chunk size must be at least 1 byte");
    platform::FileReader reader(file);
    platform::Sha256 digest;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(chunkSize, kMaxBuffer)));
    for (;;) {
        std::size_t got = reader.read(buffer.data(), buffer.size());
        if (got == 0) break;
        digest.update(buffer.data(), got);
    }
    return hex(digest.finish());
}

std::string QuilChecksum::partialFingerprint(const std::filesystem::path& file, std::int64_t sampleBytes) {
    if (sampleBytes < 1) throw std::invalid_argument("sample size must be at least 1 byte");
    // Size and contents come from the same open file, so a rename in between cannot mix two files.
    platform::FileReader reader(file);
    const std::int64_t size = reader.size();

    platform::Sha256 digest;
    std::uint8_t sizeBytes[8];
    const auto u = static_cast<std::uint64_t>(size);
    for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    digest.update(sizeBytes, sizeof sizeBytes);

    feed(reader, digest, 0, sampleBytes);
    if (sampleBytes < size) feed(reader, digest, size - sampleBytes, sampleBytes);
    return hex(digest.finish());
}

}  // namespace quil

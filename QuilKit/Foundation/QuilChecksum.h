#pragma once
// File digests: the SHA-256 of a whole file, streamed in chunks, and a cheap fingerprint from a
// file's size, head and tail.
#include <cstdint>
#include <filesystem>
#include <string>

namespace quil {

struct QuilChecksum {
    QuilChecksum() = delete;

    // 64 lower-case hexadecimal digits. Reads `chunkSize` bytes at a time and never holds more
    // than one chunk. Throws std::filesystem::filesystem_error when the file cannot be opened
    // or read, std::invalid_argument for a chunk size below 1.
    static std::string sha256(const std::filesystem::path& file, std::int64_t chunkSize);

    // SHA-256 over the file size (8 bytes, little-endian), the first `sampleBytes` bytes and,
    // when the file is longer than that, its last `sampleBytes` bytes. Reads at most twice the
    // sample. A change in the middle of a file longer than two samples goes unnoticed. Throws
    // like sha256.
    static std::string partialFingerprint(const std::filesystem::path& file, std::int64_t sampleBytes);
};

}  // namespace quil

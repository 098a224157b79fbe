/*
 * Checks QuilChecksum's two file hashes against independent references. sha256 is compared with
 * the sha256sum tool's output over a patterned file, at chunk sizes from 7 bytes to far past the
 * file length. partialFingerprint is compared with an in-memory SHA-256 over an eight-byte size
 * prefix plus head and tail samples. The helpers build deterministic content and that
 * little-endian size prefix. Missing paths and folders must raise filesystem_error, and chunk or
 * sample sizes of zero or below must raise invalid_argument.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilChecksum.h"
#include "platform/sha256.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

using platform::testing::TempDir;
using platform::testing::writeTextFile;
using quil::QuilChecksum;

namespace {

constexpr const char* kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// What coreutils says, as the independent reference.
std::string sha256sum(const std::filesystem::path& file) {
    std::string command = "/usr/bin/sha256sum '" + file.string() + "'";
    // popen runs the command through the shell; pclose as the unique_ptr deleter closes the pipe
    // on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // An empty result here, or from a short read below, is caught by the size check at the call
    // site rather than compared as a digest.
    if (!pipe) return {};
    std::array<char, 65> digest{};
    // sha256sum prints the 64 hex characters of the digest first, then the file name, so only the
    // first 64 bytes are taken.
    if (std::fread(digest.data(), 1, 64, pipe.get()) != 64) return {};
    return std::string(digest.data(), 64);
}

// Bytes that differ from one position to the next, so a chunk read twice or skipped shows.
std::string patterned(std::size_t size, unsigned seed = 1) {
    std::string out(size, '\0');
    // Different seeds start from different states. All arithmetic is on uint32_t, so it wraps
    // modulo 2^32.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        // Each byte is the top 8 bits of the updated state.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

std::string sizePrefix(std::int64_t size) {
    std::string out(8, '\0');
    // Byte i holds bits 8i to 8i+7, little-endian; for example, 20 gives 0x14 followed by seven
    // zero bytes. The value is cast to uint64 first, so the shift is defined for any input.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(static_cast<std::uint64_t>(size) >> (8 * i));
    return out;
}

}  // namespace

TEST(Checksum, Sha256OfFileMatchesSha256sumForEveryChunkSize) {
    TempDir dir;
    auto file = dir / "data.bin";
    // 1,048,583 bytes, which no tested chunk size below the file length divides evenly, so the
    // last chunk is always short.
    writeTextFile(file, patterned((1 << 20) + 7));
    const std::string expected = sha256sum(file);
    ASSERT_EQ(expected.size(), 64u);
    // The sizes cover a short final chunk, a chunk exactly the file length, and chunks larger than
    // the file, up to 2^40, which must still hash just the file's bytes.
    for (std::int64_t chunk : {7LL, 4096LL, 65536LL, 1LL << 20, (1LL << 20) + 7, 1LL << 21, 1LL << 40})
        EXPECT_EQ(QuilChecksum::sha256(file, chunk), expected) << "chunk " << chunk;

    auto small = dir / "small.bin";
    writeTextFile(small, patterned(1000, 2));
    // Chunk size 1 makes 1000 one-byte reads, the extreme of the chunk loop.
    EXPECT_EQ(QuilChecksum::sha256(small, 1), sha256sum(small));
}

TEST(Checksum, Sha256OfEmptyFileIsDigestOfNoBytes) {
    TempDir dir;
    auto file = dir / "empty";
    writeTextFile(file, "");
    // With no bytes to read, the chunk size cannot affect the digest.
    for (std::int64_t chunk : {1, 64, 1 << 20}) EXPECT_EQ(QuilChecksum::sha256(file, chunk), kEmptySha256);
}

TEST(Checksum, UnreadableFilesAndBadSizesThrow) {
    TempDir dir;
    EXPECT_THROW(QuilChecksum::sha256(dir / "missing", 4096), std::filesystem::filesystem_error);
    EXPECT_THROW(QuilChecksum::partialFingerprint(dir / "missing", 4096), std::filesystem::filesystem_error);
    // A folder opens, but reading it fails.
    EXPECT_THROW(QuilChecksum::sha256(dir.path(), 4096), std::filesystem::filesystem_error);
    EXPECT_THROW(QuilChecksum::partialFingerprint(dir.path(), 4096), std::filesystem::filesystem_error);

    auto file = dir / "x";
    writeTextFile(file, "x");
    // The file exists and is readable, so only the non-positive size can cause the throw.
    EXPECT_THROW(QuilChecksum::sha256(file, 0), std::invalid_argument);
    EXPECT_THROW(QuilChecksum::partialFingerprint(file, -1), std::invalid_argument);
}

TEST(Checksum, PartialFingerprintHashesSizeHeadAndTail) {
    TempDir dir;
    constexpr std::int64_t n = 16;
    // With a sample of 16, each case spells out the expected hash input. At 20 bytes the tail is
    // the last 16 bytes (4 to 19), so bytes 4 to 15 are hashed twice. At 100 bytes the tail starts
    // at 84. At 16 bytes or fewer the whole file appears once and there is no tail.
    struct Case {
        const char* name;
        std::size_t size;
        std::string (*expectedInput)(const std::string& content);
    } cases[] = {
        {"empty: the eight zero size bytes only", 0, [](const std::string&) { return sizePrefix(0); }},
        {"shorter than the sample: size and the whole file once", 10,
         [](const std::string& c) { return sizePrefix(10) + c; }},
        {"exactly the sample: no tail", 16, [](const std::string& c) { return sizePrefix(16) + c; }},
        {"between one and two samples: head and tail overlap", 20,
         [](const std::string& c) { return sizePrefix(20) + c.substr(0, 16) + c.substr(4); }},
        {"longer than two samples: head and tail only", 100,
         [](const std::string& c) { return sizePrefix(100) + c.substr(0, 16) + c.substr(84); }},
    };
    for (const auto& c : cases) {
        auto file = dir / "f.bin";
        // Seeding by size gives every case different content.
        std::string content = patterned(c.size, static_cast<unsigned>(c.size));
        writeTextFile(file, content);
        EXPECT_EQ(QuilChecksum::partialFingerprint(file, n), platform::sha256Hex(c.expectedInput(content))) << c.name;
    }
}

// The file is 3n bytes long, so the head [0, n) and the tail [2n, 3n) leave a middle band [n, 2n)
// that is never read.
TEST(Checksum, PartialFingerprintSeesSizeHeadAndTailButNotTheMiddle) {
    TempDir dir;
    constexpr std::int64_t n = 4096;
    const std::string base = patterned(3 * n);
    auto fingerprint = [&](const std::string& content) {
        auto file = dir / "f.bin";
        writeTextFile(file, content);
        return QuilChecksum::partialFingerprint(file, n);
    };
    const std::string original = fingerprint(base);

    std::string middle = base;
    // Offset n + 100 lies inside the unread middle band, so the fingerprint must not change.
    middle[n + 100] ^= 1;
    EXPECT_EQ(fingerprint(middle), original);

    std::string head = base;
    head[0] ^= 1;
    EXPECT_NE(fingerprint(head), original);

    std::string tail = base;
    tail.back() ^= 1;
    EXPECT_NE(fingerprint(tail), original);

    // Same head and tail bytes, one byte longer.
    std::string longer = base.substr(0, n) + base.substr(n, n) + "x" + base.substr(2 * n);
    EXPECT_NE(fingerprint(longer), original);
}

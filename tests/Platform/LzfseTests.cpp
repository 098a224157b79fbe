#include "Platform/testing/test_support.h"
#include "platform/lzfse.h"
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

using namespace platform;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TEST_FIXTURES_DIR) / "lzfse";

std::string fixture(const std::string& name) { return platform::testing::readTextFile(kFixtures / name); }

// File name -> expected SHA-256 of its decoded output, from the fixtures' own list.
std::map<std::string, std::string> expectedDigests() {
    std::map<std::string, std::string> digests;
    std::istringstream lines(fixture("SHA256SUMS.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string digest, name;
        words >> digest >> name;
        digests[name] = digest;
    }
    return digests;
}

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

std::string le16(std::uint16_t v) { return le32(v).substr(0, 2); }

std::string rawBlock(const std::string& data) { return "bvx-" + le32(static_cast<std::uint32_t>(data.size())) + data; }

std::string lzvnBlock(std::uint32_t rawBytes, const std::string& payload) {
    return "bvxn" + le32(rawBytes) + le32(static_cast<std::uint32_t>(payload.size())) + payload;
}

const std::string kEnd = "bvx$";

// The container fixtures end with "bvx$"; their blocks alone are what precedes it.
std::string withoutEnd(const std::string& stream) { return stream.substr(0, stream.size() - 4); }

struct Fixture {
    const char* name;
    bool bare;  // a bare LZVN payload rather than a container
};
constexpr Fixture kFixtureFiles[] = {
    {"lzvn-block-abc.lzfse", false},
    {"lzfse-v2-block-lorem.lzfse", false},
    {"lzvn-payload-lorem.bin", true},
};

std::optional<std::string> decode(const Fixture& f, std::string_view data, std::size_t cap = kLzfseDefaultOutputCap) {
    return f.bare ? lzvnDecode(data, cap) : lzfseDecode(data, cap);
}

// A "bvx1" block with single-symbol tables (L=4, M=8, D=1, literal 'a') and 7 zero bytes of each
// payload, with the counts and initial states given.
struct V1Fields {
    std::uint32_t rawBytes = 0;
    std::uint32_t literals = 0;
    std::uint32_t matches = 0;
    std::array<std::uint16_t, 4> literalStates{};
    std::uint16_t l = 0, m = 0, d = 0;
};

std::string v1Block(const V1Fields& f) {
    std::string h = "bvx1";
    h += le32(f.rawBytes);
    h += le32(14);  // payload bytes
    h += le32(f.literals);
    h += le32(f.matches);
    h += le32(7);  // literal payload bytes
    h += le32(7);  // L/M/D payload bytes
    h += le32(0);  // literal bits
    for (auto state : f.literalStates) h += le16(state);
    h += le32(0);  // L/M/D bits
    h += le16(f.l) + le16(f.m) + le16(f.d);
    auto table = [](int symbols, int symbol, std::uint16_t states) {
        std::string t;
        for (int i = 0; i < symbols; ++i) t += le16(i == symbol ? states : 0);
        return t;
    };
    h += table(20, 4, 64) + table(20, 8, 64) + table(64, 1, 256) + table(256, 'a', 1024);
    h += std::string(2, '\0');  // the header's padding to four bytes
    return h + std::string(14, '\0');
}

}  // namespace

TEST(Lzfse, FixturesDecodeToTheirPublishedDigests) {
    const auto digests = expectedDigests();
    for (const auto& f : kFixtureFiles) {
        ASSERT_TRUE(digests.count(f.name)) << f.name;
        const auto out = decode(f, fixture(f.name));
        ASSERT_TRUE(out) << f.name;
        EXPECT_EQ(sha256Hex(*out), digests.at(f.name)) << f.name;
    }
    EXPECT_EQ(lzfseDecode(fixture("lzvn-block-abc.lzfse")), fixture("abc-x100.txt"));
    EXPECT_EQ(lzfseDecode(fixture("lzfse-v2-block-lorem.lzfse")), lzvnDecode(fixture("lzvn-payload-lorem.bin")));
}

TEST(Lzfse, StoredBlocksAndEmptyStreams) {
    EXPECT_EQ(lzfseDecode(rawBlock("hello, world") + kEnd), "hello, world");
    EXPECT_EQ(lzfseDecode(rawBlock("") + kEnd), "");
    EXPECT_EQ(lzfseDecode(kEnd), "");
    // Whatever follows the end marker is not part of the stream.
    EXPECT_EQ(lzfseDecode(rawBlock("x") + kEnd + "trailing junk"), "x");
}

TEST(Lzfse, BlocksOfEveryKindFollowOneAnother) {
    const std::string abcBlock = withoutEnd(fixture("lzvn-block-abc.lzfse"));
    const std::string loremBlock = withoutEnd(fixture("lzfse-v2-block-lorem.lzfse"));
    const std::string abc = fixture("abc-x100.txt");
    const std::string lorem = *lzvnDecode(fixture("lzvn-payload-lorem.bin"));

    const auto out = lzfseDecode(rawBlock("head|") + loremBlock + abcBlock + rawBlock("|mid|") + abcBlock + loremBlock + kEnd);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "head|" + lorem + abc + "|mid|" + abc + lorem);
}

TEST(Lzfse, MatchesMayReachIntoEarlierBlocks) {
    // LZVN: match of 4 at distance 3 (0x08 0x03), then end of stream; the distance lies in the stored block.
    const std::string lzvn = std::string("\x08\x03\x06", 3);
    EXPECT_EQ(lzfseDecode(rawBlock("abc") + lzvnBlock(4, lzvn) + kEnd), "abcabca");
    // On its own the same payload points before the start of the output.
    EXPECT_FALSE(lzfseDecode(lzvnBlock(4, lzvn) + kEnd));
}

TEST(Lzfse, VersionOneHeaderBlock) {
    // Single-symbol tables, so every state has a fixed successor and no payload bits are read:
    // literals are all 'a', and the one L/M/D entry is L=4, M=8, D=1.
    const std::string block = v1Block({.rawBytes = 12, .literals = 4, .matches = 1});
    ASSERT_EQ(block.size(), 772u + 14u);

    EXPECT_EQ(lzfseDecode(block + kEnd), std::string(12, 'a'));
    EXPECT_EQ(lzfseDecode(block + rawBlock("!") + kEnd), std::string(12, 'a') + "!");
    EXPECT_FALSE(lzfseDecode(block.substr(0, block.size() - 1) + kEnd));
    // Frequencies adding up to more than the table's states.
    std::string overfull = block;
    overfull.replace(50 + 2 * 5, 2, le16(1));
    EXPECT_FALSE(lzfseDecode(overfull + kEnd));
}

TEST(Lzfse, InitialStatesOutsideTheirTablesAreRejected) {
    // Blocks with nothing to decode, so a state is never used and only the header's range check can
    // tell a bad one: without it these would decode to "!" (in any build, sanitizers or not).
    const struct {
        const char* what;
        V1Fields fields;
        bool decodes;
    } cases[] = {
        {"every state at its largest", {.literalStates = {1023, 1023, 1023, 1023}, .l = 63, .m = 63, .d = 255}, true},
        {"L state 64", {.l = 64}, false},
        {"M state 64", {.m = 64}, false},
        {"D state 256", {.d = 256}, false},
        {"first literal state 1024", {.literalStates = {1024, 0, 0, 0}}, false},
        {"last literal state 1024", {.literalStates = {0, 0, 0, 1024}}, false},
        {"L state 65535", {.l = 65535}, false},
    };
    for (const auto& c : cases) {
        const auto out = lzfseDecode(v1Block(c.fields) + rawBlock("!") + kEnd);
        EXPECT_EQ(out, c.decodes ? std::optional<std::string>("!") : std::nullopt) << c.what;
    }
}

TEST(Lzfse, OutputCapIsHonouredExactly) {
    for (const auto& f : kFixtureFiles) {
        const std::string data = fixture(f.name);
        const auto full = decode(f, data);
        ASSERT_TRUE(full) << f.name;
        EXPECT_EQ(decode(f, data, full->size()), full) << f.name;
        EXPECT_FALSE(decode(f, data, full->size() - 1)) << f.name;
    }
    EXPECT_FALSE(lzfseDecode(rawBlock("abcd") + kEnd, 3));
    EXPECT_FALSE(lzfseDecode(rawBlock("ab") + rawBlock("cd") + kEnd, 3));
}

TEST(Lzfse, DamagedContainersGiveNone) {
    const std::string lorem = fixture("lzfse-v2-block-lorem.lzfse");
    const struct {
        const char* what;
        std::string stream;
    } cases[] = {
        {"empty", ""},
        {"missing end marker", withoutEnd(lorem)},
        {"stored block, no end marker", rawBlock("abc")},
        {"unknown block", "bvx?" + le32(0) + kEnd},
        {"stored block longer than the input", "bvx-" + le32(100) + "abc" + kEnd},
        {"LZVN payload longer than the input", "bvxn" + le32(3) + le32(100) + "\xe3" "abc\x06" + kEnd},
        {"LZVN block shorter than announced", lzvnBlock(4, "\xe3" "abc\x06") + kEnd},
        {"LZVN block longer than announced", lzvnBlock(2, "\xe3" "abc\x06") + kEnd},
        {"LZVN block without end opcode", lzvnBlock(3, "\xe3" "abc") + kEnd},
        {"cut inside a header", lorem.substr(0, 20)},
    };
    for (const auto& c : cases) EXPECT_FALSE(lzfseDecode(c.stream)) << c.what;
}

TEST(Lzfse, LzvnInstructions) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string payload;
        std::optional<std::string> expected;
    } cases[] = {
        {"previous-distance match before any distance", "\xe1" "a" "\xf9\x06"s, std::nullopt},
        {"small distance with literals", "\x48\x01" "a" "\x06"s, "aaaaa"s},          // L=1 M=4 D=1
        {"repeat the previous distance", "\x48\x01" "a" "\xf3\x06"s, "aaaaaaaa"s},
        {"large literal run", "\xe0\x00"s + std::string(16, 'z') + "\x06"s, std::string(16, 'z')},
        {"medium distance", "\xe2" "ab" "\xa0\x08\x00\x06"s, "ababa"s},            // L=0 M=3 D=2
        {"large distance", "\xe2" "ab" "\x07\x02\x00\x06"s, "ababa"s},
        {"no-ops are skipped", "\x0e\x16\xe1" "q" "\x06"s, "q"s},
        {"distance zero", "\xe1" "a" "\x00\x00\x06"s, std::nullopt},
        {"distance before the start", "\xe1" "a" "\x00\x02\x06"s, std::nullopt},
        {"undefined opcode 0x1e", "\xe1" "a" "\x1e\x06"s, std::nullopt},
        {"undefined opcode 0x70", "\xe1" "a" "\x70\x06"s, std::nullopt},
        {"undefined opcode 0xd0", "\xe1" "a" "\xd0\x06"s, std::nullopt},
        {"literals past the payload", "\xe5" "ab"s, std::nullopt},
        {"operand cut off", "\xe1" "a" "\x07\x01"s, std::nullopt},
        {"no end of stream", "\xe1" "a"s, std::nullopt},
        {"empty", ""s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lzvnDecode(c.payload), c.expected) << c.what;
}

// Every prefix and every single-byte change of each fixture must decode safely (this is what the
// sanitizer build watches). A container cut anywhere loses its end marker, so it gives none; a bare
// payload decodes in full once its end opcode is in.
TEST(Lzfse, TruncatedAndCorruptedFixturesNeverMisbehave) {
    for (const auto& f : kFixtureFiles) {
        const std::string data = fixture(f.name);
        const auto full = decode(f, data);
        ASSERT_TRUE(full) << f.name;
        const std::size_t endOpcode = f.bare ? data.find_last_not_of('\0') : data.size() - 1;

        for (std::size_t cut = 0; cut < data.size(); ++cut) {
            const auto out = decode(f, std::string_view(data).substr(0, cut));
            if (f.bare && cut > endOpcode) {
                EXPECT_EQ(out, full) << f.name << " cut at " << cut;
            } else {
                EXPECT_FALSE(out) << f.name << " cut at " << cut;
            }
        }

        const std::size_t cap = 2 * full->size();
        for (std::size_t at = 0; at < data.size(); ++at) {
            for (unsigned char mask : {0x01, 0xff}) {
                std::string damaged = data;
                damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ mask);
                const auto out = decode(f, damaged, cap);
                if (out) {
                    EXPECT_LE(out->size(), cap) << f.name << " byte " << at;
                }
            }
        }
    }
}

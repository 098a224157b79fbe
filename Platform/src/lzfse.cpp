#include "platform/lzfse.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// Every length, offset and count below comes from untrusted bytes. Each one is checked against
// what is actually there before use; the output never grows past the caller's limit.

namespace platform {
namespace {

constexpr std::uint32_t kMagicEnd = 0x24787662;  // "bvx$"
constexpr std::uint32_t kMagicRaw = 0x2d787662;  // "bvx-"
constexpr std::uint32_t kMagicV1 = 0x31787662;   // "bvx1"
constexpr std::uint32_t kMagicV2 = 0x32787662;   // "bvx2"
constexpr std::uint32_t kMagicLzvn = 0x6e787662; // "bvxn"

constexpr int kLSymbols = 20, kMSymbols = 20, kDSymbols = 64, kLiteralSymbols = 256;
constexpr int kLStates = 64, kMStates = 64, kDStates = 256, kLiteralStates = 1024;
constexpr int kFreqCount = kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols;

constexpr std::size_t kV1HeaderSize = 772;  // the v1 header struct, padded to 4 bytes
constexpr std::size_t kV2FixedHeaderSize = 32;

// v2 packs counts into 20-bit fields; v1 headers are held to the same widths.
constexpr std::uint32_t kMaxFieldValue = (1u << 20) - 1;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t leN(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

std::uint64_t field(std::uint64_t packed, int shift, int width) {
    return (packed >> shift) & ((std::uint64_t{1} << width) - 1);
}

// Output with a hard size limit. Matches may reach back into anything already decoded,
// including earlier blocks.
class Sink {
public:
    Sink(std::string& out, std::size_t limit) : out_(out), limit_(limit) {}

    bool literals(const unsigned char* p, std::size_t n) {
        if (n > limit_ - out_.size()) return false;
        out_.append(reinterpret_cast<const char*>(p), n);
        return true;
    }

    bool match(std::size_t distance, std::size_t length) {
        if (distance == 0 || distance > out_.size() || length > limit_ - out_.size()) return false;
        const std::size_t start = out_.size();
        out_.resize(start + length);
        char* to = out_.data() + start;
        const char* from = to - distance;
        if (distance >= length) {
            std::memcpy(to, from, length);
        } else {
            // The match overlaps the bytes it produces, so it repeats them: copy forwards, byte by byte.
            for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
        }
        return true;
    }

    std::size_t size() const { return out_.size(); }

private:
    std::string& out_;
    std::size_t limit_;
};

// ---------------------------------------------------------------------------------------------
// LZVN

// Decodes LZVN instructions up to the end-of-stream opcode. False on any damage, on running
// out of payload first, or on output past the sink's limit.
bool decodeLzvn(std::string_view payload, Sink& sink) {
    const unsigned char* p = bytes(payload);
    const std::size_t n = payload.size();
    std::size_t i = 0;
    std::size_t previousDistance = 0;  // none yet

    while (true) {
        if (i >= n) return false;
        const unsigned op = p[i];
        std::size_t literalCount = 0, matchLength = 0, distance = previousDistance, opLength = 1;
        auto need = [&](std::size_t len) { return n - i >= len; };

        if (op == 0x06) return true;                  // end of stream
        if (op == 0x0e || op == 0x16) { ++i; continue; }  // no-op
        if (op >= 0xf0) {                             // match with the previous distance
            if (op == 0xf0) {
                if (!need(2)) return false;
                matchLength = p[i + 1] + 16u;
                opLength = 2;
            } else {
                matchLength = op & 0x0f;
            }
        } else if (op >= 0xe0) {  // literals only
            if (op == 0xe0) {
                if (!need(2)) return false;
                literalCount = p[i + 1] + 16u;
                opLength = 2;
            } else {
                literalCount = op & 0x0f;
            }
        } else if ((op >= 0x70 && op < 0x80) || (op >= 0xd0 && op < 0xe0)) {
            return false;  // undefined
        } else if (op >= 0xa0 && op < 0xc0) {  // 101LLMMM DDDDDDMM DDDDDDDD
            if (!need(3)) return false;
            const unsigned word = le16(p + i + 1);
            literalCount = (op >> 3) & 3;
            matchLength = (((op & 7) << 2) | (word & 3)) + 3;
            distance = word >> 2;
            opLength = 3;
        } else {  // LLMMMxxx: small, previous or large distance
            literalCount = op >> 6;
            matchLength = ((op >> 3) & 7) + 3;
            switch (op & 7) {
            case 6:
                if (op < 0x40) return false;  // the remaining x6 slots below 0x40 are undefined
                break;
            case 7:
                if (!need(3)) return false;
                distance = le16(p + i + 1);
                opLength = 3;
                break;
            default:
                if (!need(2)) return false;
                distance = ((op & 7u) << 8) | p[i + 1];
                opLength = 2;
                break;
            }
        }

        i += opLength;
        if (literalCount > n - i) return false;
        if (!sink.literals(p + i, literalCount)) return false;
        i += literalCount;
        if (matchLength > 0) {
            if (!sink.match(distance, matchLength)) return false;
            previousDistance = distance;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// LZFSE: tANS tables and the backward bit stream

struct LiteralEntry {
    std::uint8_t bits = 0;
    std::uint8_t symbol = 0;
    std::uint16_t delta = 0;
};

struct ValueEntry {
    std::uint8_t totalBits = 0;  // state bits + extra value bits
    std::uint8_t valueBits = 0;
    std::uint16_t delta = 0;
    std::uint32_t base = 0;
};

// Walks the states of a normalized frequency table: each symbol owns a run of `freq` consecutive
// states. Every next-state range stays inside [0, states) for any frequency in [1, states], so a
// damaged table cannot push a state out of bounds. False when the frequencies add up to more
// than the number of states; states past the sum stay zero (a fixed state, harmless).
template <typename Visit>
bool forEachState(int states, const std::uint16_t* freq, int symbols, Visit visit) {
    int next = 0;
    const int stateLeadingZeros = std::countl_zero(static_cast<std::uint32_t>(states));
    for (int symbol = 0; symbol < symbols; ++symbol) {
        const int f = freq[symbol];
        if (f == 0) continue;
        if (f > states - next) return false;
        const int k = std::countl_zero(static_cast<std::uint32_t>(f)) - stateLeadingZeros;
        const int j0 = ((2 * states) >> k) - f;
        for (int j = 0; j < f; ++j) {
            if (j < j0)
                visit(next + j, symbol, k, ((f + j) << k) - states);
            else
                visit(next + j, symbol, k - 1, (j - j0) << (k - 1));
        }
        next += f;
    }
    return true;
}

struct ValueCodes {
    std::array<std::uint8_t, 64> bits{};
    std::array<std::uint32_t, 64> base{};
};

ValueCodes makeValueCodes(std::initializer_list<std::uint8_t> extraBits) {
    ValueCodes codes;
    std::uint32_t base = 0;
    std::size_t i = 0;
    for (auto b : extraBits) {
        codes.bits[i] = b;
        codes.base[i] = base;
        base += 1u << b;
        ++i;
    }
    return codes;
}

const ValueCodes& lCodes() {
    static const ValueCodes codes =
        makeValueCodes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8});
    return codes;
}

const ValueCodes& mCodes() {
    static const ValueCodes codes =
        makeValueCodes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11});
    return codes;
}

const ValueCodes& dCodes() {
    static const ValueCodes codes = [] {
        std::initializer_list<std::uint8_t> bits = {
            0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
            6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11,
            12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
        return makeValueCodes(bits);
    }();
    return codes;
}

template <std::size_t States>
bool buildValueTable(std::array<ValueEntry, States>& table, const std::uint16_t* freq, int symbols,
                     const ValueCodes& codes) {
    table.fill(ValueEntry{});
    return forEachState(static_cast<int>(States), freq, symbols, [&](int state, int symbol, int k, int delta) {
        auto& e = table[static_cast<std::size_t>(state)];
        e.valueBits = codes.bits[static_cast<std::size_t>(symbol)];
        e.totalBits = static_cast<std::uint8_t>(k + e.valueBits);
        e.delta = static_cast<std::uint16_t>(delta);
        e.base = codes.base[static_cast<std::size_t>(symbol)];
    });
}

// Bits written forwards by the encoder, read here from the end of the payload towards its start,
// most recently written bits first.
class BackwardBits {
public:
    // `finalBits` (in [-7, 0]) tells how many bits of the last byte are padding.
    bool init(const unsigned char* begin, const unsigned char* end, int finalBits) {
        if (finalBits > 0 || finalBits < -7) return false;
        const std::size_t first = finalBits == 0 ? 7 : 8;
        if (static_cast<std::size_t>(end - begin) < first) return false;
        begin_ = begin;
        pos_ = end - first;
        accum_ = leN(pos_, first);
        count_ = static_cast<int>(8 * first) + finalBits;
        return (accum_ >> count_) == 0;  // the padding bits must be zero
    }

    // Tops the accumulator up with whole bytes; near the start it takes what is left.
    void refill() {
        std::size_t want = static_cast<std::size_t>((63 - count_) / 8);
        const std::size_t left = static_cast<std::size_t>(pos_ - begin_);
        if (want > left) want = left;
        if (want == 0) return;
        pos_ -= want;
        accum_ = (accum_ << (8 * want)) | leN(pos_, want);
        count_ += static_cast<int>(8 * want);
    }

    // Reading past the stream sets `failed()` and yields 0, which keeps every state in range.
    std::uint32_t pull(int n) {
        if (n > count_) {
            failed_ = true;
            return 0;
        }
        count_ -= n;
        const std::uint64_t value = accum_ >> count_;
        accum_ &= (std::uint64_t{1} << count_) - 1;
        return static_cast<std::uint32_t>(value);
    }

    bool failed() const { return failed_; }

private:
    const unsigned char* begin_ = nullptr;
    const unsigned char* pos_ = nullptr;
    std::uint64_t accum_ = 0;
    int count_ = 0;
    bool failed_ = false;
};

// `state` is always below the table's size: it starts checked and every transition stays in range.
template <std::size_t States>
std::uint32_t decodeValue(const std::array<ValueEntry, States>& table, std::uint16_t& state, BackwardBits& in) {
    const ValueEntry& e = table[state];
    const std::uint32_t bits = in.pull(e.totalBits);
    state = static_cast<std::uint16_t>(e.delta + (bits >> e.valueBits));
    return e.base + (bits & ((1u << e.valueBits) - 1));
}

// Both header versions, reduced to one form.
struct LzfseHeader {
    std::uint32_t rawBytes = 0;
    std::uint32_t literalCount = 0;
    std::uint32_t matchCount = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    int literalBits = 0;
    std::array<std::uint16_t, 4> literalState{};
    int lmdBits = 0;
    std::uint16_t lState = 0, mState = 0, dState = 0;
    std::array<std::uint16_t, kFreqCount> freq{};  // L, M, D, then literal frequencies
};

// Parses a "bvx1" header at the start of `block`; returns the header's length, 0 when damaged.
std::size_t parseV1(std::string_view block, LzfseHeader& h) {
    if (block.size() < kV1HeaderSize) return 0;
    const unsigned char* p = bytes(block);
    h.rawBytes = le32(p + 4);
    h.literalCount = le32(p + 12);
    h.matchCount = le32(p + 16);
    h.literalPayloadBytes = le32(p + 20);
    h.lmdPayloadBytes = le32(p + 24);
    h.literalBits = static_cast<std::int32_t>(le32(p + 28));
    for (int i = 0; i < 4; ++i) h.literalState[static_cast<std::size_t>(i)] = le16(p + 32 + 2 * i);
    h.lmdBits = static_cast<std::int32_t>(le32(p + 40));
    h.lState = le16(p + 44);
    h.mState = le16(p + 46);
    h.dState = le16(p + 48);
    for (int i = 0; i < kFreqCount; ++i) h.freq[static_cast<std::size_t>(i)] = le16(p + 50 + 2 * i);
    for (std::uint32_t v : {h.literalCount, h.matchCount, h.literalPayloadBytes, h.lmdPayloadBytes})
        if (v > kMaxFieldValue) return 0;
    return kV1HeaderSize;
}

// One frequency from the v2 table's variable-length code (2 to 14 bits, least significant
// first): returns the value and sets `length` to the bits it used.
std::uint32_t freqCode(std::uint32_t bits, int& length) {
    static constexpr std::array<std::uint8_t, 32> kLength = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14,
                                                             2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2, 14};
    static constexpr std::array<std::uint8_t, 32> kValue = {0, 2, 1, 4, 0, 3, 1, 0, 0, 2, 1, 5, 0, 3, 1, 0,
                                                            0, 2, 1, 6, 0, 3, 1, 0, 0, 2, 1, 7, 0, 3, 1, 0};
    const std::uint32_t low = bits & 31;
    length = kLength[low];
    if (length == 8) return 8 + ((bits >> 4) & 0x0f);
    if (length == 14) return 24 + ((bits >> 4) & 0x3ff);
    return kValue[low];
}

// Parses a "bvx2" header at the start of `block`; returns the header's length, 0 when damaged.
std::size_t parseV2(std::string_view block, LzfseHeader& h) {
    if (block.size() < kV2FixedHeaderSize) return 0;
    const unsigned char* p = bytes(block);
    h.rawBytes = le32(p + 4);
    const std::uint64_t f0 = leN(p + 8, 8), f1 = leN(p + 16, 8), f2 = leN(p + 24, 8);
    h.literalCount = static_cast<std::uint32_t>(field(f0, 0, 20));
    h.literalPayloadBytes = static_cast<std::uint32_t>(field(f0, 20, 20));
    h.matchCount = static_cast<std::uint32_t>(field(f0, 40, 20));
    h.literalBits = static_cast<int>(field(f0, 60, 3)) - 7;
    for (int i = 0; i < 4; ++i)
        h.literalState[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(field(f1, 10 * i, 10));
    h.lmdPayloadBytes = static_cast<std::uint32_t>(field(f1, 40, 20));
    h.lmdBits = static_cast<int>(field(f1, 60, 3)) - 7;
    const std::uint64_t headerSize = field(f2, 0, 32);
    h.lState = static_cast<std::uint16_t>(field(f2, 32, 10));
    h.mState = static_cast<std::uint16_t>(field(f2, 42, 10));
    h.dState = static_cast<std::uint16_t>(field(f2, 52, 10));
    if (headerSize < kV2FixedHeaderSize || headerSize > block.size()) return 0;

    const unsigned char* src = p + kV2FixedHeaderSize;
    const unsigned char* end = p + headerSize;
    std::uint32_t accum = 0;
    int count = 0;
    for (auto& f : h.freq) {
        while (src < end && count + 8 <= 32) {
            accum |= static_cast<std::uint32_t>(*src++) << count;
            count += 8;
        }
        int length = 0;
        const std::uint32_t value = freqCode(accum, length);
        if (length > count) return 0;
        f = static_cast<std::uint16_t>(value);
        accum >>= length;
        count -= length;
    }
    // The table must fill the header exactly, give or take the last byte's padding.
    if (src != end || count >= 8) return 0;
    return static_cast<std::size_t>(headerSize);
}

// Decodes the literal and L/M/D payloads that follow an LZFSE header.
bool decodeLzfseBlock(const LzfseHeader& h, std::string_view payload, Sink& sink) {
    // Every L/M/D entry and every literal of a real block moves at least one output byte (literals
    // are padded to a multiple of four); holding the counts to that keeps the work proportional
    // to the output.
    if (h.literalCount > std::uint64_t{h.rawBytes} + 3 || h.matchCount > h.rawBytes) return false;
    if (std::uint64_t{h.literalPayloadBytes} + h.lmdPayloadBytes > payload.size()) return false;
    if (h.lState >= kLStates || h.mState >= kMStates || h.dState >= kDStates) return false;
    for (auto s : h.literalState)
        if (s >= kLiteralStates) return false;

    const std::uint16_t* lFreq = h.freq.data();
    const std::uint16_t* mFreq = lFreq + kLSymbols;
    const std::uint16_t* dFreq = mFreq + kMSymbols;
    const std::uint16_t* literalFreq = dFreq + kDSymbols;

    // Literals: four interleaved states over one stream.
    std::array<LiteralEntry, kLiteralStates> literalTable{};
    bool ok = forEachState(kLiteralStates, literalFreq, kLiteralSymbols, [&](int state, int symbol, int k, int delta) {
        literalTable[static_cast<std::size_t>(state)] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(symbol),
                                                         static_cast<std::uint16_t>(delta)};
    });
    if (!ok) return false;

    const unsigned char* literalBegin = bytes(payload);
    const unsigned char* lmdBegin = literalBegin + h.literalPayloadBytes;
    std::vector<unsigned char> literals((h.literalCount + 3) & ~std::size_t{3});
    {
        BackwardBits in;
        if (!in.init(literalBegin, lmdBegin, h.literalBits)) return false;
        std::array<std::uint16_t, 4> state = h.literalState;
        for (std::size_t i = 0; i < literals.size(); i += 4) {
            in.refill();
            for (std::size_t j = 0; j < 4; ++j) {
                const LiteralEntry& e = literalTable[state[j]];
                literals[i + j] = e.symbol;
                state[j] = static_cast<std::uint16_t>(e.delta + in.pull(e.bits));
            }
        }
        if (in.failed()) return false;
    }

    std::array<ValueEntry, kLStates> lTable;
    std::array<ValueEntry, kMStates> mTable;
    std::array<ValueEntry, kDStates> dTable;
    if (!buildValueTable(lTable, lFreq, kLSymbols, lCodes()) || !buildValueTable(mTable, mFreq, kMSymbols, mCodes()) ||
        !buildValueTable(dTable, dFreq, kDSymbols, dCodes()))
        return false;

    BackwardBits in;
    if (!in.init(lmdBegin, lmdBegin + h.lmdPayloadBytes, h.lmdBits)) return false;
    std::uint16_t lState = h.lState, mState = h.mState, dState = h.dState;
    const std::size_t blockEnd = sink.size() + h.rawBytes;
    std::size_t literalPos = 0;
    std::size_t distance = 0;  // none yet; a D of 0 repeats the previous one
    for (std::uint32_t n = 0; n < h.matchCount; ++n) {
        in.refill();  // one refill covers the at most 54 bits of an entry
        const std::size_t literalCount = decodeValue(lTable, lState, in);
        const std::size_t matchLength = decodeValue(mTable, mState, in);
        const std::size_t newDistance = decodeValue(dTable, dState, in);
        if (in.failed()) return false;
        if (newDistance != 0) distance = newDistance;
        if (literalCount > h.literalCount - literalPos) return false;
        if (literalCount + matchLength > blockEnd - sink.size()) return false;
        if (!sink.literals(literals.data() + literalPos, literalCount)) return false;
        literalPos += literalCount;
        if (matchLength > 0 && !sink.match(distance, matchLength)) return false;
    }
    return sink.size() == blockEnd;
}

}  // namespace

std::optional<std::string> lzvnDecode(std::string_view payload, std::size_t outputCap) {
    std::string out;
    Sink sink(out, outputCap);
    if (!decodeLzvn(payload, sink)) return std::nullopt;
    return out;
}

std::optional<std::string> lzfseDecode(std::string_view input, std::size_t outputCap) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::string_view rest = input.substr(pos);
        if (rest.size() < 4) return std::nullopt;
        const unsigned char* p = bytes(rest);
        const std::uint32_t magic = le32(p);
        const std::size_t room = outputCap - out.size();

        if (magic == kMagicEnd) return out;

        if (magic == kMagicRaw) {
            if (rest.size() < 8) return std::nullopt;
            const std::size_t size = le32(p + 4);
            if (size > rest.size() - 8 || size > room) return std::nullopt;
            out.append(rest.substr(8, size));
            pos += 8 + size;
        } else if (magic == kMagicLzvn) {
            if (rest.size() < 12) return std::nullopt;
            const std::size_t rawBytes = le32(p + 4);
            const std::size_t payloadBytes = le32(p + 8);
            if (payloadBytes > rest.size() - 12 || rawBytes > room) return std::nullopt;
            const std::size_t blockEnd = out.size() + rawBytes;
            Sink sink(out, blockEnd);
            if (!decodeLzvn(rest.substr(12, payloadBytes), sink) || out.size() != blockEnd) return std::nullopt;
            pos += 12 + payloadBytes;
        } else if (magic == kMagicV1 || magic == kMagicV2) {
            LzfseHeader header;
            const std::size_t headerSize = magic == kMagicV1 ? parseV1(rest, header) : parseV2(rest, header);
            if (headerSize == 0 || header.rawBytes > room) return std::nullopt;
            const std::string_view payload = rest.substr(headerSize);
            Sink sink(out, out.size() + header.rawBytes);
            if (!decodeLzfseBlock(header, payload, sink)) return std::nullopt;
            pos += headerSize + header.literalPayloadBytes + header.lmdPayloadBytes;
        } else {
            return std::nullopt;
        }
    }
}

}  // namespace platform

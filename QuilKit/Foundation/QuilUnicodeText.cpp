/*
 * Carries texts between UTF-8 and ICU's UTF-16 to lower-case, compose, split into grapheme
 * clusters, filter by general category and collate them, and trims Unicode white space by matching
 * bytes without ICU. ICU is looked up on every call; when it is absent, the case and composition
 * functions return their input and the grapheme functions find no boundaries. ASCII input skips
 * ICU in the case and composition functions. Each ICU conversion first asks for the needed length,
 * then fills a buffer of that size, and any failure falls back to the input or an empty result.
 * Collators are cached per thread and locale.
 */
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include "platform/icu_library.h"

#include <map>
#include <memory>
#include <unicode/utf16.h>
#include <algorithm>
#include <vector>

namespace quil::unicode {
namespace {

using UString = std::u16string;

// ICU, opened on first use; null without one (then texts are handled by code points or bytes).
const platform::icu::Library* icu() { return platform::icu::library(); }

// ASCII texts (command words, keys) are their own NFC and lower-case by A-Z alone, which spares
// a short-lived program loading ICU for them.
bool isASCII(std::string_view text) {
    // Bytes are cast to unsigned char because plain char may be signed, which would make bytes
    // from 0x80 up negative; the empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only A-Z change, so a byte of a multibyte sequence (always 0x80 or above) is never touched; the
// callers reach this only for ASCII text.
std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// ICU counts in 32-bit lengths; the texts handled here are names and short fields.
constexpr std::size_t kMaxText = std::size_t{1} << 28;

// Two passes: a first call with a null buffer only reports the UTF-16 length, and a second fills a
// string of that size. Ill-formed bytes become U+FFFD instead of failing; without ICU or on any
// other error, the result is empty.
UString toUTF16(std::string_view text) {
    if (text.empty()) return {};
    // The cut at 2^28 bytes keeps the size within int32_t; a multibyte character split by the cut
    // then ends in U+FFFD.
    if (text.size() > kMaxText) text = text.substr(0, kMaxText);
    const auto* lib = icu();
    if (!lib) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    lib->strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    // U_BUFFER_OVERFLOW_ERROR is what a successful size query reports, so only other errors end
    // the conversion here.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    UString out(static_cast<std::size_t>(length), u'\0');
    // The status must be reset before reuse: ICU functions do nothing when handed a status that
    // already holds an error, and that includes the overflow from the first pass.
    status = U_ZERO_ERROR;
    lib->strFromUTF8WithSub(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    if (U_FAILURE(status)) return {};
    return out;
}

// Mirrors toUTF16 with the same size query and fill; unpaired surrogates become U+FFFD.
std::string toUTF8(const UString& text) {
    if (text.empty()) return {};
    const auto* lib = icu();
    if (!lib) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    lib->strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    lib->strToUTF8WithSub(out.data(), length, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                       &status);
    if (U_FAILURE(status)) return {};
    return out;
}

// The empty locale id selects the root rules. The result may be longer than the input, so its size
// is queried first; any error returns the input unchanged.
UString lower16(const UString& text) {
    const auto* lib = icu();
    if (text.empty() || !lib) return text;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = lib->strToLower(nullptr, 0, text.data(), static_cast<int32_t>(text.size()), "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    UString out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    lib->strToLower(out.data(), length, text.data(), static_cast<int32_t>(text.size()), "", &status);
    return U_FAILURE(status) ? text : out;
}

// The NFC instance is not closed here. Any error returns the input unchanged, so the output is
// never shorter because of a failure.
UString nfc16(const UString& text) {
    const auto* lib = icu();
    if (text.empty() || !lib) return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = lib->getNFCInstance(&status);
    if (U_FAILURE(status)) return text;
    int32_t length = lib->normalize(nfc, text.data(), static_cast<int32_t>(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text;
    UString out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    lib->normalize(nfc, text.data(), static_cast<int32_t>(text.size()), out.data(), length, &status);
    return U_FAILURE(status) ? text : out;
}

// These deleters let unique_ptr close the ICU iterator and text on every early return below.
struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const {
        if (it) icu()->breakClose(it);
    }
};
struct TextCloser {
    void operator()(UText* t) const {
        if (t) icu()->textClose(t);
    }
};

// Byte offsets of the first `count` character boundaries after 0 (fewer at the end of the text).
std::vector<std::size_t> characterBoundaries(std::string_view text, std::size_t count) {
    std::vector<std::size_t> out;
    const auto* lib = icu();
    // Nothing comes back for empty text, a zero count or no ICU; this is why firstCharacterLength
    // then falls back to the whole size and characterCount gives 0.
    if (text.empty() || count == 0 || !lib) return out;
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the UTF-8 bytes in place, so the boundaries come back as byte offsets into
    // text, not UTF-16 indexes. Because `it` is declared after `ut`, it is destroyed first, while
    // the text it reads still exists.
    std::unique_ptr<UText, TextCloser> ut(
        lib->textOpenUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    // Both opens share one status: if the first fails, the second does nothing under ICU's
    // convention, and the single check below catches either failure.
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> it(lib->breakOpen(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) return out;
    lib->breakSetUText(it.get(), ut.get(), &status);
    if (U_FAILURE(status)) return out;
    // breakFirst sets the position at offset 0, which is not recorded. Each breakNext then returns
    // the end of one cluster: for "e", then U+0301, then "x", the offsets are 3 and 4.
    lib->breakFirst(it.get());
    while (out.size() < count) {
        int32_t next = lib->breakNext(it.get());
        if (next == UBRK_DONE) break;
        out.push_back(static_cast<std::size_t>(next));
    }
    return out;
}

struct CollatorCloser {
    void operator()(UCollator* c) const {
        if (c) icu()->collatorClose(c);
    }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// One collator per locale and thread: opening one loads rule data, and a collator must not be
// used by two threads at once.
UCollator* caseInsensitiveCollator(std::string_view locale) {
    // Being thread_local, the map gives each thread its own collators, so none is shared between
    // threads; std::less<> lets find take the string_view without building a string.
    thread_local std::map<std::string, CollatorPtr, std::less<>> collators;
    if (auto it = collators.find(locale); it != collators.end()) return it->second.get();
    const auto* lib = icu();
    // Without ICU nothing is cached and null is returned, so the caller falls back to code-unit
    // order.
    if (!lib) return nullptr;
    // The map key stays the caller's locale, even when it is empty, while openID may become the
    // default locale or the root.
    std::string id(locale);
    // A C or POSIX environment gives ICU the en_US_POSIX locale, whose order is the C locale's
    // (every capital before every small letter); names are then ordered by the root rules.
    std::string openID = id;
    if (openID.empty()) {
        openID = lib->localeGetDefault();
        // Clearing openID makes collatorOpen use the root rules, so a POSIX default sorts like an
        // unknown locale.
        if (openID.find("POSIX") != std::string::npos) openID.clear();
    }
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(lib->collatorOpen(openID.c_str(), &status));
    // An unknown or failed locale is retried with the root collator. If that also fails, null is
    // stored, and later calls for this locale return null without retrying.
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(lib->collatorOpen("", &status));
        if (U_FAILURE(status)) collator.reset();
    }
    // Secondary strength weighs base letters and accents but not case: "a" equals "A", while "a"
    // and "á" differ.
    if (collator) lib->collatorSetStrength(collator.get(), UCOL_SECONDARY);
    UCollator* raw = collator.get();
    // Entries are never erased and std::map nodes do not move, so the returned pointer stays valid
    // for the rest of the thread.
    collators.emplace(std::move(id), std::move(collator));
    return raw;
}

// The UTF-8 form of each White_Space character; invalid UTF-8 never matches one of them.
constexpr std::string_view kWhiteSpace[] = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85", "\xC2\xA0",                                      // NEL, no-break space
    "\xE1\x9A\x80",                                               // ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // en quad .. hair space
    "\xE2\x80\xA8", "\xE2\x80\xA9",                              // line and paragraph separators
    "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",             // narrow, mathematical, ideographic
};

// Bytes of the White_Space character at the start (or the end) of `text`; 0 when none is there.
std::size_t whiteSpaceLength(std::string_view text, bool atStart) {
    // The first matching table entry wins, so each call removes exactly one character.
    for (std::string_view space : kWhiteSpace)
        if (atStart ? text.starts_with(space) : text.ends_with(space)) return space.size();
    return 0;
}

}  // namespace

bool isValidUTF8(std::string_view text) {
    // Well-formed sequences of the Unicode standard (table 3-7): no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The default continuation range is 0x80..0xBF; lo and hi narrow it for the second byte
        // only.
        std::size_t extra = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are excluded because they could only start overlong two-byte forms. Lone
        // continuation bytes and F5 or above fall through to the else branch.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // E0 with a second byte below A0 would be an overlong three-byte form; ED with one
            // above 9F would encode a surrogate.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // F0 with a second byte below 90 would be overlong; F4 with one above 8F would go
            // beyond U+10FFFF.
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The lead byte needs `extra` bytes after it. "\xC3" at the end has n - i = 1, which is
        // not more than 1, so it fails.
        if (n - i <= extra) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k <= extra; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += extra + 1;
    }
    return true;
}

// Without ICU, non-ASCII text is returned unchanged rather than lowered in its ASCII part alone.
std::string lowercased(std::string_view text) {
    if (isASCII(text)) return asciiLowercased(text);
    if (!icu()) return std::string(text);
    return toUTF8(lower16(toUTF16(text)));
}

std::string composed(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    if (!icu()) return std::string(text);
    return toUTF8(nfc16(toUTF16(text)));
}

// Lowering comes before NFC because it can leave decomposed sequences, which NFC then composes
// where possible.
std::string caseFolded(std::string_view text) {
    if (isASCII(text)) return asciiLowercased(text);
    if (!icu()) return std::string(text);
    return toUTF8(nfc16(lower16(toUTF16(text))));
}

// Empty text has no boundaries and gives size 0; without ICU, the whole text counts as one
// character.
std::size_t firstCharacterLength(std::string_view text) {
    auto b = characterBoundaries(text, 1);
    return b.empty() ? text.size() : b.front();
}

// With count 1, "e" + U+0301 + "x" gives its first 3 bytes. With fewer clusters than count, the
// whole text is returned.
std::string prefixCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    auto b = characterBoundaries(text, count);
    if (b.size() < count) return std::string(text);
    return std::string(text.substr(0, b.back()));
}

// The walk goes by code point with U16_NEXT, so a surrogate pair is tested as one character and
// copied whole. U+FFFD from invalid input is a symbol (So) and is dropped.
std::string alphanumericsOnly(std::string_view text) {
    UString in = toUTF16(text);
    UString out;
    out.reserve(in.size());
    int32_t i = 0;
    const int32_t length = static_cast<int32_t>(in.size());
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U16_NEXT(in.data(), i, length, c);
        if (U_MASK(icu()->charType(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) out.append(in, start, i - start);
    }
    return toUTF8(out);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, std::string_view locale) {
    UCollator* collator = caseInsensitiveCollator(locale);
    const UString ua = toUTF16(a), ub = toUTF16(b);
    // Without a collator, the texts are ordered by UTF-16 code units, which is case-sensitive.
    if (!collator) return ua < ub ? -1 : (ub < ua ? 1 : 0);
    switch (icu()->collatorCompare(collator, ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                         static_cast<int32_t>(ub.size()))) {
        case UCOL_LESS: return -1;
        case UCOL_GREATER: return 1;
        // UCOL_EQUAL lands here.
        default: return 0;
    }
}

std::size_t characterCount(std::string_view text, std::size_t limit) {
    // Boundary search stops at `limit`, so the cost grows with the smaller of `limit` and the
    // number of clusters.
    return characterBoundaries(text, limit).size();
}

std::string_view trimmedWhitespaceAndNewlinesView(std::string_view text) {
    // One White_Space character is stripped per step, first from the front, then from the back;
    // the result views `text` and must not outlive it.
    while (!text.empty()) {
        const std::size_t length = whiteSpaceLength(text, true);
        if (length == 0) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const std::size_t length = whiteSpaceLength(text, false);
        if (length == 0) break;
        text.remove_suffix(length);
    }
    return text;
}

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    return std::string(trimmedWhitespaceAndNewlinesView(text));
}

}  // namespace quil::unicode

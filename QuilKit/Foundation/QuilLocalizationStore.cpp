/*
 * Turns English texts into the chosen language. resolve tries a custom override pack first,
 * answers English and Turkish directly, then looks the text up in a per-language catalog and
 * finally in the language's fallback parent's catalog. Catalogs are built from JSON packs, plain
 * or LZFSE-compressed, merged across several folders; each holds exact strings plus templates
 * whose numbered placeholders capture pieces of the English text, indexed by their first or last
 * few characters. Catalogs are cached per language code under lock_ until reloadCatalogs or
 * registerSearchDirectory clears them, and a language-change notification preloads the new
 * language's one. Keys and texts are compared in NFC.
 */
#include "QuilKit/Foundation/QuilLocalizationStore.h"

#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "platform/files.h"
#include "platform/icu_library.h"
#include "platform/json_fields.h"
#include "platform/lzfse.h"
#include "platform/paths.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <fmt/format.h>

namespace quil {
namespace {

namespace fs = std::filesystem;

// Byte offsets of the user-perceived character (grapheme cluster) boundaries, from 0 to size.
std::vector<std::size_t> graphemeBoundaries(std::string_view s) {
    std::vector<std::size_t> out;
    out.reserve(s.size() + 1);
    out.push_back(0);
    // Pure ASCII skips ICU: "a\r\nb" yields 0, 1, 3, 4, because offset 2 falls inside the CR LF
    // pair.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // ASCII: every byte is a character except that CR LF is one.
        for (std::size_t i = 1; i <= s.size(); ++i)
            if (!(i < s.size() && s[i - 1] == '\r' && s[i] == '\n')) out.push_back(i);
        return out;
    }
    const auto* icu = platform::icu::library();
    struct Closer {
        void operator()(UBreakIterator* it) const { platform::icu::library()->breakClose(it); }
    };
    // One character break iterator per thread, opened with the root locale on first use; it stays
    // null when ICU is missing or fails to open, and every later call on that thread then takes
    // the code-point fallback.
    thread_local std::unique_ptr<UBreakIterator, Closer> iterator = [icu] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, Closer> bi(icu ? icu->breakOpen(UBRK_CHARACTER, "", nullptr, 0, &status)
                                                       : nullptr);
        return U_SUCCESS(status) ? std::move(bi) : nullptr;
    }();
    if (iterator) {
        UErrorCode status = U_ZERO_ERROR;
        UText* text = icu->textOpenUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
        if (U_SUCCESS(status)) {
            icu->breakSetUText(iterator.get(), text, &status);
            if (U_SUCCESS(status)) {
                icu->breakFirst(iterator.get());
                // breakFirst rewinds to offset 0, which is already in out; each breakNext gives
                // the end of the next cluster until UBRK_DONE.
                for (int32_t b = icu->breakNext(iterator.get()); b != UBRK_DONE; b = icu->breakNext(iterator.get()))
                    out.push_back(static_cast<std::size_t>(b));
            }
            // Detach before the UText goes away.
            UErrorCode ignored = U_ZERO_ERROR;
            UText* emptyText = icu->textOpenUTF8(nullptr, "", 0, &ignored);
            icu->breakSetUText(iterator.get(), emptyText, &ignored);
            icu->textClose(emptyText);
        }
        icu->textClose(text);
    }
    // Any ICU failure leaves the last boundary short of s.size() (unless s is empty). In that case
    // every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character, so a
    // two-byte character gives 0, 2.
    if (out.back() != s.size()) {
        // Without a usable iterator, fall back to code points.
        out.assign(1, 0);
        for (std::size_t i = 1; i <= s.size(); ++i)
            if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    }
    return out;
}

// The boundary list includes 0, so the count is one less than its size; an empty string counts 0.
std::size_t characterCount(std::string_view s) { return graphemeBoundaries(s).size() - 1; }

bool isBoundary(const std::vector<std::size_t>& boundaries, std::size_t offset) {
    // binary_search relies on the boundaries being ascending, which both producers above
    // guarantee.
    return std::binary_search(boundaries.begin(), boundaries.end(), offset);
}

// Text comparisons follow canonical equivalence, so keys and looked-up texts are compared in NFC.
std::string canonical(std::string_view s) {
    const auto* icu = platform::icu::library();
    // Without ICU, or when the text is too long for ICU's 32-bit lengths, the text is compared
    // exactly as given.
    if (!icu || s.size() > INT32_MAX) return std::string(s);
    // ASCII is its own NFC.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(s);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = icu->getNFCInstance(&status);
    if (U_FAILURE(status)) return std::string(s);
    // Ill-formed bytes are passed through as they stand and nothing composes across them; the
    // well-formed runs between them are normalised in UTF-16.
    std::string out;
    out.reserve(s.size());
    bool failed = false;
    auto appendRun = [&](std::string_view run) {
        if (run.empty() || failed) return;
        UErrorCode code = U_ZERO_ERROR;
        int32_t length = 0;
        // UTF-16 never needs more units than the UTF-8 run has bytes, so run.size() units are
        // enough for the conversion.
        std::u16string wide(run.size(), u'\0');
        icu->strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, run.data(),
                         static_cast<int32_t>(run.size()), &code);
        wide.resize(U_SUCCESS(code) ? static_cast<std::size_t>(length) : 0);
        // First try at three units per input unit plus one. If NFC needs more, normalize reports
        // U_BUFFER_OVERFLOW_ERROR with the required length, and the second call uses exactly that.
        // A failed conversion above leaves code failing; normalize passes that failure through, so
        // the run ends up marked failed.
        std::u16string normal(wide.size() * 3 + 1, u'\0');
        length = icu->normalize(nfc, wide.data(), static_cast<int32_t>(wide.size()), normal.data(),
                                static_cast<int32_t>(normal.size()), &code);
        if (code == U_BUFFER_OVERFLOW_ERROR) {
            code = U_ZERO_ERROR;
            normal.assign(static_cast<std::size_t>(length), u'\0');
            length = icu->normalize(nfc, wide.data(), static_cast<int32_t>(wide.size()), normal.data(), length, &code);
        }
        if (U_FAILURE(code)) {
            failed = true;
            return;
        }
        normal.resize(static_cast<std::size_t>(length));
        // Each UTF-16 unit becomes at most three UTF-8 bytes (a surrogate pair of two units
        // becomes four), so three times the unit count fits.
        std::string narrow(normal.size() * 3, '\0');
        icu->strToUTF8(narrow.data(), static_cast<int32_t>(narrow.size()), &length, normal.data(),
                       static_cast<int32_t>(normal.size()), &code);
        if (U_FAILURE(code)) {
            failed = true;
            return;
        }
        out.append(narrow.data(), static_cast<std::size_t>(length));
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto size = static_cast<int32_t>(s.size());
    int32_t runStart = 0;
    for (int32_t i = 0; i < size;) {
        const int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past one code point, or past an ill-formed sequence and sets c negative.
        // In that case the well-formed run before the bad bytes is normalised, the bad bytes are
        // copied verbatim, and a new run starts after them.
        U8_NEXT(bytes, i, size, c);
        if (c < 0) {
            appendRun(s.substr(static_cast<std::size_t>(runStart), static_cast<std::size_t>(start - runStart)));
            out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            runStart = i;
        }
    }
    appendRun(s.substr(static_cast<std::size_t>(runStart)));
    // A failure in any run returns the whole input unchanged rather than a mix of normalised and
    // raw pieces.
    return failed ? std::string(s) : out;
}

bool hasLzfseExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    // The comparison ignores case, so "pack.LZFSE" is treated as compressed too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".lzfse";
}

// The flat form: one object whose every value is a string.
std::optional<std::map<std::string, std::string>> decodeFlat(const nlohmann::json& j) {
    // One non-string value rejects the whole object, so a structured pack with nested objects
    // falls through to QuilLocalizationPack::fromJson.
    if (!j.is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : j.items()) {
        if (!v.is_string()) return std::nullopt;
        out.emplace(k, v.get<std::string>());
    }
    return out;
}

const std::vector<CompiledTemplate>* listFor(const std::unordered_map<std::string, std::vector<CompiledTemplate>>& map,
                                             const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// MARK: - QuilLocalizationPack

namespace {
using platform::json::field;
// Every key may be missing or null; one of the wrong type rejects the pack.
constexpr auto kPackCoding = platform::json::recordCoding<QuilLocalizationPack>(platform::json::Rule::optional,
    field("code", &QuilLocalizationPack::code),
    field("nativeName", &QuilLocalizationPack::nativeName),
    field("englishName", &QuilLocalizationPack::englishName),
    field("isRTL", &QuilLocalizationPack::isRTL),
    field("strings", &QuilLocalizationPack::strings),
    field("templates", &QuilLocalizationPack::templates));
}  // namespace

nlohmann::json QuilLocalizationPack::toJson() const { return kPackCoding.encode(*this); }

std::optional<QuilLocalizationPack> QuilLocalizationPack::fromJson(const nlohmann::json& j) {
    try {
        // Only DecodeError is turned into none; any other exception from decoding reaches the
        // caller.
        return kPackCoding.decode(j);
    } catch (const platform::json::DecodeError&) {
        return std::nullopt;
    }
}

// MARK: - CompiledTemplate

std::optional<CompiledTemplate> CompiledTemplate::compile(std::string_view source, std::string_view target) {
    // Looks for "{0}", "{1}", … in order, each searched only after the previous one, and stops at
    // the first number not found. The text around the placeholders becomes sourceLiterals, so n
    // placeholders give n+1 literals. For example, "Delete {0} files" gives "Delete " and "
    // files", with weight 7+6=13. A source with no "{0}", or whose literals total fewer than two
    // characters, is rejected.
    CompiledTemplate t;
    std::size_t position = 0;
    int n = 0;
    for (;;) {
        const std::string placeholder = fmt::format("{{{}}}", n);
        auto found = source.find(placeholder, position);
        if (found == std::string_view::npos) break;
        t.sourceLiterals.emplace_back(source.substr(position, found - position));
        ++n;
        position = found + placeholder.size();
    }
    if (n == 0) return std::nullopt;
    t.sourceLiterals.emplace_back(source.substr(position));
    t.placeholderCount = n;
    t.targetTemplate = std::string(target);
    for (const auto& literal : t.sourceLiterals) t.literalWeight += characterCount(literal);
    if (t.literalWeight < 2) return std::nullopt;
    return t;
}

std::optional<std::string> CompiledTemplate::apply(std::string_view en) const {
    // Guards against a template not built by compile: there must be one more literal than
    // placeholders.
    if (placeholderCount < 1 || sourceLiterals.size() != static_cast<std::size_t>(placeholderCount) + 1)
        return std::nullopt;
    const auto boundaries = graphemeBoundaries(en);
    // A text with fewer characters than the literals hold cannot contain them all.
    if (boundaries.size() - 1 < literalWeight) return std::nullopt;

    const std::string& first = sourceLiterals.front();
    const std::string& last = sourceLiterals.back();
    // Pieces match whole characters only: "e" must not match the start of "é" written decomposed.
    if (!first.empty() && (en.substr(0, first.size()) != first || !isBoundary(boundaries, first.size())))
        return std::nullopt;
    if (!last.empty() && (last.size() > en.size() || en.substr(en.size() - last.size()) != last ||
                          !isBoundary(boundaries, en.size() - last.size())))
        return std::nullopt;
    // The prefix and suffix must not overlap: for "a{0}a", the text "a" matches both ends but
    // fails here.
    std::size_t rangeStart = first.size();
    if (last.size() > en.size() || en.size() - last.size() < rangeStart) return std::nullopt;
    std::size_t rangeEnd = en.size() - last.size();

    std::vector<std::string_view> captures;
    std::size_t position = rangeStart;
    // Each middle literal is taken at its first occurrence that lies on character boundaries. The
    // text before it becomes the next capture, and an empty capture rejects the match, so every
    // placeholder captures at least one byte.
    for (int i = 1; i < placeholderCount; ++i) {
        const std::string& middle = sourceLiterals[static_cast<std::size_t>(i)];
        // Adjacent placeholders such as "{0}{1}" leave an empty middle literal with no place to
        // split, so such a template never matches.
        if (middle.empty()) return std::nullopt;
        std::size_t found = std::string_view::npos;
        // The search is cut at rangeEnd so a middle literal is never found inside the suffix. A
        // hit that splits a character is skipped by retrying one byte further on.
        for (std::size_t from = position; from + middle.size() <= rangeEnd;) {
            auto at = en.substr(0, rangeEnd).find(middle, from);
            if (at == std::string_view::npos) break;
            if (isBoundary(boundaries, at) && isBoundary(boundaries, at + middle.size())) {
                found = at;
                break;
            }
            from = at + 1;
        }
        if (found == std::string_view::npos || found == position) return std::nullopt;
        captures.push_back(en.substr(position, found - position));
        position = found + middle.size();
    }
    if (position >= rangeEnd) return std::nullopt;
    captures.push_back(en.substr(position, rangeEnd - position));

    // One pass over the target, so a capture that itself contains "{1}" is never expanded again.
    std::string out;
    out.reserve(targetTemplate.size() + en.size());
    // "{digits}" with 1 to 9 digits and no leading zero (unless it is just "0") is replaced by the
    // capture at that index. Anything else, including an index with no capture, is copied
    // literally. For example, source "Delete {0} files", text "Delete 3 files" and target "{0}
    // removed" give "3 removed".
    for (std::size_t i = 0; i < targetTemplate.size();) {
        if (targetTemplate[i] == '{') {
            auto close = targetTemplate.find('}', i + 1);
            if (close != std::string::npos && close > i + 1 && close - i - 1 <= 9) {
                std::string_view digits(targetTemplate.data() + i + 1, close - i - 1);
                if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                    (digits.size() == 1 || digits[0] != '0')) {
                    // At most nine digits keep the value within stoul's range.
                    auto index = std::stoul(std::string(digits));
                    if (index < captures.size()) {
                        out += captures[index];
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        out += targetTemplate[i++];
    }
    return out;
}

// MARK: - LoadedLanguageCatalog

LoadedLanguageCatalog::LoadedLanguageCatalog(std::map<std::string, std::string> source,
                                             const std::map<std::string, std::string>& templates) {
    // Empty translations are dropped, and keys are stored in NFC. A later key that normalises
    // equal to an earlier one replaces it.
    for (auto& [k, v] : source)
        if (!v.empty()) strings.insert_or_assign(canonical(k), std::move(v));
    // Templates with an empty target, or that compile rejects, are skipped. Patterns are
    // normalised before compiling so they match the NFC text that lookup passes in.
    for (const auto& [pattern, target] : templates) {
        if (target.empty()) continue;
        auto compiled = CompiledTemplate::compile(canonical(pattern), target);
        if (!compiled) continue;
        const auto& head = compiled->sourceLiterals.front();
        const auto& tail = compiled->sourceLiterals.back();
        auto headBounds = graphemeBoundaries(head);
        auto tailBounds = graphemeBoundaries(tail);
        // Each template is filed under the first three characters of its head literal (or both of
        // them if the head has exactly two), so "Delete " is filed as "Del". If the head is
        // shorter, it is filed under the last up to three characters of its tail. A template with
        // neither is not stored at all.
        std::size_t headCount = headBounds.size() - 1, tailCount = tailBounds.size() - 1;
        if (headCount >= 2) {
            std::string key = head.substr(0, headBounds[std::min<std::size_t>(headCount, 3)]);
            byPrefix[key].push_back(std::move(*compiled));
        } else if (tailCount >= 2) {
            std::string key = tail.substr(tailBounds[tailCount - std::min<std::size_t>(tailCount, 3)]);
            bySuffix[key].push_back(std::move(*compiled));
        }
    }
    auto heaviestFirst = [](const CompiledTemplate& a, const CompiledTemplate& b) {
        return a.literalWeight > b.literalWeight;
    };
    // Within each bucket, templates with heavier literals go first, so the most specific match
    // wins. stable_sort keeps pattern order among equal weights, since the std::map was walked in
    // key order.
    for (auto* index : {&byPrefix, &bySuffix})
        for (auto& [k, list] : *index) std::stable_sort(list.begin(), list.end(), heaviestFirst);
}

const std::shared_ptr<const LoadedLanguageCatalog>& LoadedLanguageCatalog::empty() {
    // One shared empty catalog stands for every language without packs. lookup on it stops at once
    // through isEmpty.
    static const std::shared_ptr<const LoadedLanguageCatalog> instance = std::make_shared<LoadedLanguageCatalog>();
    return instance;
}

// Tries the given key, then the NFC English text itself as a key, and only then the templates.
std::optional<std::string> LoadedLanguageCatalog::lookup(std::optional<std::string_view> key, std::string_view en) const {
    if (isEmpty()) return std::nullopt;
    if (key) {
        auto it = strings.find(canonical(*key));
        if (it != strings.end() && !it->second.empty()) return it->second;
    }
    std::string text = canonical(en);
    if (auto it = strings.find(text); it != strings.end() && !it->second.empty()) return it->second;

    auto bounds = graphemeBoundaries(text);
    std::size_t count = bounds.size() - 1;
    // Prefix buckets are probed with the text's first three characters, then its first two,
    // matching the two key lengths used when filing; suffix buckets are probed the same way from
    // the end. At least three characters are required so that bounds[3] and bounds[count-3] exist.
    if (count < 3) return std::nullopt;
    auto tryList = [&](const std::vector<CompiledTemplate>* list) -> std::optional<std::string> {
        if (!list) return std::nullopt;
        for (const auto& t : *list)
            if (auto applied = t.apply(text)) return applied;
        return std::nullopt;
    };
    for (std::size_t n : {3, 2})
        if (auto r = tryList(listFor(byPrefix, text.substr(0, bounds[n])))) return r;
    for (std::size_t n : {3, 2})
        if (auto r = tryList(listFor(bySuffix, text.substr(bounds[count - n])))) return r;
    return std::nullopt;
}

// MARK: - QuilLocalizationStore

QuilLocalizationStore::BuiltInFolders QuilLocalizationStore::BuiltInFolders::fromPlatform() {
    BuiltInFolders folders;
    // Each folder is set only when the platform reports the directory it lives under.
    if (auto resources = platform::paths::resourcesDirectory()) folders.bundleLocalizations = *resources / "Localizations";
    if (auto source = platform::paths::sourceTreeDirectory())
        folders.developmentLocalizations = *source / "QuilKit" / "Resources" / "Localizations";
    return folders;
}

QuilLocalizationStore& QuilLocalizationStore::shared() {
    // Function-local statics: the store and its observer are created once, on the first call, and
    // live for the process. Notifications whose object is not a QuilLanguage fail the pointer
    // any_cast and are ignored.
    static QuilLocalizationStore store;
    // The pack of a language the user switches to is read at the switch, not while the first
    // text in it is drawn.
    static const QuilScopedObserver preloadOnSwitch(
        QuilNotificationCenter::shared(), std::string(quilLanguageDidChange),
        [](std::string_view, const std::any& object) {
            if (const auto* language = std::any_cast<QuilLanguage>(&object)) store.preloadIfNeeded(*language);
        });
    return store;
}

QuilLocalizationStore::QuilLocalizationStore(std::vector<fs::path> searchDirectories)
    : extraSearchDirectories_(std::move(searchDirectories)) {}

QuilLocalizationStore::QuilLocalizationStore(std::vector<fs::path> searchDirectories, BuiltInFolders builtInFolders)
    : extraSearchDirectories_(std::move(searchDirectories)), builtInFolders_(std::move(builtInFolders)) {}

std::optional<fs::path> QuilLocalizationStore::sharedSuiteLocalizationsDirectory() {
    auto support = platform::paths::applicationSupportDirectory();
    if (!support) return std::nullopt;
    return *support / "Nivaro" / "Localizations";
}

std::optional<fs::path> QuilLocalizationStore::customLanguagePacksDirectory() {
    auto shared = sharedSuiteLocalizationsDirectory();
    if (!shared) return std::nullopt;
    return *shared / "Custom";
}

// Folders run from most to least preferred: registered extras (newest first), the custom packs
// folder, the bundle's folder, the shared suite folder, then the source tree's. Only the copy of
// the extras happens under the lock, so disk reads proceed unlocked.
std::vector<fs::path> QuilLocalizationStore::candidateDirectories() {
    std::vector<fs::path> out;
    {
        std::lock_guard lock(lock_);
        out = extraSearchDirectories_;
    }
    // Folders given at construction replace the platform's. Without them, the platform is asked
    // again on every call.
    BuiltInFolders builtIn = builtInFolders_ ? *builtInFolders_ : BuiltInFolders::fromPlatform();
    if (auto custom = customLanguagePacksDirectory()) out.push_back(*custom);
    if (builtIn.bundleLocalizations) out.push_back(*builtIn.bundleLocalizations);
    if (auto shared = sharedSuiteLocalizationsDirectory()) out.push_back(*shared);
    if (builtIn.developmentLocalizations) out.push_back(*builtIn.developmentLocalizations);
    return out;
}

void QuilLocalizationStore::registerSearchDirectory(const fs::path& directory) {
    // "a/b", "a/b/" and "a/./b" name the same folder.
    auto normalized = [](const fs::path& p) {
        auto n = p.lexically_normal();
        // lexically_normal keeps a trailing separator as an empty filename, so "a/b/" is cut back
        // to "a/b". A bare root such as "/" has no relative path and is left as it is.
        return !n.has_filename() && n.has_relative_path() ? n.parent_path() : n;
    };
    auto wanted = normalized(directory);
    std::lock_guard lock(lock_);
    bool known = std::any_of(extraSearchDirectories_.begin(), extraSearchDirectories_.end(),
                             [&](const fs::path& p) { return normalized(p) == wanted; });
    // A new folder goes in front, so the most recently registered folder wins; a duplicate keeps
    // its old place. The cache is cleared in both cases, so every catalog is read again on next
    // use.
    if (!known) extraSearchDirectories_.insert(extraSearchDirectories_.begin(), directory);
    loadedCatalogs_.clear();
}

void QuilLocalizationStore::loadJSONPack(const fs::path& file) {
    // Packs are files users and installers place, links among them: followed to a regular file,
    // never waiting on a FIFO.
    auto read = platform::readFileChecked(file, kMaxPackFileBytes);
    // Each failure throws QuilLocalizationError before customOverrides_ is touched, so a failed
    // load leaves the previous custom pack in force.
    if (!read.contents) throw QuilLocalizationError("cannot read language pack " + file.string() + ": " + read.reason());
    auto data = std::move(read.contents);
    if (hasLzfseExtension(file)) {
        auto decoded = platform::lzfseDecode(*data, kMaxDecompressedPackBytes);
        if (!decoded) throw QuilLocalizationError("cannot decompress language pack " + file.string());
        data = std::move(decoded);
    }
    auto parsed = platform::json::parse(*data);
    if (!parsed) throw QuilLocalizationError("language pack " + file.string() + " is not valid JSON");
    // The flat form is tried first; for a structured pack only its strings are used, and its
    // templates are not applied as overrides.
    auto map = decodeFlat(*parsed);
    if (!map) {
        auto pack = QuilLocalizationPack::fromJson(*parsed);
        if (!pack) throw QuilLocalizationError("language pack " + file.string() + " has a key of the wrong type");
        map = std::move(pack->strings);
    }
    std::unordered_map<std::string, std::string> overrides;
    // Empty values are stored as they stand, but overrideFor treats them as absent.
    for (auto& [k, v] : *map) overrides.insert_or_assign(canonical(k), std::move(v));
    std::lock_guard lock(lock_);
    customOverrides_ = std::move(overrides);
}

void QuilLocalizationStore::clearCustomPack() {
    std::lock_guard lock(lock_);
    customOverrides_.clear();
}

void QuilLocalizationStore::reloadCatalogs() {
    std::lock_guard lock(lock_);
    loadedCatalogs_.clear();
}

void QuilLocalizationStore::preloadIfNeeded(QuilLanguage language) {
    // English and Turkish never read a catalog, so there is nothing to preload for them.
    if (language == QuilLanguage::en || language == QuilLanguage::tr) return;
    catalog(language);
}

std::optional<std::string> QuilLocalizationStore::overrideFor(std::optional<std::string_view> key, std::string_view en) {
    {
        std::lock_guard lock(lock_);
        // Returns early without normalising when no custom pack is loaded. The lock is released
        // while ICU normalises, so other threads are not held up by it.
        if (customOverrides_.empty()) return std::nullopt;
    }
    // Normalized outside the lock; the lookups themselves happen under it.
    std::optional<std::string> canonicalKey = key ? std::optional(canonical(*key)) : std::nullopt;
    std::string canonicalEn = canonical(en);
    std::lock_guard lock(lock_);
    if (canonicalKey) {
        auto it = customOverrides_.find(*canonicalKey);
        if (it != customOverrides_.end() && !it->second.empty()) return it->second;
    }
    auto it = customOverrides_.find(canonicalEn);
    if (it != customOverrides_.end() && !it->second.empty()) return it->second;
    return std::nullopt;
}

std::shared_ptr<const LoadedLanguageCatalog> QuilLocalizationStore::catalog(QuilLanguage language) {
    std::string code(rawValue(language));
    {
        std::lock_guard lock(lock_);
        // On a cache miss the disk is read outside the lock. Two threads missing together may both
        // read; the later insert_or_assign replaces the earlier catalog, and each caller gets a
        // complete one.
        if (auto it = loadedCatalogs_.find(code); it != loadedCatalogs_.end()) return it->second;
    }
    auto loaded = loadCatalogFromDisk(code);
    std::lock_guard lock(lock_);
    loadedCatalogs_.insert_or_assign(code, loaded);
    return loaded;
}

std::shared_ptr<const LoadedLanguageCatalog> QuilLocalizationStore::loadCatalogFromDisk(std::string_view code) {
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;
    auto merge = [](std::map<std::string, std::string>& into, const std::map<std::string, std::string>& from) {
        for (const auto& [k, v] : from)
            if (!v.empty()) into.insert_or_assign(k, v);
    };

    auto directories = candidateDirectories();
    // Folders are walked from least to most preferred, so insert_or_assign lets a more preferred
    // folder's entries overwrite earlier ones, while empty values never erase a translation.
    for (auto dir = directories.rbegin(); dir != directories.rend(); ++dir) {
        for (const std::string& name : {std::string(code) + ".json.lzfse", std::string(code) + ".json"}) {
            fs::path file = *dir / name;
            auto data = platform::readFile(file, kMaxPackFileBytes);
            if (!data) continue;
            if (hasLzfseExtension(file)) {
                auto decoded = platform::lzfseDecode(*data, kMaxDecompressedPackBytes);
                if (!decoded) continue;
                data = std::move(decoded);
            }
            auto parsed = platform::json::parse(*data);
            if (!parsed) continue;
            auto pack = QuilLocalizationPack::fromJson(*parsed);
            // A pack decoding with neither strings nor templates is retried as the flat form. A
            // file that cannot be read, decompressed, parsed or decoded falls through to the next
            // file name in the same folder.
            if (pack && (!pack->strings.empty() || !pack->templates.empty())) {
                merge(strings, pack->strings);
                merge(templates, pack->templates);
            } else if (auto flat = decodeFlat(*parsed)) {
                merge(strings, *flat);
            } else {
                continue;
            }
            break;  // this folder's pack is read; a compressed one hides the plain one
        }
    }
    // Having no content in any folder gives the shared empty catalog. It is cached like any other,
    // so the folders are not searched again until the cache is cleared.
    if (strings.empty() && templates.empty()) return LoadedLanguageCatalog::empty();
    return std::make_shared<const LoadedLanguageCatalog>(std::move(strings), templates);
}

std::string QuilLocalizationStore::resolve(std::optional<std::string_view> key, std::string_view en,
                                           std::string_view tr, QuilLanguage language) {
    // The custom override applies to every language, English and Turkish included, and is checked
    // before anything else.
    if (auto overridden = overrideFor(key, en)) return std::move(*overridden);
    if (language == QuilLanguage::en) return std::string(en);
    // An empty Turkish text falls back to the English one.
    if (language == QuilLanguage::tr) return std::string(tr.empty() ? en : tr);
    if (auto found = catalog(language)->lookup(key, en)) return std::move(*found);
    // When neither the language's own catalog nor its fallback parent's knows the text, the
    // English text is returned as it stands.
    if (auto parent = fallbackParent(language)) {
        if (auto found = catalog(*parent)->lookup(key, en)) return std::move(*found);
    }
    return std::string(en);
}

std::string QuilLocalizationStore::string(std::optional<std::string_view> key, std::string_view en,
                                          std::string_view tr, QuilLanguage language) {
    // Forwards to resolve unchanged.
    return resolve(key, en, tr, language);
}

}  // namespace quil

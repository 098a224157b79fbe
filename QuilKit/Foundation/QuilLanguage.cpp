/*
 * Describes each supported interface language from one fixed table, and works out which language
 * is in force from a stored preference, the POSIX locale environment variables and free-form tags.
 * Lookups by enumeration value index the table directly. Tag matching tries exact codes first,
 * then the Chinese, Portuguese and Norwegian special cases, then the primary subtag. The stored
 * preference holds either a language code or the system code, and reading it falls back to the
 * environment whenever it is empty or matches nothing. Each change posts a language-change
 * notification, and a process-wide counter lets applyFollowSystem stop explicit selections made
 * during its body from being written.
 */
#include "QuilKit/Foundation/QuilLanguage.h"

#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/icu_library.h"
#include "platform/user_defaults.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>

namespace quil {
namespace {

// One table row: raw is the stored and matched code, shortCode the compact label, and parent is
// what fallbackParent returns (pt-BR for pt-PT, zh-Hans for zh-Hant, none for the rest).
struct LanguageInfo {
    QuilLanguage language;
    std::string_view raw;
    std::string_view nativeName;
    std::string_view englishName;
    std::string_view shortCode;
    bool rtl;
    std::optional<QuilLanguage> parent;
};

using L = QuilLanguage;
constexpr std::optional<QuilLanguage> none = std::nullopt;

// In declaration order; indexed by the enumeration's value.
constexpr std::array<LanguageInfo, kQuilLanguageCount> kLanguages{{
    {L::ar, "ar", "العربية", "Arabic", "AR", true, none},
    {L::az, "az", "Azərbaycanca", "Azerbaijani", "AZ", false, none},
    {L::bg, "bg", "Български", "Bulgarian", "BG", false, none},
    {L::ca, "ca", "Català", "Catalan", "CA", false, none},
    {L::cs, "cs", "Čeština", "Czech", "CS", false, none},
    {L::da, "da", "Dansk", "Danish", "DA", false, none},
    {L::de, "de", "Deutsch", "German", "DE", false, none},
    {L::el, "el", "Ελληνικά", "Greek", "EL", false, none},
    {L::en, "en", "English", "English", "EN", false, none},
    {L::es, "es", "Español", "Spanish", "ES", false, none},
    {L::fa, "fa", "فارسی", "Persian", "FA", true, none},
    {L::fi, "fi", "Suomi", "Finnish", "FI", false, none},
    {L::fr, "fr", "Français", "French", "FR", false, none},
    {L::he, "he", "עברית", "Hebrew", "HE", true, none},
    {L::hi, "hi", "हिन्दी", "Hindi", "HI", false, none},
    {L::hr, "hr", "Hrvatski", "Croatian", "HR", false, none},
    {L::hu, "hu", "Magyar", "Hungarian", "HU", false, none},
    {L::id, "id", "Bahasa Indonesia", "Indonesian", "ID", false, none},
    {L::it, "it", "Italiano", "Italian", "IT", false, none},
    {L::ja, "ja", "日本語", "Japanese", "JA", false, none},
    {L::ko, "ko", "한국어", "Korean", "KO", false, none},
    {L::ms, "ms", "Bahasa Melayu", "Malay", "MS", false, none},
    {L::nb, "nb", "Norsk Bokmål", "Norwegian Bokmål", "NB", false, none},
    {L::nl, "nl", "Nederlands", "Dutch", "NL", false, none},
    {L::pl, "pl", "Polski", "Polish", "PL", false, none},
    {L::ptBR, "pt-BR", "Português (Brasil)", "Portuguese (Brazil)", "PT", false, none},
    {L::ptPT, "pt-PT", "Português (Portugal)", "Portuguese (Portugal)", "PT-PT", false, L::ptBR},
    {L::ro, "ro", "Română", "Romanian", "RO", false, none},
    {L::ru, "ru", "Русский", "Russian", "RU", false, none},
    {L::sk, "sk", "Slovenčina", "Slovak", "SK", false, none},
    {L::sv, "sv", "Svenska", "Swedish", "SV", false, none},
    {L::th, "th", "ไทย", "Thai", "TH", false, none},
    {L::tr, "tr", "Türkçe", "Turkish", "TR", false, none},
    {L::uk, "uk", "Українська", "Ukrainian", "UK", false, none},
    {L::vi, "vi", "Tiếng Việt", "Vietnamese", "VI", false, none},
    {L::zhHans, "zh-Hans", "简体中文", "Chinese (Simplified)", "ZH", false, none},
    {L::zhHant, "zh-Hant", "繁體中文", "Chinese (Traditional)", "ZH-TW", false, L::zhHans},
}};

// Checked at compile time so that info() can index the table by enumeration value; if a row and
// the enumeration fall out of order, the build stops.
constexpr bool tableFollowsDeclarationOrder() {
    for (std::size_t i = 0; i < kLanguages.size(); ++i)
        if (static_cast<std::size_t>(kLanguages[i].language) != i) return false;
    return true;
}
static_assert(tableFollowsDeclarationOrder());

const LanguageInfo& info(QuilLanguage language) {
    auto index = static_cast<std::size_t>(language);
    // A value cast from outside the enumeration must not read past the table.
    return index < kLanguages.size() ? kLanguages[index] : kLanguages[static_cast<std::size_t>(L::en)];
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

// Folds ASCII case only, which is enough for language codes; non-ASCII bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Case-insensitive (Unicode case folding) comparison for the language menus.
int compareIgnoringCase(std::string_view a, std::string_view b) {
    // Without the ICU library the comparison is byte-wise and case-sensitive.
    const auto* icu = platform::icu::library();
    if (!icu) return a.compare(b);
    auto toUtf16 = [icu](std::string_view s) {
        // One UTF-16 unit more than the UTF-8 byte count always suffices, because no UTF-8
        // sequence yields more code units than it has bytes.
        std::u16string out(s.size() + 1, u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        icu->strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, s.data(),
                      static_cast<int32_t>(s.size()), &status);
        out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
        return out;
    };
    auto ua = toUtf16(a), ub = toUtf16(b);
    UErrorCode status = U_ZERO_ERROR;
    int result = icu->strCaseCompare(reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                                        reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()),
                                     U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) ? result : a.compare(b);
}

// "de_AT.UTF-8@euro" -> "de-AT"; none for "C", "POSIX" and empty values.
std::optional<std::string> posixLocaleToTag(std::string_view value) {
    auto cut = value.find_first_of(".@");
    std::string tag(unicode::trimmedWhitespaceAndNewlinesView(value.substr(0, cut)));
    if (tag.empty() || tag == "C" || tag == "POSIX") return std::nullopt;
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// Keeps "don't write the preference" in force while applyFollowSystem runs its body.
struct QuilLanguagePersistenceGuard {
    std::mutex lock;
    std::int64_t suppressDepth = 0;

    static QuilLanguagePersistenceGuard& shared() {
        static QuilLanguagePersistenceGuard guard;
        return guard;
    }
};

void postChange(QuilLanguage language) {
    QuilNotificationCenter::shared().post(quilLanguageDidChange, std::any(language));
}

}  // namespace

// rawValue, id and locale all return the table's raw code; a value outside the enumeration reads
// the English row.
std::string_view rawValue(QuilLanguage language) { return info(language).raw; }
std::string_view id(QuilLanguage language) { return info(language).raw; }
std::string_view nativeName(QuilLanguage language) { return info(language).nativeName; }
std::string_view englishName(QuilLanguage language) { return info(language).englishName; }
std::string_view shortCode(QuilLanguage language) { return info(language).shortCode; }
bool isRTL(QuilLanguage language) { return info(language).rtl; }
std::optional<QuilLanguage> fallbackParent(QuilLanguage language) { return info(language).parent; }
std::string locale(QuilLanguage language) { return std::string(info(language).raw); }

std::string displayName(QuilLanguage language) {
    const auto& i = info(language);
    // Example: English prints "English", while German prints "Deutsch (German)".
    if (compareIgnoringCase(i.nativeName, i.englishName) == 0) return std::string(i.nativeName);
    std::string out(i.nativeName);
    out += " (";
    out += i.englishName;
    out += ")";
    return out;
}

void to_json(nlohmann::json& j, QuilLanguage language) { j = std::string(rawValue(language)); }

void from_json(const nlohmann::json& j, QuilLanguage& language) { language = language::decode(j); }

namespace language {

const std::array<QuilLanguage, kQuilLanguageCount>& allCases() {
    // Built once from the table, so the order is declaration order.
    static const auto cases = [] {
        std::array<QuilLanguage, kQuilLanguageCount> out{};
        for (std::size_t i = 0; i < kLanguages.size(); ++i) out[i] = kLanguages[i].language;
        return out;
    }();
    return cases;
}

std::optional<QuilLanguage> fromRawValue(std::string_view raw) {
    for (const auto& i : kLanguages)
        if (i.raw == raw) return i.language;
    return std::nullopt;
}

QuilLanguage decode(const nlohmann::json& value) {
    // A value that is not a string is treated like an empty one and follows the system.
    std::string text = value.is_string() ? value.get<std::string>() : std::string();
    std::string_view t = unicode::trimmedWhitespaceAndNewlinesView(text);
    // Tries in order: the system code or a blank value, then an exact code, then loose matching;
    // anything still unknown also follows the system instead of failing.
    if (t.empty() || equalsIgnoringCase(t, systemPreferenceCode)) return systemResolved();
    if (auto exact = fromRawValue(t)) return *exact;
    if (auto matched = match(t)) return *matched;
    return systemResolved();
}

std::optional<QuilLanguage> match(std::string_view tag) {
    std::string text(unicode::trimmedWhitespaceAndNewlinesView(tag));
    std::replace(text.begin(), text.end(), '_', '-');
    if (text.empty()) return std::nullopt;

    // Example: " pt_br " is trimmed and becomes "pt-br", which equals "pt-BR" ignoring case.
    for (const auto& i : kLanguages)
        if (equalsIgnoringCase(text, i.raw)) return i.language;

    std::string lower = lowered(text);
    if (lower == "zh" || startsWith(lower, "zh-")) {
        // Markers are searched anywhere in the tag, so "zh-Hant-CN", "zh_TW" and "zh-HK" give
        // zhHant, while "zh" and "zh-CN" give zhHans.
        for (std::string_view marker : {"hant", "-tw", "-hk", "-mo"})
            if (lower.find(marker) != std::string::npos) return L::zhHant;
        return L::zhHans;
    }
    // An exact "pt-PT" was already caught above; here "pt" and regional variants such as "pt-AO"
    // give ptBR, and only longer tags starting with "pt-pt" give ptPT.
    if (lower == "pt" || startsWith(lower, "pt-")) return startsWith(lower, "pt-pt") ? L::ptPT : L::ptBR;
    for (std::string_view norwegian : {"no", "nb", "nn"}) {
        if (lower == norwegian || startsWith(lower, std::string(norwegian) + "-")) return L::nb;
    }

    std::string_view primary = lower;
    std::string_view rest = lower;
    // Takes the first non-empty dash-separated piece as the primary subtag, so "-de-AT" gives
    // "de"; a tag made only of dashes keeps the whole text and matches nothing.
    while (!rest.empty()) {
        auto dash = rest.find('-');
        std::string_view piece = rest.substr(0, dash);
        if (!piece.empty()) {
            primary = piece;
            break;
        }
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    // Legacy codes for Hebrew and Indonesian.
    if (primary == "iw") return L::he;
    if (primary == "in") return L::id;
    // Compared against the lowered raw codes, so "de-AT" resolves to German, while a primary such
    // as "xx" returns none.
    for (const auto& i : kLanguages)
        if (lowered(i.raw) == primary) return i.language;
    return std::nullopt;
}

QuilLanguage resolve(const std::vector<std::string>& tags) {
    for (const auto& tag : tags)
        if (auto m = match(tag)) return *m;
    // English when the list is empty or no tag matches.
    return L::en;
}

std::vector<std::string> preferredSystemLanguages() {
    std::vector<std::string> tags;
    auto add = [&](std::string_view value) {
        if (auto tag = posixLocaleToTag(value); tag && std::find(tags.begin(), tags.end(), *tag) == tags.end())
            tags.push_back(std::move(*tag));
    };
    // LANGUAGE is a colon-separated priority list read first, then LC_ALL, LC_MESSAGES and LANG.
    // Example: LANGUAGE="fr:de" and LANG="fr_FR.UTF-8", with the other two unset, yield ["fr",
    // "de", "fr-FR"]; empty pieces and repeated tags are dropped.
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            add(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name)) add(value);
    return tags;
}

QuilLanguage systemResolved() { return resolve(preferredSystemLanguages()); }

std::string storedPreferenceCode() {
    auto stored = platform::UserDefaults::standard().string(defaultsKey);
    // A missing or blank stored value counts as following the system.
    std::string_view code = stored ? unicode::trimmedWhitespaceAndNewlinesView(*stored) : std::string_view();
    return code.empty() ? std::string(systemPreferenceCode) : std::string(code);
}

bool isFollowingSystem() { return equalsIgnoringCase(storedPreferenceCode(), systemPreferenceCode); }

QuilLanguage current() {
    std::string code = storedPreferenceCode();
    if (equalsIgnoringCase(code, systemPreferenceCode)) return systemResolved();
    // A stored code that no longer matches any language falls back to the system language, not to
    // English.
    if (auto m = match(code)) return *m;
    return systemResolved();
}

void setCurrent(QuilLanguage language) {
    bool persist;
    {
        // The lock is held only to read the depth; the write and the notification happen outside
        // it.
        auto& guard = QuilLanguagePersistenceGuard::shared();
        std::lock_guard lock(guard.lock);
        persist = guard.suppressDepth < 1;
    }
    // While an applyFollowSystem body runs on any thread, the preference is not written, but the
    // notification is still posted.
    if (persist) platform::UserDefaults::standard().set(defaultsKey, std::string(rawValue(language)));
    postChange(language);
}

void setFollowSystem() {
    // Writes even while persistence is suppressed, and announces the language the environment
    // resolves to.
    platform::UserDefaults::standard().set(defaultsKey, std::string(systemPreferenceCode));
    QuilLanguage resolved = systemResolved();
    postChange(resolved);
}

void applyFollowSystem(const std::function<void()>& body) {
    // Runs before the depth is raised, so the system code really is stored; setCurrent calls
    // inside the body then change the announced language without overwriting it.
    setFollowSystem();
    auto& guard = QuilLanguagePersistenceGuard::shared();
    {
        std::lock_guard lock(guard.lock);
        ++guard.suppressDepth;
    }
    // Lowered again also when the body throws, so persistence is never left switched off.
    struct Lower {
        QuilLanguagePersistenceGuard& guard;
        ~Lower() {
            std::lock_guard lock(guard.lock);
            // Clamped at 0 so the counter never goes negative; nested calls each add and remove
            // one level.
            guard.suppressDepth = std::max<std::int64_t>(0, guard.suppressDepth - 1);
        }
    } lower{guard};
    if (body) body();
}

std::vector<QuilLanguage> sortedCases() {
    const auto& cases = allCases();
    std::vector<QuilLanguage> sorted(cases.begin(), cases.end());
    // A stable sort by English name with ICU case folding, so equal names would keep table order.
    std::stable_sort(sorted.begin(), sorted.end(), [](QuilLanguage a, QuilLanguage b) {
        return compareIgnoringCase(englishName(a), englishName(b)) < 0;
    });
    return sorted;
}

}  // namespace language

QuilLanguageSelection QuilLanguageSelection::current() {
    // A follow-system preference is reported as the system selection, not as the language it
    // currently resolves to.
    if (language::isFollowingSystem()) return system();
    return explicitLanguage(language::current());
}

QuilLanguage QuilLanguageSelection::resolvedLanguage() const {
    // A selection without a language resolves from the environment at each call.
    return language_ ? *language_ : language::systemResolved();
}

}  // namespace quil

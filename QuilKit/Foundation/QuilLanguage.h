#pragma once
// The interface languages, the user's language preference and the bilingual text function.
// English and Turkish live at the call sites; the other languages come from language packs
// served by QuilLocalizationStore.
#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

// Declaration order matters: it is the order of allCases and of every first-match search.
enum class QuilLanguage {
    ar, az, bg, ca, cs, da, de, el, en, es, fa, fi, fr, he, hi, hr, hu, id, it, ja, ko, ms, nb, nl, pl,
    ptBR, ptPT, ro, ru, sk, sv, th, tr, uk, vi, zhHans, zhHant,
};

inline constexpr std::size_t kQuilLanguageCount = 37;

// Posted on the process-wide QuilNotificationCenter with the new QuilLanguage as object.
inline constexpr std::string_view quilLanguageDidChange = "com.nivaro.languageDidChange";

// Per-language members (the raw value is also the language's id; equality and hashing of the
// enumeration follow it).
std::string_view rawValue(QuilLanguage language);
std::string_view id(QuilLanguage language);
std::string_view nativeName(QuilLanguage language);
std::string_view englishName(QuilLanguage language);
std::string_view shortCode(QuilLanguage language);
bool isRTL(QuilLanguage language);
std::optional<QuilLanguage> fallbackParent(QuilLanguage language);
// "Deutsch (German)"; the native name alone when it equals the English name ignoring case.
std::string displayName(QuilLanguage language);
// The identifier of the locale for this language (the raw value, e.g. "pt-BR").
std::string locale(QuilLanguage language);

// Encoding writes the raw value; decoding is lenient and never throws on content: a non-string,
// empty, "system" or unrecognised value becomes the system's language.
void to_json(nlohmann::json& j, QuilLanguage language);
void from_json(const nlohmann::json& j, QuilLanguage& language);

// The type-level members of QuilLanguage.
namespace language {

inline constexpr std::string_view defaultsKey = "com.nivaro.preferredLanguage";
inline constexpr std::string_view systemPreferenceCode = "system";

const std::array<QuilLanguage, kQuilLanguageCount>& allCases();

// Exact, case-sensitive raw value.
std::optional<QuilLanguage> fromRawValue(std::string_view raw);
// Lenient decoding of one JSON value (see from_json).
QuilLanguage decode(const nlohmann::json& value);

// Maps a language tag ("en_US", "zh-Hant-CN", "iw") onto a language.
std::optional<QuilLanguage> match(std::string_view tag);
// The first tag that maps; en when none does.
QuilLanguage resolve(const std::vector<std::string>& tags);
// The platform's preferred languages, most preferred first: LANGUAGE (colon-separated), then
// LC_ALL, LC_MESSAGES, LANG; "C"/"POSIX" are skipped, encodings and modifiers stripped.
std::vector<std::string> preferredSystemLanguages();
QuilLanguage systemResolved();

// The stored preference, trimmed; "system" when missing or blank.
std::string storedPreferenceCode();
bool isFollowingSystem();
// Computed anew on every call: the stored language, else the system's.
QuilLanguage current();

void setCurrent(QuilLanguage language);
void setFollowSystem();
// Follows the system, then runs `body` with persistence suppressed, so a setCurrent from a
// binding that reacts to the change does not overwrite the stored "system". Nests.
void applyFollowSystem(const std::function<void()>& body);

// All cases for the language menus, by English name, ignoring case.
std::vector<QuilLanguage> sortedCases();

}  // namespace language

class QuilLanguageSelection {
public:
    static QuilLanguageSelection system() { return QuilLanguageSelection(std::nullopt); }
    static QuilLanguageSelection explicitLanguage(QuilLanguage language) { return QuilLanguageSelection(language); }
    // system when following the system, else explicit with QuilLanguage current.
    static QuilLanguageSelection current();

    bool isSystem() const { return !language_; }
    // The explicit language; none for system.
    std::optional<QuilLanguage> explicitValue() const { return language_; }
    QuilLanguage resolvedLanguage() const;

    bool operator==(const QuilLanguageSelection&) const = default;

private:
    explicit QuilLanguageSelection(std::optional<QuilLanguage> language) : language_(language) {}
    std::optional<QuilLanguage> language_;
};

}  // namespace quil

template <>
struct std::hash<quil::QuilLanguageSelection> {
    std::size_t operator()(const quil::QuilLanguageSelection& s) const noexcept {
        auto v = s.explicitValue();
        return v ? std::hash<int>()(static_cast<int>(*v)) : static_cast<std::size_t>(-1);
    }
};

/*
 * Tests the language table, tag matching, the system language list read from environment
 * variables, the preference stored in user defaults, change notifications, text lookup through the
 * shared localization store, and the notification center. The LanguagePreference fixture gives
 * each test a private home and an environment whose first supported system tag is Japanese. It
 * also empties the shared store before and after each test, so packs written into the custom
 * folder do not leak between tests. ChangeRecorder records the language posted with each
 * quilLanguageDidChange notification while it exists.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilLocalizationStore.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/Foundation/QuilText.h"
#include "platform/user_defaults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::writeTextFile;
using L = QuilLanguage;

namespace {

// A private home, a known system language list and an empty shared store for each test.
class LanguagePreference : public ::testing::Test {
protected:
    // Resetting on both sides keeps an override pack or a cached catalog from another test out of
    // this one.
    void SetUp() override { resetSharedStore(); }
    void TearDown() override { resetSharedStore(); }

    // clearCustomPack drops any loaded override pack. reloadCatalogs discards cached catalogs, so
    // pack files written by a test are read at the next lookup.
    static void resetSharedStore() {
        QuilLocalizationStore::shared().clearCustomPack();
        QuilLocalizationStore::shared().reloadCatalogs();
    }
    static std::optional<std::string> storedPreference() {
        return platform::UserDefaults::standard().string(language::defaultsKey);
    }
    static void storePreference(const std::string& code) {
        ASSERT_TRUE(platform::UserDefaults::standard().set(language::defaultsKey, code));
    }
    // The private home's custom pack folder, into which the text tests write pack files.
    std::filesystem::path customFolder() const { return home.dataHome() / "Nivaro/Localizations/Custom"; }

    ScopedHome home;
    // "xx" maps to no language, so the system resolves to Japanese through ja_JP. Many
    // expectations below rely on L::ja being the system result.
    ScopedEnv languageList{"LANGUAGE", "xx:ja_JP"};
    ScopedEnv lcAll{"LC_ALL", std::nullopt};
    ScopedEnv lcMessages{"LC_MESSAGES", std::nullopt};
    // C.UTF-8 contributes no tag, as the all-default case of SystemLanguagesComeFromTheEnvironment
    // shows.
    ScopedEnv lang{"LANG", "C.UTF-8"};
};

// Records the languages posted with the change notification.
struct ChangeRecorder {
    std::vector<QuilLanguage> posted;
    // The observer is a member, so recording lasts exactly as long as the recorder.
    QuilScopedObserver observer{QuilNotificationCenter::shared(), std::string(quilLanguageDidChange),
                                [this](std::string_view, const std::any& object) {
                                    // std::any_cast throws bad_any_cast if a posted object is not
                                    // a QuilLanguage.
                                    posted.push_back(std::any_cast<QuilLanguage>(object));
                                }};
};

}  // namespace

TEST(QuilLanguageTable, CodesDirectionAndParentsFollowTheTableRules) {
    const auto& cases = language::allCases();
    // The table has 37 entries in a fixed order, and the index checks pin a few positions in it.
    ASSERT_EQ(cases.size(), 37u);
    EXPECT_EQ(cases.front(), L::ar);
    EXPECT_EQ(cases[8], L::en);
    EXPECT_EQ(cases[32], L::tr);
    EXPECT_EQ(cases.back(), L::zhHant);

    std::set<std::string_view> raws;
    const std::map<L, std::string_view> specialShortCodes = {
        {L::ptBR, "PT"}, {L::ptPT, "PT-PT"}, {L::zhHans, "ZH"}, {L::zhHant, "ZH-TW"}};
    for (auto language : cases) {
        std::string raw(rawValue(language));
        raws.insert(rawValue(language));
        EXPECT_EQ(id(language), raw);
        EXPECT_EQ(locale(language), raw);
        EXPECT_EQ(language::fromRawValue(raw), language) << raw;
        std::string upper = raw;
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto special = specialShortCodes.find(language);
        // The short code is the raw value in upper case, except for the four Portuguese and
        // Chinese variants, which have their own codes.
        EXPECT_EQ(shortCode(language), special != specialShortCodes.end() ? special->second : upper) << raw;
        // Only Arabic, Persian and Hebrew are right-to-left.
        bool rtl = language == L::ar || language == L::fa || language == L::he;
        EXPECT_EQ(isRTL(language), rtl) << raw;
        // Only pt-PT and zh-Hant have fallback parents, pt-BR and zh-Hans respectively; every
        // other language has none.
        std::optional<L> parent = language == L::ptPT ? std::optional(L::ptBR)
                                  : language == L::zhHant ? std::optional(L::zhHans)
                                                          : std::nullopt;
        EXPECT_EQ(fallbackParent(language), parent) << raw;
        EXPECT_FALSE(nativeName(language).empty());
        EXPECT_FALSE(englishName(language).empty());
    }
    // 37 distinct raw values mean no two languages share one, so fromRawValue has exactly one
    // answer per code.
    EXPECT_EQ(raws.size(), 37u);

    // The raw-value initializer is exact and case-sensitive.
    for (const char* notRaw : {"pt-br", "PT-BR", "zh-hans", "EN", " en", "system", ""})
        EXPECT_FALSE(language::fromRawValue(notRaw)) << notRaw;
}

TEST(QuilLanguageTable, DisplayNames) {
    // The display name is the native name followed by the English name in parentheses, or the name
    // alone when the two are the same.
    EXPECT_EQ(displayName(L::en), "English");
    EXPECT_EQ(displayName(L::de), "Deutsch (German)");
    EXPECT_EQ(displayName(L::ptBR), "Português (Brasil) (Portuguese (Brazil))");
    EXPECT_EQ(displayName(L::ja), "日本語 (Japanese)");
}

TEST(QuilLanguageMatch, TagTable) {
    // Matching trims whitespace, including no-break and ideographic spaces, ignores case and a
    // leading hyphen, and accepts '_' or '-'. "no" and "nn" map to nb, "iw" to he and "in" to id.
    // Bare "pt" means pt-BR. Bare "zh" is Simplified, while TW, HK, MO and the Hant script give
    // Traditional, with the script winning over the CN region. Empty, unknown and one-letter tags
    // give no language.
    struct Case {
        const char* tag;
        std::optional<L> expected;
    } cases[] = {
        {"en_US", L::en},      {"en-GB", L::en},        {" EN ", L::en},         {"\ten\n", L::en},
        {"de-AT", L::de},      {"pt", L::ptBR},         {"pt-AO", L::ptBR},      {"PT-br", L::ptBR},
        {"pt-PT", L::ptPT},    {"pt_pt", L::ptPT},      {"zh", L::zhHans},       {"zh-CN", L::zhHans},
        {"zh-Hans-CN", L::zhHans}, {"ZH-HANS", L::zhHans}, {"zh-TW", L::zhHant}, {"zh-HK", L::zhHant},
        {"zh-MO", L::zhHant},  {"zh-Hant-CN", L::zhHant}, {"zh_Hant", L::zhHant}, {"no", L::nb},
        {"nn-NO", L::nb},      {"nb", L::nb},           {"NB-no", L::nb},        {"iw-IL", L::he},
        {"iw", L::he},         {"in", L::id},           {"in-ID", L::id},        {"tr-TR", L::tr},
        {"-fr-CA", L::fr},     {"\u00a0sv\u3000", L::sv},
        {"", std::nullopt},    {"   ", std::nullopt},  {"xx", std::nullopt},    {"klingon", std::nullopt},
        {"---", std::nullopt}, {"english", std::nullopt}, {"e", std::nullopt},  {"_", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(language::match(c.tag), c.expected) << "'" << c.tag << "'";
}

TEST(QuilLanguageMatch, ResolveTakesTheFirstTagThatMaps) {
    // An empty list, or one with no supported tag, resolves to English.
    EXPECT_EQ(language::resolve({}), L::en);
    EXPECT_EQ(language::resolve({"xx", "klingon"}), L::en);
    EXPECT_EQ(language::resolve({"xx", "de-AT", "fr"}), L::de);
    EXPECT_EQ(language::resolve({"zh-HK", "de"}), L::zhHant);
}

TEST_F(LanguagePreference, SystemLanguagesComeFromTheEnvironment) {
    // Tags come from LANGUAGE's colon list, skipping empty entries, then from the locale
    // variables. "C" and "POSIX" are skipped, underscores become hyphens, and anything after '.'
    // or '@' is dropped. The third case shows an unsupported sr-RS tag being passed over for
    // tr-TR.
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        std::vector<std::string> tags;
        L resolved;
    } cases[] = {
        {"xx:de_AT.UTF-8:fr", std::nullopt, std::nullopt, "en_US.UTF-8", {"xx", "de-AT", "fr", "en-US"}, L::de},
        {std::nullopt, "C", std::nullopt, "pt_PT.UTF-8", {"pt-PT"}, L::ptPT},
        {"", "POSIX", "sr_RS@latin", "tr_TR.ISO-8859-9@euro", {"sr-RS", "tr-TR"}, L::tr},
        {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", {}, L::en},
        {"ja::", "ko_KR", std::nullopt, std::nullopt, {"ja", "ko-KR"}, L::ja},
        {"xx_YY", std::nullopt, std::nullopt, std::nullopt, {"xx-YY"}, L::en},
    };
    for (const auto& c : cases) {
        // A nullopt value unsets the variable, and all four are restored at the end of each
        // iteration.
        ScopedEnv a("LANGUAGE", c.language), b("LC_ALL", c.lcAll), d("LC_MESSAGES", c.lcMessages), e("LANG", c.lang);
        EXPECT_EQ(language::preferredSystemLanguages(), c.tags) << c.language.value_or("-");
        EXPECT_EQ(language::systemResolved(), c.resolved) << c.language.value_or("-");
    }
}

TEST_F(LanguagePreference, LenientDecodingNeverFails) {
    // The system list of the fixture resolves to Japanese.
    struct Case {
        // Every JSON value decodes. "system" (in any case, trimmed), blank and unknown strings,
        // and non-string values all become the system's resolved language, here Japanese.
        nlohmann::json value;
        L expected;
    } cases[] = {
        {"de", L::de},      {"de-AT", L::de},   {" pt_pt ", L::ptPT}, {"zh-Hant", L::zhHant},
        {"system", L::ja},  {" SYSTEM ", L::ja}, {"", L::ja},         {"   ", L::ja},
        {"xx", L::ja},      {42, L::ja},        {nullptr, L::ja},     {nlohmann::json::object(), L::ja},
        {nlohmann::json::array({"de"}), L::ja}, {true, L::ja},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.get<QuilLanguage>(), c.expected) << c.value.dump();
        EXPECT_EQ(language::decode(c.value), c.expected) << c.value.dump();
    }

    // Inside a record: encoding writes the raw value; an optional language absent stays absent.
    nlohmann::json record = {{"language", L::zhHant}};
    // Encoding writes the raw value as a JSON string.
    EXPECT_EQ(record.dump(), R"({"language":"zh-Hant"})");
    EXPECT_EQ(nlohmann::json(L::ptPT), "pt-PT");
    std::vector<QuilLanguage> list = nlohmann::json::parse(R"(["fr", 7, "nn-NO"])").get<std::vector<QuilLanguage>>();
    // Lists decode element by element, so the bad element 7 becomes Japanese instead of failing
    // the whole list.
    EXPECT_EQ(list, (std::vector<QuilLanguage>{L::fr, L::ja, L::nb}));
}

TEST_F(LanguagePreference, StoredPreferenceDecidesTheCurrentLanguage) {
    // Nothing stored: following the system.
    EXPECT_EQ(language::storedPreferenceCode(), "system");
    EXPECT_TRUE(language::isFollowingSystem());
    EXPECT_EQ(language::current(), L::ja);
    EXPECT_EQ(QuilLanguageSelection::current(), QuilLanguageSelection::system());
    {
        // With no supported tag in the system list, the result is English.
        ScopedEnv onlyUnsupported("LANGUAGE", "xx:klingon");
        EXPECT_EQ(language::current(), L::en);
    }

    // The stored code is trimmed but keeps its case ("SYSTEM"), and blank means "system". An
    // unknown code counts as an explicit choice, yet the current language falls back to the
    // system's, so the selection is explicitLanguage(ja).
    struct Case {
        std::string stored;
        std::string code;
        bool following;
        L current;
    } cases[] = {
        {" SYSTEM ", "SYSTEM", true, L::ja},
        {"\n\t ", "system", true, L::ja},
        {"de", "de", false, L::de},
        {" pt_PT\n", "pt_PT", false, L::ptPT},
        {"xx", "xx", false, L::ja},  // unknown code: the system's language, reported as explicit
    };
    for (const auto& c : cases) {
        storePreference(c.stored);
        EXPECT_EQ(language::storedPreferenceCode(), c.code) << c.stored;
        EXPECT_EQ(language::isFollowingSystem(), c.following) << c.stored;
        EXPECT_EQ(language::current(), c.current) << c.stored;
        auto selection = QuilLanguageSelection::current();
        EXPECT_EQ(selection.isSystem(), c.following) << c.stored;
        if (!c.following) {
            EXPECT_EQ(selection, QuilLanguageSelection::explicitLanguage(c.current)) << c.stored;
        }
    }

    // No cache: a change of the system list shows at the next call.
    storePreference("system");
    ScopedEnv french("LANGUAGE", "fr_CA");
    // The change of LANGUAGE shows immediately, so the current language is recomputed from the
    // environment on each call.
    EXPECT_EQ(language::current(), L::fr);
}

TEST(QuilLanguageSelectionValue, EqualityHashingAndResolution) {
    ScopedEnv list("LANGUAGE", "ko");
    auto de = QuilLanguageSelection::explicitLanguage(L::de);
    EXPECT_EQ(de, QuilLanguageSelection::explicitLanguage(L::de));
    EXPECT_NE(de, QuilLanguageSelection::explicitLanguage(L::fr));
    EXPECT_NE(de, QuilLanguageSelection::system());
    // An explicit choice differs from system even when both resolve to the same language, here
    // Korean.
    EXPECT_NE(QuilLanguageSelection::explicitLanguage(L::ko), QuilLanguageSelection::system());
    std::unordered_set<QuilLanguageSelection> set{de, QuilLanguageSelection::system(),
                                                  QuilLanguageSelection::explicitLanguage(L::de)};
    // Hashing agrees with equality: of the three inserts, the two equal de selections collapse
    // into one element.
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(de.resolvedLanguage(), L::de);
    EXPECT_EQ(QuilLanguageSelection::system().resolvedLanguage(), L::ko);
}

TEST_F(LanguagePreference, ChangingTheLanguageStoresAndNotifies) {
    ChangeRecorder recorder;
    // setCurrent stores the raw code and posts the new language.
    language::setCurrent(L::de);
    EXPECT_EQ(storedPreference(), "de");
    EXPECT_EQ(language::current(), L::de);
    language::setCurrent(L::de);  // posted again although nothing changed
    // Following the system stores "system" and posts the resolved system language, Japanese.
    language::setFollowSystem();
    EXPECT_EQ(storedPreference(), "system");
    EXPECT_TRUE(language::isFollowingSystem());
    EXPECT_EQ(recorder.posted, (std::vector<L>{L::de, L::de, L::ja}));
}

TEST_F(LanguagePreference, FollowingTheSystemSuppressesPersistenceWhileTheBodyRuns) {
    language::setCurrent(L::fr);
    ChangeRecorder recorder;
    // Entering applyFollowSystem stores "system" and posts Japanese. Inside the body, setCurrent
    // still posts but does not persist.
    language::applyFollowSystem([&] {
        language::setCurrent(L::de);
        EXPECT_EQ(storedPreference(), "system");
        // Nested calls nest: the outer suppression still holds after the inner body.
        language::applyFollowSystem([&] { language::setCurrent(L::it); });
        language::setCurrent(L::es);
        EXPECT_EQ(storedPreference(), "system");
    });
    EXPECT_EQ(storedPreference(), "system");
    // Posts come from outer entry (ja), de, inner entry (ja), it, then es; leaving a body posts
    // nothing.
    EXPECT_EQ(recorder.posted, (std::vector<L>{L::ja, L::de, L::ja, L::it, L::es}));

    // Once the body has returned, setCurrent persists again.
    language::setCurrent(L::de);
    EXPECT_EQ(storedPreference(), "de");

    // A body that throws still ends the suppression.
    EXPECT_THROW(language::applyFollowSystem([] { throw std::runtime_error("binding failed"); }), std::runtime_error);
    language::setCurrent(L::nl);
    EXPECT_EQ(storedPreference(), "nl");
}

TEST(QuilLanguageMenu, SortedByEnglishNameIgnoringCase) {
    // sortedCases orders all 37 languages by English name without regard to case, each appearing
    // once.
    auto sorted = language::sortedCases();
    ASSERT_EQ(sorted.size(), 37u);
    std::vector<std::string_view> names;
    for (auto l : sorted) names.push_back(englishName(l));
    EXPECT_THAT(std::vector(names.begin(), names.begin() + 11),
                ::testing::ElementsAre("Arabic", "Azerbaijani", "Bulgarian", "Catalan", "Chinese (Simplified)",
                                       "Chinese (Traditional)", "Croatian", "Czech", "Danish", "Dutch", "English"));
    EXPECT_THAT(std::vector(names.end() - 4, names.end()),
                ::testing::ElementsAre("Thai", "Turkish", "Ukrainian", "Vietnamese"));
    std::set<L> unique(sorted.begin(), sorted.end());
    EXPECT_EQ(unique.size(), 37u);
}

TEST_F(LanguagePreference, TextResolutionOrder) {
    // The custom folder gets a pt-BR pack in wrapped form, a zh-Hans pack in flat form, and packs
    // for en and tr whose text must never be used.
    const std::string en = "Refresh the probe list";
    writeTextFile(customFolder() / "pt-BR.json", R"({"strings": {"Refresh the probe list": "Atualizar a lista"}})");
    writeTextFile(customFolder() / "zh-Hans.json", R"({"Refresh the probe list": "刷新列表"})");
    writeTextFile(customFolder() / "en.json", R"({"Refresh the probe list": "never shown"})");
    writeTextFile(customFolder() / "tr.json", R"({"Refresh the probe list": "never shown"})");
    writeTextFile(customFolder() / "fr.json", R"({"Refresh the probe list": "Actualiser la liste"})");

    // English always returns the English text, even with an en pack. Turkish uses the tr argument,
    // or the English text when it is empty, never its pack. Other languages use their pack, then
    // their parent's pack, then English, never the Turkish text.
    struct Case {
        L language;
        const char* tr;
        const char* expected;
    } cases[] = {
        {L::en, "Listeyi yenile", "Refresh the probe list"},  // even with an en pack
        {L::tr, "Listeyi yenile", "Listeyi yenile"},
        {L::tr, "", "Refresh the probe list"},
        {L::fr, "Listeyi yenile", "Actualiser la liste"},
        {L::ptBR, "", "Atualizar a lista"},
        {L::ptPT, "", "Atualizar a lista"},  // no pt-PT pack: the parent's
        {L::zhHant, "", "刷新列表"},
        {L::zhHans, "", "刷新列表"},
        {L::de, "Listeyi yenile", "Refresh the probe list"},  // no German pack: English
    };
    // quilText takes the English text, the Turkish text, an optional key and the language.
    for (const auto& c : cases) EXPECT_EQ(quilText(en, c.tr, std::nullopt, c.language), c.expected) << rawValue(c.language);

    // A language's own pack wins over its parent's; the parent never falls back further.
    writeTextFile(customFolder() / "pt-PT.json", R"({"Refresh the probe list": "Actualizar a lista"})");
    // Catalogs are cached, so the new pt-PT pack is only seen after a reload.
    QuilLocalizationStore::shared().reloadCatalogs();
    EXPECT_EQ(quilText(en, "", std::nullopt, L::ptPT), "Actualizar a lista");
    // pt-BR keeps its own text and does not take the child pt-PT pack.
    EXPECT_EQ(quilText(en, "", std::nullopt, L::ptBR), "Atualizar a lista");

    // Without a language, the stored preference decides.
    storePreference("tr");
    EXPECT_EQ(quilText(en, "Listeyi yenile"), "Listeyi yenile");
    storePreference("pt-PT");
    EXPECT_EQ(quilText(en, "Listeyi yenile"), "Actualizar a lista");
    storePreference("system");
    // "system" resolves to Japanese here, which has no pack, so the English text is returned.
    EXPECT_EQ(quilText(en, "Listeyi yenile"), "Refresh the probe list");  // Japanese has no pack
}

TEST_F(LanguagePreference, OverridesWinInEveryLanguage) {
    writeTextFile(customFolder() / "de.json", R"({"Refresh the probe list": "Liste aktualisieren"})");
    auto overrides = home.path() / "overrides.json";
    writeTextFile(overrides, R"({"Refresh the probe list": "Reload now", "probe.key": "By key", "Quit probe": ""})");
    // The loaded override pack is consulted before any language pack.
    QuilLocalizationStore::shared().loadJSONPack(overrides);
    for (auto l : {L::en, L::tr, L::de, L::ja, L::ptPT}) {
        // A key that exists in the overrides wins. Otherwise the English text is looked up in the
        // overrides, across all languages including English and Turkish.
        EXPECT_EQ(quilText("Refresh the probe list", "Listeyi yenile", std::nullopt, l), "Reload now") << rawValue(l);
        EXPECT_EQ(quilText("Refresh the probe list", "Listeyi yenile", "probe.key", l), "By key") << rawValue(l);
        // Empty override values are ignored.
        EXPECT_EQ(quilText("Quit probe", "Çıkış", std::nullopt, L::tr), "Çıkış");
    }
    // Once the overrides are cleared, the German pack and the plain English text answer again.
    QuilLocalizationStore::shared().clearCustomPack();
    EXPECT_EQ(quilText("Refresh the probe list", "Listeyi yenile", std::nullopt, L::de), "Liste aktualisieren");
    EXPECT_EQ(quilText("Refresh the probe list", "Listeyi yenile", std::nullopt, L::en), "Refresh the probe list");
}

TEST_F(LanguagePreference, SetCurrentPreloadsThePackOfTheNewLanguage) {
    // setCurrent caches the Italian catalog while no Italian file exists.
    language::setCurrent(L::it);  // loads the (empty) Italian catalog
    writeTextFile(customFolder() / "it.json", R"({"Refresh the probe list": "Aggiorna"})");
    // The file written afterward stays invisible until the next reload.
    EXPECT_EQ(quilText("Refresh the probe list", "", std::nullopt, L::it), "Refresh the probe list");
    QuilLocalizationStore::shared().reloadCatalogs();
    EXPECT_EQ(quilText("Refresh the probe list", "", std::nullopt, L::it), "Aggiorna");
}

TEST(QuilNotifications, ObserversByNameInOrderAndRemovable) {
    QuilNotificationCenter center;
    std::vector<std::string> calls;
    // The object is an empty std::any when post is called without one, which the lambda prints as
    // "-".
    auto a = center.addObserver("one", [&](std::string_view name, const std::any& object) {
        calls.push_back("a:" + std::string(name) + ":" + (object.has_value() ? std::any_cast<std::string>(object) : "-"));
    });
    QuilNotificationCenter::Token b = 0;
    // b starts at 0 so the lambda can read its own token once addObserver has returned.
    b = center.addObserver("one", [&](std::string_view, const std::any&) {
        calls.push_back("b");
        // Removing itself during the call works, and the nested post of "two" is delivered before
        // post("one") returns.
        center.removeObserver(b);      // removing itself while being called
        center.post("two", std::string("nested"));
    });
    center.addObserver("two", [&](std::string_view, const std::any& object) {
        calls.push_back("two:" + std::any_cast<std::string>(object));
    });
    // Tokens are nonzero, so 0 serves as the "not registered yet" value used at b and second.
    EXPECT_NE(a, 0u);
    center.post("one", std::string("x"));
    center.post("one");
    center.removeObserver(a);
    // Removing an already removed token does nothing.
    center.removeObserver(a);  // unknown tokens are ignored
    center.post("one");
    // A name with no observers is a no-op.
    center.post("three");
    // The second post of "one" reaches only a, because b removed itself; after a is removed
    // nothing is called.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:one:x", "b", "two:nested", "a:one:-"}));
}

TEST(QuilNotifications, AnObserverRemovedDuringAPostIsNotCalledLater) {
    QuilNotificationCenter center;
    int secondCalls = 0;
    QuilNotificationCenter::Token second = 0;
    // The first observer removes the second in the middle of the same post, and the second must
    // then be skipped for that post.
    center.addObserver("n", [&](std::string_view, const std::any&) { center.removeObserver(second); });
    second = center.addObserver("n", [&](std::string_view, const std::any&) { ++secondCalls; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
}

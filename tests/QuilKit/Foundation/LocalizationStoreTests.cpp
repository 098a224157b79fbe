/*
 * Tests QuilLocalizationStore and what lies under it: pack JSON decoding, compiled templates that
 * turn an English sentence with placeholders into a translated one, and the per-language catalog
 * with prefix and suffix template indexes and canonical-equivalence matching. It also covers the
 * store's folder search. The fixture builds a store whose candidate order is extra, custom,
 * bundle, shared, development, with the built-in folders pinned in a temp dir. Catalogs stay
 * cached per language until reloadCatalogs or registerSearchDirectory, and loadJSONPack overrides
 * win over every folder in every language.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilLocalizationStore.h"
#include "support/StoredLzfse.h"

#include <gtest/gtest.h>
#include <thread>

using namespace quil;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
using L = QuilLanguage;
namespace fs = std::filesystem;
using lzfse_fixture::storedLzfse;

namespace {

// Cutting the last six bytes leaves a compressed stream that cannot be decoded.
std::string damaged(const std::string& stream) { return stream.substr(0, stream.size() - 6); }

// A store over a private home with its built-in folders pinned inside the test's own folder,
// so packs installed on the machine cannot take part.
class LocalizationStoreFolders : public ::testing::Test {
protected:
    fs::path extra() const { return dir / "extra"; }
    fs::path custom() const { return home.dataHome() / "Nivaro/Localizations/Custom"; }
    fs::path bundle() const { return dir / "bundle/Localizations"; }
    fs::path sharedFolder() const { return home.dataHome() / "Nivaro/Localizations"; }
    fs::path development() const { return dir / "source/QuilKit/Resources/Localizations"; }

    QuilLocalizationStore makeStore() const {
        // The extra folder is the registered search directory, while custom and shared come from
        // the private home's data folder.
        return QuilLocalizationStore({extra()}, QuilLocalizationStore::BuiltInFolders{bundle(), development()});
    }
    std::string de(QuilLocalizationStore& store, const std::string& en, std::optional<std::string> key = {}) {
        // Resolving in German with "tr" as the Turkish text shows whether a German pack answered;
        // otherwise the English text comes back.
        return store.resolve(key ? std::optional<std::string_view>(*key) : std::nullopt, en, "tr", L::de);
    }

    ScopedHome home;
    TempDir dir;
};

}  // namespace

TEST(QuilLocalizationPackJson, DecodingAndEncoding) {
    auto full = nlohmann::json::parse(R"({"code":"de","nativeName":"Deutsch","englishName":"German","isRTL":false,
        "strings":{"Quit":"Beenden"},"templates":{"Froze {0} apps":"{0} Apps eingefroren"},"extra":[1,2]})");
    // Unknown keys such as "extra" are ignored, and toJson output decodes back to an equal pack.
    auto pack = QuilLocalizationPack::fromJson(full);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->code, "de");
    EXPECT_EQ(pack->strings.at("Quit"), "Beenden");
    EXPECT_EQ(pack->templates.size(), 1u);
    EXPECT_EQ(QuilLocalizationPack::fromJson(pack->toJson()), pack);

    // Missing fields and a null isRTL take their defaults, giving an empty pack.
    auto minimal = QuilLocalizationPack::fromJson(nlohmann::json::parse(R"({"isRTL": null})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(*minimal, QuilLocalizationPack{});
    EXPECT_EQ(minimal->toJson(), nlohmann::json::parse(R"({"code":"","nativeName":"","englishName":"","isRTL":false,
        "strings":{},"templates":{}})"));

    // Wrong field types and non-object documents are rejected with nullopt.
    for (const char* bad : {R"({"code": 5})", R"({"isRTL": "yes"})", R"({"strings": {"a": 1}})",
                            R"({"templates": ["x"]})", R"({"strings": "x"})", R"(["de"])", R"("de")"})
        EXPECT_FALSE(QuilLocalizationPack::fromJson(nlohmann::json::parse(bad))) << bad;
}

TEST(QuilTemplates, CompilingPatterns) {
    // The source is split at {0}, {1} and so on in index order, stopping at the first missing
    // index, whose braces then stay literal. literalWeight counts characters, not bytes: "Froze "
    // (6) plus " apps" (5) gives 11. No placeholder, or literal text of one character ("{0}%") or
    // none, makes a template unusable.
    struct Case {
        const char* source;
        bool usable;
        std::vector<std::string> literals;
        std::size_t weight;
    } cases[] = {
        {"Froze {0} apps", true, {"Froze ", " apps"}, 11},
        {"{0} of {1} freed", true, {"", " of ", " freed"}, 10},
        {"{1} then {0}", true, {"{1} then ", ""}, 9},      // scan stops at the missing {0} before {1}
        {"{0} and {2}", true, {"", " and {2}"}, 8},        // {1} missing: {2} stays literal text
        {"{0}{1} items", true, {"", "", " items"}, 6},
        {"{0} %", true, {"", " %"}, 2},
        {"{0} 日本語", true, {"", " 日本語"}, 4},          // characters, not bytes
        {"{0}%", false, {}, 0},
        {"{0}", false, {}, 0},
        {"No placeholder", false, {}, 0},
        {"{ 0} apps", false, {}, 0},
    };
    for (const auto& c : cases) {
        auto t = CompiledTemplate::compile(c.source, "x");
        ASSERT_EQ(t.has_value(), c.usable) << c.source;
        if (!t) continue;
        EXPECT_EQ(t->sourceLiterals, c.literals) << c.source;
        EXPECT_EQ(t->placeholderCount, static_cast<int>(c.literals.size()) - 1) << c.source;
        EXPECT_EQ(t->literalWeight, c.weight) << c.source;
    }
}

TEST(QuilTemplates, ApplyingPatterns) {
    // Literals are matched in order, each at its first occurrence after the previous capture, and
    // every capture must be non-empty. The target may use captures in any order and number, leaves
    // unknown placeholders such as {5} as text, and never expands a capture again. Matches respect
    // character boundaries, so a literal cannot end inside an accented character.
    struct Case {
        const char* source;
        const char* target;
        const char* en;
        std::optional<std::string> expected;
    } cases[] = {
        {"Froze {0} apps", "{0} Apps eingefroren", "Froze 3 apps", "3 Apps eingefroren"},
        {"Froze {0} apps", "{0} Apps eingefroren", "Froze  apps", std::nullopt},  // empty capture
        {"Froze {0} apps", "{0} Apps eingefroren", "Froze 3 applications", std::nullopt},
        {"Froze {0} apps", "{0} Apps eingefroren", "Froze apps", std::nullopt},   // shorter than the literals
        {"{0} of {1} freed", "{1}: {0}", "2 GB of 8 GB freed", "8 GB: 2 GB"},
        {"{0} of {1} freed", "{1}: {0}", "1 of 2 of 3 freed", "2 of 3: 1"},      // the first " of " separates
        {"{0} of {1} freed", "{1}: {0}", " of 8 freed", std::nullopt},
        {"{0} of {1} freed", "{1}: {0}", "2 of  freed", std::nullopt},
        {"{0} of {1} freed", "{0}+{0}, {1}", "a of b freed", "a+a, b"},           // any order, any count
        {"{0}{1} items", "{1}{0}", "ab items", std::nullopt},
        {"{0} %", "%{0}", "42 %", "%42"},
        {"{1} then {0}", "<{0}>", "{1} then go", "<go>"},
        {"{0} and {1}", "{1}-{0}", "{1} and x", "x-{1}"},  // a capture is never expanded again
        {"{0} item", "{0} {5} öğe", "1 item", "1 {5} öğe"},
        {"Re{0}", "X{0}", "Re\u0301sume\u0301", std::nullopt},  // "Re" is not where "Ré" begins
        {"{0} x{1}", "{0}|{1}", "a x\u0301 xb", "a x\u0301|b"},  // the " x" before the accent is not a match
        {"{0} 🇩🇪", "DE {0}", "Gerät 🇩🇪", "DE Gerät"},
    };
    for (const auto& c : cases) {
        auto t = CompiledTemplate::compile(c.source, c.target);
        ASSERT_TRUE(t) << c.source;
        EXPECT_EQ(t->apply(c.en), c.expected) << c.source << " / " << c.en;
    }
}

TEST(QuilCatalog, TemplatesAreIndexedAndHeaviestFirst) {
    // Empty translations are dropped. A template is indexed by up to three leading characters of
    // its first literal, or else by up to three trailing characters of its last literal, which
    // need at least two characters. "x{0}y" therefore compiles but has no key and is dropped,
    // leaving six indexed templates.
    LoadedLanguageCatalog catalog({{"OK", "Tamam"}, {"Empty", ""}},
                                  {{"Froze {0} apps", "{0} Apps eingefroren"},
                                   {"Froze {0}", "Eingefroren: {0}"},
                                   {"{0} of {1} freed", "{1}: {0}"},
                                   {"{0} %", "{0} Prozent"},
                                   {"Ab{0}", "ab {0}"},
                                   {"👨‍👩‍👧 {0}", "Familie {0}"},
                                   {"x{0}y", "dropped: no index key"},
                                   {"Dropped {0}", ""}});
    EXPECT_EQ(catalog.strings.size(), 1u);  // empty values are dropped
    ASSERT_EQ(catalog.byPrefix.count("Fro"), 1u);
    EXPECT_EQ(catalog.byPrefix.at("Fro").size(), 2u);
    // Within a key the heavier template comes first: "Froze {0} apps" (11) before "Froze {0}" (6).
    EXPECT_EQ(catalog.byPrefix.at("Fro").front().targetTemplate, "{0} Apps eingefroren");
    EXPECT_EQ(catalog.bySuffix.count("eed"), 1u);
    EXPECT_EQ(catalog.bySuffix.count(" %"), 1u);
    EXPECT_EQ(catalog.byPrefix.count("Ab"), 1u);
    EXPECT_EQ(catalog.byPrefix.count("👨‍👩‍👧 "), 1u);  // two characters, however many bytes
    std::size_t indexed = 0;
    for (const auto* index : {&catalog.byPrefix, &catalog.bySuffix})
        for (const auto& [k, list] : *index) indexed += list.size();
    EXPECT_EQ(indexed, 6u);

    // A key that is found wins over the English text, and an unknown key falls back to looking up
    // the English text. Empty or one-character text finds nothing.
    struct Case {
        std::optional<std::string> key;
        const char* en;
        std::optional<std::string> expected;
    } cases[] = {
        {std::nullopt, "OK", "Tamam"},  // two characters: strings only
        {"OK", "whatever", "Tamam"},
        {"missing.key", "OK", "Tamam"},
        {std::nullopt, "Empty", std::nullopt},
        {std::nullopt, "Froze 3 apps", "3 Apps eingefroren"},
        {std::nullopt, "Froze Safari", "Eingefroren: Safari"},
        {std::nullopt, "2 GB of 8 GB freed", "8 GB: 2 GB"},
        {std::nullopt, "75 %", "75 Prozent"},
        {std::nullopt, "Abc", "ab c"},
        {std::nullopt, "👨‍👩‍👧 5", "Familie 5"},
        {std::nullopt, "", std::nullopt},
        {std::nullopt, "F", std::nullopt},
        {std::nullopt, "Nothing matches this", std::nullopt},
    };
    for (const auto& c : cases) {
        auto key = c.key ? std::optional<std::string_view>(*c.key) : std::nullopt;
        EXPECT_EQ(catalog.lookup(key, c.en), c.expected) << c.en;
    }
}

TEST(QuilCatalog, CanonicallyEquivalentTextsMatch) {
    LoadedLanguageCatalog catalog({{"Caf\u00e9", "Kaffeehaus"}}, {{"R\u00e9sum\u00e9 {0}", "Lebenslauf {0}"}});
    // Composed and decomposed forms of é match for strings and for templates alike.
    EXPECT_EQ(catalog.lookup(std::nullopt, "Cafe\u0301"), "Kaffeehaus");
    EXPECT_EQ(catalog.lookup(std::nullopt, "Re\u0301sume\u0301 2"), "Lebenslauf 2");
}

// Ill-formed bytes stay as they are; the well-formed text around them is still composed.
TEST(QuilCatalog, IllFormedBytesPassThroughComparison) {
    // "\xff" and the lone "\xc3" are not valid UTF-8, so they are compared as raw bytes while the
    // text around them is still normalized.
    LoadedLanguageCatalog catalog({{"Caf\u00e9\xff!", "Bozuk"}, {"\xc3 Re\u0301sume\u0301", "Ayrik"}}, {});
    EXPECT_EQ(catalog.lookup(std::nullopt, "Cafe\u0301\xff!"), "Bozuk");
    EXPECT_EQ(catalog.lookup(std::nullopt, "\xc3 R\u00e9sum\u00e9"), "Ayrik");
    // Without the \xff byte, the text no longer matches.
    EXPECT_EQ(catalog.lookup(std::nullopt, "Cafe\u0301!"), std::nullopt);
}

TEST_F(LocalizationStoreFolders, FoldersMergeKeyByKeyHighestPrecedenceFirst) {
    // The German example: the custom folder beats the shared one for Refresh; Quit comes from the shared one.
    writeTextFile(custom() / "de.json", R"({"strings": {"Refresh": "Aktualisieren"}})");
    writeTextFile(sharedFolder() / "de.json", R"({"strings": {"Refresh": "Neu laden", "Quit": "Beenden"}})");
    auto store = makeStore();
    EXPECT_EQ(de(store, "Refresh"), "Aktualisieren");
    EXPECT_EQ(de(store, "Quit"), "Beenden");

    // All five folders: each key is answered by the highest folder that has it.
    std::vector<fs::path> order = {extra(), custom(), bundle(), sharedFolder(), development()};
    EXPECT_EQ(store.candidateDirectories(), order);
    // Folder i gets K0 through Ki, so Kk appears in folders k and up and must be answered by
    // folder k, the highest of them.
    for (std::size_t i = 0; i < order.size(); ++i) {
        nlohmann::json strings = nlohmann::json::object();
        for (std::size_t k = 0; k <= i; ++k) strings["K" + std::to_string(k)] = "folder " + std::to_string(i);
        strings["Refresh"] = i == 1 ? "Aktualisieren" : "";  // empty values hide nothing
        writeTextFile(order[i] / "de.json", nlohmann::json{{"strings", strings}}.dump());
    }
    // Without a reload, the German catalog cached by the lookups above would still be used.
    store.reloadCatalogs();
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(de(store, "K" + std::to_string(k)), "folder " + std::to_string(k));
    EXPECT_EQ(de(store, "Refresh"), "Aktualisieren");

    // A newly registered folder goes in front, and registering empties the cache.
    TempDir newer;
    writeTextFile(newer / "de.json", R"({"K0": "newest"})");
    // The new folder goes first, and the cache is cleared, so K0 comes from it straight away.
    store.registerSearchDirectory(newer.path());
    EXPECT_EQ(de(store, "K0"), "newest");
    EXPECT_EQ(store.candidateDirectories().front(), newer.path());
    // A path that differs only by a trailing "." is recognized as the same folder.
    store.registerSearchDirectory(newer.path() / ".");  // known already: not added twice
    EXPECT_EQ(store.candidateDirectories().size(), order.size() + 1);
}

TEST_F(LocalizationStoreFolders, CompressedPackIsPreferredAndDamagedOneFallsBack) {
    writeTextFile(custom() / "de.json", R"({"Refresh": "Aus der JSON-Datei"})");
    writeTextFile(custom() / "de.json.lzfse", storedLzfse(R"({"strings": {"Refresh": "Aus der LZFSE-Datei"}})"));
    auto store = makeStore();
    // Within one folder the .lzfse file is used in preference to the .json file.
    EXPECT_EQ(de(store, "Refresh"), "Aus der LZFSE-Datei");

    // Each unusable compressed file (undecodable, not valid JSON, or not a valid pack) makes that
    // folder fall back to its .json file.
    struct Case {
        const char* what;
        std::string compressed;
    } fallbacks[] = {
        {"truncated stream", damaged(storedLzfse(R"({"Refresh": "x"})"))},
        {"not LZFSE at all", R"({"Refresh": "plain text named .lzfse"})"},
        {"decompresses to broken JSON", storedLzfse(R"({"Refresh": )")},
        {"pack with empty maps and a non-string value", storedLzfse(R"({"isRTL": true, "strings": {}})")},
        {"pack with a mistyped key", storedLzfse(R"({"strings": {"Refresh": 3}})")},
    };
    for (const auto& c : fallbacks) {
        writeTextFile(custom() / "de.json.lzfse", c.compressed);
        store.reloadCatalogs();
        EXPECT_EQ(de(store, "Refresh"), "Aus der JSON-Datei") << c.what;
    }

    // A usable empty flat pack still ends that folder's search.
    writeTextFile(custom() / "de.json.lzfse", storedLzfse("{}"));
    store.reloadCatalogs();
    EXPECT_EQ(de(store, "Refresh"), "Refresh");
}

TEST_F(LocalizationStoreFolders, FlatFormAndTemplatesFromPacks) {
    writeTextFile(extra() / "de.json", R"({"Refresh": "Aktualisieren"})");
    writeTextFile(sharedFolder() / "de.json",
                  R"({"code": "de", "templates": {"Froze {0} apps": "{0} Apps eingefroren"}, "strings": {}})");
    auto store = makeStore();
    EXPECT_EQ(de(store, "Refresh"), "Aktualisieren");
    // Templates from a lower folder apply where no folder has the exact string.
    EXPECT_EQ(de(store, "Froze 12 apps"), "12 Apps eingefroren");
    // The literal " apps" does not match "windows", so the English text is returned.
    EXPECT_EQ(de(store, "Froze 12 windows"), "Froze 12 windows");
}

TEST_F(LocalizationStoreFolders, ParentLanguageFallback) {
    writeTextFile(custom() / "pt-BR.json", R"({"Refresh": "Atualizar", "Quit": "Sair"})");
    writeTextFile(custom() / "pt-PT.json", R"({"Quit": "Terminar"})");
    writeTextFile(custom() / "zh-Hans.json", R"({"templates": {"Froze {0} apps": "冻结了 {0} 个应用"}})");
    auto store = makeStore();
    // pt-PT finds its own key first and takes the rest from pt-BR. zh-Hant uses zh-Hans templates.
    // Languages without packs return the English text, since the Turkish text is empty. resolve
    // and string must agree.
    struct Case {
        L language;
        const char* en;
        const char* expected;
    } cases[] = {
        {L::ptPT, "Refresh", "Atualizar"}, {L::ptPT, "Quit", "Terminar"}, {L::ptBR, "Quit", "Sair"},
        {L::zhHant, "Froze 2 apps", "冻结了 2 个应用"}, {L::zhHans, "Froze 2 apps", "冻结了 2 个应用"},
        {L::de, "Refresh", "Refresh"}, {L::es, "Quit", "Quit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.resolve(std::nullopt, c.en, "", c.language), c.expected) << rawValue(c.language) << " " << c.en;
        EXPECT_EQ(store.string(std::nullopt, c.en, "", c.language), c.expected);
    }
}

TEST_F(LocalizationStoreFolders, CatalogsAreCachedUntilReloaded) {
    auto store = makeStore();
    // The empty German catalog cached here hides the file written next.
    store.preloadIfNeeded(L::de);  // caches the empty catalog
    writeTextFile(sharedFolder() / "de.json", R"({"Refresh": "Aktualisieren"})");
    EXPECT_EQ(de(store, "Refresh"), "Refresh");
    store.reloadCatalogs();
    EXPECT_EQ(de(store, "Refresh"), "Aktualisieren");

    // A changed file is not read again until the next reset; registering a known folder resets too.
    writeTextFile(sharedFolder() / "de.json", R"({"Refresh": "Neu laden"})");
    EXPECT_EQ(de(store, "Refresh"), "Aktualisieren");
    // extra is already registered, yet registering it again still empties the cache.
    store.registerSearchDirectory(extra());
    EXPECT_EQ(de(store, "Refresh"), "Neu laden");
}

TEST_F(LocalizationStoreFolders, CustomOverridePack) {
    writeTextFile(custom() / "de.json", R"({"Refresh": "Aktualisieren"})");
    auto store = makeStore();
    auto file = dir / "overrides.json";
    writeTextFile(file, R"({"Refresh": "Reload now", "refresh.key": "Keyed", "Quit": ""})");
    store.loadJSONPack(file);
    // Overrides answer by key first, then by English text; an unknown key falls back to the
    // English text, in every language.
    for (auto l : {L::en, L::tr, L::de, L::ptPT, L::ar}) {
        EXPECT_EQ(store.resolve(std::nullopt, "Refresh", "Yenile", l), "Reload now") << rawValue(l);
        EXPECT_EQ(store.resolve("refresh.key", "Refresh", "Yenile", l), "Keyed") << rawValue(l);
        EXPECT_EQ(store.resolve("unknown.key", "Refresh", "Yenile", l), "Reload now") << rawValue(l);
    }
    EXPECT_EQ(store.resolve(std::nullopt, "Quit", "Çıkış", L::tr), "Çıkış");  // empty override ignored

    // A pack file's strings serve as overrides too (its templates do not), also compressed.
    auto packFile = dir / "overrides.JSON.LZFSE";
    // The upper-case extension is still treated as compressed JSON.
    writeTextFile(packFile, storedLzfse(R"({"isRTL": false, "strings": {"Quit": "Leave"},
                                           "templates": {"Froze {0} apps": "x {0}"}})"));
    store.loadJSONPack(packFile);
    EXPECT_EQ(store.resolve(std::nullopt, "Quit", "Çıkış", L::tr), "Leave");
    // Loading the second pack replaced the first set of overrides, so "Reload now" is gone and the
    // German pack answers.
    EXPECT_EQ(store.resolve(std::nullopt, "Refresh", "Yenile", L::de), "Aktualisieren");
    // Templates in an override pack are not applied.
    EXPECT_EQ(store.resolve(std::nullopt, "Froze 2 apps", "", L::en), "Froze 2 apps");

    // Failures throw and keep the overrides in place.
    struct Bad {
        const char* name;
        std::optional<std::string> content;
    } bad[] = {
        {"missing.json", std::nullopt},
        {"broken.json.lzfse", damaged(storedLzfse(R"({"Quit": "x"})"))},
        {"notjson.json", "Quit = x"},
        {"mistyped.json", R"({"strings": {"Quit": 1}})"},
        {"array.json", R"(["Quit"])"},
    };
    // Each failing load throws QuilLocalizationError, and the overrides loaded before stay active.
    for (const auto& b : bad) {
        if (b.content) writeTextFile(dir / b.name, *b.content);
        EXPECT_THROW(store.loadJSONPack(dir / b.name), QuilLocalizationError) << b.name;
        EXPECT_EQ(store.resolve(std::nullopt, "Quit", "Çıkış", L::tr), "Leave") << b.name;
    }

    // Clearing removes the overrides entirely.
    store.clearCustomPack();
    EXPECT_EQ(store.resolve(std::nullopt, "Quit", "Çıkış", L::tr), "Çıkış");
    EXPECT_EQ(store.resolve(std::nullopt, "Refresh", "Yenile", L::en), "Refresh");
}

TEST_F(LocalizationStoreFolders, BuiltInFoldersFromThePlatform) {
    // The development folder is taken from the source tree the tests are built from.
    auto folders = QuilLocalizationStore::BuiltInFolders::fromPlatform();
    // Tests run from the build tree, which is the only place the development folder exists.
    ASSERT_TRUE(folders.developmentLocalizations);
    EXPECT_EQ(*folders.developmentLocalizations, fs::path(HIVELO_SOURCE_DIR) / "QuilKit/Resources/Localizations");
    // The custom and shared folders follow the private home's data folder.
    EXPECT_EQ(QuilLocalizationStore::customLanguagePacksDirectory(), custom());
    EXPECT_EQ(QuilLocalizationStore::sharedSuiteLocalizationsDirectory(), sharedFolder());
}

TEST_F(LocalizationStoreFolders, ConcurrentLookupsAndResets) {
    writeTextFile(custom() / "fr.json", R"({"templates": {"Froze {0} apps": "{0} apps gelées"}})");
    auto store = makeStore();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Four threads make 200 lookups each while thread 0 reloads on every tenth iteration; every
    // lookup must still find the French template.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0 && i % 10 == 0) store.reloadCatalogs();
                if (store.resolve(std::nullopt, "Froze 7 apps", "", L::fr) != "7 apps gelées") ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

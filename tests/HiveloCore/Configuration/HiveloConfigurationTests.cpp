/*
 * Checks that HiveloConfiguration encodes to JSON and decodes from it, forgiving bad values, and
 * also checks the pool-folder rules, workload profiles, app memory budget rules, enumeration
 * titles and version strings. Most tests decode through the local decode helper and compare the
 * result against default-constructed values, so the expected defaults are spelled out in the
 * pinned JSON and the case tables. Tests whose results depend on the home folders or the LANGUAGE
 * variable set up a ScopedHome or ScopedEnv first. Profile tests pair apply with matches: applying
 * a profile must make that profile match and no other.
 */
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Configuration/HiveloVersion.h"
#include "HiveloCore/Configuration/QuilWorkloadProfile.h"
#include "Platform/testing/test_support.h"
#include "platform/json.h"
#include "platform/uuid.h"
#include "support/PinnedJson.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace hivelo;
using nlohmann::json;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
namespace fs = std::filesystem;

namespace {

// Shorthand so each case reads as JSON in, configuration out; a non-object top level surfaces as
// platform::json::DecodeError, as TopLevelMustBeAnObject expects.
HiveloConfiguration decode(const json& j) { return HiveloConfiguration::fromJson(j); }

// The macOS identifiers first, then the same kinds of application as a Linux session names them.
const std::vector<std::string> kDefaultProtectedIDs{
    "com.apple.Terminal", "com.googlecode.iterm2", "com.spotify.client", "com.apple.Music", "com.apple.dt.Xcode",
    "org.gnome.Terminal", "org.gnome.Console", "org.gnome.Ptyxis", "org.kde.konsole", "xfce4-terminal",
    "com.gexperts.Tilix", "kitty", "Alacritty", "org.wezfurlong.wezterm", "com.mitchellh.ghostty", "debian-xterm",
    "debian-uxterm", "xterm", "uxterm", "terminator", "mate-terminal", "lxterminal", "qterminal", "foot",
    "footclient", "spotify", "com.spotify.Client"};

// Keys left out of the encoding while their value is unset. A default configuration therefore
// encodes 23 keys, and setting all five gives the 28 counted in the pretty-output test.
const char* const kOptionalKeys[] = {"floatingHUDOriginX", "floatingHUDOriginY", "activeWorkloadProfile",
                                     "customOffloadTargetMB", "preferredLanguage"};

}  // namespace

// An empty object must decode to exactly the default-constructed value. Encoding that value must
// omit every optional key, so the top level holds 23 keys.
TEST(HiveloConfiguration, EmptyObjectIsTheDefaultAndEncodesTwentyThreeKeys) {
    auto c = decode(json::object());
    EXPECT_EQ(c, HiveloConfiguration{});
    // deepCobalt is the palette a missing key falls back to, and the protected list falls back to
    // the 27 identifiers above, in that order.
    EXPECT_EQ(c.palette, quil::QuilProductPalette::deepCobalt);
    EXPECT_EQ(c.protectedBundleIDs, kDefaultProtectedIDs);
    auto j = c.toJson();
    EXPECT_EQ(j.size(), 23u);
    for (const char* key : kOptionalKeys) EXPECT_FALSE(j.contains(key)) << key;
    // Nested objects are written in full even at their defaults, 10 fields each for autoFreeze and
    // diskLab.
    EXPECT_EQ(j["autoFreeze"].size(), 10u);
    EXPECT_EQ(j["diskLab"].size(), 10u);
}

// Sets all five optional fields so they appear in the output, then checks that pretty printing
// orders keys and that the printed text decodes back to an equal value.
TEST(HiveloConfiguration, PrettyOutputHasSortedKeysAndRoundTrips) {
    HiveloConfiguration c;
    c.floatingHUDOriginX = 12.5;
    c.floatingHUDOriginY = -40;
    c.activeWorkloadProfile = QuilWorkloadProfile::developerIDE;
    c.customOffloadTargetMB = 6144;
    c.preferredLanguage = quil::QuilLanguage::tr;
    c.trayStyle = RAMTrayDisplayStyle::iconOnly;
    c.diskLab.poolAllocationMode = PoolAllocationMode::preallocated;
    c.appBudgetRules = {AppMemoryBudgetRule("0E3C9E1A-6B7D-4F1E-9A51-3C0B8D9E2F10", "org.mozilla.firefox", "Firefox",
                                            4096, AppMemoryBudgetAction::autoFreezeApp, false)};

    // Sets trayStyle and poolAllocationMode above as well, so enumeration fields away from their
    // defaults take part in the round trip.
    auto text = platform::json::dumpPretty(c.toJson());
    // Two-space indentation, keys in alphabetical order at every level.
    EXPECT_EQ(text.rfind("{\n  \"activeWorkloadProfile\": \"developerIDE\",\n  \"appBudgetRules\": [", 0), 0u)
        << text;
    // ASSERT_TRUE ends the test if parsing fails, so the dereferences of parsed below are only
    // reached with a value.
    auto parsed = platform::json::parse(text);
    ASSERT_TRUE(parsed);
    std::vector<std::string> topLevelKeys;
    for (auto& [key, value] : parsed->items()) topLevelKeys.push_back(key);
    // 23 always-present keys plus the 5 optional ones set above make 28.
    EXPECT_EQ(topLevelKeys.size(), 28u);
    EXPECT_TRUE(std::is_sorted(topLevelKeys.begin(), topLevelKeys.end()));
    // The order is also checked in the raw text: each key's line must start after the previous
    // key's line, which is the order a reader of the file sees.
    std::size_t previous = 0;
    for (const auto& key : topLevelKeys) {
        // Searching for a newline plus exactly two spaces ties the match to top-level keys; nested
        // keys are indented further, and a JSON string value cannot hold a raw newline.
        auto at = text.find("\n  \"" + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
    // The language is written as its raw code, not as a number.
    EXPECT_NE(text.find("\"preferredLanguage\": \"tr\""), std::string::npos);

    // Decoding the printed text must give back a value equal to c, including the optional fields
    // and the budget rule.
    EXPECT_EQ(decode(*parsed), c);
}

// Pins the compact JSON key for key for a fully customised configuration and for a fresh install,
// so a renamed, retyped or dropped key fails here.
TEST(HiveloConfiguration, ConfigFileHoldsExactlyTheseKeys) {
    // Every field away from its default, so a decoder that misses a key shows up as well.
    HiveloConfiguration c;
    c.palette = quil::QuilProductPalette::deepEmerald;
    c.sampleIntervalSeconds = 3.5;
    c.lowPowerWhenBackgrounded = false;
    c.showMenuBarItem = false;
    c.trayStyle = RAMTrayDisplayStyle::iconOnly;
    c.useSemanticTrayColors = false;
    c.hideDockIcon = true;
    c.startMinimized = true;
    c.swapHeadroomReserveGB = 40;
    c.autoFreeze = {.isEnabled = true, .autoThawOnFocus = false, .triggerUsedPercent = 77.5,
                    .triggerOnWarningPressure = false, .minIdleMinutes = 20, .minAppMemoryMB = 768,
                    .maxConcurrentFrozenApps = 4, .protectActiveAudioApps = false,
                    .protectHighCPUAndDiskApps = false, .highCPUGuardThresholdPercent = 22.5};
    // A one-entry list replaces the 27 defaults outright; the pinned text shows it is stored as
    // given, not merged with them.
    c.protectedBundleIDs = {"org.example.keep"};
    c.customPoolDirectory = "/srv/pools";
    c.showFloatingHUD = true;
    c.floatingHUDOriginX = 12.5;
    // -40 is pinned as -40.0, and the default interval as 2.0, so these fields are written as
    // floating-point numbers even when whole.
    c.floatingHUDOriginY = -40;
    c.launchAtLogin = true;
    c.autoRestoreVirtualDisksOnLaunch = false;
    c.activeWorkloadProfile = QuilWorkloadProfile::developerIDE;
    c.selectedOffloadMode = OffloadMode::deepSwapOffload;
    c.customOffloadTargetMB = 6144;
    c.diskLab = {.selectedSubTabRaw = "benchmark", .sparseDiskName = "Work", .sparseDiskSizeGB = 64,
                 .poolName = "Pool2", .poolSizeMB = 16384, .poolAllocationMode = PoolAllocationMode::preallocated,
                 .stressWriteMB = 512, .benchmarkSampleMB = 256, .ramDiskName = "Fast", .ramDiskSizeMB = 4096};
    c.freezerShowOnlyRegularApps = false;
    c.freezerSortModeRaw = "pageIns";
    c.preferredLanguage = quil::QuilLanguage::tr;
    c.showLiveSparklines = false;
    c.expandForensicsCard = false;
    c.expandAIFitCard = true;
    c.appBudgetRules = {AppMemoryBudgetRule("0E3C9E1A-6B7D-4F1E-9A51-3C0B8D9E2F10", "org.mozilla.firefox", "Firefox",
                                            4096, AppMemoryBudgetAction::autoFreezeApp, false)};

    using pinned_json::pinned;
    // The fresh-install pin lacks both HUD origins, activeWorkloadProfile, customOffloadTargetMB
    // and preferredLanguage, matching the optional keys left out when unset, while
    // customPoolDirectory is written even as empty text.
    pinned_json::expectPinned({
        pinned("config.json with every field set", c,
               R"({"palette":"deepEmerald","sampleIntervalSeconds":3.5,"lowPowerWhenBackgrounded":false,)"
               R"("showMenuBarItem":false,"trayStyle":"iconOnly","useSemanticTrayColors":false,"hideDockIcon":true,)"
               R"("startMinimized":true,"swapHeadroomReserveGB":40,)"
               R"("autoFreeze":{"isEnabled":true,"autoThawOnFocus":false,"triggerUsedPercent":77.5,)"
               R"("triggerOnWarningPressure":false,"minIdleMinutes":20,"minAppMemoryMB":768,)"
               R"("maxConcurrentFrozenApps":4,"protectActiveAudioApps":false,"protectHighCPUAndDiskApps":false,)"
               R"("highCPUGuardThresholdPercent":22.5},)"
               R"("protectedBundleIDs":["org.example.keep"],"customPoolDirectory":"/srv/pools","showFloatingHUD":true,)"
               R"("floatingHUDOriginX":12.5,"floatingHUDOriginY":-40.0,"launchAtLogin":true,)"
               R"("autoRestoreVirtualDisksOnLaunch":false,"activeWorkloadProfile":"developerIDE",)"
               R"("selectedOffloadMode":"deepSwapOffload","customOffloadTargetMB":6144,)"
               R"("diskLab":{"selectedSubTabRaw":"benchmark","sparseDiskName":"Work","sparseDiskSizeGB":64,)"
               R"("poolName":"Pool2","poolSizeMB":16384,"poolAllocationMode":"preallocated","stressWriteMB":512,)"
               R"("benchmarkSampleMB":256,"ramDiskName":"Fast","ramDiskSizeMB":4096},)"
               R"("freezerShowOnlyRegularApps":false,"freezerSortModeRaw":"pageIns","preferredLanguage":"tr",)"
               R"("showLiveSparklines":false,"expandForensicsCard":false,"expandAIFitCard":true,)"
               R"("appBudgetRules":[{"id":"0E3C9E1A-6B7D-4F1E-9A51-3C0B8D9E2F10","groupID":"org.mozilla.firefox",)"
               R"("displayName":"Firefox","maxMemoryMB":4096,"action":"autoFreezeApp","isEnabled":false}]})"),
        pinned("config.json of a fresh install", HiveloConfiguration{},
               R"({"palette":"deepCobalt","sampleIntervalSeconds":2.0,"lowPowerWhenBackgrounded":true,)"
               R"("showMenuBarItem":true,"trayStyle":"stackedDual","useSemanticTrayColors":true,"hideDockIcon":false,)"
               R"("startMinimized":false,"swapHeadroomReserveGB":25,)"
               R"("autoFreeze":{"isEnabled":false,"autoThawOnFocus":true,"triggerUsedPercent":82.0,)"
               R"("triggerOnWarningPressure":true,"minIdleMinutes":10,"minAppMemoryMB":512,)"
               R"("maxConcurrentFrozenApps":6,"protectActiveAudioApps":true,"protectHighCPUAndDiskApps":true,)"
               R"("highCPUGuardThresholdPercent":15.0},)"
               R"("protectedBundleIDs":["com.apple.Terminal","com.googlecode.iterm2","com.spotify.client",)"
               R"("com.apple.Music","com.apple.dt.Xcode","org.gnome.Terminal","org.gnome.Console",)"
               R"("org.gnome.Ptyxis","org.kde.konsole","xfce4-terminal","com.gexperts.Tilix","kitty","Alacritty",)"
               R"("org.wezfurlong.wezterm","com.mitchellh.ghostty","debian-xterm","debian-uxterm","xterm","uxterm",)"
               R"("terminator","mate-terminal","lxterminal","qterminal","foot","footclient","spotify",)"
               R"("com.spotify.Client"],"customPoolDirectory":"","showFloatingHUD":false,)"
               R"("launchAtLogin":false,"autoRestoreVirtualDisksOnLaunch":true,"selectedOffloadMode":"balancedPulse",)"
               R"("diskLab":{"selectedSubTabRaw":"virtualDisks","sparseDiskName":"QuilWorkspace",)"
               R"("sparseDiskSizeGB":32,"poolName":"QuilPool","poolSizeMB":32768,"poolAllocationMode":"sparse",)"
               R"("stressWriteMB":1024,"benchmarkSampleMB":128,"ramDiskName":"QuilScratch","ramDiskSizeMB":2048},)"
               R"("freezerShowOnlyRegularApps":true,"freezerSortModeRaw":"memory","showLiveSparklines":true,)"
               R"("expandForensicsCard":true,"expandAIFitCard":false,"appBudgetRules":[]})"),
    });
}

// Each case decodes a small object and checks one field. A wrongly typed or unknown value is
// expected to fall back to that field's default instead of failing the whole decode, while other
// keys in the same object still apply.
TEST(HiveloConfiguration, OddFieldValuesTakeTheirDefaults) {
    // name labels a failure, input is the object to decode, and check inspects the decoded result.
    struct Case {
        const char* name;
        json input;
        std::function<bool(const HiveloConfiguration&)> check;
    };
    // Cases run in order but are independent; each decodes from scratch, so a fallback in one
    // cannot leak into another.
    Case cases[] = {
        {"unknown palette", {{"palette", "neonPink"}},
         [](auto& c) { return c.palette == quil::QuilProductPalette::deepCobalt; }},
        {"palette raw values are case-sensitive", {{"palette", "DeepViolet"}},
         [](auto& c) { return c.palette == quil::QuilProductPalette::deepCobalt; }},
        {"known palette", {{"palette", "deepViolet"}},
         [](auto& c) { return c.palette == quil::QuilProductPalette::deepViolet; }},
        {"iconOnly tray style", {{"trayStyle", "iconOnly"}},
         [](auto& c) { return c.trayStyle == RAMTrayDisplayStyle::iconOnly; }},
        {"unknown tray style", {{"trayStyle", "huge"}},
         [](auto& c) { return c.trayStyle == RAMTrayDisplayStyle::stackedDual; }},
        {"unknown workload profile is absent", {{"activeWorkloadProfile", "gaming"}},
         [](auto& c) { return !c.activeWorkloadProfile; }},
        {"known workload profile", {{"activeWorkloadProfile", "quietBattery"}},
         [](auto& c) { return c.activeWorkloadProfile == QuilWorkloadProfile::quietBattery; }},
        {"unknown offload mode", {{"selectedOffloadMode", "balanced"}},
         [](auto& c) { return c.selectedOffloadMode == OffloadMode::balancedPulse; }},
        {"interval as text", {{"sampleIntervalSeconds", "2.5"}},
         [](auto& c) { return c.sampleIntervalSeconds == 2.0; }},
        {"interval 0 stays 0", {{"sampleIntervalSeconds", 0}}, [](auto& c) { return c.sampleIntervalSeconds == 0.0; }},
        {"integer with a fraction", {{"swapHeadroomReserveGB", 30.5}},
         [](auto& c) { return c.swapHeadroomReserveGB == 25; }},
        {"negative integer stays", {{"swapHeadroomReserveGB", -3}},
         [](auto& c) { return c.swapHeadroomReserveGB == -3; }},
        {"null boolean", {{"launchAtLogin", nullptr}, {"hideDockIcon", true}},
         [](auto& c) { return !c.launchAtLogin && c.hideDockIcon; }},
        {"boolean as number", {{"showMenuBarItem", 0}}, [](auto& c) { return c.showMenuBarItem; }},
        {"optional origin as text", {{"floatingHUDOriginX", "10"}, {"floatingHUDOriginY", 7.25}},
         [](auto& c) { return !c.floatingHUDOriginX && c.floatingHUDOriginY == 7.25; }},
        {"optional offload target with a fraction", {{"customOffloadTargetMB", 10.5}},
         [](auto& c) { return !c.customOffloadTargetMB; }},
        {"autoFreeze with only isEnabled", {{"autoFreeze", {{"isEnabled", true}}}},
         [](auto& c) {
             // Only isEnabled was given, so every other autoFreeze field must hold its default; a
             // partial nested object is filled field by field.
             AutoFreezeRuleSettings expected;
             expected.isEnabled = true;
             return c.autoFreeze == expected;
         }},
        {"autoFreeze as a number", {{"autoFreeze", 7}},
         [](auto& c) { return c.autoFreeze == AutoFreezeRuleSettings{}; }},
        {"null autoThawOnFocus", {{"autoFreeze", {{"autoThawOnFocus", nullptr}, {"minIdleMinutes", 3}}}},
         [](auto& c) { return c.autoFreeze.autoThawOnFocus && c.autoFreeze.minIdleMinutes == 3; }},
        {"diskLab with an unknown allocation mode", {{"diskLab", {{"poolAllocationMode", "dense"}, {"poolSizeMB", 64}}}},
         [](auto& c) {
             // The unknown mode falls back to sparse, while the valid poolSizeMB of 64 is kept and
             // the absent ramDiskName stays QuilScratch.
             return c.diskLab.poolAllocationMode == PoolAllocationMode::sparse && c.diskLab.poolSizeMB == 64 &&
                    c.diskLab.ramDiskName == "QuilScratch";
         }},
        {"diskLab as text", {{"diskLab", "x"}}, [](auto& c) { return c.diskLab == DiskLabPreferences{}; }},
        {"empty protected list stays empty", {{"protectedBundleIDs", json::array()}},
         [](auto& c) { return c.protectedBundleIDs.empty(); }},
        {"one number among the protected ids", {{"protectedBundleIDs", {"a.b", 3, "c.d"}}},
         [](auto& c) { return c.protectedBundleIDs == HiveloConfiguration::defaultProtectedBundleIDs(); }},
        {"protected ids kept in order with duplicates", {{"protectedBundleIDs", {"z", "a", "z"}}},
         [](auto& c) { return c.protectedBundleIDs == std::vector<std::string>{"z", "a", "z"}; }},
        {"one empty budget rule", {{"appBudgetRules", json::array({json::object()})}},
         [](auto& c) {
             // An empty rule object yields one rule with 2048 MB, alertOnly and enabled. The next
             // case shows that one non-object element makes the whole list fall back to its
             // default, which for budget rules is empty, just as one number among protected ids
             // brings back the default id list.
             return c.appBudgetRules.size() == 1 && c.appBudgetRules[0].maxMemoryMB == 2048 &&
                    c.appBudgetRules[0].action == AppMemoryBudgetAction::alertOnly && c.appBudgetRules[0].isEnabled;
         }},
        {"an empty rule and a number", {{"appBudgetRules", json::array({json::object(), 4})}},
         [](auto& c) { return c.appBudgetRules.empty(); }},
        {"unknown keys are ignored", {{"futureSetting", {1, 2}}, {"hideDockIcon", true}},
         [](auto& c) { return c.hideDockIcon; }},
    };
    // Every case runs even after a failure, and its name marks which one failed. As worked
    // examples, the text "2.5" leaves the interval at its default 2.0, and 30.5 leaves
    // swapHeadroomReserveGB at 25 because a fractional number is not accepted as an integer, while
    // -3 is kept since no range is enforced.
    for (const auto& c : cases) EXPECT_TRUE(c.check(decode(c.input))) << c.name;
}

// Sets LANGUAGE to de_DE so the system's language resolves to German in the cases below.
TEST(HiveloConfiguration, PreferredLanguageDecodesLeniently) {
    ScopedEnv language("LANGUAGE", "de_DE");
    // A known code decodes to that language regardless of the environment.
    EXPECT_EQ(decode({{"preferredLanguage", "tr"}}).preferredLanguage, quil::QuilLanguage::tr);
    // Codes that match no language become the system's language, not an absent value.
    for (json value : {json("xx"), json("system"), json(""), json(42)})
        EXPECT_EQ(decode({{"preferredLanguage", value}}).preferredLanguage, quil::QuilLanguage::de) << value;
    // Only an explicit null leaves the language unset; every other unusable value, including the
    // number 42 and empty text, becomes the system language.
    EXPECT_FALSE(decode({{"preferredLanguage", nullptr}}).preferredLanguage);
}

// Unlike field values, a top level that is not an object is not patched with defaults: arrays,
// strings, numbers and null all throw DecodeError.
TEST(HiveloConfiguration, TopLevelMustBeAnObject) {
    for (json value : {json::array(), json("config"), json(1), json(nullptr)})
        EXPECT_THROW(decode(value), platform::json::DecodeError) << value;
}

TEST(HiveloConfiguration, PoolDirectories) {
    // ScopedHome gives the test its own data and cache homes, so the expected paths are built from
    // them rather than from the real user's folders.
    ScopedHome home;
    EXPECT_EQ(HiveloConfiguration::defaultPoolDirectoryURL(), home.dataHome() / "Hivelo" / "Pools");
    EXPECT_EQ(HiveloConfiguration::legacyCachesPoolDirectoryURL(), home.cacheHome() / "Hivelo" / "Pools");
    // Asking for the default path must not create the folder.
    EXPECT_FALSE(fs::exists(HiveloConfiguration::defaultPoolDirectoryURL()));

    // custom is the stored text; effective is the folder effectivePoolDirectoryURL must return for
    // it.
    struct Case {
        const char* custom;
        fs::path effective;
    } cases[] = {
        {"", home.dataHome() / "Hivelo" / "Pools"},
        {" \t\n ", home.dataHome() / "Hivelo" / "Pools"},
        {"/srv/pools", "/srv/pools"},
        // Trimmed before use.
        {"  /srv/pools \n", "/srv/pools"},
        // Only absolute folders count.
        {"pools", home.dataHome() / "Hivelo" / "Pools"},
        {"  ./pools", home.dataHome() / "Hivelo" / "Pools"},
    };
    // Blank or relative text falls back to the data-home Pools folder. For example, "  ./pools"
    // trims to "./pools", which is still relative and so is rejected.
    for (const auto& c : cases) {
        HiveloConfiguration config;
        config.customPoolDirectory = c.custom;
        EXPECT_EQ(config.effectivePoolDirectoryURL(), c.effective) << '"' << c.custom << '"';
    }
}

// Decoding drops a customPoolDirectory that names the old cache-home Pools folder, however that
// path is spelled, while any other value is kept character for character, untrimmed.
TEST(HiveloConfiguration, LegacyCachesPoolFolderIsForgotten) {
    ScopedHome home;
    const auto legacy = HiveloConfiguration::legacyCachesPoolDirectoryURL();
    // The folder is created and a symlink to it is made, so the cases can show that the comparison
    // sees through links as well as dot segments, trailing separators and padding.
    fs::create_directories(legacy);
    fs::create_directory_symlink(legacy, home.path() / "link-to-pools");

    struct Case {
        std::string stored;
        std::string decoded;
    } cases[] = {
        {legacy.string(), ""},
        {"  " + legacy.string() + "\n", ""},
        {legacy.string() + "/", ""},
        {(home.cacheHome() / "Hivelo" / "." / "Pools").string(), ""},
        {(home.path() / "link-to-pools").string(), ""},
        {"   ", "   "},
        {"  /srv/pools  ", "  /srv/pools  "},
        {(home.cacheHome() / "Hivelo").string(), (home.cacheHome() / "Hivelo").string()},
    };
    // The cache-home Hivelo folder itself is kept, so only the Pools folder below it counts as
    // legacy. Blank and padded values survive decoding unchanged; trimming happens only in
    // effectivePoolDirectoryURL.
    for (const auto& c : cases)
        EXPECT_EQ(decode({{"customPoolDirectory", c.stored}}).customPoolDirectory, c.decoded) << c.stored;
}

// Pins the four profiles' raw values in kAllQuilWorkloadProfiles order and checks the conversion
// both ways.
TEST(QuilWorkloadProfile, RawValuesAndTexts) {
    ASSERT_EQ(kAllQuilWorkloadProfiles.size(), 4u);
    const char* raw[] = {"balanced", "developerIDE", "aiHeavyCompute", "quietBattery"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rawValue(kAllQuilWorkloadProfiles[i]), raw[i]);
        EXPECT_EQ(quilWorkloadProfileFromRawValue(raw[i]), kAllQuilWorkloadProfiles[i]);
    }
    // Lookup by raw value is case-sensitive: "Balanced" gives an empty result.
    EXPECT_FALSE(quilWorkloadProfileFromRawValue("Balanced"));
    // Titles and summaries are compared as literal text, so any change to their wording must be
    // mirrored here.
    EXPECT_EQ(titleEN(QuilWorkloadProfile::aiHeavyCompute), "AI / Heavy RAM");
    EXPECT_EQ(titleTR(QuilWorkloadProfile::developerIDE), "Geliştirici & IDE");
    EXPECT_EQ(summaryTR(QuilWorkloadProfile::quietBattery),
              "5 sn örnekleme, ultra düşük arka plan CPU kullanımı, otomatik dondurma kapalı.");
}

// Each profile starts from values it would not set: a 9-second interval, with low power and
// thaw-on-focus off. matches can therefore only pass if apply actually wrote its fields, and
// afterwards no other profile may also match.
TEST(QuilWorkloadProfile, ApplyThenMatchForEveryProfile) {
    for (auto profile : kAllQuilWorkloadProfiles) {
        HiveloConfiguration c;
        c.sampleIntervalSeconds = 9;
        c.lowPowerWhenBackgrounded = false;
        c.autoFreeze.autoThawOnFocus = false;
        apply(profile, c);
        EXPECT_TRUE(matches(profile, c)) << rawValue(profile);
        // Every profile turns both low power and thaw-on-focus back on.
        EXPECT_TRUE(c.lowPowerWhenBackgrounded);
        EXPECT_TRUE(c.autoFreeze.autoThawOnFocus);
        EXPECT_FALSE(c.activeWorkloadProfile) << "the caller records the profile";
        for (auto other : kAllQuilWorkloadProfiles) {
            if (other == profile) continue;
            EXPECT_FALSE(matches(other, c)) << rawValue(profile) << " vs " << rawValue(other);
        }
    }
}

// quietBattery turns the freezer off, sets a 5-second interval and a 20 GB reserve, but keeps the
// configured trigger percent and frozen-app limit. matches still holds, so it does not compare
// those two fields.
TEST(QuilWorkloadProfile, QuietBatteryLeavesTheTriggerAlone) {
    HiveloConfiguration c;
    c.autoFreeze.isEnabled = true;
    c.autoFreeze.triggerUsedPercent = 70;
    c.autoFreeze.maxConcurrentFrozenApps = 2;
    apply(QuilWorkloadProfile::quietBattery, c);
    EXPECT_FALSE(c.autoFreeze.isEnabled);
    EXPECT_EQ(c.autoFreeze.triggerUsedPercent, 70);
    EXPECT_EQ(c.autoFreeze.maxConcurrentFrozenApps, 2);
    EXPECT_EQ(c.sampleIntervalSeconds, 5.0);
    EXPECT_EQ(c.swapHeadroomReserveGB, 20);
    EXPECT_TRUE(matches(QuilWorkloadProfile::quietBattery, c));
}

// Applying developerIDE twice must add its editor identifiers only once; identifiers already in
// the list are not appended again.
TEST(QuilWorkloadProfile, DeveloperListIsAddedOnce) {
    HiveloConfiguration c;
    apply(QuilWorkloadProfile::developerIDE, c);
    apply(QuilWorkloadProfile::developerIDE, c);
    // Of the profile's own list, only the editors are new to the default list.
    auto expected = kDefaultProtectedIDs;
    for (const char* id : {"com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "com.google.antigravity", "code",
                           "com.visualstudio.code", "cursor", "antigravity"})
        expected.emplace_back(id);
    EXPECT_EQ(c.protectedBundleIDs, expected);
    // After developerIDE, minAppMemoryMB is 512 and the frozen-app limit is 6, the same values as
    // the defaults.
    EXPECT_EQ(c.autoFreeze.minAppMemoryMB, 512);
    EXPECT_EQ(c.autoFreeze.maxConcurrentFrozenApps, 6);

    // Existing duplicates and order stay; nothing is removed.
    HiveloConfiguration d;
    // A hand-made list with a duplicate shows that apply only appends and never reorders or
    // removes existing entries.
    d.protectedBundleIDs = {"x", "com.apple.dt.Xcode", "x"};
    // aiHeavyCompute appends its terminal identifiers after the existing ones, keeping the
    // duplicate x in place.
    apply(QuilWorkloadProfile::aiHeavyCompute, d);
    EXPECT_EQ(d.protectedBundleIDs,
              (std::vector<std::string>{"x", "com.apple.dt.Xcode", "x", "com.apple.Terminal", "com.googlecode.iterm2",
                                        "org.gnome.Terminal", "org.gnome.Console", "org.gnome.Ptyxis",
                                        "org.kde.konsole", "xfce4-terminal", "com.gexperts.Tilix", "kitty", "Alacritty",
                                        "org.wezfurlong.wezterm", "com.mitchellh.ghostty", "debian-xterm",
                                        "debian-uxterm", "xterm", "uxterm", "terminator", "mate-terminal",
                                        "lxterminal", "qterminal", "foot", "footclient"}));
    // aiHeavyCompute also lowers minAppMemoryMB to 384 and raises the frozen-app limit to 8.
    EXPECT_EQ(d.autoFreeze.minAppMemoryMB, 384);
    EXPECT_EQ(d.autoFreeze.maxConcurrentFrozenApps, 8);
}

// Each case applies a profile to a default configuration, changes one field, and checks whether
// matches still holds, showing which fields each profile compares and how far numbers may drift.
TEST(QuilWorkloadProfile, MatchTolerances) {
    struct Case {
        const char* name;
        QuilWorkloadProfile profile;
        std::function<void(HiveloConfiguration&)> change;
        bool matches;
    } cases[] = {
        {"balanced ignores idle minutes", QuilWorkloadProfile::balanced,
         [](auto& c) { c.autoFreeze.minIdleMinutes = 30; }, true},
        {"balanced needs low power", QuilWorkloadProfile::balanced, [](auto& c) { c.lowPowerWhenBackgrounded = false; },
         false},
        {"trigger 80.4", QuilWorkloadProfile::developerIDE, [](auto& c) { c.autoFreeze.triggerUsedPercent = 80.4; },
         true},
        {"trigger 80.5", QuilWorkloadProfile::developerIDE, [](auto& c) { c.autoFreeze.triggerUsedPercent = 80.5; },
         false},
        {"interval 2.04", QuilWorkloadProfile::developerIDE, [](auto& c) { c.sampleIntervalSeconds = 2.04; }, true},
        {"interval 2.05 in binary floating point", QuilWorkloadProfile::developerIDE,
         [](auto& c) { c.sampleIntervalSeconds = 2.05; }, true},
        {"interval 2.1", QuilWorkloadProfile::developerIDE, [](auto& c) { c.sampleIntervalSeconds = 2.1; }, false},
        {"NaN interval", QuilWorkloadProfile::developerIDE, [](auto& c) { c.sampleIntervalSeconds = std::nan(""); },
         false},
        {"NaN trigger", QuilWorkloadProfile::aiHeavyCompute,
         [](auto& c) { c.autoFreeze.triggerUsedPercent = std::nan(""); }, false},
        {"developer ignores low power", QuilWorkloadProfile::developerIDE,
         [](auto& c) { c.lowPowerWhenBackgrounded = false; }, true},
        {"AI ignores low power", QuilWorkloadProfile::aiHeavyCompute,
         [](auto& c) { c.lowPowerWhenBackgrounded = false; }, true},
        {"AI needs its reserve", QuilWorkloadProfile::aiHeavyCompute, [](auto& c) { c.swapHeadroomReserveGB = 36; },
         false},
        {"quiet needs the freezer off", QuilWorkloadProfile::quietBattery,
         [](auto& c) { c.autoFreeze.isEnabled = true; }, false},
    };
    // For the trigger, 80.4 still matches and 80.5 does not. For the interval, 2.04 and 2.05 match
    // and 2.1 does not; the double nearest 2.05 lies slightly below 2.05, as the case name notes.
    // A NaN interval or trigger never matches.
    for (const auto& c : cases) {
        HiveloConfiguration config;
        apply(c.profile, config);
        c.change(config);
        EXPECT_EQ(matches(c.profile, config), c.matches) << c.name;
    }
}

TEST(AppMemoryBudgetRule, FloorDefaultsAndJson) {
    // The constructor raises maxMemoryMB to at least 128, so 100 becomes 128.
    AppMemoryBudgetRule small("0E3C9E1A-6B7D-4F1E-9A51-3C0B8D9E2F10", "g", "G", 100, AppMemoryBudgetAction::alertOnly,
                              true);
    EXPECT_EQ(small.maxMemoryMB, 128);
    // 128 MB is 128 × 1,048,576 = 134,217,728 bytes.
    EXPECT_EQ(small.maxMemoryBytes(), 134'217'728);
    AppMemoryBudgetRule huge("0E3C9E1A-6B7D-4F1E-9A51-3C0B8D9E2F10", "g", "G", std::numeric_limits<std::int64_t>::max(),
                             AppMemoryBudgetAction::alertOnly, true);
    // With the int64 maximum as megabytes, the byte count is expected to stop at the int64 maximum
    // rather than wrap around.
    EXPECT_EQ(huge.maxMemoryBytes(), std::numeric_limits<std::int64_t>::max());

    auto j = small.toJson();
    // A rule encodes six keys: id, groupID, displayName, maxMemoryMB, action and isEnabled.
    EXPECT_EQ(j.size(), 6u);
    EXPECT_EQ(AppMemoryBudgetRule::fromJson(j), small);

    // A lower-case id is stored in upper case.
    auto lowerId = AppMemoryBudgetRule::fromJson({{"id", "0e3c9e1a-6b7d-4f1e-9a51-3c0b8d9e2f10"}});
    EXPECT_EQ(lowerId.id, "0E3C9E1A-6B7D-4F1E-9A51-3C0B8D9E2F10");

    // Each bad field falls back on its own. A non-UUID id is replaced by a fresh UUID, a numeric
    // groupID by empty text, and 12 MB is raised to 128. An unknown action becomes alertOnly, and
    // the text "no" leaves isEnabled at true.
    auto odd = AppMemoryBudgetRule::fromJson(
        {{"id", "not-a-uuid"}, {"groupID", 5}, {"maxMemoryMB", 12}, {"action", "explode"}, {"isEnabled", "no"}});
    EXPECT_TRUE(platform::isUUIDString(odd.id));
    EXPECT_EQ(odd.groupID, "");
    EXPECT_EQ(odd.maxMemoryMB, 128);
    EXPECT_EQ(odd.action, AppMemoryBudgetAction::alertOnly);
    EXPECT_TRUE(odd.isEnabled);
    // A rule without an id gets a new identity on every read.
    EXPECT_NE(AppMemoryBudgetRule::fromJson(json::object()).id, AppMemoryBudgetRule::fromJson(json::object()).id);
    // As with the whole configuration, a rule that is not an object throws instead of falling
    // back.
    EXPECT_THROW(AppMemoryBudgetRule::fromJson(json::array()), platform::json::DecodeError);

    // Action titles are literal English and Turkish texts, and the raw value maps back to the same
    // action.
    EXPECT_EQ(titleEN(AppMemoryBudgetAction::autoFreezeApp), "Auto-Freeze App (Safe)");
    EXPECT_EQ(titleTR(AppMemoryBudgetAction::freezeIdleTabs), "Pasif Sekmeleri Dondur");
    EXPECT_EQ(appMemoryBudgetActionFromRawValue("freezeIdleTabs"), AppMemoryBudgetAction::freezeIdleTabs);
}

// Titles are checked as literal texts. Raw-value lookups are case-sensitive, so "CompactInline"
// and "Sparse" give empty results.
TEST(ConfigurationEnumerations, TitlesAndRawValues) {
    EXPECT_EQ(titleEN(RAMTrayDisplayStyle::gaugeAndPercent), "Pressure Bar + RAM%");
    EXPECT_EQ(titleTR(RAMTrayDisplayStyle::iconOnly), "Sadece İkon");
    EXPECT_EQ(ramTrayDisplayStyleFromRawValue("compactInline"), RAMTrayDisplayStyle::compactInline);
    EXPECT_FALSE(ramTrayDisplayStyleFromRawValue("CompactInline"));
    EXPECT_EQ(titleEN(PoolAllocationMode::preallocated), "Pre-Allocated (Reserved)");
    EXPECT_EQ(titleTR(PoolAllocationMode::sparse), "Sparse (İsteğe Bağlı)");
    EXPECT_FALSE(poolAllocationModeFromRawValue("Sparse"));
}

// displayString falls back one part at a time: a missing or empty short version gives 1.5.1, and a
// missing or empty build gives 114.
TEST(HiveloVersion, BundleValuesWithFallbacks) {
    struct Case {
        std::optional<std::string> shortVersion, build;
        const char* display;
    } cases[] = {
        {"2.0.0", std::nullopt, "v2.0.0 (114)"},
        {"", "7", "v1.5.1 (7)"},
        {std::nullopt, "", "v1.5.1 (114)"},
        {" 3.1.0 ", "200", "v 3.1.0  (200)"},
    };
    // Surrounding spaces are kept as given, so " 3.1.0 " with build 200 yields "v 3.1.0  (200)".
    for (const auto& c : cases) EXPECT_EQ(HiveloVersion::displayString(quil::QuilBundleInfo{c.shortVersion, c.build}), c.display);
    // With no argument, displayString reads the running program's own bundle info. The test
    // dereferences both values, so it expects the main bundle to provide them.
    auto own = quil::QuilBundleInfo::mainBundle();
    EXPECT_EQ(HiveloVersion::displayString(), "v" + *own.shortVersionString + " (" + *own.bundleVersion + ")");
}

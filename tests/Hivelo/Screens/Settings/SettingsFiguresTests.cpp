// What the settings tab computes apart from its widgets: stepping inside the (dynamic) ranges,
// the value labels in both languages, the interval segments, palette names, the hot-key note and
// the protected-identifier edits.
#include "Hivelo/Screens/Settings/SettingsFigures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace hivelo;
using quil::QuilLanguage;

// Each case steps a value once in the given direction and expects the clamped result; the cases
// fix the steps at 5 GB for the reserve (25 to 30), 128 MB for memory (512 to 640) and 5 for the
// CPU guard (15 to 10). The reserve's ceiling comes from the limits (100), and the idle ceiling is
// 480 whatever the limits.
TEST(SettingsFigures, SteppersStayInsideTheirRangesAndNeverInvert) {
    DynamicLimitsProfile limits;
    limits.maxSwapReserveGB = 100;
    limits.maxMinAppMemoryMB = 8192;
    limits.maxConcurrentFrozenApps = 30;
    // Each row keeps its own range, so one table covers ranges built from the limits and ranges
    // with fixed bounds.
    const struct {
        const char* name;
        SettingsStepRange range;
        std::int64_t value;
        int direction;
        std::int64_t expected;
    } cases[] = {
        {"reserve up", swapReserveRange(limits), 25, +1, 30},
        {"reserve at its floor", swapReserveRange(limits), 5, -1, 5},
        {"reserve at its ceiling", swapReserveRange(limits), 100, +1, 100},
        {"reserve short of its ceiling", swapReserveRange(limits), 98, +1, 100},
        {"reserve above a shrunken ceiling", swapReserveRange(limits), 375, -1, 100},
        {"memory up", minAppMemoryRange(limits), 512, +1, 640},
        {"memory down to the floor", minAppMemoryRange(limits), 100, -1, 64},
        {"memory at its ceiling", minAppMemoryRange(limits), 8192, +1, 8192},
        {"frozen apps at the limit", maxConcurrentFrozenRange(limits), 30, +1, 30},
        {"idle minutes stored beyond 480", idleMinutesRange(), 1000, +1, 480},
        {"cpu guard down", cpuGuardRange(), 15, -1, 10},
        {"cpu guard at its floor", cpuGuardRange(), 5, -1, 5},
    };
    // The case name is streamed into any failure so a broken row can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(c.range.stepped(c.value, c.direction), c.expected) << c.name;

    // Limits of zero (none read yet) still give a range that holds its lower bound.
    const SettingsStepRange empty = swapReserveRange(DynamicLimitsProfile{});
    // A zero ceiling lies below the floor of 5, so the range raises its upper bound to the lower
    // one rather than inverting; with both at 5, neither direction can step.
    EXPECT_EQ(empty.lower, 5);
    EXPECT_EQ(empty.upper, 5);
    EXPECT_FALSE(empty.canStep(5, +1));
    EXPECT_FALSE(empty.canStep(5, -1));
}

// English puts the percent sign after the figure and Turkish before it; 82.9 reads as 82, so the
// figure is cut, not rounded.
TEST(SettingsFigures, LabelsPutThePercentSignWhereEachLanguageDoes) {
    const struct {
        std::string en, tr;
    } cases[] = {
        {triggerThresholdLabel(82.9, QuilLanguage::en), triggerThresholdLabel(82.9, QuilLanguage::tr)},
        {cpuGuardLabel(15, QuilLanguage::en), cpuGuardLabel(15, QuilLanguage::tr)},
        {idleTimeLabel(10, QuilLanguage::en), idleTimeLabel(10, QuilLanguage::tr)},
        {minAppMemoryLabel(1536, QuilLanguage::en), minAppMemoryLabel(1536, QuilLanguage::tr)},
        {maxConcurrentFrozenLabel(6, QuilLanguage::en), maxConcurrentFrozenLabel(6, QuilLanguage::tr)},
        {swapReserveLabel(1000, QuilLanguage::en), swapReserveLabel(2500, QuilLanguage::tr)},
    };
    const struct {
        const char* en;
        const char* tr;
    } expected[] = {
        {"Trigger RAM Threshold: 82%", "Tetikleme RAM Eşiği: %82"},
        {"Active CPU protection threshold: 15%", "Aktif CPU koruma eşiği: %15"},
        {"Idle time: 10 min", "Boşta kalma: 10 dk"},
        {"Min app RAM: 1.5 GB", "Min uygulama RAM: 1.5 GB"},
        {"Max concurrent frozen: 6 apps", "Maks eşzamanlı donuk: 6 uyg."},
        {"SSD Swap Reserve Alert: 1 TB", "SSD Swap Tampon Uyarısı: 2.5 TB"},
    };
    // The two tables pair up by index; the swap reserve row uses 1000 GB for English (1 TB) and
    // 2500 GB for Turkish (2.5 TB), so terabytes here are thousands of gigabytes, while 1536 MB
    // reads as 1.5 GB.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].en, expected[i].en);
        EXPECT_EQ(cases[i].tr, expected[i].tr);
    }
    // A hand-edited file may hold anything: the label still reads.
    EXPECT_EQ(wholeNumberText(-0.4), "0");
    EXPECT_FALSE(wholeNumberText(1e300).empty());
    EXPECT_FALSE(wholeNumberText(std::numeric_limits<double>::quiet_NaN()).empty());
}

// 2 s is segment 1 and 5 s is segment 3; a value between segments or past the last one selects
// none.
TEST(SettingsFigures, OnlyAnExactIntervalSelectsASegment) {
    EXPECT_EQ(selectedIntervalSegment(2.0), 1u);
    EXPECT_EQ(selectedIntervalSegment(5.0), 3u);
    EXPECT_EQ(selectedIntervalSegment(2.5), std::nullopt);
    EXPECT_EQ(selectedIntervalSegment(10.0), std::nullopt);
}

// Names follow the order of allCases, so a new or reordered palette changes this list; a case such
// as deepEmerald reads as "Emerald".
TEST(SettingsFigures, PaletteNamesDropDeep) {
    std::vector<std::string> names;
    for (auto palette : quil::productPalette::allCases()) names.push_back(paletteDisplayName(palette));
    EXPECT_EQ(names, (std::vector<std::string>{"Violet", "Crimson", "Amber", "Emerald", "Cobalt", "Indigo", "Abyss",
                                               "Coral", "Cyan"}));
}

// Only X11 yields no note; the Wayland note must name Wayland, and with no display server the
// Turkish note only has to exist.
TEST(SettingsFigures, HotKeysAreNamedUnavailableOutsideX11) {
    EXPECT_EQ(hotKeysUnavailableText(platform::DisplayServer::x11, QuilLanguage::en), std::nullopt);
    const auto wayland = hotKeysUnavailableText(platform::DisplayServer::wayland, QuilLanguage::en);
    ASSERT_TRUE(wayland);
    EXPECT_NE(wayland->find("Wayland"), std::string::npos);
    EXPECT_TRUE(hotKeysUnavailableText(platform::DisplayServer::none, QuilLanguage::tr));
    // The shortcuts are split by " · "; the wrapping check in the text-fit tests breaks lines only
    // after that middle dot.
    EXPECT_EQ(shortcutReminderText(), "Ctrl+Alt+R Studio · Ctrl+Alt+H HUD · Ctrl+Alt+M Offload · Ctrl+Alt+F Thaw All");
}

// A result of nullopt means the list stays as it is. Trimming removes ASCII white space, U+00A0,
// U+3000, U+2028 and U+2029 from both ends only. Matching is exact and case-sensitive, so
// "com.apple.terminal" is added beside "com.apple.Terminal". A new entry is appended at the end.
TEST(SettingsFigures, ProtectedIdentifiersAreTrimmedDeduplicatedExactlyAndRemovedWithEveryCopy) {
    const std::vector<std::string> list{"com.apple.Terminal", "org.gnome.Console"};
    using List = std::vector<std::string>;
    const struct {
        const char* typed;
        std::optional<List> expected;
    } cases[] = {
        {"  org.example.Tool \n", List{"com.apple.Terminal", "org.gnome.Console", "org.example.Tool"}},
        {"com.apple.Terminal", std::nullopt},
        {"\tcom.apple.Terminal\r\n", std::nullopt},
        {"com.apple.terminal", List{"com.apple.Terminal", "org.gnome.Console", "com.apple.terminal"}},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        // Pasted with a no-break space, an ideographic space or a line separator around it.
        {"\u00A0org.example.Tool\u3000", List{"com.apple.Terminal", "org.gnome.Console", "org.example.Tool"}},
        {"com.apple.Terminal\u2028\u00A0", std::nullopt},
        {"\u00A0\u2029", std::nullopt},
        // Inside the identifier it stays.
        {"org.example\u00A0Tool", List{"com.apple.Terminal", "org.gnome.Console", "org.example\u00A0Tool"}},
    };
    for (const auto& c : cases) EXPECT_EQ(addingProtectedBundleID(list, c.typed), c.expected) << '"' << c.typed << '"';

    // Every copy of "a" goes, but "A" stays, because removal is case-sensitive too.
    EXPECT_EQ(removingProtectedBundleID({"a", "b", "a", "c", "A"}, "a"), (List{"b", "c", "A"}));
    // Zero takes the plural form.
    EXPECT_EQ(protectedCountText(0), "0 bundle IDs");
}

}  // namespace

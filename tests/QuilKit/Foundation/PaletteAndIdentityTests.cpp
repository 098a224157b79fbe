/*
 * Tests each product palette case against a literal table: its raw name, accent colour and three
 * ground stops. It then checks that JSON and raw-value decoding accept only exact names. It also
 * covers how app identities are listed, resolved from loose names and bundle identifiers, and
 * picked from an ordered set of sources. The tables are walked in the same order as allCases, so
 * reordering or inserting enumeration cases makes these tests fail even when every mapping is
 * still right.
 */
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "platform/json.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

using namespace quil;

// fromHex reads the low 24 bits as red, green and blue bytes over 255, so 0x5C gives 92/255 and
// 0xFF gives exactly 1.0; the loop shows any top byte is dropped, and the last two checks show
// opacity is stored as given even above 1 or below 0.
TEST(Palette, ColorFromHexIgnoresTopByteAndKeepsOpacity) {
    const QuilColor cobalt = QuilColor::fromHex(0x5CC4FF, 1);
    EXPECT_EQ(cobalt, accentColor(QuilProductPalette::deepCobalt));
    EXPECT_DOUBLE_EQ(cobalt.red, 92.0 / 255.0);
    EXPECT_DOUBLE_EQ(cobalt.green, 196.0 / 255.0);
    EXPECT_DOUBLE_EQ(cobalt.blue, 1.0);
    for (std::uint32_t top : {0x01000000u, 0x80000000u, 0xFF000000u})
        EXPECT_EQ(QuilColor::fromHex(top | 0x5CC4FF, 1), cobalt) << std::hex << top;
    EXPECT_DOUBLE_EQ(QuilColor::fromHex(0x5CC4FF, 1.7).opacity, 1.7);
    EXPECT_DOUBLE_EQ(QuilColor::fromHex(0x5CC4FF, -0.5).opacity, -0.5);
}

// Rows must follow allCases order, because index i of the table is compared with index i of the
// list.
TEST(Palette, CasesColoursAndStoredStops) {
    struct Row {
        const char* raw;
        std::uint32_t accent, topLeft, middle, bottomRight;
    } rows[] = {
        {"deepViolet", 0xA98BFF, 0x462A7D, 0x311F59, 0x1D133B},  {"deepCrimson", 0xFF6B9D, 0x7A2248, 0x4A1634, 0x240D1D},
        {"deepAmber", 0xFFA95C, 0x783C1E, 0x4A2515, 0x24130C},   {"deepEmerald", 0x47E6C1, 0x156256, 0x103F3D, 0x0B2124},
        {"deepCobalt", 0x5CC4FF, 0x1D4E89, 0x16335E, 0x0D1C38},  {"deepIndigo", 0x7CA4FF, 0x24347A, 0x182356, 0x0D1433},
        {"deepAbyss", 0x66D9EF, 0x1F4A5C, 0x153445, 0x0C1F2B},   {"deepCoral", 0xF472D0, 0x6E1F63, 0x471645, 0x240B26},
        {"deepCyan", 0x38E8FF, 0x0D5668, 0x0B3A4A, 0x07202B},
    };
    const auto& all = productPalette::allCases();
    // Asserting the size first stops the loop before rows[i] could be read past its end when a
    // case is added or removed.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto p = all[i];
        const auto& row = rows[i];
        EXPECT_EQ(rawValue(p), row.raw);
        EXPECT_EQ(productPalette::fromRawValue(row.raw), p);
        EXPECT_EQ(accentColor(p), QuilColor::fromHex(row.accent)) << row.raw;
        const auto g = groundStops(p);
        EXPECT_EQ(g, (QuilGroundStops{QuilColor::fromHex(row.topLeft), QuilColor::fromHex(row.middle),
                                      QuilColor::fromHex(row.bottomRight)}))
            << row.raw;
        // The stored stops are the same colours rounded to three decimals.
        const auto rgb = rgbStops(p);
        // Each stored stop may differ from the exact hex colour by at most half a thousandth, the
        // rounding error of three decimals; for example 0x16 is 22, and 22/255 = 0.08627 is stored
        // as 0.086, as checked below.
        const QuilColor stops[] = {g.topLeft, g.middle, g.bottomRight};
        for (int s = 0; s < 3; ++s) {
            EXPECT_NEAR(rgb[s].r, stops[s].red, 0.0005 + 1e-12) << row.raw << " stop " << s;
            EXPECT_NEAR(rgb[s].g, stops[s].green, 0.0005 + 1e-12) << row.raw << " stop " << s;
            EXPECT_NEAR(rgb[s].b, stops[s].blue, 0.0005 + 1e-12) << row.raw << " stop " << s;
        }
    }
    EXPECT_EQ(all.front(), QuilProductPalette::deepViolet);
    EXPECT_EQ(all.back(), QuilProductPalette::deepCyan);
    EXPECT_EQ(rgbStops(QuilProductPalette::deepCobalt)[1], (QuilRGB{0.086, 0.2, 0.369}));
    EXPECT_EQ(rgbStops(QuilProductPalette::deepCrimson)[0], (QuilRGB{0.478, 0.133, 0.282}));
}

// fromRawValue answers a wrong-case, padded or empty name with an empty optional, while JSON
// decoding throws for the same names and for any non-string value.
TEST(Palette, DecodingAcceptsOnlyExactRawValues) {
    using Json = nlohmann::json;
    EXPECT_EQ(Json(QuilProductPalette::deepAbyss), Json("deepAbyss"));
    EXPECT_EQ(Json("deepCoral").get<QuilProductPalette>(), QuilProductPalette::deepCoral);
    for (const char* bad : {"deepcobalt", "DeepCobalt", "deepCobalt ", ""}) {
        EXPECT_FALSE(productPalette::fromRawValue(bad)) << bad;
        EXPECT_THROW(Json(bad).get<QuilProductPalette>(), Json::exception) << bad;
    }
    EXPECT_THROW(Json(4).get<QuilProductPalette>(), Json::exception);
    // The configuration's lenient reading falls back on a palette it cannot decode.
    auto config = Json::parse(R"({"palette":"deepcobalt","other":"deepEmerald"})");
    // The lenient reader returns the supplied default when the stored string does not decode, and
    // the decoded case when it does.
    EXPECT_EQ(platform::json::value(config, "palette", QuilProductPalette::deepCobalt), QuilProductPalette::deepCobalt);
    EXPECT_EQ(platform::json::value(config, "other", QuilProductPalette::deepCobalt), QuilProductPalette::deepEmerald);
}

TEST(Palette, GlassTokens) {
    EXPECT_EQ(QuilGlassTokens::accentViolet, accentColor(QuilProductPalette::deepViolet));
    EXPECT_EQ(QuilGlassTokens::accentCyan, accentColor(QuilProductPalette::deepCyan));
    // textSecondary is white at 72 percent opacity; danger is given in byte terms over 255.
    EXPECT_EQ(QuilGlassTokens::textSecondary, (QuilColor{1, 1, 1, 0.72}));
    EXPECT_EQ(QuilGlassTokens::danger, (QuilColor{1, 100 / 255.0, 124 / 255.0, 1}));
}

TEST(AppIdentity, RowsAndRawValues) {
    const auto& all = appIdentity::allCases();
    ASSERT_EQ(all.size(), 76u);
    // Each pair is a fixed index into allCases, so a case inserted before one of them shifts it
    // and fails this check.
    const std::pair<std::size_t, const char*> named[] = {{16, "lenwick"}, {17, "brevik"}, {23, "pemrose"},
                                                         {36, "sondrel"}, {37, "cadrel"}, {44, "hivelo"},
                                                         {45, "telmar"},  {46, "varnok"}, {65, "hulvane"}};
    for (auto [position, raw] : named) EXPECT_EQ(rawValue(all[position]), raw) << position;
    std::set<std::string> seen;
    for (auto identity : all) {
        std::string raw(rawValue(identity));
        EXPECT_FALSE(raw.empty());
        // Raw values hold only ASCII lowercase letters and digits, which is why the resolve call
        // below finds every one unchanged.
        for (char c : raw) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << raw;
        EXPECT_TRUE(seen.insert(raw).second) << "duplicate " << raw;
        EXPECT_EQ(appIdentity::fromRawValue(raw), identity);
        EXPECT_EQ(id(identity), raw);
        // Every raw value is also what resolve finds for it.
        EXPECT_EQ(appIdentity::resolve(raw), identity) << raw;
    }
    EXPECT_FALSE(appIdentity::fromRawValue("Hivelo"));
    EXPECT_EQ(nlohmann::json(QuilAppIdentity::hivelo), "hivelo");
    EXPECT_EQ(nlohmann::json("telmar").get<QuilAppIdentity>(), QuilAppIdentity::telmar);
    EXPECT_THROW(nlohmann::json("Telmar").get<QuilAppIdentity>(), nlohmann::json::exception);
}

// Per these cases, resolve ignores letter case, punctuation, spaces and symbols, but keeps
// letters, digits and combining marks, so the remaining text must equal a raw value exactly; extra
// letters such as those of "Beta" or "cli" make it fail.
TEST(AppIdentity, ResolveFromNamesAndBundleIdentifiers) {
    struct Case {
        const char* name;
        std::optional<QuilAppIdentity> expected;
    } cases[] = {
        {"com.nivaro.hivelo", QuilAppIdentity::hivelo},
        {"Hivelo", QuilAppIdentity::hivelo},
        {"HIVELO", QuilAppIdentity::hivelo},
        {"Hivelo.", QuilAppIdentity::hivelo},
        {"..hivelo..", QuilAppIdentity::hivelo},
        {"Hive lo", QuilAppIdentity::hivelo},
        {"com.nivaro.Var_nok", QuilAppIdentity::varnok},
        {"Sondrel\xE2\x84\xA2", QuilAppIdentity::sondrel},  // trade mark sign is a symbol
        {"Telmar (Beta!)", std::nullopt},                  // the letters of "Beta" stay
        {"hivelo-cli", std::nullopt},
        {"com.nivaro.hivelo.helper", std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"- _ -", std::nullopt},
        {"hivelo\xCC\x81", std::nullopt},              // a combining mark is kept, so no match
        {"\xEF\xBC\xA8ivelo", std::nullopt},           // a full-width H lower-cases to a full-width h
        {"CADREL\xFF", QuilAppIdentity::cadrel},       // an invalid byte reads as U+FFFD, a symbol
    };
    // Each name is resolved as a whole and compared with an optional, so an expected nullopt
    // checks that nothing matched.
    for (const auto& c : cases) EXPECT_EQ(appIdentity::resolve(c.name), c.expected) << c.name;
}

// current tries bundle identifier, display name, bundle name and process name in that order; a
// source that is set but does not resolve is skipped, and nullopt comes back only when none of
// them resolve.
TEST(AppIdentity, CurrentTriesEachSourceInTurn) {
    QuilAppIdentitySources sources;
    sources.bundleIdentifier = "com.nivaro.hivelo";
    EXPECT_EQ(appIdentity::current(sources), QuilAppIdentity::hivelo);

    sources.bundleIdentifier = "org.example.viewer";
    sources.displayName = "Lenwick";
    sources.bundleName = "Brevik";
    sources.processName = "cadrel";
    EXPECT_EQ(appIdentity::current(sources), QuilAppIdentity::lenwick);
    sources.displayName.reset();
    EXPECT_EQ(appIdentity::current(sources), QuilAppIdentity::brevik);
    sources.bundleName = "Brevik Helper";
    EXPECT_EQ(appIdentity::current(sources), QuilAppIdentity::cadrel);
    sources.processName = "hivelo-cli";
    EXPECT_EQ(appIdentity::current(sources), std::nullopt);

    // This test program names no application of the suite.
    EXPECT_EQ(appIdentity::runningProgramSources().processName, "quilkit_tests");
    EXPECT_EQ(appIdentity::current(), std::nullopt);
}

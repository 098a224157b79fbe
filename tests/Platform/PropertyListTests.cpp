/*
 * Tests the property-list reader and writer. Output of toXML must parse back to an equal Value.
 * parse must accept the variant forms other writers produce, including a bare root value. It must
 * refuse malformed documents, among them nesting deeper than its limit. Lookups go through find,
 * which gives null for a missing key.
 */
#include "platform/property_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::plist;

TEST(PropertyList, WhatIsWrittenReadsBackTheSame) {
    // The value holds every kind: XML-special and non-ASCII text, an empty string, both int64
    // extremes, reals up to 1e300, Data with zero and 0xFF bytes, a date, and empty and nested
    // containers. So one round trip checks escaping, base64 and number text together.
    const Value value = Dictionary{
        {"text", "a < b & c > d \"quoted\" 'single' Çalışma ğüşıöç"},
        {"empty", ""},
        {"numbers", Array{std::int64_t{0}, std::int64_t{-42}, std::int64_t{9'223'372'036'854'775'807},
                          std::int64_t{-9'223'372'036'854'775'807 - 1}, 2.5, -0.125, 1e300}},
        {"flags", Array{true, false}},
        {"bytes", Data{std::string("\x00\x01\xFFhello", 8)}},
        {"when", Date{"2026-03-01T09:15:42Z"}},
        {"nested", Dictionary{{"list", Array{}}, {"dict", Dictionary{}}, {"deep", Array{Array{Dictionary{{"k", "v"}}}}}}},
    };
    const std::string xml = toXML(value);
    // rfind from position 0 matches only at the start, so the declaration must open the output.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    auto back = parse(xml);
    // On failure the written XML is printed, so the text that could not be read is visible.
    ASSERT_TRUE(back) << xml;
    EXPECT_EQ(*back, value) << xml;
}

TEST(PropertyList, AcceptsTheFormsOtherWritersUse) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written elsewhere -->
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>hex</key><integer> 0x1F </integer>
  <key>plus</key><integer>+7</integer>
  <key>entities</key><string>&#x131;&#305;&lt;&amp;&apos;&quot;</string>
  <key>cdata</key><string><![CDATA[<not a tag> & raw]]></string>
  <!-- between entries -->
  <key>real</key><real>-3.99</real>
  <key>twice</key><string>first</string>
  <key>twice</key><string>second</string>
  <key>short</key><string/>
</dict></plist>)";
    auto value = parse(xml);
    ASSERT_TRUE(value);
    // Surrounding spaces are skipped and the 0x prefix reads hex: 0x1F is 31.
    EXPECT_EQ(value->find("hex")->integer(), 31);
    EXPECT_EQ(value->find("plus")->integer(), 7);
    // &#x131; and &#305; name the same character, in hex and in decimal.
    EXPECT_EQ(*value->find("entities")->string(), "ıı<&'\"");
    EXPECT_EQ(*value->find("cdata")->string(), "<not a tag> & raw");
    // A real is taken as an integer towards zero.
    EXPECT_EQ(value->find("real")->integer(), -3);
    // A repeated key keeps its last value and counts once: eight entries give seven keys.
    EXPECT_EQ(*value->find("twice")->string(), "second");
    EXPECT_EQ(value->dictionary()->size(), 7u);
    EXPECT_EQ(*value->find("short")->string(), "");
    EXPECT_EQ(value->find("missing"), nullptr);
    // A string gives no integer, not even when empty.
    EXPECT_FALSE(value->find("short")->integer());

    // A bare value without the plist element.
    auto bare = parse("<array><true/><integer>3</integer></array>");
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, Value(Array{true, std::int64_t{3}}));
}

TEST(PropertyList, MalformedDocumentsAreRefused) {
    std::string deep;
    // 300 levels must be refused, while the next test shows 200 are read.
    for (int i = 0; i < 300; ++i) deep += "<array>";
    for (int i = 0; i < 300; ++i) deep += "</array>";
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"not XML", "hello"},
        {"JSON", "{\"images\": []}"},
        {"unknown element", "<plist><dict><key>a</key><thing/></dict></plist>"},
        {"unclosed dict", "<plist><dict><key>a</key><string>b</string></plist>"},
        {"key without value", "<dict><key>a</key></dict>"},
        {"value without key", "<dict><string>a</string></dict>"},
        {"mismatched end", "<array><string>a</array></string>"},
        {"bad integer", "<integer>12a</integer>"},
        {"integer overflow", "<integer>9223372036854775808</integer>"},
        {"bad real", "<real>1.5.2</real>"},
        {"unknown entity", "<string>&nbsp;</string>"},
        {"bad character reference", "<string>&#0;</string>"},
        {"bad base64", "<data>ab$d</data>"},
        {"text in true", "<true>yes</true>"},
        {"text after the end", "<plist><string>a</string></plist>trailing"},
        {"two values", "<string>a</string><string>b</string>"},
        {"too deep", deep},
    };
    // Each case's name goes into the failure message.
    for (const auto& [what, xml] : cases) EXPECT_FALSE(parse(xml)) << what;
}

TEST(PropertyList, NestingUpToTheLimitIsRead) {
    std::string xml;
    for (int i = 0; i < 200; ++i) xml += "<array>";
    for (int i = 0; i < 200; ++i) xml += "</array>";
    EXPECT_TRUE(parse(xml));
}

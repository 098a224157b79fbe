/*
 * Tests the command-kind table and the JSON envelope codec. Each kind has a raw name, which is
 * case-sensitive and starts with the lower-case name of the app it is addressed to, and one of
 * three execution styles. An envelope writes only its present fields in a fixed order, with a
 * whole-second UTC timestamp ending in Z. Decoding refuses anything that departs from that shape,
 * but tolerates null optional fields and unknown keys.
 */
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "platform/dates.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

using namespace quil;
using namespace std::chrono_literals;
using K = QuilSuiteCommandKind;
using S = QuilSuiteCommandExecutionStyle;

TEST(SuiteCommandKind, StylesAndAddresseesFollowTheTable) {
    const auto& all = suiteCommandKind::allCases();
    // The counts below add up to 52 (29 + 10 + 13), so every kind has one of the three styles.
    ASSERT_EQ(all.size(), 52u);
    EXPECT_EQ(all.front(), K::hiveloSmartOffload);
    EXPECT_EQ(all.back(), K::brevikOpenToday);

    std::map<S, int> styles;
    for (auto kind : all) {
        ++styles[suiteCommandKind::executionStyle(kind)];
        // Round trips through both the raw name and nlohmann's JSON conversion.
        EXPECT_EQ(suiteCommandKind::fromRawValue(rawValue(kind)), kind);
        EXPECT_EQ(nlohmann::json(kind).get<K>(), kind);
        // Every kind is addressed to the application its name begins with.
        std::string lower = suiteApp::lowercaseName(suiteCommandKind::addressedApp(kind));
        // rfind with position 0 returns 0 only if the raw name starts with the app's lower-case
        // name.
        EXPECT_EQ(std::string(rawValue(kind)).rfind(lower, 0), 0u) << rawValue(kind);
    }
    EXPECT_EQ(styles[S::headlessFeature], 29);
    EXPECT_EQ(styles[S::overlayOrMiniUI], 10);
    EXPECT_EQ(styles[S::openUI], 13);

    EXPECT_EQ(suiteCommandKind::executionStyle(K::hiveloToggleHUD), S::overlayOrMiniUI);
    EXPECT_EQ(suiteCommandKind::executionStyle(K::hiveloOpenDiskLab), S::openUI);
    EXPECT_TRUE(suiteCommandKind::isHeadlessFeature(K::hiveloFreezePID));
    EXPECT_FALSE(suiteCommandKind::isHeadlessFeature(K::varnokInspectPID));
    EXPECT_EQ(suiteCommandKind::addressedApp(K::lenwickTogglePause), QuilSuiteApp::lenwick);

    // Raw names must match exactly, letter case included.
    EXPECT_EQ(suiteCommandKind::fromRawValue("HiveloSmartOffload"), std::nullopt);
    EXPECT_EQ(suiteCommandKind::fromRawValue("hivelosmartoffload"), std::nullopt);
    for (auto style : {S::headlessFeature, S::overlayOrMiniUI, S::openUI})
        EXPECT_EQ(suiteCommandExecutionStyle::fromRawValue(rawValue(style)), style);
    EXPECT_EQ(suiteCommandExecutionStyle::fromRawValue("openui"), std::nullopt);
}

namespace {

// Only the five required fields are set; the pid, name and payload stay empty.
QuilSuiteCommandEnvelope sampleEnvelope() {
    QuilSuiteCommandEnvelope envelope;
    envelope.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    envelope.timestamp = *platform::dates::parseIso8601("2026-03-01T09:30:05Z");
    envelope.sourceApp = QuilSuiteApp::varnok;
    envelope.targetApp = QuilSuiteApp::hivelo;
    envelope.kind = K::hiveloFreezePID;
    return envelope;
}

}  // namespace

TEST(SuiteCommandEnvelope, EncodesOnlyThePresentFieldsInFieldOrder) {
    auto envelope = sampleEnvelope();
    const std::string bare = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","timestamp":"2026-03-01T09:30:05Z",)"
                             R"("sourceApp":"Varnok","targetApp":"Hivelo","kind":"hiveloFreezePID"})";
    EXPECT_EQ(envelope.encode(), bare);
    EXPECT_EQ(QuilSuiteCommandEnvelope::fromJson(nlohmann::json::parse(bare)), envelope);

    // Filling the optional fields appends them after kind in this order; the payload's newline and
    // quotes come out as JSON escapes.
    envelope.targetPID = 4242;
    envelope.targetName = "Safari";
    envelope.payload = "line one\n\"quoted\"";
    envelope.timestamp += 750ms;  // fractions are not written
    const std::string full = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","timestamp":"2026-03-01T09:30:05Z",)"
                             R"("sourceApp":"Varnok","targetApp":"Hivelo","kind":"hiveloFreezePID",)"
                             R"("targetPID":4242,"targetName":"Safari","payload":"line one\n\"quoted\""})";
    EXPECT_EQ(envelope.encode(), full);

    auto decoded = QuilSuiteCommandEnvelope::decode(full);
    ASSERT_TRUE(decoded);
    auto expected = envelope;
    expected.timestamp -= 750ms;  // the whole second comes back
    EXPECT_EQ(*decoded, expected);
}

// Each case is the valid object with one change, so a failure points at a single rule.
TEST(SuiteCommandEnvelope, DecodingIsStrict) {
    const std::string id = R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E")";
    const std::string rest = R"("sourceApp":"Varnok","targetApp":"Hivelo","kind":"hiveloThawAll")";
    // Builds an envelope with the given raw timestamp token and extra keys placed before the
    // closing brace.
    auto object = [&](const std::string& timestamp, const std::string& extra = "") {
        return "{" + id + ",\"timestamp\":" + timestamp + "," + rest + extra + "}";
    };
    struct Case {
        std::string text;
        bool decodes;
        const char* why;
    } cases[] = {
        {object(R"("2026-03-01T09:30:05Z")"), true, "the five required keys"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"targetPID":null,"targetName":null,"payload":null,"extra":[1])"),
         true, "null optional keys and unknown keys"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"targetPID":-2147483648)"), true, "the smallest 32-bit pid"},
        {object(R"("2026-03-01T09:30:05.250Z")"), false, "fractional seconds"},
        {object(R"("2026-03-01T11:30:05+02:00")"), false, "an offset instead of Z"},
        {object(R"("2026-03-01 09:30:05")"), false, "not ISO 8601"},
        {object(R"(1772357405)"), false, "a number date"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"targetPID":2147483648)"), false, "pid beyond 32 bits"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"targetPID":12.5)"), false, "pid with a fraction"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"targetPID":"12")"), false, "pid as text"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"targetName":7)"), false, "name not a string"},
        {object(R"("2026-03-01T09:30:05Z")", R"(,"payload":{})"), false, "payload not a string"},
        {R"({"id":"not-a-uuid","timestamp":"2026-03-01T09:30:05Z",)" + rest + "}", false, "id not a UUID"},
        {R"({"timestamp":"2026-03-01T09:30:05Z",)" + rest + "}", false, "id missing"},
        {"{" + id + R"(,"timestamp":"2026-03-01T09:30:05Z","sourceApp":"hivelo","targetApp":"Hivelo","kind":"hiveloThawAll"})",
         false, "lower-case application"},
        {"{" + id + R"(,"timestamp":"2026-03-01T09:30:05Z","sourceApp":"Varnok","targetApp":"Hivelo","kind":"HiveloThawAll"})",
         false, "kind in another letter case"},
        {"{" + id + R"(,"timestamp":"2026-03-01T09:30:05Z","sourceApp":"Varnok","targetApp":"Hivelo"})", false,
         "kind missing"},
        {"{" + id + R"(,"timestamp":"2026-03-01T09:30:05Z","sourceApp":"Varnok","targetApp":"Hivelo","kind":null})",
         false, "kind null"},
        {"[]", false, "not an object"},
        {"hello", false, "not JSON"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuilSuiteCommandEnvelope::decode(c.text).has_value(), c.decodes) << c.why;

    // A lower-case UUID is accepted and then normalized.
    auto lowerId = QuilSuiteCommandEnvelope::decode(
        R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","timestamp":"2026-03-01T09:30:05Z",)" + rest + "}");
    ASSERT_TRUE(lowerId);
    EXPECT_EQ(lowerId->id, "0F8FAD5B-D9CB-469F-A165-70867728950E") << "UUIDs are kept in upper case";
}

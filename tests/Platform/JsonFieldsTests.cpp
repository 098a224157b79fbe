/*
 * Exercises the record coding tables: recordCoding builds from a table-wide rule and a list of
 * field descriptors one object that both encodes a Sample to JSON and decodes it back, and each
 * field may override the rule (required, lenient, optional) or add a marker such as uuid, a date
 * style, nullWhenAbsent or a fallback. Two tables over the same struct, kLenient and kStrict,
 * decode the same documents, so each case shows what the rule alone changes. The raw-value table
 * that maps Shade to text, used for enum fields, is checked last.
 */
#include "platform/dates.h"
#include "platform/json_fields.h"
#include "platform/raw_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform::json;
using nlohmann::json;

enum class Shade { light, dark };
inline constexpr auto kShadeRawValues = platform::rawValues<Shade>({{Shade::light, "light"}, {Shade::dark, "dark"}});
// Pairs Shade with its table; the parameter has no name because only its type picks the overload.
constexpr const auto& rawValuesOf(Shade) { return kShadeRawValues; }

struct Inner {
    int size = 0;
    bool operator==(const Inner&) const = default;
    json toJson() const { return {{"size", size}}; }
    // Throws DecodeError unless given an object whose size is an integer, which lets a single map
    // entry be made unreadable in the tests.
    static Inner fromJson(const json& j) {
        if (!j.is_object() || !j.contains("size") || !j["size"].is_number_integer()) throw DecodeError("bad inner");
        return {j["size"].get<int>()};
    }
};

// Every member has a default, so a default-built Sample serves as the starting record, and the
// defaulted == lets whole decode results be compared at once.
struct Sample {
    std::string name = "unnamed";
    std::int32_t count = 7;
    double ratio = 0.5;
    Shade shade = Shade::light;
    std::optional<std::string> note;
    std::vector<std::string> tags;
    std::map<std::string, Inner> parts;
    platform::dates::TimePoint at{};
    std::string id;
    bool operator==(const Sample&) const = default;
};

// Table-wide lenient: a missing or unreadable value keeps the starting record's value, except for
// name, which is required; id must also read as a UUID.
constexpr auto kLenient = recordCoding<Sample>(Rule::lenient,
    field("name", &Sample::name).required(),
    field("count", &Sample::count),
    field("ratio", &Sample::ratio),
    field("shade", &Sample::shade),
    field("note", &Sample::note),
    field("tags", &Sample::tags),
    field("parts", &Sample::parts),
    field("at", &Sample::at),
    field("id", &Sample::id).uuid());

// Table-wide required, with ratio, tags, parts, at and id made lenient and shade optional: a
// missing shade is accepted but an unknown one is refused.
constexpr auto kStrict = recordCoding<Sample>(Rule::required,
    field("name", &Sample::name),
    field("count", &Sample::count),
    field("ratio", &Sample::ratio).lenient(),
    field("shade", &Sample::shade).optional(),
    field("note", &Sample::note),
    field("tags", &Sample::tags).lenient(),
    field("parts", &Sample::parts).lenient(),
    field("at", &Sample::at).lenient(),
    field("id", &Sample::id).lenient().uuid());

// Every field differs from Sample's defaults, so a field that failed to decode shows up in the
// comparison.
Sample filled() {
    Sample s;
    s.name = "disk";
    s.count = 3;
    s.ratio = 0.25;
    s.shade = Shade::dark;
    s.note = "n";
    s.tags = {"a", "b"};
    s.parts = {{"x", Inner{1}}};
    s.at = platform::dates::fromReferenceSeconds(1000);
    s.id = "0F0E8C5A-1B2C-4D3E-8F90-A1B2C3D4E5F6";
    return s;
}

TEST(JsonFields, RoundTripsEveryKindOfFieldWithKeysWrittenOnce) {
    const Sample s = filled();
    // Keys come out sorted because nlohmann::json stores objects in a sorted map; the date is
    // written as seconds since the reference date, 1000.0 here.
    const json j = kLenient.encode(s);
    EXPECT_EQ(j.dump(),
              R"({"at":1000.0,"count":3,"id":"0F0E8C5A-1B2C-4D3E-8F90-A1B2C3D4E5F6","name":"disk","note":"n",)"
              R"("parts":{"x":{"size":1}},"ratio":0.25,"shade":"dark","tags":["a","b"]})");
    EXPECT_EQ(kLenient.decode(j), s);
    EXPECT_EQ(kStrict.decode(j), s);

    Sample withoutNote = s;
    withoutNote.note.reset();
    // An empty optional leaves its key out entirely rather than writing null; nullWhenAbsent below
    // changes that.
    EXPECT_FALSE(kLenient.encode(withoutNote).contains("note"));
}

TEST(JsonFields, OrderedJsonKeepsFieldOrderAndNullWhenAbsentWritesNull) {
    // ordered_json keeps insertion order, so the dump follows the order the fields were listed in.
    constexpr auto coding = recordCoding<Sample, nlohmann::ordered_json>(Rule::lenient,
        field("name", &Sample::name), field("note", &Sample::note).nullWhenAbsent(), field("count", &Sample::count));
    EXPECT_EQ(coding.encode(Sample{}).dump(), R"({"name":"unnamed","note":null,"count":7})");
}

// One bad value per row, decoded by the lenient and the strict table.
TEST(JsonFields, EachRuleDecidesWhatAMissingNullOrUnreadableValueDoes) {
    struct Case {
        const char* what;
        const char* key;
        json value;  // null object means: key removed
        bool lenientAccepts;
        bool strictAccepts;
    };
    // An empty object marks "remove the key"; this works because no case uses an empty object as a
    // real value.
    const json removed = json::object();
    const std::vector<Case> cases = {
        {"count missing", "count", removed, true, false},
        {"count null", "count", nullptr, true, false},
        {"count a text", "count", "3", true, false},
        {"count beyond 32 bits", "count", 5'000'000'000LL, true, false},
        {"count a fraction", "count", 2.5, true, false},
        {"name missing (required in both)", "name", removed, false, false},
        {"ratio a text (lenient field)", "ratio", "x", true, true},
        {"shade missing (optional field)", "shade", removed, true, true},
        {"shade unknown (optional field)", "shade", "Dark", true, false},
        {"note mistyped (std::optional)", "note", 5, true, false},
        {"tags with one bad element", "tags", json::array({"a", 1}), true, true},
        {"parts with one bad record", "parts", json{{"x", {{"size", "big"}}}}, true, true},
        {"at not a number", "at", "2001-01-01T00:00:00Z", true, true},
        {"id not a UUID", "id", "not-a-uuid", true, true},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh, fully valid document, so exactly one key differs.
        json j = kLenient.encode(filled());
        if (c.value.is_object() && c.value.empty())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        // Only DecodeError counts as refusal; any other exception escapes and fails the test.
        auto accepts = [&](const auto& coding) {
            try {
                coding.decode(j);
                return true;
            } catch (const DecodeError&) {
                return false;
            }
        };
        EXPECT_EQ(accepts(kLenient), c.lenientAccepts) << c.what;
        EXPECT_EQ(accepts(kStrict), c.strictAccepts) << c.what;
    }
}

TEST(JsonFields, ADefaultIsTheStartingRecordsValueAndAWholeListOrMapFallsBack) {
    json j = kLenient.encode(filled());
    // "three" cannot be read, so count keeps the starting record's 42 rather than Sample's default
    // 7.
    j["count"] = "three";
    // One null element makes the whole tags list fall back to the starting {"kept"}.
    j["tags"] = json::array({"a", nullptr});
    // "y" holds 4, which Inner::fromJson refuses, so the whole map falls back to the starting
    // empty map and the valid "x" is dropped too.
    j["parts"] = json{{"x", {{"size", 2}}}, {"y", 4}};
    j["id"] = "0f0e8c5a-1b2c-4d3e-8f90-a1b2c3d4e5f6";

    Sample start;
    start.count = 42;
    start.tags = {"kept"};
    // The second argument is the default context, the third the record whose values stand in for
    // unreadable keys.
    const Sample decoded = kLenient.decode(j, {}, start);
    EXPECT_EQ(decoded.count, 42);
    EXPECT_EQ(decoded.tags, std::vector<std::string>{"kept"});
    EXPECT_TRUE(decoded.parts.empty());  // all or nothing
    // A lower-case UUID is accepted and stored in upper case.
    EXPECT_EQ(decoded.id, "0F0E8C5A-1B2C-4D3E-8F90-A1B2C3D4E5F6");
    EXPECT_EQ(decoded.name, "disk");
}

TEST(JsonFields, AFallbackIsComputedFromTheOtherFieldsOnlyWhenTheKeyTookItsDefault) {
    constexpr auto coding = recordCoding<Sample>(Rule::lenient, field("name", &Sample::name),
        field("note", &Sample::note).fallback([](const Sample& s) { return std::optional(s.name + "!"); }));
    EXPECT_EQ(coding.decode(json{{"name", "a"}}).note, "a!");
    // An unreadable note takes its default just as a missing one does, so the fallback applies
    // here too.
    EXPECT_EQ(coding.decode(json{{"name", "a"}, {"note", 3}}).note, "a!");
    EXPECT_EQ(coding.decode(json{{"name", "a"}, {"note", "own"}}).note, "own");
}

TEST(JsonFields, RejectsANonObjectAndNonFiniteNumbersWhenAsked) {
    // Only an object can be decoded; even the lenient table throws for an array or a string.
    EXPECT_THROW(kLenient.decode(json::array()), DecodeError);
    EXPECT_THROW(kLenient.decode(json("text")), DecodeError);

    Sample s = filled();
    s.ratio = std::numeric_limits<double>::quiet_NaN();
    // By default a NaN is written as null.
    EXPECT_EQ(kLenient.encode(s)["ratio"].dump(), "null");
    // The true in the context asks for non-finite numbers to be refused, which throws EncodeError
    // for NaN and infinity alike.
    EXPECT_THROW(kLenient.encode(s, {DateStyle::secondsSince2001, true}), EncodeError);
    s.ratio = std::numeric_limits<double>::infinity();
    EXPECT_THROW(kLenient.encode(s, {DateStyle::secondsSince2001, true}), EncodeError);
}

TEST(JsonFields, DatesFollowTheContextOrTheFieldsOwnStyle) {
    const auto at = platform::dates::fromReferenceSeconds(0);
    Sample s = filled();
    s.at = at;
    EXPECT_EQ(kLenient.encode(s, {DateStyle::iso8601})["at"], "2001-01-01T00:00:00Z");
    EXPECT_EQ(kLenient.decode(kLenient.encode(s, {DateStyle::iso8601}), {DateStyle::iso8601}).at, at);

    // The whole-second style refuses fractions and offsets that the general ISO style reads.
    for (const char* text : {"2001-01-01T00:00:00.500Z", "2001-01-01T02:00:00+02:00"}) {
        // The general ISO style reads both fractional seconds and a zone offset.
        EXPECT_TRUE(decodeDate(json(text), DateStyle::iso8601)) << text;
        EXPECT_FALSE(decodeDate(json(text), DateStyle::iso8601WholeSeconds)) << text;
    }
    // Each style reads only its own JSON type: ISO text is never taken from a number, nor seconds
    // from text.
    EXPECT_FALSE(decodeDate(json(1.0), DateStyle::iso8601));
    EXPECT_FALSE(decodeDate(json("1.0"), DateStyle::secondsSince2001));

    constexpr auto own = recordCoding<Sample>(Rule::required, field("at", &Sample::at).date(DateStyle::iso8601));
    // A style given on the field wins over the one in the context.
    EXPECT_EQ(own.encode(s, {DateStyle::secondsSince2001})["at"], "2001-01-01T00:00:00Z");
}

TEST(RawValues, TableGivesEachCaseItsTextAndBackExactly) {
    // static_assert shows the table can be used at compile time.
    static_assert(kShadeRawValues.rawValue(Shade::dark) == "dark");
    static_assert(kShadeRawValues.allCases()[1] == Shade::dark);
    EXPECT_EQ(kShadeRawValues.fromRawValue("light"), Shade::light);
    // Matching is exact: a change of case, a trailing space, empty text and an unknown word all
    // fail.
    for (const char* text : {"Light", "light ", "", "dusk"}) EXPECT_FALSE(kShadeRawValues.fromRawValue(text)) << text;
    // A value outside the table is written as the first case rather than as garbage.
    EXPECT_EQ(kShadeRawValues.rawValue(static_cast<Shade>(9)), "light");

    EXPECT_EQ(encodeRawValue(Shade::dark), json("dark"));
    EXPECT_EQ(decodeRawValue<Shade>(json("dark")), Shade::dark);
    // A number is refused even though enum values are integers underneath.
    EXPECT_FALSE(decodeRawValue<Shade>(json(1)));
}

}  // namespace

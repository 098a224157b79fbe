/*
 * Converts command envelopes to and from JSON through one field table used both ways, so names and
 * order agree. Applications and kinds travel as their raw strings, and the timestamp as an ISO
 * 8601 value in whole seconds. Encoding never fails; decoding gives none for bad input.
 */
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"

#include "platform/json_fields.h"

namespace quil {

using platform::json::DecodeError;

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;
using Envelope = QuilSuiteCommandEnvelope;

constexpr auto kApp =
    platform::json::rawValueCoder([](QuilSuiteApp app) { return rawValue(app); }, suiteApp::fromRawValue);
constexpr auto kKind = platform::json::rawValueCoder([](QuilSuiteCommandKind kind) { return rawValue(kind); },
                                                     suiteCommandKind::fromRawValue);

// The timestamp to whole seconds ("2026-03-01T09:30:05Z").
constexpr platform::json::Context kContext{platform::json::DateStyle::iso8601WholeSeconds};

// The ordered_json type keeps the encoded keys in the order listed here.
constexpr auto kCoding = recordCoding<Envelope, nlohmann::ordered_json>(Rule::required,
    field("id", &Envelope::id).uuid(), field("timestamp", &Envelope::timestamp),
    field("sourceApp", &Envelope::sourceApp).coder(kApp), field("targetApp", &Envelope::targetApp).coder(kApp),
    field("kind", &Envelope::kind).coder(kKind), field("targetPID", &Envelope::targetPID),
    field("targetName", &Envelope::targetName), field("payload", &Envelope::payload));
}  // namespace

nlohmann::ordered_json QuilSuiteCommandEnvelope::toJson() const { return kCoding.encode(*this, kContext); }

std::string QuilSuiteCommandEnvelope::encode() const {
    // Replace invalid UTF-8 in free text rather than fail: encoding never fails.
    return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

QuilSuiteCommandEnvelope QuilSuiteCommandEnvelope::fromJson(const nlohmann::json& json) {
    return kCoding.decode(json, kContext);
}

std::optional<QuilSuiteCommandEnvelope> QuilSuiteCommandEnvelope::decode(std::string_view text) {
    // Text that does not parse as JSON gives none before any field is read.
    auto json = platform::json::parse(text);
    if (!json) return std::nullopt;
    try {
        // A missing or invalid field raises DecodeError, which is turned into none below.
        return fromJson(*json);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace quil

#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"

#include "platform/dates.h"
#include "platform/json.h"
#include "platform/uuid.h"

namespace quil {
namespace {

using platform::json::DecodeError;

const nlohmann::json& requiredKey(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) throw DecodeError(std::string("missing key \"") + key + "\"");
    return *it;
}

// Present and not null: must have the right type.
const nlohmann::json* optionalKey(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string requiredString(const nlohmann::json& json, const char* key) {
    const auto& value = requiredKey(json, key);
    if (!value.is_string()) throw DecodeError(std::string("key \"") + key + "\" is not a string");
    return value.get<std::string>();
}

QuilSuiteApp appAt(const nlohmann::json& json, const char* key) {
    auto app = suiteApp::fromRawValue(requiredString(json, key));
    if (!app) throw DecodeError(std::string("key \"") + key + "\" is not a suite application");
    return *app;
}

}  // namespace

nlohmann::ordered_json QuilSuiteCommandEnvelope::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id;
    json["timestamp"] = platform::dates::iso8601(timestamp, false);
    json["sourceApp"] = std::string(rawValue(sourceApp));
    json["targetApp"] = std::string(rawValue(targetApp));
    json["kind"] = std::string(rawValue(kind));
    if (targetPID) json["targetPID"] = *targetPID;
    if (targetName) json["targetName"] = *targetName;
    if (payload) json["payload"] = *payload;
    return json;
}

std::string QuilSuiteCommandEnvelope::encode() const {
    // Replace invalid UTF-8 in free text rather than fail: encoding never fails.
    return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

QuilSuiteCommandEnvelope QuilSuiteCommandEnvelope::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw DecodeError("a command envelope must be a JSON object");
    QuilSuiteCommandEnvelope envelope;

    std::string idText = requiredString(json, "id");
    if (!platform::isUUIDString(idText)) throw DecodeError("key \"id\" is not a UUID");
    envelope.id = platform::canonicalUUIDString(idText);

    auto timestamp = platform::dates::parseIso8601WholeSeconds(requiredString(json, "timestamp"));
    if (!timestamp) throw DecodeError("key \"timestamp\" is not a whole-second ISO 8601 date");
    envelope.timestamp = *timestamp;

    envelope.sourceApp = appAt(json, "sourceApp");
    envelope.targetApp = appAt(json, "targetApp");

    auto kind = suiteCommandKind::fromRawValue(requiredString(json, "kind"));
    if (!kind) throw DecodeError("key \"kind\" is not a suite command kind");
    envelope.kind = *kind;

    if (const auto* pid = optionalKey(json, "targetPID")) {
        auto value = platform::json::as<std::int32_t>(*pid);
        if (!value) throw DecodeError("key \"targetPID\" is not a 32-bit whole number");
        envelope.targetPID = *value;
    }
    for (auto [key, field] : {std::pair{"targetName", &envelope.targetName}, std::pair{"payload", &envelope.payload}}) {
        if (const auto* value = optionalKey(json, key)) {
            if (!value->is_string()) throw DecodeError(std::string("key \"") + key + "\" is not a string");
            *field = value->get<std::string>();
        }
    }
    return envelope;
}

std::optional<QuilSuiteCommandEnvelope> QuilSuiteCommandEnvelope::decode(std::string_view text) {
    auto json = platform::json::parse(text);
    if (!json) return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace quil

#include "QuilKit/AI/QuilDeviceSignIn.h"

#include "QuilKit/AI/QuilAIJson.h"

namespace quil {

nlohmann::ordered_json QuilDeviceSignInStart::toJson() const {
    nlohmann::ordered_json json;
    json["device_code"] = deviceCode;
    json["user_code"] = userCode;
    json["verification_uri"] = verificationURI;
    json["verification_uri_complete"] = verificationURIComplete;
    json["expires_in"] = expiresIn;
    json["interval"] = interval;
    return json;
}

QuilDeviceSignInStart QuilDeviceSignInStart::fromJson(const nlohmann::json& json) {
    using aiJson::required;
    aiJson::requireObject(json, "a device sign-in start");
    QuilDeviceSignInStart start;
    start.deviceCode = required<std::string>(json, "device_code");
    start.userCode = required<std::string>(json, "user_code");
    start.verificationURI = required<std::string>(json, "verification_uri");
    start.verificationURIComplete = required<std::string>(json, "verification_uri_complete");
    start.expiresIn = required<std::int64_t>(json, "expires_in");
    start.interval = required<std::int64_t>(json, "interval");
    return start;
}

}  // namespace quil

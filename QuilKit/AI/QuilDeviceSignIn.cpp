/*
 * Maps the gateway's device sign-in start reply to and from JSON through a single field table.
 * That table serves both directions, so a key name changed there affects encoding and decoding
 * together.
 */
#include "QuilKit/AI/QuilDeviceSignIn.h"

#include "platform/json_fields.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The order of these fields is the key order toJson writes into the ordered_json.
constexpr auto kCoding = recordCoding<QuilDeviceSignInStart, nlohmann::ordered_json>(Rule::required,
    field("device_code", &QuilDeviceSignInStart::deviceCode),
    field("user_code", &QuilDeviceSignInStart::userCode),
    field("verification_uri", &QuilDeviceSignInStart::verificationURI),
    field("verification_uri_complete", &QuilDeviceSignInStart::verificationURIComplete),
    field("expires_in", &QuilDeviceSignInStart::expiresIn),
    field("interval", &QuilDeviceSignInStart::interval));
}  // namespace

nlohmann::ordered_json QuilDeviceSignInStart::toJson() const { return kCoding.encode(*this); }

// Decoding reads a plain json; encoding produces an ordered_json.
QuilDeviceSignInStart QuilDeviceSignInStart::fromJson(const nlohmann::json& json) { return kCoding.decode(json); }

}  // namespace quil

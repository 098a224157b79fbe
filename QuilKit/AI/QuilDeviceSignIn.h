#pragma once
// The device sign-in's records: the gateway's reply to its start, and the outcome of one poll.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace quil {

struct QuilDeviceSignInStart {
    std::string deviceCode;               // "device_code"
    std::string userCode;                 // "user_code"
    std::string verificationURI;          // "verification_uri"
    std::string verificationURIComplete;  // "verification_uri_complete"
    std::int64_t expiresIn = 0;           // "expires_in", seconds
    std::int64_t interval = 0;            // "interval", seconds between polls

    bool operator==(const QuilDeviceSignInStart&) const = default;

    nlohmann::ordered_json toJson() const;
    // Strict: all six keys required; other members are ignored. Throws platform::json::DecodeError.
    static QuilDeviceSignInStart fromJson(const nlohmann::json& json);
};

class QuilDevicePollResult {
public:
    enum class Case { approved, pending, slowDown, denied, expired };

    static QuilDevicePollResult approved(std::string token) { return {Case::approved, std::move(token)}; }
    static QuilDevicePollResult pending() { return {Case::pending, {}}; }
    static QuilDevicePollResult slowDown() { return {Case::slowDown, {}}; }
    static QuilDevicePollResult denied() { return {Case::denied, {}}; }
    static QuilDevicePollResult expired() { return {Case::expired, {}}; }

    Case kind() const { return case_; }
    const std::string& token() const { return token_; }  // approved only

    bool operator==(const QuilDevicePollResult&) const = default;

private:
    QuilDevicePollResult(Case c, std::string token) : case_(c), token_(std::move(token)) {}
    Case case_;
    std::string token_;
};

}  // namespace quil

#pragma once
// One suite command as it crosses from one program to another: a small JSON object in the
// target's pending-command file.
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

struct QuilSuiteCommandEnvelope {
    std::string id;  // upper-case UUID, fresh per command
    std::chrono::system_clock::time_point timestamp;
    QuilSuiteApp sourceApp = QuilSuiteApp::hivelo;
    QuilSuiteApp targetApp = QuilSuiteApp::hivelo;
    QuilSuiteCommandKind kind = QuilSuiteCommandKind::hiveloSmartOffload;
    std::optional<std::int32_t> targetPID;
    std::optional<std::string> targetName;
    std::optional<std::string> payload;  // free text: shown as plain text, never interpreted

    // Keys in field order; optional fields only when present; the timestamp to whole seconds
    // ("2026-03-01T09:30:05Z").
    nlohmann::ordered_json toJson() const;
    // Compact text of toJson().
    std::string encode() const;

    // Strict: the five required keys, exact raw values, a UUID, a whole-second ISO 8601 UTC
    // date, a targetPID within 32 bits; null optional keys read as absent, other keys are
    // ignored. Throws platform::json::DecodeError.
    static QuilSuiteCommandEnvelope fromJson(const nlohmann::json& json);
    // None for anything fromJson rejects, or text that is not JSON.
    static std::optional<QuilSuiteCommandEnvelope> decode(std::string_view text);

    bool operator==(const QuilSuiteCommandEnvelope&) const = default;
};

}  // namespace quil

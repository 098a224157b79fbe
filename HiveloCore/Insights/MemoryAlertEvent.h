#pragma once
// One warning shown to the user, with its English and Turkish texts.
#include "HiveloCore/Insights/MemoryAlertKind.h"
#include "HiveloCore/Support/RecordCoding.h"
#include "platform/dates.h"

#include <nlohmann/json.hpp>
#include <string>

namespace hivelo {

struct MemoryAlertEvent {
    std::string id;  // upper-case UUID text, new for each event
    MemoryAlertKind kind = MemoryAlertKind::criticalPressure;
    platform::dates::TimePoint timestamp{};
    std::string titleEN;
    std::string titleTR;
    std::string detailEN;
    std::string detailTR;

    MemoryAlertEvent() = default;
    // Gives the event a new random id.
    MemoryAlertEvent(MemoryAlertKind kind, platform::dates::TimePoint timestamp, std::string titleEN,
                     std::string titleTR, std::string detailEN, std::string detailTR);

    bool operator==(const MemoryAlertEvent&) const = default;

    nlohmann::json toJson(JSONDateStyle style = JSONDateStyle::secondsSince2001) const;
    // Strict: every key required, "kind" one of the five raw values; unknown keys ignored.
    // Throws platform::json::DecodeError.
    static MemoryAlertEvent fromJson(const nlohmann::json& json, JSONDateStyle style = JSONDateStyle::secondsSince2001);
};

}  // namespace hivelo

#pragma once
// The task bar's live status ("brevik-live.json"), with the frames Lenwick docks into.
#include "QuilKit/Suite/QuilLiveRecordSupport.h"
#include "QuilKit/Suite/QuilScreenRect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quil {

struct BrevikLiveStatus {
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    std::int64_t openTodayCount = 0;
    std::int64_t completedTodayCount = 0;
    std::int64_t overdueCount = 0;
    std::int64_t inProgressCount = 0;
    std::int64_t plannedMinutesToday = 0;
    std::int64_t dailyCapacityMinutes = 360;
    std::optional<std::string> nextBestTaskID;
    std::optional<std::string> nextBestTaskTitle;
    std::int64_t nextBestTaskMinutes = 25;
    std::optional<QuilScreenRect> miniPanelFrame;
    std::optional<QuilScreenRect> studioWindowFrame;
    bool isLenwickDockedInside = false;

    BrevikLiveStatus() = default;
    // Negative counts become 0, the daily capacity at least 30, the next task at least 5 minutes.
    BrevikLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, std::int64_t openTodayCount,
                     std::int64_t completedTodayCount, std::int64_t overdueCount, std::int64_t inProgressCount,
                     std::int64_t plannedMinutesToday, std::int64_t dailyCapacityMinutes,
                     std::optional<std::string> nextBestTaskID, std::optional<std::string> nextBestTaskTitle,
                     std::int64_t nextBestTaskMinutes, std::optional<QuilScreenRect> miniPanelFrame,
                     std::optional<QuilScreenRect> studioWindowFrame, bool isLenwickDockedInside);

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;
    // Lenient like LenwickLiveStatus; the frames, when present, decode strictly.
    static BrevikLiveStatus fromJson(const live::Json& json);

    bool operator==(const BrevikLiveStatus&) const = default;
};

}  // namespace quil

#include "QuilKit/Suite/LiveStatus/BrevikLiveStatus.h"

#include <algorithm>

namespace quil {

using platform::json::require;

namespace {
template <class T>
T orDefault(const live::Json& json, std::string_view key, T fallback) {
    return live::optionalTyped<T>(json, key).value_or(std::move(fallback));
}

std::optional<QuilScreenRect> optionalFrame(const live::Json& json, std::string_view key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    return QuilScreenRect::fromJson(*it);
}

std::int64_t atLeast(std::int64_t value, std::int64_t floor) { return std::max(value, floor); }
}  // namespace

BrevikLiveStatus::BrevikLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, std::int64_t openTodayCount,
                                   std::int64_t completedTodayCount, std::int64_t overdueCount,
                                   std::int64_t inProgressCount, std::int64_t plannedMinutesToday,
                                   std::int64_t dailyCapacityMinutes, std::optional<std::string> nextBestTaskID,
                                   std::optional<std::string> nextBestTaskTitle, std::int64_t nextBestTaskMinutes,
                                   std::optional<QuilScreenRect> miniPanelFrame,
                                   std::optional<QuilScreenRect> studioWindowFrame, bool isLenwickDockedInside)
    : timestamp(timestamp),
      senderPID(senderPID),
      openTodayCount(atLeast(openTodayCount, 0)),
      completedTodayCount(atLeast(completedTodayCount, 0)),
      overdueCount(atLeast(overdueCount, 0)),
      inProgressCount(atLeast(inProgressCount, 0)),
      plannedMinutesToday(atLeast(plannedMinutesToday, 0)),
      dailyCapacityMinutes(atLeast(dailyCapacityMinutes, 30)),
      nextBestTaskID(std::move(nextBestTaskID)),
      nextBestTaskTitle(std::move(nextBestTaskTitle)),
      nextBestTaskMinutes(atLeast(nextBestTaskMinutes, 5)),
      miniPanelFrame(miniPanelFrame),
      studioWindowFrame(studioWindowFrame),
      isLenwickDockedInside(isLenwickDockedInside) {}

bool BrevikLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json BrevikLiveStatus::toJson() const {
    live::Json json{
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"openTodayCount", openTodayCount},
        {"completedTodayCount", completedTodayCount},
        {"overdueCount", overdueCount},
        {"inProgressCount", inProgressCount},
        {"plannedMinutesToday", plannedMinutesToday},
        {"dailyCapacityMinutes", dailyCapacityMinutes},
        {"nextBestTaskMinutes", nextBestTaskMinutes},
        {"isLenwickDockedInside", isLenwickDockedInside},
    };
    live::putOptional(json, "nextBestTaskID", nextBestTaskID);
    live::putOptional(json, "nextBestTaskTitle", nextBestTaskTitle);
    if (miniPanelFrame) json["miniPanelFrame"] = miniPanelFrame->toJson();
    if (studioWindowFrame) json["studioWindowFrame"] = studioWindowFrame->toJson();
    return json;
}

BrevikLiveStatus BrevikLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    return BrevikLiveStatus(
        live::requireDate(json, "timestamp"), require<std::int32_t>(json, "senderPID"),
        orDefault<std::int64_t>(json, "openTodayCount", 0), orDefault<std::int64_t>(json, "completedTodayCount", 0),
        orDefault<std::int64_t>(json, "overdueCount", 0), orDefault<std::int64_t>(json, "inProgressCount", 0),
        orDefault<std::int64_t>(json, "plannedMinutesToday", 0),
        orDefault<std::int64_t>(json, "dailyCapacityMinutes", 360),
        live::optionalTyped<std::string>(json, "nextBestTaskID"),
        live::optionalTyped<std::string>(json, "nextBestTaskTitle"),
        orDefault<std::int64_t>(json, "nextBestTaskMinutes", 25), optionalFrame(json, "miniPanelFrame"),
        optionalFrame(json, "studioWindowFrame"), orDefault(json, "isLenwickDockedInside", false));
}

}  // namespace quil

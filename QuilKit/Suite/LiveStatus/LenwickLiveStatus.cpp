#include "QuilKit/Suite/LiveStatus/LenwickLiveStatus.h"

#include <algorithm>
#include <limits>

namespace quil {

using platform::json::require;

namespace {
template <class T>
T orDefault(const live::Json& json, std::string_view key, T fallback) {
    return live::optionalTyped<T>(json, key).value_or(std::move(fallback));
}
}  // namespace

LenwickLiveStatus::LenwickLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, bool isRunning, bool isBreak,
                                     std::string sessionModeRaw, std::int64_t remainingSeconds,
                                     std::int64_t totalSeconds, std::string currentIntention,
                                     std::optional<std::string> activeTaskID,
                                     std::optional<std::string> activeTaskTitle,
                                     std::optional<std::string> activeProjectName, bool isShieldActive,
                                     std::int64_t lockedAppsCount, std::int64_t blockedDomainsCount, bool isStrictMode,
                                     bool isAmbientPlaying, std::int64_t focusScorePercent,
                                     std::int64_t completedSessionsToday, std::int64_t currentStreakDays,
                                     double todayProductiveSeconds, bool isDockedInsideBrevik)
    : timestamp(timestamp),
      senderPID(senderPID),
      isRunning(isRunning),
      isBreak(isBreak),
      sessionModeRaw(std::move(sessionModeRaw)),
      remainingSeconds(std::max<std::int64_t>(remainingSeconds, 0)),
      totalSeconds(std::max<std::int64_t>(totalSeconds, 1)),
      currentIntention(std::move(currentIntention)),
      activeTaskID(std::move(activeTaskID)),
      activeTaskTitle(std::move(activeTaskTitle)),
      activeProjectName(std::move(activeProjectName)),
      isShieldActive(isShieldActive),
      lockedAppsCount(std::max<std::int64_t>(lockedAppsCount, 0)),
      blockedDomainsCount(std::max<std::int64_t>(blockedDomainsCount, 0)),
      isStrictMode(isStrictMode),
      isAmbientPlaying(isAmbientPlaying),
      focusScorePercent(live::clamp(focusScorePercent, 0, 100)),
      completedSessionsToday(std::max<std::int64_t>(completedSessionsToday, 0)),
      currentStreakDays(std::max<std::int64_t>(currentStreakDays, 0)),
      todayProductiveSeconds(live::clamp(todayProductiveSeconds, 0.0, std::numeric_limits<double>::infinity())),
      isDockedInsideBrevik(isDockedInsideBrevik) {}

double LenwickLiveStatus::progress() const {
    double total = static_cast<double>(std::max<std::int64_t>(totalSeconds, 1));
    return live::clamp(1.0 - static_cast<double>(remainingSeconds) / total, 0.0, 1.0);
}

bool LenwickLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json LenwickLiveStatus::toJson() const {
    live::Json json{
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"isRunning", isRunning},
        {"isBreak", isBreak},
        {"sessionModeRaw", sessionModeRaw},
        {"remainingSeconds", remainingSeconds},
        {"totalSeconds", totalSeconds},
        {"currentIntention", currentIntention},
        {"isShieldActive", isShieldActive},
        {"lockedAppsCount", lockedAppsCount},
        {"blockedDomainsCount", blockedDomainsCount},
        {"isStrictMode", isStrictMode},
        {"isAmbientPlaying", isAmbientPlaying},
        {"focusScorePercent", focusScorePercent},
        {"completedSessionsToday", completedSessionsToday},
        {"currentStreakDays", currentStreakDays},
        {"todayProductiveSeconds", live::finite(todayProductiveSeconds, "todayProductiveSeconds")},
        {"isDockedInsideBrevik", isDockedInsideBrevik},
    };
    live::putOptional(json, "activeTaskID", activeTaskID);
    live::putOptional(json, "activeTaskTitle", activeTaskTitle);
    live::putOptional(json, "activeProjectName", activeProjectName);
    return json;
}

LenwickLiveStatus LenwickLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    return LenwickLiveStatus(
        live::requireDate(json, "timestamp"), require<std::int32_t>(json, "senderPID"),
        orDefault(json, "isRunning", false), orDefault(json, "isBreak", false),
        orDefault<std::string>(json, "sessionModeRaw", "pomodoro25"),
        orDefault<std::int64_t>(json, "remainingSeconds", 1500), orDefault<std::int64_t>(json, "totalSeconds", 1500),
        orDefault<std::string>(json, "currentIntention", ""), live::optionalTyped<std::string>(json, "activeTaskID"),
        live::optionalTyped<std::string>(json, "activeTaskTitle"),
        live::optionalTyped<std::string>(json, "activeProjectName"), orDefault(json, "isShieldActive", false),
        orDefault<std::int64_t>(json, "lockedAppsCount", 0), orDefault<std::int64_t>(json, "blockedDomainsCount", 0),
        orDefault(json, "isStrictMode", false), orDefault(json, "isAmbientPlaying", false),
        orDefault<std::int64_t>(json, "focusScorePercent", 0), orDefault<std::int64_t>(json, "completedSessionsToday", 0),
        orDefault<std::int64_t>(json, "currentStreakDays", 0), orDefault(json, "todayProductiveSeconds", 0.0),
        orDefault(json, "isDockedInsideBrevik", false));
}

}  // namespace quil

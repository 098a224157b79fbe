/*
 * Carries the focus timer's session, shield and daily-stats snapshot and maps it to JSON through
 * one lenient field table. The constructor is the single place where values are limited. fromJson
 * routes every decoded record back through it, so a record read from disk obeys the same ranges as
 * one built in code. progress derives the elapsed fraction of the session from the remaining and
 * total seconds.
 */
#include "QuilKit/Suite/LiveStatus/LenwickLiveStatus.h"

#include <algorithm>
#include <limits>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Only the timestamp and the sender are required.
constexpr auto kCoding = recordCoding<LenwickLiveStatus>(Rule::optional,
    field("timestamp", &LenwickLiveStatus::timestamp).required(),
    field("senderPID", &LenwickLiveStatus::senderPID).required(),
    field("isRunning", &LenwickLiveStatus::isRunning),
    field("isBreak", &LenwickLiveStatus::isBreak),
    field("sessionModeRaw", &LenwickLiveStatus::sessionModeRaw),
    field("remainingSeconds", &LenwickLiveStatus::remainingSeconds),
    field("totalSeconds", &LenwickLiveStatus::totalSeconds),
    field("currentIntention", &LenwickLiveStatus::currentIntention),
    field("activeTaskID", &LenwickLiveStatus::activeTaskID),
    field("activeTaskTitle", &LenwickLiveStatus::activeTaskTitle),
    field("activeProjectName", &LenwickLiveStatus::activeProjectName),
    field("isShieldActive", &LenwickLiveStatus::isShieldActive),
    field("lockedAppsCount", &LenwickLiveStatus::lockedAppsCount),
    field("blockedDomainsCount", &LenwickLiveStatus::blockedDomainsCount),
    field("isStrictMode", &LenwickLiveStatus::isStrictMode),
    field("isAmbientPlaying", &LenwickLiveStatus::isAmbientPlaying),
    field("focusScorePercent", &LenwickLiveStatus::focusScorePercent),
    field("completedSessionsToday", &LenwickLiveStatus::completedSessionsToday),
    field("currentStreakDays", &LenwickLiveStatus::currentStreakDays),
    field("todayProductiveSeconds", &LenwickLiveStatus::todayProductiveSeconds),
    field("isDockedInsideBrevik", &LenwickLiveStatus::isDockedInsideBrevik));
}  // namespace

// For example, remainingSeconds -5 becomes 0, totalSeconds 0 becomes 1, and focusScorePercent 140
// becomes 100 while -3 becomes 0. todayProductiveSeconds has only a lower bound of 0.
// remainingSeconds is not capped at totalSeconds, and the optional task fields are kept as they
// come, absent or present.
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

// totalSeconds is raised to 1 again here because the public member can be set directly, bypassing
// the constructor, and this keeps the division defined.
double LenwickLiveStatus::progress() const {
    double total = static_cast<double>(std::max<std::int64_t>(totalSeconds, 1));
    // For example, total 1500 and remaining 600 give 1 - 0.4 = 0.6, remaining 2000 of 1500 gives
    // -0.33, which is limited to 0, and remaining 0 gives 1.
    return live::clamp(1.0 - static_cast<double>(remainingSeconds) / total, 0.0, 1.0);
}

// Uses the shared live helper with this record's timestamp and sender PID.
bool LenwickLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// Writes the members as they are, so a record whose fields were changed after construction is
// encoded without the constructor's limits.
live::Json LenwickLiveStatus::toJson() const { return kCoding.encode(*this, live::kContext); }

LenwickLiveStatus LenwickLiveStatus::fromJson(const live::Json& json) {
    // Read values are normalised like the initialiser's.
    auto s = kCoding.decode(json, live::kContext);
    // Rebuilding through the constructor is what applies the limits. For example, a file with
    // totalSeconds 0 and focusScorePercent 250 reads back as 1 and 100. Strings and optionals are
    // moved out of the decoded temporary, which is discarded afterward.
    return LenwickLiveStatus(s.timestamp, s.senderPID, s.isRunning, s.isBreak, std::move(s.sessionModeRaw),
                             s.remainingSeconds, s.totalSeconds, std::move(s.currentIntention),
                             std::move(s.activeTaskID), std::move(s.activeTaskTitle), std::move(s.activeProjectName),
                             s.isShieldActive, s.lockedAppsCount, s.blockedDomainsCount, s.isStrictMode,
                             s.isAmbientPlaying, s.focusScorePercent, s.completedSessionsToday, s.currentStreakDays,
                             s.todayProductiveSeconds, s.isDockedInsideBrevik);
}

}  // namespace quil

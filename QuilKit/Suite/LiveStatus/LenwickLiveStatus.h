#pragma once
// The focus-session timer's live status ("lenwick-live.json").
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quil {

struct LenwickLiveStatus {
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    bool isRunning = false;
    bool isBreak = false;
    std::string sessionModeRaw = "pomodoro25";
    std::int64_t remainingSeconds = 1500;
    std::int64_t totalSeconds = 1500;
    std::string currentIntention;
    std::optional<std::string> activeTaskID;
    std::optional<std::string> activeTaskTitle;
    std::optional<std::string> activeProjectName;
    bool isShieldActive = false;
    std::int64_t lockedAppsCount = 0;
    std::int64_t blockedDomainsCount = 0;
    bool isStrictMode = false;
    bool isAmbientPlaying = false;
    std::int64_t focusScorePercent = 0;
    std::int64_t completedSessionsToday = 0;
    std::int64_t currentStreakDays = 0;
    double todayProductiveSeconds = 0;
    bool isDockedInsideBrevik = false;

    LenwickLiveStatus() = default;
    // Negative counts and times become 0, `totalSeconds` at least 1, the focus score 0...100.
    LenwickLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, bool isRunning, bool isBreak,
                      std::string sessionModeRaw, std::int64_t remainingSeconds, std::int64_t totalSeconds,
                      std::string currentIntention, std::optional<std::string> activeTaskID,
                      std::optional<std::string> activeTaskTitle, std::optional<std::string> activeProjectName,
                      bool isShieldActive, std::int64_t lockedAppsCount, std::int64_t blockedDomainsCount,
                      bool isStrictMode, bool isAmbientPlaying, std::int64_t focusScorePercent,
                      std::int64_t completedSessionsToday, std::int64_t currentStreakDays,
                      double todayProductiveSeconds, bool isDockedInsideBrevik);

    // 1 - remaining / max(total, 1), limited to 0...1.
    double progress() const;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;
    // Lenient: only `timestamp` and `senderPID` are required; absent or null keys take their
    // defaults, present ones are normalised like the initialiser; a wrong JSON type still fails.
    static LenwickLiveStatus fromJson(const live::Json& json);

    bool operator==(const LenwickLiveStatus&) const = default;
};

}  // namespace quil

/*
 * Builds a Brevik live-status record and converts it to and from JSON through one field table. The
 * constructor puts a floor under each count and duration. fromJson decodes into a temporary and
 * passes its values through that constructor, so values read from JSON get the same floors as
 * values built in code. Freshness depends on the timestamp and the sender's process ID, through
 * the shared live check.
 */
#include "QuilKit/Suite/LiveStatus/BrevikLiveStatus.h"

#include <algorithm>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Only the timestamp and the sender are required; frames that are present decode strictly.
constexpr auto kCoding = recordCoding<BrevikLiveStatus>(Rule::optional,
    field("timestamp", &BrevikLiveStatus::timestamp).required(),
    field("senderPID", &BrevikLiveStatus::senderPID).required(),
    field("openTodayCount", &BrevikLiveStatus::openTodayCount),
    field("completedTodayCount", &BrevikLiveStatus::completedTodayCount),
    field("overdueCount", &BrevikLiveStatus::overdueCount),
    field("inProgressCount", &BrevikLiveStatus::inProgressCount),
    field("plannedMinutesToday", &BrevikLiveStatus::plannedMinutesToday),
    field("dailyCapacityMinutes", &BrevikLiveStatus::dailyCapacityMinutes),
    field("nextBestTaskID", &BrevikLiveStatus::nextBestTaskID),
    field("nextBestTaskTitle", &BrevikLiveStatus::nextBestTaskTitle),
    field("nextBestTaskMinutes", &BrevikLiveStatus::nextBestTaskMinutes),
    field("miniPanelFrame", &BrevikLiveStatus::miniPanelFrame),
    field("studioWindowFrame", &BrevikLiveStatus::studioWindowFrame),
    field("isLenwickDockedInside", &BrevikLiveStatus::isLenwickDockedInside));

// Returns `floor` when `value` is below it: atLeast(-2, 0) is 0, atLeast(45, 30) is 45.
std::int64_t atLeast(std::int64_t value, std::int64_t floor) { return std::max(value, floor); }
}  // namespace

// Counts and planned minutes are held at 0 or more, the daily capacity at 30 or more, and the next
// task's minutes at 5 or more. A capacity of 0 becomes 30, and a task of 3 minutes becomes 5. The
// timestamp, sender, texts, frames and docking flag are kept as given.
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

// The age is judged from the stored timestamp against `now`, together with the sender's process
// ID.
bool BrevikLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// Encoding writes the stored values, which have already had their floors applied by the
// constructor.
live::Json BrevikLiveStatus::toJson() const { return kCoding.encode(*this, live::kContext); }

BrevikLiveStatus BrevikLiveStatus::fromJson(const live::Json& json) {
    // Read values are normalised like the initialiser's.
    auto s = kCoding.decode(json, live::kContext);
    // The optional strings are moved out of the decoded temporary, which is not used after this
    // call.
    return BrevikLiveStatus(s.timestamp, s.senderPID, s.openTodayCount, s.completedTodayCount, s.overdueCount,
                            s.inProgressCount, s.plannedMinutesToday, s.dailyCapacityMinutes,
                            std::move(s.nextBestTaskID), std::move(s.nextBestTaskTitle), s.nextBestTaskMinutes,
                            s.miniPanelFrame, s.studioWindowFrame, s.isLenwickDockedInside);
}

}  // namespace quil

#pragma once
// The two date encodings: seconds since 2001-01-01T00:00:00Z (engine state files) and
// ISO 8601 UTC text (suite files, logs, command-line JSON).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dates {

using TimePoint = std::chrono::system_clock::time_point;

// Seconds between the Unix epoch and 2001-01-01T00:00:00Z.
inline constexpr double kReferenceDateOffset = 978307200.0;

double toReferenceSeconds(TimePoint t);
TimePoint fromReferenceSeconds(double seconds);

// "2026-03-01T09:15:42Z" or, with milliseconds, "2026-03-01T09:15:42.120Z".
std::string iso8601(TimePoint t, bool withMilliseconds = false);
// Accepts both forms, fractions of any length, and "Z" or a "+hh:mm"/"-hh:mm" offset.
std::optional<TimePoint> parseIso8601(std::string_view text);
// Only the whole-second "Z" form, as the suite files write it.
std::optional<TimePoint> parseIso8601WholeSeconds(std::string_view text);

// `later` − `earlier` in seconds, negative when `later` comes first; also across the whole range
// of TimePoint, where the difference in ticks would overflow.
double secondsBetween(TimePoint earlier, TimePoint later);

// Calendar fields in UTC, for file names and the like.
std::string utcStamp(TimePoint t);  // "20260301T091542Z"

}  // namespace platform::dates

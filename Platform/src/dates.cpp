/*
 * Converts between system_clock time points and three outside forms: seconds counted from the
 * reference date offset, ISO 8601 UTC text, and a compact UTC stamp. Both formatters share split,
 * which breaks a time into calendar fields; parseIso8601 rebuilds a time from text using digits
 * and the chrono calendar types.
 */
#include "platform/dates.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <fmt/compile.h>
#include <fmt/format.h>

namespace platform::dates {
namespace {

using namespace std::chrono;

struct Fields {
    int year, month, day, hour, minute, second, millis;
};

// Everything is floored, not truncated, so a time before the epoch still gets millis in 0..999 and
// a time of day in 0..86399 seconds: one millisecond before the epoch gives secs -1, millis 999
// and rest 86399, which is 23:59:59.999 of the previous day.
Fields split(TimePoint t) {
    auto ms = floor<milliseconds>(t.time_since_epoch()).count();
    auto secs = static_cast<std::int64_t>(std::floor(static_cast<double>(ms) / 1000.0));
    int millis = static_cast<int>(ms - secs * 1000);
    auto days = floor<std::chrono::days>(seconds(secs));
    year_month_day ymd{sys_days(days)};
    std::int64_t rest = secs - duration_cast<seconds>(days).count();
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), int(rest / 3600), int(rest % 3600 / 60),
            int(rest % 60), millis};
}

// Reads exactly n ASCII digits starting at pos; a string that is too short or any other character
// fails and leaves out untouched.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

double toReferenceSeconds(TimePoint t) {
    return duration<double>(t.time_since_epoch()).count() - kReferenceDateOffset;
}

TimePoint fromReferenceSeconds(double s) {
    // A NaN or infinite input becomes the reference date itself.
    if (!std::isfinite(s)) s = 0;
    // Clamp to what a system_clock time point can hold (well beyond any real date).
    constexpr double limit = 9.0e9 * 86400.0 / 1000.0;
    if (s > limit) s = limit;
    if (s < -limit) s = -limit;
    return TimePoint(duration_cast<system_clock::duration>(duration<double>(s + kReferenceDateOffset)));
}

std::string iso8601(TimePoint t, bool withMilliseconds) {
    Fields f = split(t);
    // Compiled formats: a listing writes one time per record.
    if (withMilliseconds)
        return fmt::format(FMT_COMPILE("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z"), f.year, f.month, f.day, f.hour,
                           f.minute, f.second, f.millis);
    return fmt::format(FMT_COMPILE("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z"), f.year, f.month, f.day, f.hour, f.minute,
                       f.second);
}

std::string utcStamp(TimePoint t) {
    Fields f = split(t);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::optional<TimePoint> parseIso8601(std::string_view s) {
    int Y, M, D, h, m, sec;
    // The first 19 characters must follow the fixed YYYY-MM-DDTHH:MM:SS layout (T in either case);
    // the length floor of 20 leaves room for at least a zone character.
    if (s.size() < 20 || !digits(s, 0, 4, Y) || s[4] != '-' || !digits(s, 5, 2, M) || s[7] != '-' || !digits(s, 8, 2, D) ||
        (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, m) || s[16] != ':' ||
        !digits(s, 17, 2, sec))
        return std::nullopt;
    std::size_t pos = 19;
    double fraction = 0;
    // Any number of fraction digits is taken, each scaled by the next power of ten, so ".5" adds
    // 0.5 s; a dot with no digit after it is refused.
    if (pos < s.size() && s[pos] == '.') {
        std::size_t start = ++pos;
        double scale = 0.1;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            fraction += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        // The offset is ±HH:MM or ±HHMM; the length test makes sure a character follows the hours
        // before that character is inspected.
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size()) return std::nullopt;
        std::size_t mpos = s[pos + 3] == ':' ? pos + 4 : pos + 3;
        if (!digits(s, mpos, 2, om) || oh > 23 || om > 59) return std::nullopt;
        // The offset is subtracted below to reach UTC: 12:00+02:00 gives offsetSeconds 7200 and so
        // 10:00 UTC.
        offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
        pos = mpos + 2;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    year_month_day ymd{year(Y), month(static_cast<unsigned>(M)), day(static_cast<unsigned>(D))};
    // ymd.ok() refuses impossible dates such as a 31st in a 30-day month; a second of 60 is let
    // through and carries into the next minute.
    if (!ymd.ok() || h > 23 || m > 59 || sec > 60) return std::nullopt;
    auto base = sys_days(ymd) + hours(h) + minutes(m) + seconds(sec) - seconds(offsetSeconds);
    return TimePoint(duration_cast<system_clock::duration>(base.time_since_epoch()) +
                     duration_cast<system_clock::duration>(duration<double>(fraction)));
}

std::optional<TimePoint> parseIso8601WholeSeconds(std::string_view s) {
    if (s.size() != 20 || s[19] != 'Z') return std::nullopt;
    return parseIso8601(s);
}

double secondsBetween(TimePoint earlier, TimePoint later) {
    TimePoint::rep ticks = 0;
    // Subtracting raw tick counts keeps full precision; only when that overflows are both times
    // turned into doubles first.
    if (!__builtin_sub_overflow(later.time_since_epoch().count(), earlier.time_since_epoch().count(), &ticks))
        return std::chrono::duration<double>(TimePoint::duration(ticks)).count();
    return std::chrono::duration<double>(later.time_since_epoch()).count() -
           std::chrono::duration<double>(earlier.time_since_epoch()).count();
}

}  // namespace platform::dates

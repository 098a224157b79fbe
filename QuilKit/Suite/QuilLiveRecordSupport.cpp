/*
 * Implements the shared freshness test and the clamps. The freshness test first checks how far the
 * stamp is from now, and only when that passes does it probe the sender process.
 */
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include "platform/signals.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quil::live {

bool isPIDAlive(std::int32_t pid) {
    if (pid < 1) return false;
    // The probe asks only whether the process exists; nothing is delivered to it.
    return platform::signals().send(pid, platform::ProcessSignal::probe).processExists();
}

bool isFresh(LiveTimePoint timestamp, std::int32_t senderPID, LiveTimePoint now, double maxAgeSeconds) {
    // The absolute value makes a stamp 5 s in the future count the same as one 5 s old.
    double distance = std::abs(std::chrono::duration<double>(now - timestamp).count());
    // Written as "not within" so a NaN maximum fails too.
    if (!(distance <= maxAgeSeconds)) return false;
    return isPIDAlive(senderPID);
}

double clamp(double value, double lo, double hi) {
    if (!(value >= lo)) return lo;  // also NaN
    return value > hi ? hi : value;
}

// std::clamp requires lo <= hi.
std::int64_t clamp(std::int64_t value, std::int64_t lo, std::int64_t hi) { return std::clamp(value, lo, hi); }

}  // namespace quil::live

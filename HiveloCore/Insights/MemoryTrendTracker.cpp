/*
 * Keeps, per group id, an oldest-first list of samples and a running peak, all under one mutex.
 * record drops groups missing from the list, adds a sample once the spacing since the last one has
 * passed, trims the list to the cap and computes each group's trend from its history and current
 * value. sampleHistory copies one history under the same lock. computeTrend is static and reads
 * only its arguments, so it adds no shared state.
 */
#include "HiveloCore/Insights/MemoryTrendTracker.h"

#include "HiveloCore/Support/SaturatingArithmetic.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace hivelo {

namespace {
using platform::dates::secondsBetween;
}  // namespace

MemoryTrendTracker::MemoryTrendTracker(double minSampleSpacingSeconds)
    : minSampleSpacingSeconds_(minSampleSpacingSeconds) {}

std::map<std::string, AppMemoryTrend> MemoryTrendTracker::record(const std::vector<AppMemoryGroup>& groups,
                                                                 platform::dates::TimePoint now) {
    std::lock_guard guard(lock_);

    // Groups missing from this call are erased before any update, so a group that comes back later
    // starts with no samples and a peak of 0.
    std::set<std::string> present;
    for (const auto& group : groups) present.insert(group.id);
    std::erase_if(tracks_, [&](const auto& entry) { return !present.contains(entry.first); });

    std::map<std::string, AppMemoryTrend> result;
    for (const auto& group : groups) {
        const std::int64_t current = group.effectiveMemoryBytes();
        // operator[] creates an empty track for a new id, so its first call always takes a sample.
        GroupTrack& track = tracks_[group.id];
        track.peakBytes = std::max(track.peakBytes, current);

        // A clock that went backwards gives a negative gap and so adds nothing.
        if (track.samples.empty() ||
            secondsBetween(track.samples.back().timestamp, now) >= minSampleSpacingSeconds_) {
            track.samples.emplace_back(now, current);
            // With a cap of 60, the 61st sample erases just the oldest one, which keeps the newest
            // 60.
            const auto limit = static_cast<std::size_t>(maxSamplesPerGroup_);
            if (track.samples.size() > limit)
                track.samples.erase(track.samples.begin(),
                                    track.samples.begin() + static_cast<std::ptrdiff_t>(track.samples.size() - limit));
        }

        // The trend uses the current value even on a call that added no sample because of the
        // spacing.
        result.insert_or_assign(group.id, computeTrend(group.id, track, current));
    }
    return result;
}

std::vector<AppMemorySamplePoint> MemoryTrendTracker::sampleHistory(const std::string& groupID) const {
    std::lock_guard guard(lock_);
    auto it = tracks_.find(groupID);
    return it == tracks_.end() ? std::vector<AppMemorySamplePoint>{} : it->second.samples;
}

AppMemoryTrend MemoryTrendTracker::computeTrend(const std::string& groupID, const GroupTrack& track,
                                                std::int64_t currentBytes) {
    const std::int64_t peak = std::max(track.peakBytes, currentBytes);
    const auto& samples = track.samples;
    // With fewer than two samples there is no span to divide by, so growth, delta and span are all
    // 0 and no leak is reported.
    if (samples.size() < 2) return AppMemoryTrend(groupID, 0, peak, 0, 0, false);

    const double minutes = secondsBetween(samples.front().timestamp, samples.back().timestamp) / 60.0;
    // The span is measured between samples, the delta from the current value, which may be newer.
    const std::int64_t delta = saturatingSubtract(currentBytes, samples.front().bytes);
    // Below 0.25 minutes (15 s) the delta and span are still reported, but growth stays 0 and no
    // leak is flagged.
    if (minutes < kMinimumGrowthSpanMinutes) return AppMemoryTrend(groupID, 0, peak, delta, minutes, false);

    // For example, 300,000,000 bytes over 10 minutes gives 30,000,000 bytes per minute.
    const double growth = static_cast<double>(delta) / minutes;

    // Rises are counted over at most the last 8 samples (up to 7 steps), even when the span and
    // delta cover the whole history.
    const std::size_t window = std::min(samples.size(), kRiseWindowSamples);
    const std::size_t first = samples.size() - window;
    const std::size_t intervals = window - 1;
    std::size_t rises = 0;
    for (std::size_t i = first + 1; i < samples.size(); ++i)
        if (saturatingSubtract(samples[i].bytes, samples[i - 1].bytes) > kRiseStepBytes) ++rises;

    // A leak needs at least 4 samples (3 intervals). With 8 samples, 5 rises out of 7 (0.71) pass
    // the 0.65 share, while 4 out of 7 (0.57) fail.
    const bool leak = intervals >= kLeakMinimumIntervals && minutes >= kLeakMinimumMinutes &&
                      delta >= kLeakMinimumDeltaBytes && growth >= kLeakMinimumGrowthBytesPerMinute &&
                      static_cast<double>(rises) / static_cast<double>(intervals) >= kLeakMinimumRiseShare;
    return AppMemoryTrend(groupID, growth, peak, delta, minutes, leak);
}

}  // namespace hivelo

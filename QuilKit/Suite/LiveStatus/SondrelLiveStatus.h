#pragma once
// The audio mixer's live status ("sondrel-live.json"): which applications play sound.
#include "QuilKit/Suite/QuilLiveRecordSupport.h"
#include "QuilKit/Suite/LiveStatus/SondrelAudioAppItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quil {

struct SondrelLiveStatus {
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    double masterVolume = 1;
    std::string outputDeviceName;
    std::vector<SondrelAudioAppItem> channels;

    SondrelLiveStatus() = default;
    // Limits the master volume to 0...1 (NaN reads as 0).
    SondrelLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, double masterVolume, std::string outputDeviceName,
                      std::vector<SondrelAudioAppItem> channels);

    // Channels that play and are not muted.
    std::int64_t activePlayingCount() const;
    std::int64_t mutedCount() const;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;
    // Strict, also for every channel. Throws live::DecodeError.
    static SondrelLiveStatus fromJson(const live::Json& json);

    bool operator==(const SondrelLiveStatus&) const = default;
};

}  // namespace quil

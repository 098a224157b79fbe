/*
 * Holds the mixer's master volume, output device and list of channels, and counts the channels by
 * their playing and muted flags.
 */
#include "QuilKit/Suite/LiveStatus/SondrelLiveStatus.h"

#include <algorithm>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<SondrelLiveStatus>(Rule::required,
    field("timestamp", &SondrelLiveStatus::timestamp),
    field("senderPID", &SondrelLiveStatus::senderPID),
    field("masterVolume", &SondrelLiveStatus::masterVolume),
    field("outputDeviceName", &SondrelLiveStatus::outputDeviceName),
    field("channels", &SondrelLiveStatus::channels));
}  // namespace

// Only the master volume is limited; the channels are taken as given and are not re-checked.
SondrelLiveStatus::SondrelLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, double masterVolume,
                                     std::string outputDeviceName, std::vector<SondrelAudioAppItem> channels)
    : timestamp(timestamp),
      senderPID(senderPID),
      masterVolume(live::clamp(masterVolume, 0.0, 1.0)),
      outputDeviceName(std::move(outputDeviceName)),
      channels(std::move(channels)) {}

std::int64_t SondrelLiveStatus::activePlayingCount() const {
    // A channel that plays but is muted counts in mutedCount only. For example, {playing},
    // {playing, muted} and {silent, muted} give 1 active and 2 muted. An empty channel list gives
    // 0 for both.
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isPlayingAudio && !c.isMuted; });
}

std::int64_t SondrelLiveStatus::mutedCount() const {
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isMuted; });
}

bool SondrelLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json SondrelLiveStatus::toJson() const { return kCoding.encode(*this, live::kContext); }

// Returns the decoded record as read, without the constructor's limit on the master volume.
SondrelLiveStatus SondrelLiveStatus::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil

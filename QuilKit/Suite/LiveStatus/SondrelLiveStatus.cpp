#include "QuilKit/Suite/LiveStatus/SondrelLiveStatus.h"

#include <algorithm>

namespace quil {

using platform::json::require;

SondrelLiveStatus::SondrelLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, double masterVolume,
                                     std::string outputDeviceName, std::vector<SondrelAudioAppItem> channels)
    : timestamp(timestamp),
      senderPID(senderPID),
      masterVolume(live::clamp(masterVolume, 0.0, 1.0)),
      outputDeviceName(std::move(outputDeviceName)),
      channels(std::move(channels)) {}

std::int64_t SondrelLiveStatus::activePlayingCount() const {
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isPlayingAudio && !c.isMuted; });
}

std::int64_t SondrelLiveStatus::mutedCount() const {
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isMuted; });
}

bool SondrelLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json SondrelLiveStatus::toJson() const {
    live::Json list = live::Json::array();
    for (const auto& channel : channels) list.push_back(channel.toJson());
    return {
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"masterVolume", live::finite(masterVolume, "masterVolume")},
        {"outputDeviceName", outputDeviceName},
        {"channels", std::move(list)},
    };
}

SondrelLiveStatus SondrelLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    SondrelLiveStatus s;
    s.timestamp = live::requireDate(json, "timestamp");
    s.senderPID = require<std::int32_t>(json, "senderPID");
    s.masterVolume = require<double>(json, "masterVolume");
    s.outputDeviceName = require<std::string>(json, "outputDeviceName");
    auto list = json.find("channels");
    if (list == json.end() || !list->is_array()) throw live::DecodeError("missing or invalid list \"channels\"");
    for (const auto& element : *list) s.channels.push_back(SondrelAudioAppItem::fromJson(element));
    return s;
}

}  // namespace quil

#pragma once
// The music player's live status ("cadrel-live.json").
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <cstdint>
#include <string>

namespace quil {

struct CadrelLiveStatus {
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::string qualityBadge;
    bool isPlaying = false;
    double elapsedSeconds = 0;
    double durationSeconds = 0;
    double volume = 1;

    CadrelLiveStatus() = default;
    // Negative times become 0; the volume is limited to 0...1 (NaN reads as 0 everywhere).
    CadrelLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, std::string title, std::string artist,
                     std::string album, std::string qualityBadge, bool isPlaying, double elapsedSeconds,
                     double durationSeconds, double volume);

    // elapsed / duration limited to 0...1; 0 without a positive duration.
    double progress() const;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;
    static CadrelLiveStatus fromJson(const live::Json& json);  // strict; throws live::DecodeError

    bool operator==(const CadrelLiveStatus&) const = default;
};

}  // namespace quil

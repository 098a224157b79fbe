#pragma once
// One channel of the audio mixer's live status.
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <string>

namespace quil {

struct SondrelAudioAppItem {
    std::string id;
    std::string bundleID;
    std::string appName;
    bool isPlayingAudio = false;
    bool isMuted = false;
    double volume = 1;
    float rmsLevel = 0;

    SondrelAudioAppItem() = default;
    // Limits the volume to 0...2 and raises a negative level to 0 (NaN reads as 0 in both).
    SondrelAudioAppItem(std::string id, std::string bundleID, std::string appName, bool isPlayingAudio, bool isMuted,
                        double volume, float rmsLevel);

    live::Json toJson() const;                                  // throws live::EncodeError
    static SondrelAudioAppItem fromJson(const live::Json& json);  // strict; throws live::DecodeError

    bool operator==(const SondrelAudioAppItem&) const = default;
};

}  // namespace quil

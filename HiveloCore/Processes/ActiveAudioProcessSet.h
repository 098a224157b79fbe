#pragma once
// Which processes use the audio hardware right now, and which applications the Sondrel mixer
// reports as playing. Nothing that plays or records sound is frozen.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace hivelo {

struct ActiveAudioProcessSet {
    std::set<std::int32_t> outputPIDs;  // audio output running
    std::set<std::int32_t> inputPIDs;   // microphone running
    std::set<std::string> sondrelActiveBundleIDs;

    ActiveAudioProcessSet() = default;
    ActiveAudioProcessSet(std::set<std::int32_t> outputPIDs, std::set<std::int32_t> inputPIDs,
                          std::set<std::string> sondrelActiveBundleIDs);

    // All three sets empty: what the command-line tool uses.
    static const ActiveAudioProcessSet& empty();

    bool operator==(const ActiveAudioProcessSet&) const = default;

    // Any pid plays, or the bundle identifier (when present and not empty) is one the mixer
    // reports as playing.
    bool isPlayingAudio(std::span<const std::int32_t> pids, const std::optional<std::string>& bundleIdentifier) const;
    bool isUsingMicrophone(std::span<const std::int32_t> pids) const;
    bool isAudioOrMicActive(std::int32_t pid) const;
};

}  // namespace hivelo

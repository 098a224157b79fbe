#pragma once
// The sound-server backend of AudioProcesses, over pactl's JSON lists.
#include "platform/audio.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

namespace platform {

class PactlAudioProcesses : public AudioProcesses {
public:
    // `pactl` is found on the search path when not given. A run that takes longer than
    // `timeout` (a wedged server) is ended and counts as no answer.
    explicit PactlAudioProcesses(std::optional<std::filesystem::path> pactl = std::nullopt,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(3));
    AudioActivity activeProcesses() override;

private:
    std::optional<std::set<std::int32_t>> streamOwners(const std::filesystem::path& pactl, const char* list);

    std::optional<std::filesystem::path> pactl_;
    std::chrono::milliseconds timeout_;
};

// The owners (application.process.id, at least 2) of the streams in pactl's JSON list that are
// not corked. Lenient: a stream without a readable id is skipped, a missing "corked" counts as
// running, and text that is not valid JSON as a whole is read stream by stream.
std::set<std::int32_t> parsePactlStreamOwners(std::string_view json);

}  // namespace platform

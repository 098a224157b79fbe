#pragma once
// Processes that play or record sound right now (in place of Core Audio's process objects):
// the sound server's playback streams (sink inputs) and recording streams (source outputs)
// that are not corked, by the process that owns them, read with
// `pactl --format=json list sink-inputs` / `source-outputs`.
#include <cstdint>
#include <set>

namespace platform {

struct AudioActivity {
    std::set<std::int32_t> outputPIDs;  // playing
    std::set<std::int32_t> inputPIDs;   // recording

    bool operator==(const AudioActivity&) const = default;
};

class AudioProcesses {
public:
    virtual ~AudioProcesses() = default;
    // Empty sets when there is no sound server or it cannot be asked. Never fails.
    virtual AudioActivity activeProcesses() = 0;
};

// The process-wide reader (the sound server unless a test put a fake in place).
AudioProcesses& audio();

}  // namespace platform

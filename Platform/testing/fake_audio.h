#pragma once
// Scripted audio activity. Put it in place with platform::ScopedOverride<platform::AudioProcesses>.
#include "platform/audio.h"

#include <mutex>

namespace platform::testing {

class FakeAudio final : public AudioProcesses {
public:
    void set(AudioActivity activity);
    void setPlaying(std::set<std::int32_t> pids);
    void setRecording(std::set<std::int32_t> pids);
    int readCount() const;

    AudioActivity activeProcesses() override;

private:
    mutable std::mutex mutex_;
    AudioActivity activity_;
    int reads_ = 0;
};

}  // namespace platform::testing

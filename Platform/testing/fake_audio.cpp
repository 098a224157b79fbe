/*
 * Keeps one scripted AudioActivity under a mutex: set() replaces it whole, setPlaying and
 * setRecording replace only the output or input PIDs, and each activeProcesses() call counts a
 * read and returns a copy.
 */
#include "Platform/testing/fake_audio.h"

namespace platform::testing {

void FakeAudio::set(AudioActivity activity) {
    std::lock_guard lock(mutex_);
    activity_ = std::move(activity);
}

void FakeAudio::setPlaying(std::set<std::int32_t> pids) {
    std::lock_guard lock(mutex_);
    activity_.outputPIDs = std::move(pids);
}

void FakeAudio::setRecording(std::set<std::int32_t> pids) {
    std::lock_guard lock(mutex_);
    activity_.inputPIDs = std::move(pids);
}

int FakeAudio::readCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

AudioActivity FakeAudio::activeProcesses() {
    std::lock_guard lock(mutex_);
    ++reads_;
    return activity_;
}

}  // namespace platform::testing

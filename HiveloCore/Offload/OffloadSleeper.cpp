#include "HiveloCore/Offload/OffloadSleeper.h"

#include <condition_variable>
#include <mutex>

namespace hivelo {
namespace {

class SteadySleeper final : public OffloadSleeper {
public:
    void sleep(std::chrono::milliseconds duration, std::stop_token stop) override {
        if (duration <= std::chrono::milliseconds::zero() || stop.stop_requested()) return;
        std::mutex mutex;
        std::condition_variable_any wakeUp;
        std::unique_lock lock(mutex);
        // Woken only by the stop request or the time limit.
        wakeUp.wait_for(lock, stop, duration, [] { return false; });
    }
};

}  // namespace

OffloadSleeper& OffloadSleeper::steady() {
    static SteadySleeper sleeper;
    return sleeper;
}

}  // namespace hivelo

#pragma once
// The kernel backend of PressureEvents: a PSI trigger and a poll of the pressure level.
#include "platform/pressure_events.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// 200 ms of stall in a 2 s window: the "some avg10 >= 10" threshold, over the shortest window
// the kernel accepts from unprivileged processes.
inline constexpr const char* kDefaultPsiTrigger = "some 200000 2000000";

struct LinuxPressureOptions {
    std::filesystem::path psiFile{"/proc/pressure/memory"};
    std::string trigger{kDefaultPsiTrigger};
    // How often the level is read in any case: falling pressure and a shrinking MemAvailable
    // fire no trigger.
    std::chrono::milliseconds pollInterval{1000};
    // The level reader; KernelMemory's pressureLevel() when empty.
    std::function<int()> readLevel;
};

class LinuxPressureEvents : public PressureEvents {
public:
    using Options = LinuxPressureOptions;

    explicit LinuxPressureEvents(Options options = {});

    std::unique_ptr<PressureEventStream> start(std::function<void(unsigned events)> onEvent) override;

    // Whether this process may install a PSI trigger on `psiFile` (tried and removed at once).
    static bool kernelTriggerAvailable(const std::filesystem::path& psiFile = "/proc/pressure/memory",
                                       const std::string& trigger = kDefaultPsiTrigger);

private:
    Options options_;
};

}  // namespace platform

// Freezes one process through the freeze service on this machine's /proc, as on a kernel that
// cannot name the parent of a process that /proc will not show (before Linux 6.13): the walk up
// from here ends at such a step, and what runs below the process decides. Prints the pid the walk
// was cut at ("cut 0" when whole), then "frozen" (and thaws it again) or the refusal's text.
//   freeze_cut_walk PID
// Exit status: 0, or 2 for bad arguments.
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "Platform/src/linux/processes.h"
#include "platform/provider.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class WithoutKernelParents final : public platform::ProcfsProcessTable {
public:
    platform::ProcessLook<std::int32_t> parentFromKernel(std::int32_t) override {
        return platform::ProcessLook<std::int32_t>::fromErrno(EOPNOTSUPP);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto pid = static_cast<std::int32_t>(std::atol(argv[1]));
    if (pid < 2) return 2;
    WithoutKernelParents table;
    platform::ScopedOverride<platform::ProcessTable> override(table);
    std::printf("cut %d\n", hivelo::OwnProcess::current().walkCutAt);
    hivelo::ProcessFreezeService service;
    try {
        service.freezePID(pid, "PID " + std::to_string(pid), "pid:" + std::to_string(pid), std::nullopt, 0);
    } catch (const hivelo::ProcessFreezeError& error) {
        std::printf("%s\n", error.what());
        return 0;
    }
    std::printf("frozen\n");
    service.thawPID(pid);
    return 0;
}

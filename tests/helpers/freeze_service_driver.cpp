// Runs a freeze service in its own process for the two-process test. It waits until its
// standard input reaches end of file (so two drivers start together), then performs COUNT
// random freezes and thaws of the given pids on the state file, using SEED.
//   freeze_service_driver STATE_FILE SEED COUNT PID...
// Exit status: 0 done, 2 bad arguments, 3 a freeze failed.
#include "HiveloCore/Processes/ProcessFreezeService.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string stateFile = argv[1];
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    const int count = std::atoi(argv[3]);
    std::vector<std::int32_t> pids;
    for (int i = 4; i < argc; ++i) pids.push_back(static_cast<std::int32_t>(std::atoi(argv[i])));

    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }

    hivelo::ProcessFreezeService service(stateFile);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, pids.size() - 1);
    for (int i = 0; i < count; ++i) {
        std::int32_t pid = pids[pick(random)];
        if (random() % 2 == 0) {
            try {
                service.freezePID(pid, "sleeper", "pid:" + std::to_string(pid), std::nullopt, 0);
            } catch (const hivelo::ProcessFreezeError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                return 3;
            }
        } else {
            service.thawPID(pid);
        }
        // The queries prune and may rewrite the file too.
        if (i % 10 == 9) service.frozenPIDSet();
    }
    return 0;
}

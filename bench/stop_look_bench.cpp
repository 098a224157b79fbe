// Looks at whether one process is stopped, as the freeze service does for each record on every
// query (the process table's stop look, through the platform's procfs table), and prints how
// long each look took and what it answered: "stopped", "running" or "no answer" (the process is
// gone, or the look could not tell). For bench/stop-look.py, which points it at a child whose
// threads leave one by one.
//
//   stop_look_bench PID [--looks N]
#include "platform/processes.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: stop_look_bench PID [--looks N]\n");
        return 2;
    }
    const auto pid = static_cast<std::int32_t>(std::atol(argv[1]));
    int looks = 1;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--looks") == 0 && i + 1 < argc) looks = std::atoi(argv[++i]);
    auto& table = platform::processes();
    for (int i = 0; i < looks; ++i) {
        const auto started = std::chrono::steady_clock::now();
        const auto look = table.stopState(pid);
        const auto took = std::chrono::steady_clock::now() - started;
        const char* answer = !look ? "no answer" : look->isStoppedOrStopping() ? "stopped" : "running";
        fmt::print("look {} us {}\n", std::chrono::duration_cast<std::chrono::microseconds>(took).count(), answer);
    }
    return 0;
}

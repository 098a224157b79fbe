// One full process scan of this machine as a whole process, for comparing with `ps`: the rows
// above the size limit both programs scan with, the running applications, and the application
// groups built from them (no sound server is asked: that is a separate tool run, not a scan).
// Prints the number of rows and groups, so a caller can check the work was done.
//
//   process_scan_bench [--minimum BYTES] [--scans N]
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "HiveloCore/Processes/RunningAppDescriptor.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    std::int64_t minimum = hivelo::ProcessMemoryScanner::kDefaultMinimumMemoryBytes;
    int scans = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minimum") == 0 && i + 1 < argc) minimum = std::atoll(argv[++i]);
        else if (std::strcmp(argv[i], "--scans") == 0 && i + 1 < argc) scans = std::atoi(argv[++i]);
    }
    hivelo::ProcessMemoryScanner scanner;
    std::size_t rows = 0;
    std::size_t groups = 0;
    for (int i = 0; i < scans; ++i) {
        const auto now = std::chrono::system_clock::now();
        const auto processes = scanner.scanProcesses(minimum, now);
        const auto runningApps = hivelo::RunningAppDescriptor::captureFromWorkspace();
        const auto built = hivelo::ProcessMemoryScanner::buildAppGroups(
            processes, runningApps, {}, {}, {}, {}, hivelo::ActiveAudioProcessSet::empty(), 15, now);
        rows = processes.size();
        groups = built.size();
    }
    fmt::print("rows={} groups={}\n", rows, groups);
    return 0;
}

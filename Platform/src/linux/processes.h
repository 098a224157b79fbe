#pragma once
// The procfs backend of ProcessTable and the parsers of /proc/<pid> files.
#include "platform/processes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How far stopState goes on walking the threads of a process whose threads keep leaving before
// it gives up on telling (EAGAIN): at most `walks` walks, and no walk begun after `time`. A
// stop taken while a few threads leave is seen within a few walks.
struct StopLookBound {
    int walks = 4;
    std::chrono::steady_clock::duration time = std::chrono::milliseconds(20);
};

// How far children() goes on reading the lists of a process whose children keep changing before
// it gives up on telling (EAGAIN): at most `passes` passes over every thread's list, and no pass
// begun after `time`, though always the two that can agree.
struct ChildrenLookBound {
    int passes = 4;
    std::chrono::steady_clock::duration time = std::chrono::milliseconds(20);
};

// The procfs backend. `procRoot` is "/proc" except in tests that lay out a fixture tree.
class ProcfsProcessTable : public ProcessTable {
public:
    explicit ProcfsProcessTable(std::filesystem::path procRoot = "/proc", StopLookBound bound = {},
                                ChildrenLookBound childrenBound = {});

    using ProcessTable::listPids;
    void listPids(std::vector<std::int32_t>& out) override;
    ProcessLook<ProcessInfo> read(std::int32_t pid, bool withDiskIO = false) override;
    std::optional<ProcessInfo> readWithDiskIOIf(std::int32_t pid,
                                                const std::function<bool(const ProcessInfo&)>& wantsDiskIO) override;
    ProcessLook<ProcessRunState> runState(std::int32_t pid) override;
    ProcessLook<ProcessStopState> stopState(std::int32_t pid) override;
    ProcessLook<std::vector<std::int32_t>> children(std::int32_t pid) override;
    ProcessLook<std::int32_t> parentFromKernel(std::int32_t pid) override;
    std::string executablePath(std::int32_t pid) override;
    std::string name(std::int32_t pid) override;
    std::string bootId() override;
    std::int32_t selfPid() override;
    std::int32_t selfParentPid() override;
    std::uint32_t selfUid() override;
    std::int32_t selfSessionId() override;

private:
    ProcessLook<ProcessInfo> readProcess(std::int32_t pid, const std::function<bool(const ProcessInfo&)>& wantsDiskIO);

    std::filesystem::path root_;
    StopLookBound bound_;
    ChildrenLookBound childrenBound_;
};

namespace procfs {

// The fields of /proc/<pid>/stat this program uses. The name sits in parentheses and may hold
// blanks and parentheses itself, so the fields are counted after the last ')'.
struct StatFields {
    std::string comm;
    char state = '?';
    std::int32_t ppid = 0;
    std::int32_t session = 0;
    std::uint32_t flags = 0;
    std::uint64_t majflt = 0;
    std::uint64_t utime = 0;
    std::uint64_t stime = 0;
    std::uint64_t startTime = 0;
    std::int64_t rssPages = 0;
};
std::optional<StatFields> parseStat(std::string_view text);

// The fields of /proc/<pid>/status this program uses, in bytes. Memory lines are absent for
// kernel threads and zombies and read as 0.
struct StatusFields {
    std::uint32_t realUid = 0;
    bool hasUid = false;
    // SigPnd and ShdPnd together: the signals queued for the main thread or the whole process.
    std::uint64_t pendingSignals = 0;
    // Threads: how many threads the process had when the pending signals were read (the kernel
    // prints both in one hold of the signal lock); 0 when the line is missing.
    std::uint32_t threads = 0;
    std::int64_t vmRSS = 0, vmHWM = 0, vmLck = 0, vmPin = 0, vmSwap = 0, rssAnon = 0, rssShmem = 0;
};
std::optional<StatusFields> parseStatus(std::string_view text);

// The most readAt takes from one file.
inline constexpr std::size_t kReadLimit = std::size_t{1} << 20;

// A procfs file, `name` relative to the open folder `dirFd` (or AT_FDCWD), read whole into `out`
// (up to where read() gives 0); false, with errno saying why, when it cannot be opened or read,
// or holds more than kReadLimit bytes (EFBIG).
bool readAt(int dirFd, const char* name, std::string& out);

// The pids of /proc/<pid>/task/<tid>/children: decimal numbers, each followed by a blank. None
// when the text is anything else.
std::optional<std::vector<std::int32_t>> parseChildren(std::string_view text);

// read_bytes + write_bytes of /proc/<pid>/io.
std::optional<std::uint64_t> parseIOBytes(std::string_view text);

inline constexpr std::uint32_t kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

// Clock ticks (_SC_CLK_TCK) to nanoseconds.
std::uint64_t ticksToNanoseconds(std::uint64_t ticks);
// Start time in whole seconds since boot.
std::uint64_t startTimeSeconds(std::uint64_t startTimeTicks);

}  // namespace procfs
}  // namespace platform

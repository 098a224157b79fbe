#pragma once
// The kernel backend of Signals: kill(2) and pidfds.
#include "platform/signals.h"

#include <cstdint>

namespace platform {

class KernelSignals : public Signals {
public:
    SignalOutcome send(std::int32_t pid, ProcessSignal signal) override;
    SignalOutcome sendIfSameProcess(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) override;
};

int signalNumber(ProcessSignal signal);
// pidfd_open(pid, 0): a descriptor that names the process, whatever /proc shows of it; -1 with
// errno set (ENOSYS where the kernel has no pidfds).
int openPidfd(std::int32_t pid);
SignalOutcome outcomeFromErrno(int errnoCode);

}  // namespace platform

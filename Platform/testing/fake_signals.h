#pragma once
// Scripted signal results (ESRCH, EPERM, …) with a record of every signal that reached the
// stand-in kernel. Joined to a FakeProcessTable, it answers ESRCH for pids that are not in the
// table, compares start times, answers EPERM for another user's process unless the table's own
// uid is root's, and stops and resumes the table's processes.
// Put it in place with platform::ScopedOverride<platform::Signals>.
#include "platform/signals.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::testing {

class FakeProcessTable;

class FakeSignals final : public Signals {
public:
    struct Call {
        std::int32_t pid = 0;
        ProcessSignal signal = ProcessSignal::probe;
        std::optional<std::uint64_t> expectedStartTime;  // set for sendIfSameProcess
        SignalOutcome outcome;
        bool operator==(const Call&) const = default;
    };

    explicit FakeSignals(FakeProcessTable* table = nullptr);

    // Every later signal to `pid` (or only `signal`, when given) fails with `result`.
    void script(std::int32_t pid, SignalResult result, std::optional<ProcessSignal> signal = std::nullopt);
    void clearScript(std::int32_t pid);

    // Calls that reached the stand-in kernel (pids below 2 never do), in order.
    std::vector<Call> calls() const;
    // The same without the liveness probes (signal 0): what could have stopped or resumed.
    std::vector<Call> signalsSent() const;
    // Pids that accepted `signal`, in order.
    std::vector<std::int32_t> delivered(ProcessSignal signal) const;
    void clearCalls();

    SignalOutcome send(std::int32_t pid, ProcessSignal signal) override;
    SignalOutcome sendIfSameProcess(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) override;

private:
    SignalOutcome deliver(std::int32_t pid, ProcessSignal signal, std::optional<std::uint64_t> startTime);

    FakeProcessTable* table_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::int32_t, int>, SignalResult> script_;  // signal -1: any
    std::vector<Call> calls_;
};

}  // namespace platform::testing

/*
 * Fake signal sending. deliver() first checks the process against an optional FakeProcessTable: it
 * must exist, match a given start time, and belong to our uid unless we are root. A scripted
 * result applies only after those checks pass. Every call that gets past the pid check is recorded
 * with its outcome, and a delivered signal other than probe sets or clears the process's stopped
 * flag in the table.
 */
#include "Platform/testing/fake_signals.h"

#include "Platform/testing/fake_process_table.h"

#include <cerrno>

namespace platform::testing {
namespace {
// Each result is paired with the errno a real kill would give; the return after the switch covers
// a value outside the enum.
SignalOutcome outcomeOf(SignalResult result) {
    switch (result) {
    case SignalResult::ok: return {SignalResult::ok, 0};
    case SignalResult::noSuchProcess: return {result, ESRCH};
    case SignalResult::notPermitted: return {result, EPERM};
    case SignalResult::refused: return {result, EINVAL};
    case SignalResult::otherError: return {result, EIO};
    }
    return {result, EIO};
}
}  // namespace

FakeSignals::FakeSignals(FakeProcessTable* table) : table_(table) {}

void FakeSignals::script(std::int32_t pid, SignalResult result, std::optional<ProcessSignal> signal) {
    std::lock_guard lock(mutex_);
    // A script with no signal is stored under -1 and matches any signal sent to the pid.
    script_[{pid, signal ? static_cast<int>(*signal) : -1}] = result;
}

void FakeSignals::clearScript(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // Removes both the per-signal entries and the any-signal entry of the pid.
    for (auto it = script_.begin(); it != script_.end();) it = it->first.first == pid ? script_.erase(it) : std::next(it);
}

std::vector<FakeSignals::Call> FakeSignals::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<FakeSignals::Call> FakeSignals::signalsSent() const {
    std::lock_guard lock(mutex_);
    std::vector<Call> sent;
    for (const auto& c : calls_)
        if (c.signal != ProcessSignal::probe) sent.push_back(c);
    return sent;
}

std::vector<std::int32_t> FakeSignals::delivered(ProcessSignal signal) const {
    std::lock_guard lock(mutex_);
    std::vector<std::int32_t> pids;
    for (const auto& c : calls_)
        if (c.signal == signal && c.outcome.ok()) pids.push_back(c.pid);
    return pids;
}

void FakeSignals::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

SignalOutcome FakeSignals::send(std::int32_t pid, ProcessSignal signal) {
    // Pids below 2 are refused at once, without consulting the script and without being recorded
    // in calls().
    if (pid < 2) return {SignalResult::refused, EINVAL};
    return deliver(pid, signal, std::nullopt);
}

SignalOutcome FakeSignals::sendIfSameProcess(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) {
    if (pid < 2) return {SignalResult::refused, EINVAL};
    return deliver(pid, signal, startTime);
}

SignalOutcome FakeSignals::deliver(std::int32_t pid, ProcessSignal signal, std::optional<std::uint64_t> startTime) {
    std::optional<SignalResult> scripted;
    {
        std::lock_guard lock(mutex_);
        auto it = script_.find({pid, static_cast<int>(signal)});
        // A script for this exact signal is tried first, then the pid's any-signal script.
        if (it == script_.end()) it = script_.find({pid, -1});
        if (it != script_.end()) scripted = it->second;
    }
    SignalOutcome outcome;
    if (table_) {
        auto current = table_->peek(pid);
        const std::uint32_t self = table_->selfUid();
        if (!current) outcome = outcomeOf(SignalResult::noSuchProcess);
        else if (startTime && current->startTime != *startTime) outcome = {SignalResult::refused, ESRCH};
        // The kernel's rule: only root signals another user's process.
        else if (self != 0 && current->uid != self) outcome = outcomeOf(SignalResult::notPermitted);
    }
    // The table's checks come first: a script can turn a passing call into a failure, but cannot
    // make a missing or foreign process succeed.
    if (outcome.ok() && scripted) outcome = outcomeOf(*scripted);
    if (outcome.ok() && table_ && signal != ProcessSignal::probe) {
        // Any delivered signal other than probe sets isStopped to whether it was stop, so any
        // non-stop signal marks the process running; update's reconcile then sets its state to 'T'
        // or 'S'.
        table_->update(pid, [&](ProcessInfo& info) { info.isStopped = signal == ProcessSignal::stop; });
    }
    std::lock_guard lock(mutex_);
    // Failed calls are recorded too, with the start time when one was given.
    calls_.push_back({pid, signal, startTime, outcome});
    return outcome;
}

}  // namespace platform::testing

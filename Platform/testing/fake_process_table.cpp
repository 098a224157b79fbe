/*
 * A fake process table that keeps its processes in a pid-ordered map behind one mutex, together
 * with queued scripted changes and per-pid failure records. Each look (read, runState, stopState)
 * first asks takeFailureLocked whether it fails, then takes the change queued for after it and
 * reads the entry under the lock. The change runs only after the lock is released, because it
 * calls add, end or update, which lock again. listPids does the same with the changes queued by
 * beforeListing.
 */
#include "Platform/testing/fake_process_table.h"

#include <cerrno>

namespace platform::testing {
namespace {
// Keeps `state` and `isStopped` in agreement, whichever of the two the caller set.
void reconcile(const ProcessInfo& before, ProcessInfo& after) {
    // When the change flipped isStopped, the state follows it: false to true gives 'T', true to
    // false gives 'S'. Otherwise isStopped is recomputed from the state. If both were changed, the
    // isStopped flip wins.
    if (after.isStopped != before.isStopped) after.state = after.isStopped ? 'T' : 'S';
    else after.isStopped = isStoppedState(after.state);
}
}  // namespace

FakeProcessTable::FakeProcessTable() = default;

// Footprint and lifetime peak both copy residentBytes, so a test that sets only resident memory
// gets the same figure in all three.
ProcessInfo FakeProcessTable::process(std::int32_t pid, std::string comm, std::uint32_t uid,
                                      std::int64_t residentBytes, std::uint64_t startTime, std::int32_t ppid) {
    ProcessInfo info;
    info.pid = pid;
    info.ppid = ppid;
    info.uid = uid;
    info.comm = std::move(comm);
    info.state = 'S';
    info.startTime = startTime;
    info.residentBytes = residentBytes;
    info.physicalFootprintBytes = residentBytes;
    info.lifetimePeakBytes = residentBytes;
    return info;
}

void FakeProcessTable::add(ProcessInfo info, std::string executablePath) {
    std::lock_guard lock(mutex_);
    // A caller that sets only isStopped gets state 'T'. isStopped is then recomputed from the
    // state, so the two fields always agree in the table.
    if (info.isStopped && !isStoppedState(info.state)) info.state = 'T';
    info.isStopped = isStoppedState(info.state);
    std::int32_t pid = info.pid;
    // The whole entry is replaced, which clears vanishing, otherThreadStopped and missedLooks.
    // Failures and after-look changes queued for the pid are kept.
    processes_[pid] = Entry{std::move(info), std::move(executablePath), false};
}

void FakeProcessTable::end(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // Only the entry goes: failure records and after-look changes queued for the pid stay and
    // apply to a later process with the same pid.
    processes_.erase(pid);
}

// Same as add; nothing checks that the start time differs from the old process's.
void FakeProcessTable::reuse(ProcessInfo info, std::string executablePath) { add(std::move(info), std::move(executablePath)); }

bool FakeProcessTable::update(std::int32_t pid, const std::function<void(ProcessInfo&)>& change) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it == processes_.end()) return false;
    // The copy from before the change lets reconcile tell which of state and isStopped the caller
    // touched.
    const ProcessInfo before = it->second.info;
    change(it->second.info);
    // The pid is restored, so a change cannot make the entry disagree with its map key.
    it->second.info.pid = pid;
    reconcile(before, it->second.info);
    return true;
}

void FakeProcessTable::vanishAfterListing(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    // The entry stays listed; the next read erases it, while runState, stopState, children, name
    // and executablePath report nothing without erasing.
    if (it != processes_.end()) it->second.vanishing = true;
}

void FakeProcessTable::beforeListing(std::function<void(FakeProcessTable&)> change) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(change));
}

void FakeProcessTable::afterNextLook(std::int32_t pid, std::function<void(FakeProcessTable&)> change) {
    std::lock_guard lock(mutex_);
    afterLook_[pid].push_back(std::move(change));
}

std::function<void(FakeProcessTable&)> FakeProcessTable::takeAfterLookLocked(std::int32_t pid) {
    auto it = afterLook_.find(pid);
    // Returns an empty function when nothing is queued; an emptied deque stays in the map.
    if (it == afterLook_.end() || it->second.empty()) return {};
    auto change = std::move(it->second.front());
    it->second.pop_front();
    return change;
}

void FakeProcessTable::stopAnotherThread(std::int32_t pid, bool stopped) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it != processes_.end()) it->second.otherThreadStopped = stopped;
}

void FakeProcessTable::missStoppedThreads(std::int32_t pid, int looks) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it != processes_.end()) it->second.missedLooks = looks;
}

void FakeProcessTable::failLooks(std::int32_t pid, int errnoCode, int looks) {
    std::lock_guard lock(mutex_);
    // Zero errno or zero looks drops any record for the pid, including one set by cannotTell or
    // hideFromProc.
    if (errnoCode == 0 || looks == 0) failures_.erase(pid);
    else failures_[pid] = Failure{errnoCode, looks};
}

void FakeProcessTable::cannotTell(std::int32_t pid, int looks) {
    std::lock_guard lock(mutex_);
    // The record is stopLooksOnly, so takeFailureLocked skips it for read, runState and children.
    if (looks == 0) failures_.erase(pid);
    else failures_[pid] = Failure{EAGAIN, looks, true};
}

void FakeProcessTable::hideFromProc(std::int32_t pid, int errnoCode) {
    std::lock_guard lock(mutex_);
    if (errnoCode == 0) failures_.erase(pid);
    else failures_[pid] = Failure{errnoCode, -1, false, true};
}

int FakeProcessTable::hiddenLocked(std::int32_t pid) const {
    auto it = failures_.find(pid);
    // Only records from hideFromProc count; failLooks and cannotTell records leave the name, path
    // and listing alone.
    return it != failures_.end() && it->second.hidesProcess ? it->second.errnoCode : 0;
}

void FakeProcessTable::setListsChildren(bool lists) {
    std::lock_guard lock(mutex_);
    listsChildren_ = lists;
}

void FakeProcessTable::setTellsParents(bool tells) {
    std::lock_guard lock(mutex_);
    tellsParents_ = tells;
}

int FakeProcessTable::takeFailureLocked(std::int32_t pid, bool stopLook) {
    auto it = failures_.find(pid);
    // A stopLooksOnly record is ignored for any look other than stopState and is not counted off
    // by it.
    if (it == failures_.end() || (it->second.stopLooksOnly && !stopLook)) return 0;
    const int errnoCode = it->second.errnoCode;
    // Only a positive count is decremented. For example, with looks 2 the first look fails (1
    // left), the second fails and erases the record, and the third returns 0. A negative count
    // never ends.
    if (it->second.looks > 0 && --it->second.looks == 0) failures_.erase(it);
    return errnoCode;
}

void FakeProcessTable::setSelf(std::int32_t pid, std::int32_t parentPid, std::uint32_t uid) {
    std::lock_guard lock(mutex_);
    selfPid_ = pid;
    selfParentPid_ = parentPid;
    selfUid_ = uid;
}

void FakeProcessTable::setSelfSession(std::int32_t sessionId) {
    std::lock_guard lock(mutex_);
    selfSession_ = sessionId;
}

void FakeProcessTable::setBootId(std::string bootId) {
    std::lock_guard lock(mutex_);
    bootId_ = std::move(bootId);
}

// Ignores failures, hiding and vanishing, and counts neither as a read nor as a look, so
// FakeSignals can check a process without disturbing the script.
std::optional<ProcessInfo> FakeProcessTable::peek(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second.info;
}

int FakeProcessTable::listingCount() const {
    std::lock_guard lock(mutex_);
    return listings_;
}

int FakeProcessTable::readCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

std::vector<std::int32_t> FakeProcessTable::diskIOReads() const {
    std::lock_guard lock(mutex_);
    return diskIOReads_;
}

void FakeProcessTable::listPids(std::vector<std::int32_t>& out) {
    std::function<void(FakeProcessTable&)> change;
    {
        std::lock_guard lock(mutex_);
        // Only one queued change is taken per listing, so the queue plays out across successive
        // listings.
        if (!script_.empty()) {
            change = std::move(script_.front());
            script_.pop_front();
        }
    }
    if (change) change(*this);  // unlocked: the change calls add/end/update
    std::lock_guard lock(mutex_);
    // Counted after the change, so the change sees the count from before this listing.
    ++listings_;
    out.clear();
    for (const auto& [pid, entry] : processes_)
        if (hiddenLocked(pid) != ENOENT) out.push_back(pid);
}

ProcessLook<ProcessInfo> FakeProcessTable::read(std::int32_t pid, bool withDiskIO) {
    auto info = ProcessLook<ProcessInfo>::none();
    std::function<void(FakeProcessTable&)> change;
    {
        std::lock_guard lock(mutex_);
        // Counted before the failure check, so failed reads also show in readCount().
        ++reads_;
        // Returning here also leaves the after-look change queued and records no disk read, so a
        // failed look consumes only its failure.
        if (const int failure = takeFailureLocked(pid)) return ProcessLook<ProcessInfo>::fromErrno(failure);
        if (withDiskIO) diskIOReads_.push_back(pid);
        change = takeAfterLookLocked(pid);
        auto it = processes_.find(pid);
        if (it != processes_.end() && it->second.vanishing) {
            // A vanishing process is erased on this read and reported as absent, so it was listed
            // but could not be read.
            processes_.erase(it);
        } else if (it != processes_.end()) {
            info = it->second.info;
            // Disk counters are returned only to a reader that asked for them.
            if (!withDiskIO) info->diskIOBytes.reset();
        }
    }
    if (change) change(*this);  // unlocked: the change calls add/end/update
    return info;
}

ProcessLook<ProcessRunState> FakeProcessTable::runState(std::int32_t pid) {
    auto run = ProcessLook<ProcessRunState>::none();
    std::function<void(FakeProcessTable&)> change;
    {
        std::lock_guard lock(mutex_);
        if (const int failure = takeFailureLocked(pid)) return ProcessLook<ProcessRunState>::fromErrno(failure);
        change = takeAfterLookLocked(pid);
        auto it = processes_.find(pid);
        // A vanishing entry reads as absent here but is not erased; only read() erases it.
        if (it != processes_.end() && !it->second.vanishing)
            run = ProcessRunState{it->second.info.state, it->second.info.startTime};
    }
    if (change) change(*this);
    return run;
}

ProcessLook<ProcessStopState> FakeProcessTable::stopState(std::int32_t pid) {
    auto stop = ProcessLook<ProcessStopState>::none();
    std::function<void(FakeProcessTable&)> change;
    {
        std::lock_guard lock(mutex_);
        // Passing true lets cannotTell failures apply, which read and runState never see.
        if (const int failure = takeFailureLocked(pid, true)) return ProcessLook<ProcessStopState>::fromErrno(failure);
        change = takeAfterLookLocked(pid);
        auto it = processes_.find(pid);
        if (it != processes_.end() && !it->second.vanishing) {
            Entry& entry = it->second;
            const ProcessInfo& info = entry.info;
            const bool ended = info.state == 'Z' || info.state == 'X';
            bool threadStopped = entry.otherThreadStopped;
            // Each missed look uses up one of the count and hides only otherThreadStopped;
            // stopPending and a stopped main thread still show. For example, with
            // otherThreadStopped set and missedLooks 1, the first look reports not stopping and
            // the second reports stopping.
            if (entry.missedLooks > 0) {
                --entry.missedLooks;
                threadStopped = false;
            }
            // Stopping is reported only for a live process that is not already stopped, so an
            // ended 'Z' or 'X' process or a stopped one never shows as stopping.
            stop = ProcessStopState{info.startTime, ended, info.isStopped,
                                    !ended && !info.isStopped && (info.stopPending || threadStopped)};
        }
    }
    if (change) change(*this);
    return stop;
}

ProcessLook<std::vector<std::int32_t>> FakeProcessTable::children(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // Failure records apply, but no after-look change is taken, so children() does not move the
    // afterNextLook queue.
    if (const int failure = takeFailureLocked(pid)) return ProcessLook<std::vector<std::int32_t>>::fromErrno(failure);
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.vanishing) return ProcessLook<std::vector<std::int32_t>>::none();
    // An absent or vanishing process is reported as none even when child lists are off.
    if (!listsChildren_) return ProcessLook<std::vector<std::int32_t>>::fromErrno(EOPNOTSUPP);
    std::vector<std::int32_t> pids;
    // Map order gives the children in ascending pid order; vanishing or hidden children are still
    // included.
    for (const auto& [child, entry] : processes_)
        if (entry.info.ppid == pid) pids.push_back(child);
    return pids;
}

ProcessLook<std::int32_t> FakeProcessTable::parentFromKernel(std::int32_t pid) {
    // No failure check, so a process hidden by hideFromProc still gives its parent.
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.vanishing) return ProcessLook<std::int32_t>::none();
    if (!tellsParents_) return ProcessLook<std::int32_t>::fromErrno(EOPNOTSUPP);
    // A ppid below 1 means no parent and is reported as none rather than as a value.
    if (it->second.info.ppid < 1) return ProcessLook<std::int32_t>::none();
    return it->second.info.ppid;
}

std::string FakeProcessTable::executablePath(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    // An absent, vanishing or hidden process (EPERM or ENOENT) all give an empty path.
    return it == processes_.end() || it->second.vanishing || hiddenLocked(pid) ? std::string()
                                                                                     : it->second.executablePath;
}

std::string FakeProcessTable::name(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    return it == processes_.end() || it->second.vanishing || hiddenLocked(pid) ? std::string()
                                                                                     : it->second.info.comm;
}

std::string FakeProcessTable::bootId() {
    std::lock_guard lock(mutex_);
    return bootId_;
}

std::int32_t FakeProcessTable::selfPid() {
    std::lock_guard lock(mutex_);
    return selfPid_;
}

std::int32_t FakeProcessTable::selfParentPid() {
    std::lock_guard lock(mutex_);
    return selfParentPid_;
}

std::uint32_t FakeProcessTable::selfUid() {
    std::lock_guard lock(mutex_);
    return selfUid_;
}

std::int32_t FakeProcessTable::selfSessionId() {
    std::lock_guard lock(mutex_);
    return selfSession_;
}

}  // namespace platform::testing

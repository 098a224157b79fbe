#pragma once
// A scripted process table: processes are added, end, stop and get their pid taken over by a
// new process (another start time) between calls, or vanish between being listed and being
// read. Put it in place with platform::ScopedOverride<platform::ProcessTable>.
#include "platform/processes.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace platform::testing {

class FakeProcessTable final : public ProcessTable {
public:
    // Own process 4242 (parent 4241) of uid 1000, boot "00000000-0000-4000-8000-000000000001".
    FakeProcessTable();

    // A running process of the given figures; the rest of ProcessInfo at its defaults
    // (footprint = resident, state 'S').
    static ProcessInfo process(std::int32_t pid, std::string comm, std::uint32_t uid = 1000,
                               std::int64_t residentBytes = 0, std::uint64_t startTime = 1000,
                               std::int32_t ppid = 1);

    // Puts the process in the table, replacing any process with its pid.
    void add(ProcessInfo info, std::string executablePath = {});
    // The process exits.
    void end(std::int32_t pid);
    // A new process takes over the pid: `info.startTime` should differ from the old one's.
    void reuse(ProcessInfo info, std::string executablePath = {});
    // Changes fields of a listed process in place; false when there is none.
    bool update(std::int32_t pid, const std::function<void(ProcessInfo&)>& change);
    // The next listing still shows the pid, but the process is gone by the time it is read.
    void vanishAfterListing(std::int32_t pid);
    // Queues a change applied right before a later listing: the first queued change before the
    // next listing, the second before the one after, and so on.
    void beforeListing(std::function<void(FakeProcessTable&)> change);
    // Applies a change right after the next look at `pid` (read, runState or stopState) has
    // taken its reading, so the look after it sees the process changed: a pid that changes
    // hands, or a process that stops or resumes, between two reads of a caller. Changes queued
    // for one pid apply one per look, in order.
    void afterNextLook(std::int32_t pid, std::function<void(FakeProcessTable&)> change);

    // A thread other than the main one has taken a stop (or, with false, resumed): stopState
    // reports the process stopping while its main thread runs on.
    void stopAnotherThread(std::int32_t pid, bool stopped = true);
    // The next `looks` stopState calls for `pid` miss its stopped threads, as a walk over its
    // threads that a leaving thread cut short does; a stopped main thread or a queued stop
    // still shows.
    void missStoppedThreads(std::int32_t pid, int looks = 1);

    // The next `looks` looks at `pid` (read, runState or stopState; every one when negative)
    // fail with `errnoCode`, as a look does that runs out of descriptors or memory, or is
    // refused, whether or not the process is there. An errnoCode of 0 ends the failures.
    void failLooks(std::int32_t pid, int errnoCode, int looks = -1);

    // The next `looks` stopState calls for `pid` (every one when negative, none from 0 on) cannot
    // tell and fail with EAGAIN, as a look does whose bound runs out while the process's threads
    // keep leaving; reads of the process are not affected. Replaces failLooks for the pid.
    void cannotTell(std::int32_t pid, int looks = -1);

    // A process of the table that /proc will not show this reader: refused (EPERM, as hidepid=1
    // does to a process the reader may not trace) or hidden (ENOENT, as hidepid=2 does). Every
    // /proc look at it fails so (read, runState, stopState, children; its name and executable
    // read empty) until it is shown again with errnoCode 0, while signals still reach it as the
    // kernel's permissions say. Replaces failLooks for the pid.
    void hideFromProc(std::int32_t pid, int errnoCode = EPERM);

    // Whether children() answers (a kernel built with the /proc children lists; on by default)
    // and whether parentFromKernel() does (Linux 6.13 and later; off by default).
    void setListsChildren(bool lists);
    void setTellsParents(bool tells);

    void setSelf(std::int32_t pid, std::int32_t parentPid, std::uint32_t uid);
    // The session leader selfSessionId() reports (none, 0, unless set).
    void setSelfSession(std::int32_t sessionId);
    void setBootId(std::string bootId);

    std::optional<ProcessInfo> peek(std::int32_t pid) const;  // without counting as a read
    int listingCount() const;
    int readCount() const;  // read() calls, all pids
    std::vector<std::int32_t> diskIOReads() const;  // the pids read with their disk counters, in order

    using ProcessTable::listPids;
    void listPids(std::vector<std::int32_t>& out) override;
    ProcessLook<ProcessInfo> read(std::int32_t pid, bool withDiskIO = false) override;
    ProcessLook<ProcessRunState> runState(std::int32_t pid) override;
    // Stopping when the process has `stopPending` set or another of its threads stopped.
    ProcessLook<ProcessStopState> stopState(std::int32_t pid) override;
    // The table's processes whose ppid is `pid`, in ascending order.
    ProcessLook<std::vector<std::int32_t>> children(std::int32_t pid) override;
    // The ppid of a process of the table, hidden or not.
    ProcessLook<std::int32_t> parentFromKernel(std::int32_t pid) override;
    std::string executablePath(std::int32_t pid) override;
    std::string name(std::int32_t pid) override;
    std::string bootId() override;
    std::int32_t selfPid() override;
    std::int32_t selfParentPid() override;
    std::uint32_t selfUid() override;
    std::int32_t selfSessionId() override;

private:
    // The change queued for after a look at `pid`, taken off the queue; caller holds mutex_.
    std::function<void(FakeProcessTable&)> takeAfterLookLocked(std::int32_t pid);
    // The error this look at `pid` (a stopState look when `stopLook`) fails with, counted off; 0
    // when it does not fail. Caller holds mutex_.
    int takeFailureLocked(std::int32_t pid, bool stopLook = false);
    // The error /proc answers with for a process hideFromProc hid; 0 for any other. Caller
    // holds mutex_.
    int hiddenLocked(std::int32_t pid) const;

    struct Entry {
        ProcessInfo info;
        std::string executablePath;
        bool vanishing = false;
        bool otherThreadStopped = false;
        int missedLooks = 0;  // stopState looks still to miss the stopped threads
    };
    mutable std::mutex mutex_;
    std::map<std::int32_t, Entry> processes_;  // listed in ascending pid order
    std::deque<std::function<void(FakeProcessTable&)>> script_;
    std::map<std::int32_t, std::deque<std::function<void(FakeProcessTable&)>>> afterLook_;
    struct Failure {
        int errnoCode = 0;
        int looks = -1;  // still to fail; negative: every one
        bool stopLooksOnly = false;  // reads and run states are not affected
        bool hidesProcess = false;   // hideFromProc: its name, executable and listing too
    };
    std::map<std::int32_t, Failure> failures_;
    bool listsChildren_ = true, tellsParents_ = false;
    std::int32_t selfPid_ = 4242, selfParentPid_ = 4241;
    std::uint32_t selfUid_ = 1000;
    std::int32_t selfSession_ = 0;
    std::string bootId_ = "00000000-0000-4000-8000-000000000001";
    int listings_ = 0, reads_ = 0;
    std::vector<std::int32_t> diskIOReads_;
};

}  // namespace platform::testing

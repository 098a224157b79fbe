#pragma once
// Freezes processes with SIGSTOP and thaws them with SIGCONT, and keeps every process it
// stopped in "frozen_pids.json", which the application and the command-line tool share.
//
// The file is the shared truth: every change takes an exclusive flock on its sidecar lock file,
// reads the file, applies the change to what it holds, and writes it back by atomic rename, so no
// program can erase another's records. Queries and reloads read under a shared flock (none while
// no lock file exists: the file is only ever replaced whole) and change nothing; when the file
// would change (records to drop, a file to set aside) they do so as a change does. The file is
// written ahead of the signals: a freeze writes and syncs its record before SIGSTOP (and takes it
// out again if the signal fails), a thaw sends SIGCONT before it removes the record, and every
// operation drops the records of processes that are not stopped. A record goes only when its
// process was seen gone, replaced (also by another user's process that a hardened /proc will
// not show) or running, never because a look at it failed (no descriptor or memory left, a broken
// read): such a look keeps every record and fails the operation. A look that cannot tell in time
// (threads leaving all the while) keeps the record and fails nothing, and so does a process of
// this user that /proc hides from this program (another group, not dumpable): it cannot be
// checked, so it is never signalled, and it is resumed from where /proc shows it. So does the
// recorded process itself when its resume is refused or it now belongs to another user. A
// program killed at any moment therefore leaves at worst a record of a running process, which the
// next operation removes, never a stopped process without a record. A lock or a write that fails
// fails the operation, before anything is signalled where it can; a thaw still resumes what it
// can without the lock, then fails.
//
// A file is never overwritten unread: one that is refused (a link, another owner's, writable by
// others, too large) or does not decode is renamed aside, and the good records of a file with
// some bad ones are kept; each time the notice handler and the log are told. A record names its
// process by pid, start time and boot; a pid taken over by another process is never signalled.
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Processes/KeptRecord.h"
#include "HiveloCore/Processes/ProtectedProcesses.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

// English in every interface language; the application shows it as it is.
class ProcessFreezeError : public std::exception {
public:
    enum class Kind {
        protectedProcess,
        noEligibleProcesses,
        signalFailed,
        stateFileFailed,
        shuttingDown,
        processUnreadable,
        processHidden,
        mayRunThisProgram
    };

    static ProcessFreezeError protectedProcess(std::string name);
    static ProcessFreezeError noEligibleProcesses(std::string name);
    static ProcessFreezeError signalFailed(std::int32_t pid, std::int32_t errnoCode);
    // The frozen-process file (or its lock) could not be read, locked or written; `name` is the
    // path, `reason` says why.
    static ProcessFreezeError stateFileFailed(const std::filesystem::path& file, const std::string& reason);
    // The service no longer freezes (the program is ending); `name` is what was to be frozen.
    static ProcessFreezeError shuttingDown(std::string name);
    // A look at the process failed (no descriptor or memory left, a broken read): it may well be
    // there, so its record, if any, was kept.
    static ProcessFreezeError processUnreadable(std::int32_t pid, std::int32_t errnoCode);
    // The walk up from this program stopped short of the top at `pid` for `reason` (its parent
    // links loop or run too deep): a processUnreadable error with ELOOP.
    static ProcessFreezeError ancestorsUnreadable(std::int32_t pid, const std::string& reason);
    // A process of this user that /proc will not show this program (hidepid, with another group
    // or a process that is not dumpable): what it is cannot be checked, so it is not frozen.
    static ProcessFreezeError processHidden(std::int32_t pid);
    // The walk up from this program was cut by a step /proc will not show, and what lies below
    // the process does not rule out that this program runs below it (`below` says what).
    static ProcessFreezeError mayRunThisProgram(std::int32_t pid, const BelowCheck& below);

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }  // protectedProcess, noEligibleProcesses, stateFileFailed
    std::int32_t pid() const { return pid_; }  // signalFailed, processUnreadable, processHidden, mayRunThisProgram
    std::int32_t errnoCode() const { return errnoCode_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ProcessFreezeError(Kind kind, std::string name, std::int32_t pid, std::int32_t errnoCode,
                       const std::string& reason = {});
    Kind kind_;
    std::string name_;
    std::int32_t pid_ = 0;
    std::int32_t errnoCode_ = 0;
    std::string description_;
};

// What freezing one application group did.
struct FreezeOperationSummary {
    std::string groupName;
    std::vector<std::int32_t> signaledPIDs;  // in the group's pid order
    std::vector<std::int32_t> skippedPIDs;   // the group's other pids, in its order
    std::int64_t estimatedMemoryBytes = 0;

    bool operator==(const FreezeOperationSummary&) const = default;
};

class ProcessFreezeService {
public:
    // Told, in English, whenever the file was set aside; called with the service's lock held.
    using NoticeHandler = std::function<void(const std::string& message)>;

    // Whether the constructor reads the file, or leaves it to the first operation (each reads it
    // anyway): a program that runs one operation and ends reads it once.
    enum class Loading { atOnce, onFirstUse };

    // Loads the file at once (and prunes it) unless told otherwise. Without a file:
    // "frozen_pids.json" in the Hivelo folder of the data home, else of the private temporary
    // folder.
    explicit ProcessFreezeService(std::optional<std::filesystem::path> stateFileURL = std::nullopt,
                                  NoticeHandler onNotice = {}, Loading loading = Loading::atOnce);
    ProcessFreezeService(const ProcessFreezeService&) = delete;
    ProcessFreezeService& operator=(const ProcessFreezeService&) = delete;

    static std::filesystem::path defaultStateFileURL();
    const std::filesystem::path& stateFileURL() const { return stateFileURL_; }

    // Takes the file's records as the table when the file can be read and decoded; otherwise
    // the table stays as it was. Never fails: the next operation reports what went wrong.
    void reloadFromDisk();

    // The scanner's rule (ProtectedProcesses.h).
    static bool isProtectedProcess(std::int32_t pid, std::string_view name,
                                   const std::optional<std::string>& bundleIdentifier, std::string_view executablePath,
                                   bool isRegularGUIApp, bool isOwnUser);

    // Stops every process of the group that may be signalled. Throws ProcessFreezeError; a
    // stateFileFailed one means nothing was stopped.
    FreezeOperationSummary freezeGroup(const AppMemoryGroup& group);
    // Stops one process. Whether it is the user's is read from the kernel. Throws
    // ProcessFreezeError; a stateFileFailed one means nothing was stopped.
    FrozenProcessRecord freezePID(std::int32_t pid, const std::string& processName, const std::string& groupID,
                                  const std::optional<std::string>& bundleIdentifier, std::int64_t memoryBytes);

    // A resume spares none of the processes a freeze spares (this program's ancestors and session
    // leader included), but checks the recorded identity and never signals another user's
    // process. A SIGCONT refused to a process that is gone or is not the recorded one lowers the
    // count and the record goes.
    //
    // A record whose process is still stopped but cannot be resumed from here is kept, fails
    // nothing and is added to `kept` when given, with its reason (KeptRecord.h): one of this
    // user's that /proc will not show this program (it cannot be checked), the recorded process
    // itself when the system refuses it SIGCONT (a security module may), or when it now belongs
    // to another user. The notice handler and the log are told of them in one line.
    //
    // They throw ProcessFreezeError (stateFileFailed) when the file cannot be locked, read or
    // written: then nothing was resumed, or, when only the last write failed, the resumed
    // processes' records are still in the file until the next operation drops them. A lock that
    // cannot be taken stops no thaw: the records are read without it (from a file the trust
    // checks accept), the processes they name are resumed, and then the error is thrown, nothing
    // written. A folder of another user (a run as root with that user's home) stops every thaw at
    // once. A recorded process that cannot be looked at is not resumed and keeps its record: the
    // others are resumed and written, then processUnreadable is thrown.
    bool thawPID(std::int32_t pid, std::vector<KeptRecord>* kept = nullptr);
    // From now on every freeze throws shuttingDown and stops nothing; thawing goes on. A freeze
    // already past the check finishes first, so a thawAll() after this call meets its records.
    void refuseNewFreezes();
    bool isRefusingFreezes() const;
    // Resumes only recorded processes: the group's own records and its processes that have one.
    int thawGroup(const AppMemoryGroup& group, std::vector<KeptRecord>* kept = nullptr);
    int thawByBundleOrPID(const std::optional<std::string>& bundleIdentifier, std::int32_t pid,
                          std::vector<KeptRecord>* kept = nullptr);
    int thawAll(std::vector<KeptRecord>* kept = nullptr);
    // The line the notice handler and the log are told of kept records: keptRecordsText, and
    // for those /proc will not show, where a thaw can see them.
    static std::string keptNotice(const std::vector<KeptRecord>& records);

    // Each drops the records of processes that no longer exist or run again first; a record
    // of a process of this user that /proc will not show stays and counts as frozen. They throw
    // ProcessFreezeError (stateFileFailed) when the file cannot be locked, read or written, and
    // processUnreadable when a recorded process cannot be looked at: then every record stays and
    // nothing is written.
    std::vector<FrozenProcessRecord> frozenRecords();  // newest first
    std::set<std::int32_t> frozenPIDSet();
    std::map<std::string, std::int64_t> frozenBaselineByGroup();  // largest figure per group, at least 0
    std::int64_t totalFrozenMemoryBytes();                         // one figure per group

private:
    using Table = std::map<std::int32_t, FrozenProcessRecord>;
    class Transaction;

    // A look at a recorded process that failed: the pid and the error.
    struct LookFailure {
        std::int32_t pid = 0;
        int errnoCode = 0;
    };
    struct Prune {
        bool changed = false;
        std::optional<LookFailure> failure;  // then nothing changed
    };
    // Drops the records of processes that are gone, are not the ones recorded, or are neither
    // stopped nor about to stop (looked at twice: the record is all that would resume it);
    // records from before identities were kept take the identity of a stopped process of ours
    // at their pid. Only a process that is not there (or only a zombie) counts as gone, and a pid
    // that another user's process holds as taken over (kill(pid, 0) tells them apart where /proc
    // shows nothing); a process whose look cannot tell, or one of ours that /proc will not show,
    // keeps its record. When any look fails, every record stays as it was and the failure is
    // returned.
    // Caller holds mutex_.
    Prune pruneLocked();
    // Brings the table up to date for a query and returns holding mutex_: read under a shared
    // flock when that changes nothing in the file, else as a Transaction that writes it.
    std::unique_lock<std::mutex> readForQuery();
    // Takes the file's records as the table when they are all good and none needs dropping;
    // otherwise leaves the table as it was and returns false. Caller holds mutex_.
    bool takeUnchangedFileLocked();
    void notify(const std::string& message);
    struct Resume {
        bool resumed = false;
        int unreadable = 0;  // the error of a look that failed: the record must stay
        std::optional<KeptRecord> kept;  // still stopped, but not to be resumed from here
    };
    // SIGCONT to the process the record names; without a record, to the process at the pid
    // now, unless that one took the pid over from a record that was dropped. Holds mutex_.
    Resume resumeLocked(std::int32_t pid, const FrozenProcessRecord* record);
    // Resumes the recorded processes among `pids` and removes their records, keeping those of
    // processes that could not be looked at or are kept (Resume::kept); writes the file (also
    // when nothing was removed when `writeWhenUnchanged`, unless a record was kept for a failed
    // look) and then throws processUnreadable for the first record kept for a failed look.
    // Returns how many accepted SIGCONT.
    int thawRecordsLocked(Transaction& transaction, const std::vector<std::int32_t>& pids, bool writeWhenUnchanged,
                          std::vector<KeptRecord>* kept);
    // Tells the notice handler and the log of the records a thaw kept; adds them to `out`.
    void reportKept(const std::vector<KeptRecord>& records, std::vector<KeptRecord>* out);
    std::optional<std::string> bootIDForRecords() const {
        return bootID_.empty() ? std::nullopt : std::optional<std::string>(bootID_);
    }

    mutable std::mutex mutex_;
    bool refusingFreezes_ = false;  // guarded by mutex_
    const std::filesystem::path stateFileURL_;
    const NoticeHandler onNotice_;
    const std::string bootID_;  // of this boot; empty when unreadable
    Table recordsByPID_;
    // Pids whose record was dropped because another process (of this start time) has them now.
    std::map<std::int32_t, std::uint64_t> replacedByPID_;
};

}  // namespace hivelo

#pragma once
// Freezes processes with SIGSTOP and thaws them with SIGCONT, and keeps every process it
// stopped in "frozen_pids.json", which the application and the command-line tool share.
//
// The file is the shared truth: every change (and every reload) takes an exclusive flock on its
// sidecar lock file, reads the file, applies the change to what it holds, and writes it back by
// atomic rename, so no program can erase another's records. Signals are sent while that lock is
// held, so the file always matches what the kernel was told. A record names its process by pid,
// start time and boot; a pid taken over by another process is never signalled.
#include "HiveloCore/Processes/AppMemoryGroup.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Processes/ProtectedProcesses.h"

#include <cstdint>
#include <exception>
#include <filesystem>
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
    enum class Kind { protectedProcess, noEligibleProcesses, signalFailed };

    static ProcessFreezeError protectedProcess(std::string name);
    static ProcessFreezeError noEligibleProcesses(std::string name);
    static ProcessFreezeError signalFailed(std::int32_t pid, std::int32_t errnoCode);

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }  // protectedProcess, noEligibleProcesses
    std::int32_t pid() const { return pid_; }           // signalFailed
    std::int32_t errnoCode() const { return errnoCode_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ProcessFreezeError(Kind kind, std::string name, std::int32_t pid, std::int32_t errnoCode);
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
    // Loads the file at once (and prunes it). Without a file: "frozen_pids.json" in the Hivelo
    // folder of the data home, else of the private temporary folder.
    explicit ProcessFreezeService(std::optional<std::filesystem::path> stateFileURL = std::nullopt);
    ProcessFreezeService(const ProcessFreezeService&) = delete;
    ProcessFreezeService& operator=(const ProcessFreezeService&) = delete;

    static std::filesystem::path defaultStateFileURL();
    const std::filesystem::path& stateFileURL() const { return stateFileURL_; }

    // Takes the file's records as the table when the file can be read and decoded; otherwise
    // the table stays as it was. Never fails.
    void reloadFromDisk();

    // The scanner's rule (ProtectedProcesses.h).
    static bool isProtectedProcess(std::int32_t pid, std::string_view name,
                                   const std::optional<std::string>& bundleIdentifier, std::string_view executablePath,
                                   bool isRegularGUIApp, bool isOwnUser);

    // Stops every process of the group that may be signalled. Throws ProcessFreezeError.
    FreezeOperationSummary freezeGroup(const AppMemoryGroup& group);
    // Stops one process. Whether it is the user's is read from the kernel. Throws
    // ProcessFreezeError.
    FrozenProcessRecord freezePID(std::int32_t pid, const std::string& processName, const std::string& groupID,
                                  const std::optional<std::string>& bundleIdentifier, std::int64_t memoryBytes);

    // Thawing never fails: a refused SIGCONT lowers the count, and the record goes all the same.
    bool thawPID(std::int32_t pid);
    int thawGroup(const AppMemoryGroup& group);
    int thawByBundleOrPID(const std::optional<std::string>& bundleIdentifier, std::int32_t pid);
    int thawAll();

    // Each drops the records of processes that no longer exist first.
    std::vector<FrozenProcessRecord> frozenRecords();  // newest first
    std::set<std::int32_t> frozenPIDSet();
    std::map<std::string, std::int64_t> frozenBaselineByGroup();  // largest figure per group, at least 0
    std::int64_t totalFrozenMemoryBytes();                         // one figure per group

private:
    using Table = std::map<std::int32_t, FrozenProcessRecord>;
    class Transaction;

    // Drops the records of processes that are gone or are not the ones recorded; records from
    // before identities were kept take the identity of a stopped process of ours at their pid.
    // Returns whether the table changed. Caller holds mutex_.
    bool pruneLocked();
    void pruneNow();
    // SIGCONT to the process the record names; without a record, to the process at the pid
    // now, unless that one took the pid over from a record that was dropped. Holds mutex_.
    bool resumeLocked(std::int32_t pid, const FrozenProcessRecord* record, const OwnProcess& self);
    std::optional<std::string> bootIDForRecords() const {
        return bootID_.empty() ? std::nullopt : std::optional<std::string>(bootID_);
    }

    std::mutex mutex_;
    const std::filesystem::path stateFileURL_;
    const std::string bootID_;  // of this boot; empty when unreadable
    Table recordsByPID_;
    // Pids whose record was dropped because another process (of this start time) has them now.
    std::map<std::int32_t, std::uint64_t> replacedByPID_;
};

}  // namespace hivelo

#include "HiveloCore/Processes/ProcessFreezeService.h"

#include "HiveloCore/Processes/ProtectedProcesses.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "platform/processes.h"
#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fmt/format.h>

namespace hivelo {
namespace {

constexpr std::size_t kMaxStateFileBytes = 16 * 1024 * 1024;

std::string errnoText(std::int32_t code) {
    // strerrordesc_np: the English text whatever the locale (Qt sets LC_MESSAGES).
    if (const char* text = ::strerrordesc_np(code)) return text;
    return fmt::format("Unknown error {}", code);
}

enum class FileStatus { decoded, missing, unusable, corrupt };

struct StateFile {
    FileStatus status = FileStatus::missing;
    std::vector<FrozenProcessRecord> records;
};

StateFile readStateFile(const std::filesystem::path& file) {
    // Only a regular file of our own that nobody else may rewrite: its records decide which
    // processes receive signals.
    auto read = platform::readPrivateFileChecked(file, kMaxStateFileBytes);
    if (read.verdict == platform::PrivateFileVerdict::missing) return {FileStatus::missing, {}};
    if (read.verdict != platform::PrivateFileVerdict::accepted || !read.contents) return {FileStatus::unusable, {}};
    auto json = platform::json::parse(*read.contents);
    if (!json || !json->is_array()) return {FileStatus::corrupt, {}};
    StateFile state{FileStatus::decoded, {}};
    state.records.reserve(json->size());
    try {
        for (const auto& element : *json) state.records.push_back(FrozenProcessRecord::fromJson(element));
    } catch (const platform::json::DecodeError&) {
        return {FileStatus::corrupt, {}};
    }
    return state;
}

std::string encodeStateFile(const std::map<std::int32_t, FrozenProcessRecord>& table) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& [pid, record] : table) array.push_back(record.toJson());
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string lastPathComponent(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A zombie has ended; only its exit status is left for its parent.
bool isGone(const platform::ProcessInfo& info) { return info.state == 'Z' || info.state == 'X' || info.state == 'x'; }

enum class Verdict { allowed, gone, refused };

struct SignalCheck {
    Verdict verdict = Verdict::refused;
    platform::ProcessInfo info;
};

// Whether a pid may receive a signal at all, from what the kernel says about it: never pid 1
// and below, this program or its parent, kernel threads or another user's processes. Freezing
// also spares the session's critical processes and other copies of this program.
SignalCheck checkSignallable(std::int32_t pid, bool freezing, const OwnProcess& self) {
    if (pid < 2 || pid == self.pid || (self.parentPid >= 2 && pid == self.parentPid)) return {};
    auto& table = platform::processes();
    auto info = table.read(pid);
    if (!info || isGone(*info)) return {Verdict::gone, {}};
    if (info->isKernelThread || info->uid != table.selfUid()) return {};
    if (freezing) {
        std::string exe = quil::decodeUTF8Lossy(table.executablePath(pid));
        if (!self.executablePath.empty() && exe == self.executablePath) return {};
        std::string name = lastPathComponent(exe);
        if (criticalProcessNames().contains(name) || criticalProcessNames().contains(info->comm)) return {};
    }
    return {Verdict::allowed, std::move(*info)};
}

bool sameBoot(const std::optional<std::string>& recorded, const std::string& current) {
    return !recorded || recorded->empty() || current.empty() || *recorded == current;
}

}  // namespace

// ProcessFreezeError

ProcessFreezeError::ProcessFreezeError(Kind kind, std::string name, std::int32_t pid, std::int32_t errnoCode)
    : kind_(kind), name_(std::move(name)), pid_(pid), errnoCode_(errnoCode) {
    switch (kind_) {
    case Kind::protectedProcess:
        description_ = "Protected system or self process cannot be frozen: " + name_;
        break;
    case Kind::noEligibleProcesses:
        description_ = "No freeze-eligible user processes found for " + name_ + ".";
        break;
    case Kind::signalFailed:
        description_ = fmt::format("Signal failed for PID {}: {}", pid_, errnoText(errnoCode_));
        break;
    }
}

ProcessFreezeError ProcessFreezeError::protectedProcess(std::string name) {
    return ProcessFreezeError(Kind::protectedProcess, std::move(name), 0, 0);
}
ProcessFreezeError ProcessFreezeError::noEligibleProcesses(std::string name) {
    return ProcessFreezeError(Kind::noEligibleProcesses, std::move(name), 0, 0);
}
ProcessFreezeError ProcessFreezeError::signalFailed(std::int32_t pid, std::int32_t errnoCode) {
    return ProcessFreezeError(Kind::signalFailed, {}, pid, errnoCode);
}

// One locked read-merge-write of the file. On entry it holds the sidecar flock (taken first,
// so no thread waits for another program while holding the service's mutex) and the mutex,
// takes the file's records as the table and prunes them; on exit it writes the table back when
// anything changed. Signals sent in between are covered by the flock, so another program reads
// the file only once it matches what the kernel was told.
class ProcessFreezeService::Transaction {
public:
    explicit Transaction(ProcessFreezeService& service)
        : service_(service), fileLock_(service.stateFileURL_), lock_(service.mutex_) {
        StateFile file = readStateFile(service_.stateFileURL_);
        status_ = file.status;
        if (file.status == FileStatus::decoded) {
            Table table;
            for (auto& record : file.records) {
                // A record for pid 1 or below could only ever make us signal init or a group.
                if (record.pid < 2) {
                    changed_ = true;
                    continue;
                }
                std::int32_t pid = record.pid;
                if (!table.emplace(pid, std::move(record)).second) changed_ = true;  // first of a pid wins
            }
            service_.recordsByPID_ = std::move(table);
        }
        // A missing, foreign or undecodable file leaves the table as it was.
        if (service_.pruneLocked()) changed_ = true;
    }

    ~Transaction() {
        if (!changed_) return;
        const auto& file = service_.stateFileURL_;
        try {
            if (file.has_parent_path()) platform::ensurePrivateDirectory(file.parent_path());
        } catch (const std::exception&) {
        }
        try {
            // An undecodable file is kept aside rather than overwritten.
            if (status_ == FileStatus::corrupt) platform::moveAsideCorrupt(file);
            platform::writeFileAtomically(file, encodeStateFile(service_.recordsByPID_));
        } catch (const std::exception&) {
            // The table in memory stays right; the next change tries again.
        }
    }

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Table& table() { return service_.recordsByPID_; }
    bool fileWasDecoded() const { return status_ == FileStatus::decoded; }
    void markChanged() { changed_ = true; }

private:
    ProcessFreezeService& service_;
    platform::FileLock fileLock_;
    std::unique_lock<std::mutex> lock_;
    FileStatus status_ = FileStatus::missing;
    bool changed_ = false;
};

ProcessFreezeService::ProcessFreezeService(std::optional<std::filesystem::path> stateFileURL)
    : stateFileURL_(stateFileURL ? std::move(*stateFileURL) : defaultStateFileURL()),
      bootID_(platform::processes().bootId()) {
    reloadFromDisk();
}

std::filesystem::path ProcessFreezeService::defaultStateFileURL() {
    auto base = platform::paths::applicationSupportDirectory();
    std::filesystem::path folder = base ? *base : platform::paths::privateTemporaryDirectory();
    return folder / "Hivelo" / "frozen_pids.json";
}

void ProcessFreezeService::reloadFromDisk() { Transaction transaction(*this); }

bool ProcessFreezeService::isProtectedProcess(std::int32_t pid, std::string_view name,
                                              const std::optional<std::string>& bundleIdentifier,
                                              std::string_view executablePath, bool isRegularGUIApp, bool isOwnUser) {
    return hivelo::isProtectedProcess(pid, name, bundleIdentifier, executablePath, isRegularGUIApp, isOwnUser);
}

bool ProcessFreezeService::pruneLocked() {
    if (recordsByPID_.empty()) return false;
    auto& processes = platform::processes();
    const std::string& boot = bootID_;
    const std::uint32_t ownUid = processes.selfUid();
    bool changed = false;
    for (auto it = recordsByPID_.begin(); it != recordsByPID_.end();) {
        FrozenProcessRecord& record = it->second;
        // Another process at the pid: its start time, to keep it from ever being thawed for
        // this record. None when the pid is free.
        std::optional<std::uint64_t> replacedBy;
        bool keep = false;
        if (!sameBoot(record.bootID, boot)) {
            replacedBy = processes.startTime(record.pid);
        } else if (record.startTime) {
            auto start = processes.startTime(record.pid);
            keep = start && *start == *record.startTime;
            if (!keep) replacedBy = start;
        } else if (auto info = processes.read(record.pid)) {
            // Written before identities were kept: only a stopped process of ours can still be
            // the one that was frozen; it is pinned from now on.
            keep = info->isStopped && !info->isKernelThread && info->uid == ownUid;
            if (keep) {
                record.startTime = info->startTime;
                if (!boot.empty()) record.bootID = boot;
                changed = true;
            } else {
                replacedBy = info->startTime;
            }
        }
        if (keep) {
            ++it;
            continue;
        }
        if (replacedBy) replacedByPID_[record.pid] = *replacedBy;
        it = recordsByPID_.erase(it);
        changed = true;
    }
    return changed;
}

bool ProcessFreezeService::resumeLocked(std::int32_t pid, const FrozenProcessRecord* record, const OwnProcess& self) {
    auto check = checkSignallable(pid, false, self);
    if (check.verdict != Verdict::allowed) return false;
    const std::uint64_t startTime = check.info.startTime;
    if (record && record->startTime) {
        if (*record->startTime != startTime || !sameBoot(record->bootID, bootID_)) return false;
    } else if (auto replaced = replacedByPID_.find(pid);
               replaced != replacedByPID_.end() && replaced->second == startTime) {
        return false;
    }
    return platform::signals().sendIfSameProcess(pid, startTime, platform::ProcessSignal::resume).ok();
}

void ProcessFreezeService::pruneNow() {
    {
        std::lock_guard lock(mutex_);
        if (!pruneLocked()) return;
    }
    // Something ended: take the file's records, prune them the same way and write them back.
    Transaction transaction(*this);
    if (!transaction.fileWasDecoded()) transaction.markChanged();
}

FreezeOperationSummary ProcessFreezeService::freezeGroup(const AppMemoryGroup& group) {
    if (group.isProtected) throw ProcessFreezeError::protectedProcess(group.displayName);
    if (group.pids.empty()) throw ProcessFreezeError::noEligibleProcesses(group.displayName);
    const auto now = std::chrono::system_clock::now();
    const std::int64_t memory = group.effectiveMemoryBytes();
    const OwnProcess self = OwnProcess::current();

    FreezeOperationSummary summary{group.displayName, {}, {}, memory};
    Transaction transaction(*this);
    std::vector<FrozenProcessRecord> records;
    for (std::int32_t pid : group.pids) {
        auto check = checkSignallable(pid, true, self);
        bool signalled =
            check.verdict == Verdict::allowed &&
            platform::signals().sendIfSameProcess(pid, check.info.startTime, platform::ProcessSignal::stop).ok();
        if (!signalled) {
            summary.skippedPIDs.push_back(pid);
            continue;
        }
        summary.signaledPIDs.push_back(pid);
        records.emplace_back(pid, group.id, group.displayName, group.bundleIdentifier, now, memory,
                             check.info.startTime, bootIDForRecords());
    }
    if (summary.signaledPIDs.empty()) throw ProcessFreezeError::noEligibleProcesses(group.displayName);
    for (auto& record : records) {
        replacedByPID_.erase(record.pid);
        transaction.table()[record.pid] = std::move(record);
    }
    transaction.markChanged();
    return summary;
}

FrozenProcessRecord ProcessFreezeService::freezePID(std::int32_t pid, const std::string& processName,
                                                    const std::string& groupID,
                                                    const std::optional<std::string>& bundleIdentifier,
                                                    std::int64_t memoryBytes) {
    const OwnProcess self = OwnProcess::current();
    if (pid < 2 || pid == self.pid || (self.parentPid >= 2 && pid == self.parentPid) ||
        criticalProcessNames().contains(processName) ||
        (bundleIdentifier && criticalBundleIDs().contains(*bundleIdentifier)))
        throw ProcessFreezeError::protectedProcess(processName);

    Transaction transaction(*this);
    auto check = checkSignallable(pid, true, self);
    if (check.verdict == Verdict::gone) throw ProcessFreezeError::signalFailed(pid, ESRCH);
    if (check.verdict != Verdict::allowed) throw ProcessFreezeError::protectedProcess(processName);
    auto outcome = platform::signals().sendIfSameProcess(pid, check.info.startTime, platform::ProcessSignal::stop);
    if (!outcome.ok()) throw ProcessFreezeError::signalFailed(pid, outcome.errnoCode);

    FrozenProcessRecord record(pid, groupID, processName, bundleIdentifier, std::chrono::system_clock::now(),
                               memoryBytes, check.info.startTime, bootIDForRecords());
    replacedByPID_.erase(pid);
    transaction.table()[pid] = record;
    transaction.markChanged();
    return record;
}

bool ProcessFreezeService::thawPID(std::int32_t pid) {
    const OwnProcess self = OwnProcess::current();
    Transaction transaction(*this);
    auto& table = transaction.table();
    auto it = table.find(pid);
    bool accepted = resumeLocked(pid, it == table.end() ? nullptr : &it->second, self);
    if (it != table.end()) table.erase(it);
    transaction.markChanged();
    return accepted;
}

int ProcessFreezeService::thawGroup(const AppMemoryGroup& group) {
    const OwnProcess self = OwnProcess::current();
    Transaction transaction(*this);
    auto& table = transaction.table();
    std::set<std::int32_t> pids(group.pids.begin(), group.pids.end());
    for (const auto& [pid, record] : table)
        if (record.groupID == group.id) pids.insert(pid);
    int count = 0;
    for (std::int32_t pid : pids) {
        auto it = table.find(pid);
        if (resumeLocked(pid, it == table.end() ? nullptr : &it->second, self)) ++count;
        if (it != table.end()) table.erase(it);
    }
    transaction.markChanged();
    return count;
}

int ProcessFreezeService::thawByBundleOrPID(const std::optional<std::string>& bundleIdentifier, std::int32_t pid) {
    const OwnProcess self = OwnProcess::current();
    Transaction transaction(*this);
    auto& table = transaction.table();
    const bool byBundle = bundleIdentifier && !bundleIdentifier->empty();
    std::vector<std::int32_t> matched;
    for (const auto& [recordPID, record] : table)
        if (recordPID == pid || (byBundle && record.bundleIdentifier == *bundleIdentifier)) matched.push_back(recordPID);
    if (matched.empty()) return 0;
    int count = 0;
    for (std::int32_t matchedPID : matched) {
        auto it = table.find(matchedPID);
        if (resumeLocked(matchedPID, &it->second, self)) ++count;
        table.erase(it);
    }
    transaction.markChanged();
    return count;
}

int ProcessFreezeService::thawAll() {
    const OwnProcess self = OwnProcess::current();
    Transaction transaction(*this);
    auto& table = transaction.table();
    int count = 0;
    for (const auto& [pid, record] : table)
        if (resumeLocked(pid, &record, self)) ++count;
    table.clear();
    transaction.markChanged();
    return count;
}

std::vector<FrozenProcessRecord> ProcessFreezeService::frozenRecords() {
    pruneNow();
    std::vector<FrozenProcessRecord> records;
    {
        std::lock_guard lock(mutex_);
        records.reserve(recordsByPID_.size());
        for (const auto& [pid, record] : recordsByPID_) records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.frozenAt > b.frozenAt; });
    return records;
}

std::set<std::int32_t> ProcessFreezeService::frozenPIDSet() {
    pruneNow();
    std::lock_guard lock(mutex_);
    std::set<std::int32_t> pids;
    for (const auto& [pid, record] : recordsByPID_) pids.insert(pid);
    return pids;
}

std::map<std::string, std::int64_t> ProcessFreezeService::frozenBaselineByGroup() {
    pruneNow();
    std::lock_guard lock(mutex_);
    std::map<std::string, std::int64_t> baselines;
    for (const auto& [pid, record] : recordsByPID_) {
        auto& baseline = baselines[record.groupID];  // starts at 0: never below 0
        baseline = std::max(baseline, record.memoryAtFreezeBytes);
    }
    return baselines;
}

std::int64_t ProcessFreezeService::totalFrozenMemoryBytes() {
    std::int64_t total = 0;
    for (const auto& [group, bytes] : frozenBaselineByGroup()) total = saturatingAdd(total, bytes);
    return total;
}

}  // namespace hivelo

#include "HiveloCore/Processes/ProcessFreezeService.h"

#include "HiveloCore/Processes/ProtectedProcesses.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fmt/format.h>

namespace hivelo {
namespace {

// What the file holds: the records that decoded, one per pid, and how many it had.
struct FileRecords {
    bool blank = false;  // holds nothing to lose
    std::vector<FrozenProcessRecord> records;
    std::size_t bad = 0;
    std::size_t total = 0;
};

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Element by element: one bad record must not cost the others. None when the file is not a
// JSON array.
std::optional<FileRecords> decodeRecords(std::string_view bytes) {
    if (isBlank(bytes)) return FileRecords{true, {}, 0, 0};
    FileRecords file;
    std::set<std::int32_t> pids;
    auto take = [&](auto decode) {
        ++file.total;
        try {
            auto record = decode();
            // A pid below 2 could only ever make us signal init or a process group.
            if (record.pid < 2 || !pids.insert(record.pid).second) {
                ++file.bad;
                return;
            }
            file.records.push_back(std::move(record));
        } catch (const platform::json::DecodeError&) {
            ++file.bad;
        }
    };
    // Element by element as read, without the whole document: every command reads this file.
    const bool read = platform::json::readArrayElements(bytes, [&](const platform::json::ObjectMembers* members) {
        take([members] {
            if (!members) throw platform::json::DecodeError("not a JSON object");
            return FrozenProcessRecord::fromMembers(*members);
        });
    });
    if (read) return file;

    file = FileRecords{};
    pids.clear();
    auto json = platform::json::parse(bytes);
    if (!json || !json->is_array()) return std::nullopt;
    for (const auto& element : *json) take([&element] { return FrozenProcessRecord::fromJson(element); });
    return file;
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

enum class Verdict {
    allowed,
    gone,
    refused,
    unreadable,
    hidden,             // ours, but /proc will not show it: what it is cannot be checked
    anotherUser,        // another user's, and readable: never signalled, but its identity can be compared
    mayRunThisProgram,  // the walk up was cut, and what is below it does not rule us out
};

struct SignalCheck {
    Verdict verdict = Verdict::refused;
    platform::ProcessInfo info;
    int errnoCode = 0;  // unreadable: why
    BelowCheck below{};  // mayRunThisProgram: what was found below it
};

// The error that says why a freeze check refused, when it says more than "protected".
std::optional<ProcessFreezeError> reasonedRefusal(std::int32_t pid, const SignalCheck& check) {
    if (check.verdict == Verdict::hidden) return ProcessFreezeError::processHidden(pid);
    if (check.verdict == Verdict::mayRunThisProgram) return ProcessFreezeError::mayRunThisProgram(pid, check.below);
    return std::nullopt;
}

// Processes above an ancestor that could not be read are unknown, and any may be this program's
// terminal: nothing is stopped until they can be read.
void refuseWithoutAllAncestors(const OwnProcess& self) {
    if (!self.unreadAncestor) return;
    if (self.walkLooped)
        throw ProcessFreezeError::ancestorsUnreadable(self.unreadAncestor, "their parent links loop or run too deep");
    throw ProcessFreezeError::processUnreadable(self.unreadAncestor, self.unreadAncestorErrno);
}

// Whether a pid may receive a signal at all, from what the kernel says about it: never pid 1
// and below, kernel threads or another user's processes, nor one of ours that /proc will not
// show (it cannot be told from a process that took its pid). Freezing (`freezingAs` this
// program) also spares this program, the processes above it and its session leader, the
// session's critical processes, other copies of this program and, where the walk up was cut,
// whatever this program may run below. A resume spares none of those: it only undoes a stop.
SignalCheck checkSignallable(std::int32_t pid, const OwnProcess* freezingAs) {
    const bool freezing = freezingAs != nullptr;
    if (pid < 2 || (freezing && freezingAs->isSelfOrAbove(pid))) return {};
    auto& table = platform::processes();
    auto info = table.read(pid);
    if (!info) {
        const FailedLook why = explainFailedLook(pid, info);
        switch (why.kind) {
        case FailedLook::Kind::gone: return {Verdict::gone, {}};
        case FailedLook::Kind::anotherUsers: return {};
        case FailedLook::Kind::oursHidden: return {Verdict::hidden, {}};
        case FailedLook::Kind::failed: return {Verdict::unreadable, {}, why.errnoCode};
        }
    }
    if (isGone(*info)) return {Verdict::gone, {}};
    if (info->isKernelThread) return {};
    if (info->uid != table.selfUid()) return {Verdict::anotherUser, std::move(*info)};
    if (freezing) {
        const OwnProcess& self = *freezingAs;
        std::string exe = quil::decodeUTF8Lossy(table.executablePath(pid));
        if (!self.executablePath.empty() && exe == self.executablePath) return {};
        std::string name = lastPathComponent(exe);
        if (criticalProcessNames().contains(name) || criticalProcessNames().contains(info->comm)) return {};
        if (self.walkCutAt) {
            const BelowCheck below = checkBelow(pid, self);
            if (below.kind != BelowCheck::Kind::clear) return {Verdict::mayRunThisProgram, {}, 0, below};
        }
    }
    return {Verdict::allowed, std::move(*info)};
}

bool sameBoot(const std::optional<std::string>& recorded, const std::string& current) {
    return !recorded || recorded->empty() || current.empty() || *recorded == current;
}

// The time of a freeze as the file keeps it, so a record returned equals the one read back.
platform::dates::TimePoint freezeTime() {
    return platform::dates::fromReferenceSeconds(platform::dates::toReferenceSeconds(std::chrono::system_clock::now()));
}

}  // namespace

// ProcessFreezeError

ProcessFreezeError::ProcessFreezeError(Kind kind, std::string name, std::int32_t pid, std::int32_t errnoCode,
                                       const std::string& reason)
    : kind_(kind), name_(std::move(name)), pid_(pid), errnoCode_(errnoCode) {
    switch (kind_) {
    case Kind::protectedProcess:
        description_ = "Protected system or self process cannot be frozen: " + name_;
        break;
    case Kind::noEligibleProcesses:
        description_ = "No freeze-eligible user processes found for " + name_ + ".";
        break;
    case Kind::signalFailed:
        description_ = fmt::format("Signal failed for PID {}: {}", pid_, platform::errnoDescription(errnoCode_));
        break;
    case Kind::stateFileFailed:
        description_ = fmt::format("The frozen-process file {} cannot be used: {}", name_, reason);
        break;
    case Kind::shuttingDown:
        description_ = "Hivelo is quitting and freezes nothing more: " + name_;
        break;
    case Kind::processUnreadable:
        description_ = reason.empty() ? fmt::format("The state of PID {} could not be read: {}", pid_,
                                                    platform::errnoDescription(errnoCode_))
                                      : fmt::format("The processes above PID {} could not be read: {}", pid_, reason);
        break;
    case Kind::processHidden:
        description_ = fmt::format(
            "PID {} cannot be frozen from here: /proc does not show it to this user and group, so what it is "
            "cannot be checked",
            pid_);
        break;
    case Kind::mayRunThisProgram:
        description_ = fmt::format("PID {} cannot be frozen: {}", pid_, reason);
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
ProcessFreezeError ProcessFreezeError::shuttingDown(std::string name) {
    return ProcessFreezeError(Kind::shuttingDown, std::move(name), 0, 0);
}
ProcessFreezeError ProcessFreezeError::processUnreadable(std::int32_t pid, std::int32_t errnoCode) {
    return ProcessFreezeError(Kind::processUnreadable, {}, pid, errnoCode);
}
ProcessFreezeError ProcessFreezeError::ancestorsUnreadable(std::int32_t pid, const std::string& reason) {
    return ProcessFreezeError(Kind::processUnreadable, {}, pid, ELOOP, reason);
}
ProcessFreezeError ProcessFreezeError::processHidden(std::int32_t pid) {
    return ProcessFreezeError(Kind::processHidden, {}, pid, 0);
}
ProcessFreezeError ProcessFreezeError::mayRunThisProgram(std::int32_t pid, const BelowCheck& below) {
    std::string reason;
    switch (below.kind) {
    case BelowCheck::Kind::runsBelow: reason = "this program runs below it"; break;
    case BelowCheck::Kind::unreadable:
        reason = fmt::format("PID {} below it cannot be read, and this program may run below that", below.at);
        break;
    case BelowCheck::Kind::cannotList:
        reason = "this system does not list the processes below it, and this program may run below it";
        break;
    case BelowCheck::Kind::failed:
        reason = fmt::format("what runs below it could not be read: {}", platform::errnoDescription(below.errnoCode));
        break;
    case BelowCheck::Kind::clear: break;  // refuses nothing: never made into this error
    }
    return ProcessFreezeError(Kind::mayRunThisProgram, {}, pid, below.errnoCode, reason);
}
ProcessFreezeError ProcessFreezeError::stateFileFailed(const std::filesystem::path& file, const std::string& reason) {
    return ProcessFreezeError(Kind::stateFileFailed, file.string(), 0, 0, reason);
}

// One locked read-modify-write of the file. On entry it holds the sidecar flock (taken first,
// so no thread waits for another program while holding the service's mutex) and the mutex,
// has removed the temporary files of killed writers, set aside a file it may not overwrite,
// taken the file's records as the table and pruned them. `commit()` writes the table back when
// anything changed; signals sent in between are covered by the flock, so another program reads
// the file only once it matches what the kernel was told. Throws ProcessFreezeError
// (stateFileFailed) when the file cannot be locked, read, set aside or written.
//
// A thaw goes on when the lock cannot be taken (a link or a folder in its place), since resuming
// is always safe: it takes the records of the file when the trust checks accept it (else the
// table as it was), prunes them, and writes nothing; its commit() then throws, as the records
// of what it resumed cannot be removed.
//
// Nothing at all happens in a folder of another user (a run as root with that user's home): its
// records are that user's, to be resumed by that user, and whatever root wrote or locked there
// would lock that user out.
class ProcessFreezeService::Transaction {
public:
    enum class Purpose { change, thaw };

    explicit Transaction(ProcessFreezeService& service, Purpose purpose = Purpose::change)
        : service_(service), fileLock_(ownStateFile(service.stateFileURL_)) {
        const auto& file = service_.stateFileURL_;
        if (!fileLock_.locked()) {
            lockProblem_ =
                "its lock " + platform::FileLock::lockPathFor(file).string() + " cannot be taken: " + fileLock_.errorText();
            if (purpose != Purpose::thaw) throw ProcessFreezeError::stateFileFailed(file, lockProblem_);
            lock_ = std::unique_lock(service_.mutex_);
            readWithoutLock();
            return;
        }
        lock_ = std::unique_lock(service_.mutex_);
        platform::removeStaleTemporaryFiles(file);

        // Only a regular file of our own that nobody else may rewrite is read: its records decide
        // which processes receive signals. Anything else is set aside unread.
        const quil::QuilStateFile stateFile(file);
        auto loaded = stateFile.load(decodeRecords);
        using Status = quil::QuilStateFile::Status;
        if (loaded.status == Status::notRegular) throw ProcessFreezeError::stateFileFailed(file, "it is not a regular file");
        if (loaded.status == Status::unreadable)
            throw ProcessFreezeError::stateFileFailed(file, platform::errnoDescription(loaded.errnoCode));
        std::string problem;
        if (loaded.status == Status::refused) problem = loaded.why;
        if (loaded.status == Status::undecodable) problem = "it is not a JSON array of records";
        // A missing, blank, refused or undecodable file leaves the table as it was.
        if (loaded.value && !loaded.value->blank) {
            Table table;
            for (auto& record : loaded.value->records) table.emplace(record.pid, std::move(record));
            service_.recordsByPID_ = std::move(table);
            if (loaded.value->bad > 0)
                problem = fmt::format("{} of its {} records could not be used", loaded.value->bad, loaded.value->total);
        }
        bool setAside = false;
        if (!problem.empty()) {
            std::filesystem::path aside;
            try {
                aside = stateFile.setAside(loaded.asideTag());
            } catch (const std::system_error& error) {
                throw ProcessFreezeError::stateFileFailed(
                    file, problem + ", and it cannot be set aside: " + platform::failureText(error));
            }
            service_.notify(fmt::format("The frozen-process file {} was set aside as {} because {}.", file.string(),
                                        aside.string(), problem));
            setAside = true;
            changed_ = true;
        }
        const Prune prune = service_.pruneLocked();
        if (prune.changed) changed_ = true;
        // The good records must not stay only in the copy that was set aside.
        if (setAside) commit();
        // A thaw goes on with every record kept, and looks at those it resumes itself.
        if (prune.failure && purpose != Purpose::thaw)
            throw ProcessFreezeError::processUnreadable(prune.failure->pid, prune.failure->errnoCode);
    }

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    static const std::filesystem::path& ownStateFile(const std::filesystem::path& file) {
        if (auto foreign = platform::foreignFolder(file.parent_path()))
            throw ProcessFreezeError::stateFileFailed(file, platform::describe(*foreign));
        return file;
    }

    Table& table() { return service_.recordsByPID_; }
    // The service's mutex, still held, for a caller that reads the table after the file lock
    // is released.
    std::unique_lock<std::mutex> releaseMutex() { return std::move(lock_); }
    void markChanged() { changed_ = true; }

    // Writes the table and syncs it when anything changed.
    void commit() {
        const auto& file = service_.stateFileURL_;
        if (!lockProblem_.empty()) throw ProcessFreezeError::stateFileFailed(file, lockProblem_);
        if (!changed_) return;
        try {
            quil::QuilStateFile(file).write(encodeStateFile(service_.recordsByPID_));
        } catch (const std::system_error& error) {
            throw ProcessFreezeError::stateFileFailed(file, platform::failureText(error));
        }
        changed_ = false;
    }

private:
    void readWithoutLock() {
        // Only a file the trust checks accept may pick processes to signal; one that holds
        // nothing, or cannot be used, leaves the table as it was.
        auto loaded = quil::QuilStateFile(service_.stateFileURL_).load(decodeRecords);
        if (loaded.status == quil::QuilStateFile::Status::decoded && !loaded.value->blank) {
            Table table;
            for (auto& record : loaded.value->records) table.emplace(record.pid, std::move(record));
            service_.recordsByPID_ = std::move(table);
        }
        service_.pruneLocked();
    }

    ProcessFreezeService& service_;
    platform::FileLock fileLock_;
    std::unique_lock<std::mutex> lock_;
    bool changed_ = false;
    std::string lockProblem_;  // why the lock could not be taken; then nothing is written
};

ProcessFreezeService::ProcessFreezeService(std::optional<std::filesystem::path> stateFileURL,
                                           NoticeHandler onNotice, Loading loading)
    : stateFileURL_(stateFileURL ? std::move(*stateFileURL) : defaultStateFileURL()),
      onNotice_(std::move(onNotice)),
      bootID_(platform::processes().bootId()) {
    if (loading == Loading::atOnce) reloadFromDisk();
}

std::filesystem::path ProcessFreezeService::defaultStateFileURL() {
    return platform::paths::hiveloFolder(platform::paths::applicationSupportDirectory()) / "frozen_pids.json";
}

void ProcessFreezeService::reloadFromDisk() {
    try {
        readForQuery();
    } catch (const ProcessFreezeError&) {
        // Every later operation takes the lock and reads the file again, and reports this.
    }
}

bool ProcessFreezeService::takeUnchangedFileLocked() {
    using Status = quil::QuilStateFile::Status;
    auto loaded = quil::QuilStateFile(stateFileURL_).load(decodeRecords);
    if (loaded.status != Status::missing && loaded.status != Status::decoded) return false;
    if (loaded.value && loaded.value->bad > 0) return false;
    Table before = recordsByPID_;
    // A missing or blank file leaves the table as it was, as a Transaction does.
    if (loaded.value && !loaded.value->blank) {
        Table table;
        for (auto& record : loaded.value->records) table.emplace(record.pid, std::move(record));
        recordsByPID_ = std::move(table);
    }
    const Prune prune = pruneLocked();
    if (!prune.changed && !prune.failure) return true;
    recordsByPID_ = std::move(before);
    if (prune.failure) throw ProcessFreezeError::processUnreadable(prune.failure->pid, prune.failure->errnoCode);
    return false;
}

std::unique_lock<std::mutex> ProcessFreezeService::readForQuery() {
    {
        const platform::FileLock fileLock(stateFileURL_, platform::FileLock::Mode::sharedExisting);
        // Without a lock file no writer has come yet; with one that cannot be taken, the
        // Transaction below says why.
        if (fileLock.locked() || fileLock.error() == ENOENT) {
            std::unique_lock lock(mutex_);
            if (takeUnchangedFileLocked()) return lock;
        }
    }
    Transaction transaction(*this);
    transaction.commit();
    return transaction.releaseMutex();
}

void ProcessFreezeService::notify(const std::string& message) {
    quil::QuilAppLogger::shared("Hivelo").warn(message, "freeze");
    if (onNotice_) onNotice_(message);
}

bool ProcessFreezeService::isProtectedProcess(std::int32_t pid, std::string_view name,
                                              const std::optional<std::string>& bundleIdentifier,
                                              std::string_view executablePath, bool isRegularGUIApp, bool isOwnUser) {
    return hivelo::isProtectedProcess(pid, name, bundleIdentifier, executablePath, isRegularGUIApp, isOwnUser);
}

ProcessFreezeService::Prune ProcessFreezeService::pruneLocked() {
    if (recordsByPID_.empty()) return {};
    auto& processes = platform::processes();
    const std::string& boot = bootID_;
    const std::uint32_t ownUid = processes.selfUid();
    // Decided for every record first and applied after: a look that fails leaves all as it was.
    std::vector<std::int32_t> dropped;
    std::map<std::int32_t, std::uint64_t> replaced;  // of the dropped: the start time of the pid's new process
    std::map<std::int32_t, std::uint64_t> pinned;    // records from before identities were kept
    // A look without a reading. One that cannot tell in time keeps the record (threads leaving
    // all the while: a later look decides), and so does one of ours that /proc hides from this
    // program (kill(pid, 0) succeeds): it cannot be checked, so it is never signalled, and where
    // /proc shows it a thaw resumes it. One that is gone, or another user's process that has the
    // pid now (the one recorded was ours and could be read), loses it. Any other look failed, and
    // so does the prune, with its error.
    struct Missing {
        bool keep = false;
        int failure = 0;
    };
    const auto missing = [](std::int32_t pid, const auto& look) -> Missing {
        if (look.couldNotTell()) return {true, 0};
        const FailedLook why = explainFailedLook(pid, look);
        switch (why.kind) {
        case FailedLook::Kind::oursHidden: return {true, 0};
        case FailedLook::Kind::failed: return {false, why.errnoCode};
        case FailedLook::Kind::gone:
        case FailedLook::Kind::anotherUsers: return {false, 0};
        }
        return {false, EIO};
    };
    for (const auto& [pid, record] : recordsByPID_) {
        // Another process at the pid: its start time, to keep it from ever being thawed for
        // this record. None when the pid is free.
        std::optional<std::uint64_t> replacedBy;
        bool keep = false;
        if (record.startTime && sameBoot(record.bootID, boot)) {
            // A stop sent before this look always shows in it, as stopped or as landing: the
            // program that froze the process sent it while it held the file's lock.
            const auto stop = processes.stopState(pid);
            if (!stop) {
                const Missing why = missing(pid, stop);
                if (why.failure) return {false, LookFailure{pid, why.failure}};
                if (why.keep) continue;
                // Gone, or taken over.
            } else if (stop->hasEnded) {
                // Gone: the record has nothing left to resume.
            } else if (stop->startTime != *record.startTime) {
                replacedBy = stop->startTime;
            } else {
                // A process that runs again (a thaw that was cut short, or SIGCONT from
                // elsewhere) is no longer frozen, nor is one whose freeze was cut short before
                // its signal.
                keep = stop->isStoppedOrStopping();
                if (!keep) {
                    // Its record is the only thing that would ever resume it: one more look
                    // before letting it go, in case the first missed a stop held by a thread
                    // other than the main one.
                    const auto again = processes.stopState(pid);
                    if (!again) {
                        const Missing why = missing(pid, again);
                        if (why.failure) return {false, LookFailure{pid, why.failure}};
                        keep = why.keep;
                    } else {
                        keep = !again->hasEnded && again->startTime == *record.startTime &&
                               again->isStoppedOrStopping();
                    }
                }
            }
        } else {
            auto info = processes.read(pid);
            if (!info) {
                const Missing why = missing(pid, info);
                if (why.failure) return {false, LookFailure{pid, why.failure}};
                if (why.keep) continue;
            }
            if (info && isGone(*info)) info.reset();
            if (!info) {
                // Gone.
            } else if (!sameBoot(record.bootID, boot)) {
                replacedBy = info->startTime;
            } else {
                // Written before identities were kept: only a stopped process of ours can still
                // be the one that was frozen; it is pinned from now on.
                keep = info->isStopped && !info->isKernelThread && info->uid == ownUid;
                if (keep) pinned[pid] = info->startTime;
                else replacedBy = info->startTime;
            }
        }
        if (keep) continue;
        dropped.push_back(pid);
        if (replacedBy) replaced[pid] = *replacedBy;
    }
    for (const auto& [pid, startTime] : pinned) {
        FrozenProcessRecord& record = recordsByPID_.at(pid);
        record.startTime = startTime;
        if (!boot.empty()) record.bootID = boot;
    }
    for (std::int32_t pid : dropped) recordsByPID_.erase(pid);
    for (const auto& [pid, startTime] : replaced) replacedByPID_[pid] = startTime;
    return {!dropped.empty() || !pinned.empty(), std::nullopt};
}

ProcessFreezeService::Resume ProcessFreezeService::resumeLocked(std::int32_t pid, const FrozenProcessRecord* record) {
    auto check = checkSignallable(pid, nullptr);
    if (check.verdict == Verdict::unreadable) return {false, check.errnoCode, std::nullopt};
    if (check.verdict == Verdict::hidden) return {false, 0, KeptRecord{pid, KeptRecord::Reason::hidden}};
    const bool isRecorded = record && record->startTime && *record->startTime == check.info.startTime &&
                            sameBoot(record->bootID, bootID_);
    // Another user's process: never signalled. When it is the very process that was frozen, the
    // record is all that can still resume it; any other has taken the pid over.
    if (check.verdict == Verdict::anotherUser)
        return isRecorded ? Resume{false, 0, KeptRecord{pid, KeptRecord::Reason::anotherUser}} : Resume{};
    if (check.verdict != Verdict::allowed) return {};
    const std::uint64_t startTime = check.info.startTime;
    if (record && record->startTime) {
        if (!isRecorded) return {};
    } else if (auto replaced = replacedByPID_.find(pid);
               replaced != replacedByPID_.end() && replaced->second == startTime) {
        return {};
    }
    const auto outcome = platform::signals().sendIfSameProcess(pid, startTime, platform::ProcessSignal::resume);
    // Not sent because the process could not be looked at (no descriptor for its pidfd): it is
    // still stopped, and only its record can resume it later.
    if (outcome.result == platform::SignalResult::otherError)
        return {false, outcome.errnoCode ? outcome.errnoCode : EIO, std::nullopt};
    // Refused although it is ours and the one recorded (a security module may refuse): it stays
    // stopped, so its record stays too.
    if (outcome.result == platform::SignalResult::notPermitted && record)
        return {false, 0, KeptRecord{pid, KeptRecord::Reason::refused, outcome.errnoCode ? outcome.errnoCode : EPERM}};
    return {outcome.ok(), 0, std::nullopt};
}

FreezeOperationSummary ProcessFreezeService::freezeGroup(const AppMemoryGroup& group) {
    if (group.isProtected) throw ProcessFreezeError::protectedProcess(group.displayName);
    if (group.pids.empty()) throw ProcessFreezeError::noEligibleProcesses(group.displayName);
    const auto now = freezeTime();
    const std::int64_t memory = group.effectiveMemoryBytes();
    const OwnProcess self = OwnProcess::current();
    refuseWithoutAllAncestors(self);

    Transaction transaction(*this);
    if (refusingFreezes_) throw ProcessFreezeError::shuttingDown(group.displayName);
    auto& table = transaction.table();
    struct Candidate {
        std::int32_t pid;
        std::uint64_t startTime;
        std::optional<FrozenProcessRecord> previous;  // put back when the signal fails
    };
    std::vector<Candidate> candidates;
    std::optional<ProcessFreezeError> refusal;  // the first that says why a process was passed over
    for (std::int32_t pid : group.pids) {
        if (std::any_of(candidates.begin(), candidates.end(), [&](const auto& c) { return c.pid == pid; })) continue;
        auto check = checkSignallable(pid, &self);
        if (!refusal) refusal = reasonedRefusal(pid, check);
        if (check.verdict != Verdict::allowed) continue;
        std::optional<FrozenProcessRecord> previous;
        if (auto it = table.find(pid); it != table.end()) previous = it->second;
        candidates.push_back({pid, check.info.startTime, std::move(previous)});
    }
    if (candidates.empty()) {
        if (refusal) throw *refusal;
        throw ProcessFreezeError::noEligibleProcesses(group.displayName);
    }

    // Recorded and synced before any signal: if this fails, nothing was stopped.
    for (const auto& candidate : candidates)
        table[candidate.pid] = FrozenProcessRecord(candidate.pid, group.id, group.displayName, group.bundleIdentifier,
                                                   now, memory, candidate.startTime, bootIDForRecords());
    transaction.markChanged();
    transaction.commit();

    std::set<std::int32_t> signalled;
    bool someRefused = false;
    for (const auto& candidate : candidates) {
        if (platform::signals()
                .sendIfSameProcess(candidate.pid, candidate.startTime, platform::ProcessSignal::stop)
                .ok()) {
            signalled.insert(candidate.pid);
            replacedByPID_.erase(candidate.pid);
            continue;
        }
        someRefused = true;
        if (candidate.previous) table[candidate.pid] = *candidate.previous;
        else table.erase(candidate.pid);
    }
    if (someRefused) {
        transaction.markChanged();
        try {
            transaction.commit();
        } catch (const ProcessFreezeError&) {
            // The records left over name processes that run: the next operation drops them.
        }
    }
    if (signalled.empty()) throw ProcessFreezeError::noEligibleProcesses(group.displayName);

    FreezeOperationSummary summary{group.displayName, {}, {}, memory};
    for (std::int32_t pid : group.pids) {
        if (signalled.contains(pid)) {
            if (std::find(summary.signaledPIDs.begin(), summary.signaledPIDs.end(), pid) == summary.signaledPIDs.end())
                summary.signaledPIDs.push_back(pid);
        } else {
            summary.skippedPIDs.push_back(pid);
        }
    }
    return summary;
}

FrozenProcessRecord ProcessFreezeService::freezePID(std::int32_t pid, const std::string& processName,
                                                    const std::string& groupID,
                                                    const std::optional<std::string>& bundleIdentifier,
                                                    std::int64_t memoryBytes) {
    const OwnProcess self = OwnProcess::current();
    if (pid < 2 || self.isSelfOrAbove(pid) || criticalProcessNames().contains(processName) ||
        (bundleIdentifier && criticalBundleIDs().contains(*bundleIdentifier)))
        throw ProcessFreezeError::protectedProcess(processName);
    refuseWithoutAllAncestors(self);

    Transaction transaction(*this);
    if (refusingFreezes_) throw ProcessFreezeError::shuttingDown(processName);
    auto check = checkSignallable(pid, &self);
    if (check.verdict == Verdict::unreadable) throw ProcessFreezeError::processUnreadable(pid, check.errnoCode);
    if (check.verdict == Verdict::gone) throw ProcessFreezeError::signalFailed(pid, ESRCH);
    if (auto refusal = reasonedRefusal(pid, check)) throw *refusal;
    if (check.verdict != Verdict::allowed) throw ProcessFreezeError::protectedProcess(processName);

    auto& table = transaction.table();
    std::optional<FrozenProcessRecord> previous;
    if (auto it = table.find(pid); it != table.end()) previous = it->second;
    FrozenProcessRecord record(pid, groupID, processName, bundleIdentifier, freezeTime(), memoryBytes,
                               check.info.startTime, bootIDForRecords());
    // Recorded and synced before the signal: if this fails, nothing was stopped.
    table[pid] = record;
    transaction.markChanged();
    transaction.commit();

    auto outcome = platform::signals().sendIfSameProcess(pid, check.info.startTime, platform::ProcessSignal::stop);
    if (!outcome.ok()) {
        if (previous) table[pid] = *previous;
        else table.erase(pid);
        transaction.markChanged();
        try {
            transaction.commit();
        } catch (const ProcessFreezeError&) {
            // The record left over names a process that runs: the next operation drops it.
        }
        throw ProcessFreezeError::signalFailed(pid, outcome.errnoCode);
    }
    replacedByPID_.erase(pid);
    return record;
}

void ProcessFreezeService::refuseNewFreezes() {
    std::lock_guard lock(mutex_);
    refusingFreezes_ = true;
}

bool ProcessFreezeService::isRefusingFreezes() const {
    std::lock_guard lock(mutex_);
    return refusingFreezes_;
}

bool ProcessFreezeService::thawPID(std::int32_t pid, std::vector<KeptRecord>* kept) {
    Transaction transaction(*this, Transaction::Purpose::thaw);
    auto& table = transaction.table();
    auto it = table.find(pid);
    // Resumed first, forgotten after: cut short in between, a record of a running process is
    // left, which the next operation drops.
    const Resume resume = resumeLocked(pid, it == table.end() ? nullptr : &it->second);
    if (resume.unreadable) {
        transaction.commit();  // what the prune dropped, if anything; the record stays
        throw ProcessFreezeError::processUnreadable(pid, resume.unreadable);
    }
    if (resume.kept && it != table.end()) {
        transaction.commit();  // what the prune dropped, if anything; the record stays
        reportKept({*resume.kept}, kept);
        return false;
    }
    if (it != table.end()) table.erase(it);
    transaction.markChanged();
    transaction.commit();
    return resume.resumed;
}

int ProcessFreezeService::thawRecordsLocked(Transaction& transaction, const std::vector<std::int32_t>& pids,
                                            bool writeWhenUnchanged, std::vector<KeptRecord>* kept) {
    auto& table = transaction.table();
    int count = 0;
    bool removed = false;
    std::optional<ProcessFreezeError> failure;  // the first record kept for a look that failed
    std::vector<KeptRecord> keptHere;
    for (std::int32_t pid : pids) {
        auto it = table.find(pid);
        if (it == table.end()) continue;
        const Resume resume = resumeLocked(pid, &it->second);
        if (resume.unreadable) {
            // Kept: a later thaw resumes it.
            if (!failure) failure = ProcessFreezeError::processUnreadable(pid, resume.unreadable);
            continue;
        }
        if (resume.kept) {
            keptHere.push_back(*resume.kept);
            continue;
        }
        if (resume.resumed) ++count;
        table.erase(it);
        removed = true;
    }
    if (removed || (writeWhenUnchanged && !failure)) transaction.markChanged();
    transaction.commit();
    if (!keptHere.empty()) reportKept(keptHere, kept);
    if (failure) throw *failure;
    return count;
}

std::string ProcessFreezeService::keptNotice(const std::vector<KeptRecord>& records) {
    std::string message = keptRecordsText(records).en + ".";
    std::vector<std::int32_t> hidden;
    for (const auto& record : records)
        if (record.reason == KeptRecord::Reason::hidden) hidden.push_back(record.pid);
    // The same user and group never see a process that is not dumpable under hidepid: only a
    // /proc without it, or the group its gid= option names, does.
    if (!hidden.empty()) {
        const bool one = hidden.size() == 1;
        const char* it = one ? "it" : "them";
        message += fmt::format(" /proc does not show {} {} to this user and group. Thaw {} where /proc shows {}: under "
                               "the group that froze {}, if that is another; for a process that is not dumpable, with "
                               "/proc mounted without hidepid, or as a member of the group its gid= option names.",
                               one ? "PID" : "PIDs", fmt::join(hidden, ", "), it, it, it);
    }
    return message;
}

void ProcessFreezeService::reportKept(const std::vector<KeptRecord>& records, std::vector<KeptRecord>* out) {
    notify(keptNotice(records));
    if (out) out->insert(out->end(), records.begin(), records.end());
}

int ProcessFreezeService::thawGroup(const AppMemoryGroup& group, std::vector<KeptRecord>* kept) {
    Transaction transaction(*this, Transaction::Purpose::thaw);
    // Only what this program stopped: the group's processes that have a record (under any
    // group, such as one frozen alone) and every record of the group. A process of the group
    // stopped by someone else stays stopped and is not counted.
    const std::set<std::int32_t> members(group.pids.begin(), group.pids.end());
    std::vector<std::int32_t> pids;
    for (const auto& [pid, record] : transaction.table())
        if (record.groupID == group.id || members.contains(pid)) pids.push_back(pid);
    return thawRecordsLocked(transaction, pids, true, kept);
}

int ProcessFreezeService::thawByBundleOrPID(const std::optional<std::string>& bundleIdentifier, std::int32_t pid,
                                            std::vector<KeptRecord>* kept) {
    Transaction transaction(*this, Transaction::Purpose::thaw);
    const bool byBundle = bundleIdentifier && !bundleIdentifier->empty();
    std::vector<std::int32_t> matched;
    for (const auto& [recordPID, record] : transaction.table())
        if (recordPID == pid || (byBundle && record.bundleIdentifier == *bundleIdentifier)) matched.push_back(recordPID);
    return thawRecordsLocked(transaction, matched, false, kept);  // writes only when something changed
}

int ProcessFreezeService::thawAll(std::vector<KeptRecord>* kept) {
    Transaction transaction(*this, Transaction::Purpose::thaw);
    std::vector<std::int32_t> pids;
    for (const auto& [pid, record] : transaction.table()) pids.push_back(pid);
    return thawRecordsLocked(transaction, pids, true, kept);
}

std::vector<FrozenProcessRecord> ProcessFreezeService::frozenRecords() {
    std::vector<FrozenProcessRecord> records;
    {
        const auto lock = readForQuery();
        records.reserve(recordsByPID_.size());
        for (const auto& [pid, record] : recordsByPID_) records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.frozenAt > b.frozenAt; });
    return records;
}

std::set<std::int32_t> ProcessFreezeService::frozenPIDSet() {
    const auto lock = readForQuery();
    std::set<std::int32_t> pids;
    for (const auto& [pid, record] : recordsByPID_) pids.insert(pid);
    return pids;
}

std::map<std::string, std::int64_t> ProcessFreezeService::frozenBaselineByGroup() {
    const auto lock = readForQuery();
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

#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "Platform/src/linux/processes.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "helpers/FreezeStateFaults.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using hivelo::AppMemoryGroup;
using hivelo::FrozenProcessRecord;
using hivelo::KeptRecord;
using hivelo::keptRecordsText;
using hivelo::ProcessFreezeError;
using hivelo::ProcessFreezeService;
using platform::ProcessSignal;
using platform::SignalResult;
using platform::testing::FakeJournal;
using platform::testing::FakeProcessTable;
using platform::testing::FakeSignals;
using platform::testing::readTextFile;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
using json = nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

AppMemoryGroup makeGroup(std::string id, std::vector<std::int32_t> pids, std::int64_t footprint = 0,
                         std::int64_t resident = 0, std::optional<std::string> bundle = std::nullopt) {
    AppMemoryGroup group;
    group.id = std::move(id);
    group.displayName = "Name of " + group.id;
    group.bundleIdentifier = std::move(bundle);
    group.pids = std::move(pids);
    group.totalFootprintBytes = footprint;
    group.totalResidentBytes = resident;
    return group;
}

std::set<std::int32_t> pidsInFile(const fs::path& file) {
    auto parsed = platform::json::parse(readTextFile(file));
    std::set<std::int32_t> pids;
    if (!parsed || !parsed->is_array()) {
        ADD_FAILURE() << "not a JSON array: " << readTextFile(file);
        return pids;
    }
    for (const auto& element : *parsed) pids.insert(element.at("pid").get<std::int32_t>());
    return pids;
}

// Changes whenever the file is replaced (every write is a rename of a new file).
ino_t inodeOf(const fs::path& file) {
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The shared logger keeps the folder it was created with for the rest of the process; created
// here first, the service's warnings land in a folder that outlives every test.
quil::QuilAppLogger& hiveloLogger() {
    static TempDir logHome;
    static quil::QuilAppLogger& logger = [] {
        platform::testing::ScopedEnv dataHome("XDG_DATA_HOME", logHome.path().string());
        return std::ref(quil::QuilAppLogger::shared("Hivelo"));
    }();
    return logger;
}

bool journalHasFreezeWarning(const FakeJournal& journal, const std::string& text) {
    for (const auto& entry : journal.entries())
        if (entry.identifier == "com.nivaro.hivelo" && entry.message.find("[freeze]") != std::string::npos &&
            entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

template <class F>
ProcessFreezeError freezeError(F&& operation) {
    try {
        operation();
    } catch (const ProcessFreezeError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProcessFreezeError";
    return ProcessFreezeError::noEligibleProcesses("");
}

// ---------------------------------------------------------------------------------------------
// The record

TEST(FrozenProcessRecord, EncodesKeysInFieldOrderAndOnlyPresentOptionals) {
    auto at = platform::dates::fromReferenceSeconds(700000000.5);
    FrozenProcessRecord bare(77, "org.example.A", "A", std::nullopt, at, 1234);
    EXPECT_EQ(bare.id, 77);
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":77,"pid":77,"groupID":"org.example.A","appName":"A","frozenAt":700000000.5,)"
              R"("memoryAtFreezeBytes":1234})");

    FrozenProcessRecord full(78, "g", "B", "org.example.B", at, -5, 123456789012ULL, "boot-1");
    EXPECT_EQ(full.toJson().dump(),
              R"({"id":78,"pid":78,"groupID":"g","appName":"B","bundleIdentifier":"org.example.B",)"
              R"("frozenAt":700000000.5,"memoryAtFreezeBytes":-5,"startTime":123456789012,"bootID":"boot-1"})");

    for (const auto& record : {bare, full}) EXPECT_EQ(FrozenProcessRecord::fromJson(json::parse(record.toJson().dump())), record);
}

TEST(FrozenProcessRecord, DecodingIsStrictExceptForTheOptionalKeys) {
    const json base = {{"id", 5},           {"pid", 5},         {"groupID", "g"},
                       {"appName", "App"},  {"frozenAt", 10.25}, {"memoryAtFreezeBytes", 99}};
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool decodes;
        std::function<bool(const FrozenProcessRecord&)> check = [](const auto&) { return true; };
    };
    const std::vector<Case> cases = {
        {"complete", [](json&) {}, true,
         [](const auto& r) { return r.pid == 5 && !r.bundleIdentifier && !r.startTime && !r.bootID; }},
        {"null bundle identifier", [](json& j) { j["bundleIdentifier"] = nullptr; }, true,
         [](const auto& r) { return !r.bundleIdentifier; }},
        {"bundle identifier of another type", [](json& j) { j["bundleIdentifier"] = 3; }, false},
        {"id read, not recomputed", [](json& j) { j["id"] = 6; }, true, [](const auto& r) { return r.id == 6; }},
        {"unknown key ignored", [](json& j) { j["extra"] = {1, 2}; }, true},
        {"identity keys", [](json& j) { j["startTime"] = 42; j["bootID"] = "b"; }, true,
         [](const auto& r) { return r.startTime == 42u && r.bootID == "b"; }},
        {"null identity keys", [](json& j) { j["startTime"] = nullptr; j["bootID"] = nullptr; }, true,
         [](const auto& r) { return !r.startTime && !r.bootID; }},
        {"negative start time", [](json& j) { j["startTime"] = -1; }, false},
        {"missing id", [](json& j) { j.erase("id"); }, false},
        {"missing pid", [](json& j) { j.erase("pid"); }, false},
        {"missing groupID", [](json& j) { j.erase("groupID"); }, false},
        {"missing appName", [](json& j) { j.erase("appName"); }, false},
        {"missing frozenAt", [](json& j) { j.erase("frozenAt"); }, false},
        {"missing memory", [](json& j) { j.erase("memoryAtFreezeBytes"); }, false},
        {"pid beyond 32 bits", [](json& j) { j["pid"] = 2147483648LL; }, false},
        {"date as text", [](json& j) { j["frozenAt"] = "2024-01-01T00:00:00Z"; }, false},
        {"null appName", [](json& j) { j["appName"] = nullptr; }, false},
    };
    for (const auto& c : cases) {
        json j = base;
        c.change(j);
        // The service reads the file element by element: from the text, the record reads alike.
        std::optional<FrozenProcessRecord> fromText;
        bool refused = false;
        const bool read = platform::json::readArrayElements(json::array({j}).dump(), [&](const auto* members) {
            ASSERT_TRUE(members);
            try {
                fromText = FrozenProcessRecord::fromMembers(*members);
            } catch (const platform::json::DecodeError&) {
                refused = true;
            }
        });
        ASSERT_TRUE(read) << c.name;
        if (c.decodes) {
            auto record = FrozenProcessRecord::fromJson(j);
            EXPECT_TRUE(c.check(record)) << c.name;
            EXPECT_EQ(fromText, record) << c.name;
        } else {
            EXPECT_THROW(FrozenProcessRecord::fromJson(j), platform::json::DecodeError) << c.name;
            EXPECT_TRUE(refused) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The service against a scripted process table (own process 4242, parent 4241, uid 1000)

// What a thaw kept, as every surface tells it: one clause per reason (and error), pids in the
// order met, the plural where there are several.
TEST(KeptRecordsText, OneClausePerReasonInBothLanguages) {
    using Reason = KeptRecord::Reason;
    const struct Case {
        std::vector<KeptRecord> kept;
        std::string en, tr;
    } cases[] = {
        {{{5, Reason::hidden}},
         "PID 5 cannot be checked from here and is still recorded",
         "PID 5 buradan denetlenemiyor, kaydı korunuyor"},
        {{{6, Reason::refused, EPERM}, {9, Reason::refused, EPERM}},
         "PIDs 6, 9 could not be resumed (Operation not permitted) and are still recorded",
         "PID 6, 9 uyandırılamadı (Operation not permitted), kayıtları korunuyor"},
        {{{7, Reason::anotherUser}, {5, Reason::hidden}, {8, Reason::refused, EACCES}, {4, Reason::anotherUser}},
         "PIDs 7, 4 now belong to another user and are still recorded; PID 5 cannot be checked from here and is "
         "still recorded; PID 8 could not be resumed (Permission denied) and is still recorded",
         "PID 7, 4 artık başka bir kullanıcıya ait, kayıtları korunuyor; PID 5 buradan denetlenemiyor, kaydı "
         "korunuyor; PID 8 uyandırılamadı (Permission denied), kaydı korunuyor"},
        {{{6, Reason::refused, EPERM}, {7, Reason::refused, EACCES}},
         "PID 6 could not be resumed (Operation not permitted) and is still recorded; PID 7 could not be resumed "
         "(Permission denied) and is still recorded",
         "PID 6 uyandırılamadı (Operation not permitted), kaydı korunuyor; PID 7 uyandırılamadı (Permission denied), "
         "kaydı korunuyor"},
    };
    for (const auto& c : cases) {
        const auto text = keptRecordsText(c.kept);
        EXPECT_EQ(text.en, c.en);
        EXPECT_EQ(text.tr, c.tr);
    }
}

class FreezeServiceWithFakes : public ::testing::Test {
protected:
    FreezeServiceWithFakes() { hiveloLogger(); }

    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
    TempDir dir;
    FakeProcessTable table;
    FakeSignals signals{&table};
    platform::ScopedOverride<platform::ProcessTable> tableOverride{table};
    platform::ScopedOverride<platform::Signals> signalsOverride{signals};
    fs::path file = dir / "Hivelo" / "frozen_pids.json";

    void add(std::int32_t pid, std::string comm = "worker", std::uint32_t uid = 1000, std::uint64_t start = 1000,
             std::string exe = {}) {
        if (exe.empty()) exe = "/usr/bin/" + comm;
        table.add(FakeProcessTable::process(pid, std::move(comm), uid, 0, start), std::move(exe));
    }
    // A process this service (or another program) froze earlier.
    void addStopped(std::int32_t pid, std::string comm = "worker", std::uint64_t start = 1000) {
        add(pid, std::move(comm), 1000, start);
        table.update(pid, [](auto& p) { p.isStopped = true; });
    }
    bool stopped(std::int32_t pid) const { return table.peek(pid) && table.peek(pid)->isStopped; }
    std::vector<std::int32_t> delivered(ProcessSignal signal) const { return signals.delivered(signal); }
    int callsFor(std::int32_t pid) const {
        int n = 0;
        for (const auto& call : signals.signalsSent()) n += call.pid == pid;
        return n;
    }
};

TEST_F(FreezeServiceWithFakes, ProtectionRuleTable) {
    add(4242, "hivelo", 1000, 1000, "/opt/hivelo/bin/hivelo");  // our own executable
    struct Case {
        const char* name;
        std::int32_t pid;
        const char* process;
        std::optional<std::string> bundle;
        const char* path;
        bool regular;
        bool ownUser;
        bool isProtected;
    };
    const std::vector<Case> cases = {
        {"pid 0", 0, "app", std::nullopt, "/opt/app", true, true, true},
        {"pid 1", 1, "app", std::nullopt, "/opt/app", true, true, true},
        {"ourselves", 4242, "app", std::nullopt, "/opt/app", true, true, true},
        {"our parent", 4241, "bash", std::nullopt, "/usr/bin/bash", false, true, true},
        {"another copy of us", 900, "x", std::nullopt, "/opt/hivelo/bin/hivelo", true, true, true},
        {"another user's app", 900, "app", std::nullopt, "/opt/app", true, false, true},
        {"macOS critical name", 900, "Finder", std::nullopt, "/opt/x", true, true, true},
        {"session compositor", 900, "gnome-shell", std::nullopt, "/usr/bin/gnome-shell", true, true, true},
        {"sound server", 900, "pipewire", std::nullopt, "/usr/bin/pipewire", false, true, true},
        {"our command-line tool", 900, "hivelo-cli", std::nullopt, "/usr/bin/hivelo-cli", false, true, true},
        {"critical bundle, regular", 900, "dock", "com.apple.dock", "/opt/dock", true, true, true},
        {"com.apple. prefix, regular", 900, "Safari", "com.apple.Safari", "/opt/s", true, true, false},
        {"com.apple. prefix, background", 900, "helper", "com.apple.Helper", "/opt/h", false, true, true},
        {"other bundle, background, system path", 900, "d", "org.example.d", "/usr/sbin/d", false, true, true},
        {"other bundle, background, own path", 900, "d", "org.example.d", "/opt/d/bin/d", false, true, false},
        {"no bundle, regular, system path", 900, "tool", std::nullopt, "/usr/libexec/tool", true, true, false},
        {"no bundle, background, libexec", 900, "tool", std::nullopt, "/usr/libexec/tool", false, true, true},
        {"no bundle, background, systemd folder", 900, "journal", std::nullopt,
         "/usr/lib/systemd/systemd-journald", false, true, true},
        {"no bundle, background, applications", 900, "Editor", std::nullopt,
         "/Applications/Editor.app/Contents/MacOS/Editor", false, true, false},
        {"no bundle, background, user binary", 900, "build", std::nullopt, "/home/u/bin/build", false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessFreezeService::isProtectedProcess(c.pid, c.process, c.bundle, c.path, c.regular, c.ownUser),
                  c.isProtected)
            << c.name;
}

TEST_F(FreezeServiceWithFakes, FreezePIDRefusesWhatMayNeverBeSignalled) {
    add(300, "kworker/0:1");
    table.update(300, [](auto& p) { p.isKernelThread = true; });
    add(301, "daemon", 0);                                                       // another user's
    add(302, "gnome-session-b", 1000, 1000, "/usr/libexec/gnome-session-binary");  // named by the kernel
    add(303, "x", 1000, 1000, "/opt/hivelo/bin/hivelo");                          // another copy of us
    add(4242, "hivelo", 1000, 1000, "/opt/hivelo/bin/hivelo");
    add(4241, "bash");
    add(310, "worker");
    struct Case {
        const char* name;
        std::int32_t pid;
        std::string processName;
        std::optional<std::string> bundle;
    };
    const std::vector<Case> cases = {
        {"pid 1", 1, "PID 1", std::nullopt},
        {"pid 0", 0, "PID 0", std::nullopt},
        {"negative pid", -7, "PID -7", std::nullopt},
        {"ourselves", 4242, "PID 4242", std::nullopt},
        {"our parent", 4241, "PID 4241", std::nullopt},
        {"kernel thread", 300, "PID 300", std::nullopt},
        {"another user's process, whatever the caller thinks", 301, "daemon", std::nullopt},
        {"critical name from the kernel", 302, "PID 302", std::nullopt},
        {"another copy of this program", 303, "PID 303", std::nullopt},
        {"critical name given", 310, "Finder", std::nullopt},
        {"critical bundle given", 310, "worker", "com.apple.dock"},
        {"our own bundle", 310, "worker", "com.nivaro.hivelo"},
    };
    ProcessFreezeService service(file);
    for (const auto& c : cases) {
        auto error = freezeError([&] { service.freezePID(c.pid, c.processName, "pid:x", c.bundle, 0); });
        EXPECT_EQ(error.kind(), ProcessFreezeError::Kind::protectedProcess) << c.name;
        EXPECT_EQ(error.description(), "Protected system or self process cannot be frozen: " + c.processName) << c.name;
    }
    EXPECT_TRUE(delivered(ProcessSignal::stop).empty());
    EXPECT_FALSE(fs::exists(file));

    // Only the listed identifiers are critical; another "com.apple." one is frozen as asked.
    auto record = service.freezePID(310, "worker", "pid:310", "com.apple.Safari", 5);
    EXPECT_EQ(record.bundleIdentifier, "com.apple.Safari");
    EXPECT_TRUE(stopped(310));
}

TEST_F(FreezeServiceWithFakes, FreezePIDReportsRefusedSignalsAndRecordsNothing) {
    add(320);
    signals.script(320, SignalResult::notPermitted, ProcessSignal::stop);
    ProcessFreezeService service(file);

    auto gone = freezeError([&] { service.freezePID(999, "PID 999", "pid:999", std::nullopt, 0); });
    EXPECT_EQ(gone.kind(), ProcessFreezeError::Kind::signalFailed);
    EXPECT_EQ(gone.pid(), 999);
    EXPECT_EQ(gone.description(), "Signal failed for PID 999: No such process");

    auto refused = freezeError([&] { service.freezePID(320, "worker", "pid:320", std::nullopt, 0); });
    EXPECT_EQ(refused.errnoCode(), EPERM);
    EXPECT_EQ(refused.description(), "Signal failed for PID 320: Operation not permitted");

    // A process that could not be looked at is not taken for gone.
    table.failLooks(320, ENOMEM, 1);
    auto unreadable = freezeError([&] { service.freezePID(320, "worker", "pid:320", std::nullopt, 0); });
    EXPECT_EQ(unreadable.kind(), ProcessFreezeError::Kind::processUnreadable);
    EXPECT_EQ(unreadable.description(), "The state of PID 320 could not be read: Cannot allocate memory");

    EXPECT_TRUE(service.frozenRecords().empty());
    EXPECT_EQ(readTextFile(file), "[]") << "written ahead of the signal, then taken out again";
}

TEST_F(FreezeServiceWithFakes, FreezeGroupRecordsEverySignalledProcessWithOneTimeAndFigure) {
    for (std::int32_t pid : {400, 401, 402}) add(pid);
    ProcessFreezeService service(file);
    const std::int64_t resident = 600 * 1048576LL;
    auto summary = service.freezeGroup(makeGroup("org.example.editor", {400, 401, 402}, 0, resident, "org.example.editor"));

    EXPECT_EQ(summary, (hivelo::FreezeOperationSummary{"Name of org.example.editor", {400, 401, 402}, {}, resident}));
    EXPECT_EQ(delivered(ProcessSignal::stop), (std::vector<std::int32_t>{400, 401, 402}));
    auto records = service.frozenRecords();
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        EXPECT_EQ(r.frozenAt, records[0].frozenAt);
        EXPECT_EQ(r.memoryAtFreezeBytes, resident);
        EXPECT_EQ(r.groupID, "org.example.editor");
        EXPECT_EQ(r.bundleIdentifier, "org.example.editor");
        EXPECT_EQ(r.startTime, 1000u);
        EXPECT_EQ(r.bootID, table.bootId());
    }
    EXPECT_EQ(service.frozenBaselineByGroup(), (std::map<std::string, std::int64_t>{{"org.example.editor", resident}}));
    EXPECT_EQ(service.totalFrozenMemoryBytes(), resident);
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{400, 401, 402}));

    // A second service on the same file reads the same records back.
    ProcessFreezeService reader(file);
    EXPECT_EQ(reader.frozenPIDSet(), (std::set<std::int32_t>{400, 401, 402}));
}

TEST_F(FreezeServiceWithFakes, FreezeGroupSkipsWhatMayNotBeSignalled) {
    add(500);  // refuses the signal
    add(501);  // the only one stopped
    add(503, "daemon", 0);
    add(504, "pipewire");
    add(4241, "bash");
    signals.script(500, SignalResult::notPermitted, ProcessSignal::stop);
    ProcessFreezeService service(file);

    auto summary = service.freezeGroup(makeGroup("app:500", {1, 4241, 4242, 500, 501, 502, 503, 504}, 10, 20));
    EXPECT_EQ(summary.signaledPIDs, (std::vector<std::int32_t>{501}));
    EXPECT_EQ(summary.skippedPIDs, (std::vector<std::int32_t>{1, 4241, 4242, 500, 502, 503, 504}));
    EXPECT_EQ(summary.estimatedMemoryBytes, 10);
    EXPECT_EQ(callsFor(4241) + callsFor(4242) + callsFor(503) + callsFor(504), 0);
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{501}));
}

TEST_F(FreezeServiceWithFakes, FreezeGroupFailuresSendAndWriteNothing) {
    add(510);
    ProcessFreezeService service(file);
    auto guarded = makeGroup("org.example.guarded", {510});
    guarded.isProtected = true;
    struct Case {
        const char* name;
        AppMemoryGroup group;
        ProcessFreezeError::Kind kind;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"protected group", guarded, ProcessFreezeError::Kind::protectedProcess,
         "Protected system or self process cannot be frozen: Name of org.example.guarded"},
        {"no pids", makeGroup("org.example.empty", {}), ProcessFreezeError::Kind::noEligibleProcesses,
         "No freeze-eligible user processes found for Name of org.example.empty."},
        {"only ourselves and init", makeGroup("org.example.self", {0, 1, 4242}),
         ProcessFreezeError::Kind::noEligibleProcesses,
         "No freeze-eligible user processes found for Name of org.example.self."},
    };
    for (const auto& c : cases) {
        auto error = freezeError([&] { service.freezeGroup(c.group); });
        EXPECT_EQ(error.kind(), c.kind) << c.name;
        EXPECT_EQ(error.description(), c.description) << c.name;
    }
    EXPECT_TRUE(signals.signalsSent().empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FreezeServiceWithFakes, EndedAndReplacedProcessesArePrunedAndNeverSignalled) {
    for (std::int32_t pid : {600, 601, 602}) add(pid);
    ProcessFreezeService service(file);
    service.freezeGroup(makeGroup("g", {600, 601, 602}, 100));
    auto before = inodeOf(file);
    EXPECT_EQ(service.frozenPIDSet().size(), 3u);
    EXPECT_EQ(inodeOf(file), before) << "a query that drops nothing does not write";

    table.end(600);
    table.reuse(FakeProcessTable::process(601, "other", 1000, 0, 2000));  // the pid went to a new process
    signals.clearCalls();
    EXPECT_EQ(service.frozenPIDSet(), (std::set<std::int32_t>{602}));
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{602}));

    // Neither a thaw of the bare pid nor a group thaw reaches the process that took 601 over.
    EXPECT_FALSE(service.thawPID(601));
    EXPECT_EQ(service.thawGroup(makeGroup("g", {601})), 1);  // 602, through its record
    EXPECT_EQ(delivered(ProcessSignal::resume), (std::vector<std::int32_t>{602}));
    EXPECT_EQ(callsFor(601), 0);
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{});
}

// A process whose stop was taken by a thread other than the main one (its main thread cannot
// stop yet) stays frozen, even when a look at it misses that thread, as a walk over its
// threads cut short by a leaving thread does: the record is kept, and a thaw resumes it. One
// that really runs again loses its record.
TEST_F(FreezeServiceWithFakes, AStopHeldByAnotherThreadKeepsItsRecordThroughAMissedLook) {
    add(650);
    add(651);
    ProcessFreezeService service(file);
    service.freezeGroup(makeGroup("g", {650, 651}));
    for (std::int32_t pid : {650, 651}) {
        table.update(pid, [](auto& p) { p.isStopped = false; });
        table.stopAnotherThread(pid);
    }
    table.missStoppedThreads(650);
    table.stopAnotherThread(651, false);  // resumed by someone else
    EXPECT_EQ(service.frozenPIDSet(), std::set<std::int32_t>{650});
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{650});

    signals.clearCalls();
    table.missStoppedThreads(650);
    EXPECT_EQ(service.thawAll(), 1);
    EXPECT_EQ(delivered(ProcessSignal::resume), std::vector<std::int32_t>{650});
}

// A look at a recorded process that fails (no descriptor or memory left, a broken read) says
// nothing about the process: no path drops, skips or resumes the record on it. The
// queries and freezes keep every record (also 719's, whose process has ended) and write nothing
// (a freeze stops nothing); a thaw keeps the record, resumes nothing of it and removes only what
// it could look at; each fails with the reason. Once the look works again, a thaw resumes it.
TEST_F(FreezeServiceWithFakes, AFailedLookKeepsEveryRecordAndSaysWhy) {
    struct Operation {
        const char* name;
        std::function<void(ProcessFreezeService&)> run;
        std::set<std::int32_t> left;  // the records in the file afterwards
    };
    const Operation operations[] = {
        {"frozenRecords", [](ProcessFreezeService& s) { s.frozenRecords(); }, {719, 720}},
        {"frozenPIDSet", [](ProcessFreezeService& s) { s.frozenPIDSet(); }, {719, 720}},
        {"frozenBaselineByGroup", [](ProcessFreezeService& s) { s.frozenBaselineByGroup(); }, {719, 720}},
        {"freezePID of another process",
         [](ProcessFreezeService& s) { s.freezePID(721, "w", "pid:721", std::nullopt, 0); }, {719, 720}},
        {"freezeGroup of another process", [](ProcessFreezeService& s) { s.freezeGroup(makeGroup("k", {721})); },
         {719, 720}},
        {"thawPID", [](ProcessFreezeService& s) { s.thawPID(720); }, {719, 720}},
        {"thawGroup", [](ProcessFreezeService& s) { s.thawGroup(makeGroup("g", {720})); }, {719, 720}},
        {"thawByBundleOrPID", [](ProcessFreezeService& s) { s.thawByBundleOrPID("org.example.g", 0); }, {719, 720}},
        {"thawAll", [](ProcessFreezeService& s) { s.thawAll(); }, {720}},  // 719 was seen gone
    };
    const int errors[] = {EMFILE, ENFILE, ENOMEM, EIO};
    // Recorded with its identity, or before identities were kept (then read whole, not only
    // its stop state).
    const bool withIdentity[] = {true, false};
    for (const bool identity : withIdentity) {
        for (const int error : errors) {
            for (const auto& operation : operations) {
                SCOPED_TRACE(fmt::format("{}, {}, {}", identity ? "with identity" : "old record",
                                         platform::errnoDescription(error), operation.name));
                addStopped(720);
                add(721);
                auto record = [&](std::int32_t pid, const char* group, std::optional<std::string> bundle) {
                    FrozenProcessRecord r(pid, group, "n", std::move(bundle), platform::dates::fromReferenceSeconds(1),
                                          0, identity ? std::optional<std::uint64_t>(1000) : std::nullopt,
                                          identity ? std::optional<std::string>(table.bootId()) : std::nullopt);
                    return r.toJson().dump();
                };
                // 719 ended: a prune that could finish would drop it. Listed first, so a prune
                // that drops as it goes has dropped it before the failed look.
                const std::string planted = "[" + record(719, "h", std::nullopt) + "," +
                                            record(720, "g", "org.example.g") + "]";
                writeTextFile(file, planted);
                table.failLooks(720, error);
                signals.clearCalls();
                ProcessFreezeService service(file);

                const auto failure = freezeError([&] { operation.run(service); });
                EXPECT_EQ(failure.kind(), ProcessFreezeError::Kind::processUnreadable);
                EXPECT_EQ(failure.pid(), 720);
                EXPECT_EQ(failure.errnoCode(), error);
                EXPECT_EQ(failure.description(),
                          "The state of PID 720 could not be read: " + platform::errnoDescription(error));
                EXPECT_TRUE(signals.signalsSent().empty());
                EXPECT_TRUE(stopped(720));
                EXPECT_EQ(pidsInFile(file), operation.left);
                if (operation.left.size() == 2) {
                    EXPECT_EQ(readTextFile(file), planted) << "written although nothing changed";
                }

                table.failLooks(720, 0);
                EXPECT_EQ(service.thawAll(), 1);
                EXPECT_EQ(delivered(ProcessSignal::resume), std::vector<std::int32_t>{720});
                EXPECT_EQ(readTextFile(file), "[]");
            }
        }
    }
}

// Under /proc mounted hidepid=1 another user's process is listed but every look at it is refused
// (EPERM, or EACCES); under hidepid=2 it is hidden (ENOENT). kill(pid, 0) answers EPERM: a
// recorded process was ours and readable when it was frozen, so the pid has been taken over by
// another user's process: every command drops the record, goes on, and never signals that
// process; the other records are handled as ever.
TEST_F(FreezeServiceWithFakes, APidThatAnotherUsersHiddenProcessTookLosesItsRecord) {
    struct Operation {
        const char* name;
        std::function<void(ProcessFreezeService&)> run;
    };
    const Operation operations[] = {
        {"frozenRecords", [](ProcessFreezeService& s) { EXPECT_EQ(s.frozenRecords().size(), 1u); }},
        {"frozenPIDSet", [](ProcessFreezeService& s) { EXPECT_EQ(s.frozenPIDSet(), std::set<std::int32_t>{752}); }},
        {"frozenBaselineByGroup", [](ProcessFreezeService& s) { EXPECT_EQ(s.frozenBaselineByGroup().size(), 1u); }},
        {"freezePID of another process",
         [](ProcessFreezeService& s) { s.freezePID(753, "w", "pid:753", std::nullopt, 0); }},
        {"thawPID of the pid", [](ProcessFreezeService& s) { EXPECT_FALSE(s.thawPID(751)); }},
        {"thawGroup", [](ProcessFreezeService& s) { EXPECT_EQ(s.thawGroup(makeGroup("g", {751})), 0); }},
        {"thawByBundleOrPID", [](ProcessFreezeService& s) { EXPECT_EQ(s.thawByBundleOrPID("org.example.g", 0), 0); }},
        {"thawAll", [](ProcessFreezeService& s) { EXPECT_EQ(s.thawAll(), 1); }},
    };
    const bool withIdentity[] = {true, false};
    for (const bool identity : withIdentity) {
        for (const int error : {EPERM, EACCES, ENOENT}) {
            for (const auto& operation : operations) {
                SCOPED_TRACE(fmt::format("{}, {}, {}", identity ? "with identity" : "old record",
                                         platform::errnoDescription(error), operation.name));
                // 751 was frozen by this user; root's process has the pid now, stopped by root.
                table.add(FakeProcessTable::process(751, "rootd", 0, 0, identity ? 5000 : 1000), "/usr/sbin/rootd");
                table.update(751, [](auto& p) { p.isStopped = true; });
                table.hideFromProc(751, error);
                addStopped(752);
                add(753);
                auto record = [&](std::int32_t pid, const char* group, std::optional<std::string> bundle) {
                    return FrozenProcessRecord(pid, group, "n", std::move(bundle),
                                               platform::dates::fromReferenceSeconds(1), 0,
                                               identity ? std::optional<std::uint64_t>(1000) : std::nullopt,
                                               identity ? std::optional<std::string>(table.bootId()) : std::nullopt)
                        .toJson()
                        .dump();
                };
                writeTextFile(file, "[" + record(751, "g", "org.example.g") + "," + record(752, "h", std::nullopt) + "]");
                signals.clearCalls();
                ProcessFreezeService service(file, {}, ProcessFreezeService::Loading::onFirstUse);

                EXPECT_NO_THROW(operation.run(service));
                EXPECT_EQ(callsFor(751), 0) << "another user's process was signalled";
                EXPECT_TRUE(stopped(751));
                EXPECT_FALSE(pidsInFile(file).contains(751));
                EXPECT_NO_THROW(service.thawAll());
                EXPECT_EQ(callsFor(751), 0);
                EXPECT_EQ(readTextFile(file), "[]");
                table.hideFromProc(751, 0);
                table.end(753);
            }
        }
    }
}

// A process of this user that /proc will not show this program: hidepid=1 refuses it (EPERM) and
// hidepid=2 hides it (ENOENT) when the program runs under another group (newgrp, sg) or the
// process is not dumpable. kill(pid, 0) finds it there and ours: its record stays, every query
// counts it, and no thaw signals it (it cannot be told from a process that took its pid), fails
// for it or loses it; each says so in one line. Freezing such a pid is refused with the reason.
// Once /proc shows it again, it is resumed as any other.
TEST_F(FreezeServiceWithFakes, AProcessOfOursThatProcHidesKeepsItsRecord) {
    struct Operation {
        const char* name;
        std::function<void(ProcessFreezeService&, std::vector<KeptRecord>*)> run;
    };
    const Operation operations[] = {
        {"queries",
         [](ProcessFreezeService& s, std::vector<KeptRecord>*) {
             EXPECT_EQ(s.frozenRecords().size(), 2u);
             EXPECT_EQ(s.frozenPIDSet(), (std::set<std::int32_t>{770, 771}));
             EXPECT_EQ(s.frozenBaselineByGroup(), (std::map<std::string, std::int64_t>{{"g", 70}, {"h", 0}}));
             EXPECT_EQ(s.totalFrozenMemoryBytes(), 70);
         }},
        {"thawPID", [](ProcessFreezeService& s, auto* kept) { EXPECT_FALSE(s.thawPID(770, kept)); }},
        {"thawGroup", [](ProcessFreezeService& s, auto* kept) { EXPECT_EQ(s.thawGroup(makeGroup("g", {770}), kept), 0); }},
        {"thawByBundleOrPID",
         [](ProcessFreezeService& s, auto* kept) { EXPECT_EQ(s.thawByBundleOrPID("org.example.g", 0, kept), 0); }},
        {"thawAll", [](ProcessFreezeService& s, auto* kept) { EXPECT_EQ(s.thawAll(kept), 1); }},
        {"freezePID of it",
         [](ProcessFreezeService& s, std::vector<KeptRecord>*) {
             const auto error = freezeError([&] { s.freezePID(770, "w", "pid:770", std::nullopt, 0); });
             EXPECT_EQ(error.kind(), ProcessFreezeError::Kind::processHidden);
             EXPECT_EQ(error.description(),
                       "PID 770 cannot be frozen from here: /proc does not show it to this user and group, so what "
                       "it is cannot be checked");
         }},
        {"freezeGroup of it",
         [](ProcessFreezeService& s, std::vector<KeptRecord>*) {
             EXPECT_EQ(freezeError([&] { s.freezeGroup(makeGroup("g", {770})); }).kind(),
                       ProcessFreezeError::Kind::processHidden);
         }},
    };
    const std::string line =
        "PID 770 cannot be checked from here and is still recorded. /proc does not show PID 770 to this user and "
        "group. Thaw it where /proc shows it: under the group that froze it, if that is another; for a process that "
        "is not dumpable, with /proc mounted without hidepid, or as a member of the group its gid= option names.";
    for (const bool identity : {true, false}) {
        for (const int error : {EPERM, EACCES, ENOENT}) {
            for (const auto& operation : operations) {
                SCOPED_TRACE(fmt::format("{}, {}, {}", identity ? "with identity" : "old record",
                                         platform::errnoDescription(error), operation.name));
                addStopped(770);
                addStopped(771);
                auto record = [&](std::int32_t pid, const char* group, std::optional<std::string> bundle,
                                  std::int64_t memory) {
                    return FrozenProcessRecord(pid, group, "n", std::move(bundle),
                                               platform::dates::fromReferenceSeconds(1), memory,
                                               identity ? std::optional<std::uint64_t>(1000) : std::nullopt,
                                               identity ? std::optional<std::string>(table.bootId()) : std::nullopt)
                        .toJson()
                        .dump();
                };
                const std::string planted =
                    "[" + record(770, "g", "org.example.g", 70) + "," + record(771, "h", std::nullopt, 0) + "]";
                writeTextFile(file, planted);
                table.hideFromProc(770, error);
                signals.clearCalls();
                std::vector<std::string> notices;
                ProcessFreezeService service(file, [&](const std::string& message) { notices.push_back(message); },
                                             ProcessFreezeService::Loading::onFirstUse);
                std::vector<KeptRecord> kept;

                EXPECT_NO_THROW(operation.run(service, &kept));
                EXPECT_EQ(callsFor(770), 0) << "a process that cannot be checked was signalled";
                EXPECT_TRUE(stopped(770));
                EXPECT_TRUE(pidsInFile(file).contains(770));
                const bool thaws = std::string_view(operation.name).starts_with("thaw");
                EXPECT_EQ(kept, (thaws ? std::vector<KeptRecord>{{770, KeptRecord::Reason::hidden}}
                                       : std::vector<KeptRecord>{}));
                EXPECT_EQ(notices, thaws ? std::vector<std::string>{line} : std::vector<std::string>{});
                EXPECT_TRUE(journalHasFreezeWarning(journal, line) || !thaws);

                // Shown again: resumed, and its record goes.
                table.hideFromProc(770, 0);
                EXPECT_EQ(service.thawAll(), std::string_view(operation.name) == "thawAll" ? 1 : 2);
                EXPECT_FALSE(stopped(770));
                EXPECT_EQ(readTextFile(file), "[]");
            }
        }
    }
}

// Under hidepid=2 another user's process is hidden as one that is gone would be: freezing it is
// refused as another user's, not reported as a signal that failed for a missing process.
TEST_F(FreezeServiceWithFakes, AnotherUsersHiddenProcessIsRefusedAsProtected) {
    for (const int error : {EPERM, ENOENT}) {
        SCOPED_TRACE(platform::errnoDescription(error));
        table.add(FakeProcessTable::process(790, "rootd", 0), "/usr/sbin/rootd");
        table.hideFromProc(790, error);
        ProcessFreezeService service(file);
        EXPECT_EQ(freezeError([&] { service.freezePID(790, "PID 790", "pid:790", std::nullopt, 0); }).kind(),
                  ProcessFreezeError::Kind::protectedProcess);
        table.end(790);
        EXPECT_EQ(freezeError([&] { service.freezePID(790, "PID 790", "pid:790", std::nullopt, 0); }).description(),
                  "Signal failed for PID 790: " + platform::errnoDescription(ESRCH));
        EXPECT_TRUE(signals.signalsSent().empty());
    }
}

// A stop look that runs out of its bound (the process's threads leave all the while) cannot tell
// whether the process is stopped. The process is there: its record stays, no command fails for
// it, and a later look decides.
TEST_F(FreezeServiceWithFakes, ALookThatCannotTellKeepsTheRecordAndFailsNothing) {
    add(760);
    add(761);
    add(762);
    ProcessFreezeService service(file);
    service.freezeGroup(makeGroup("g", {760, 761}, 100));
    table.update(760, [](auto& p) { p.isStopped = false; });  // resumed by someone else, threads leaving
    table.cannotTell(760);
    table.cannotTell(761);
    EXPECT_EQ(service.frozenPIDSet(), (std::set<std::int32_t>{760, 761}));
    EXPECT_EQ(service.frozenRecords().size(), 2u);
    EXPECT_EQ(service.frozenBaselineByGroup(), (std::map<std::string, std::int64_t>{{"g", 100}}));
    EXPECT_EQ(service.freezePID(762, "w", "pid:762", std::nullopt, 0).pid, 762);
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{760, 761, 762}));
    EXPECT_EQ(ProcessFreezeService(file).frozenPIDSet().size(), 3u) << "a fresh program reads them alike";

    // Unsure on the second look only: kept as well. Dropping 760 makes the query prune twice (a
    // read, then a change), and each prune's second look at 761 is unsure.
    table.cannotTell(760, 0);
    table.cannotTell(761, 0);
    table.missStoppedThreads(761, 2);
    table.update(761, [](auto& p) { p.isStopped = false; });
    table.stopAnotherThread(761);
    for (int prune = 0; prune < 2; ++prune)
        table.afterNextLook(761, [](FakeProcessTable& t) { t.cannotTell(761, 1); });
    EXPECT_EQ(service.frozenPIDSet(), (std::set<std::int32_t>{761, 762})) << "760 runs: once told, it goes";

    // A thaw resumes what it can tell apart; the process whose look cannot tell is resumed too,
    // since resuming reads the process, not its threads' stops.
    table.cannotTell(761);
    signals.clearCalls();
    EXPECT_EQ(service.thawAll(), 2);
    EXPECT_EQ(delivered(ProcessSignal::resume), (std::vector<std::int32_t>{761, 762}));
    EXPECT_EQ(readTextFile(file), "[]");
}

// The prune's second look at a process that seemed to run again is a look like any other: when
// it fails, the record stays.
TEST_F(FreezeServiceWithFakes, ASecondLookThatFailsKeepsTheRecord) {
    add(730);
    ProcessFreezeService service(file);
    service.freezePID(730, "w", "pid:730", std::nullopt, 0);
    table.update(730, [](auto& p) { p.isStopped = false; });
    table.missStoppedThreads(730);  // the stop held elsewhere is missed by the first look
    table.stopAnotherThread(730);
    table.afterNextLook(730, [](FakeProcessTable& t) { t.failLooks(730, EMFILE, 1); });
    const auto before = readTextFile(file);
    EXPECT_EQ(freezeError([&] { service.frozenPIDSet(); }).errnoCode(), EMFILE);
    EXPECT_EQ(readTextFile(file), before);
    EXPECT_EQ(service.frozenPIDSet(), std::set<std::int32_t>{730});
}

// A resume that cannot be sent because the process could not be looked at (no descriptor for its
// pidfd) leaves the process stopped, so its record stays and the thaw fails. One the system
// refuses to the recorded process itself (a security module may) leaves it stopped too: the
// record is kept with its reason, as one /proc hides is, the rest are resumed and dropped, and
// nothing fails. One that finds the process gone loses its record.
TEST_F(FreezeServiceWithFakes, AResumeThatCouldNotBeSentKeepsTheRecord) {
    addStopped(740);
    addStopped(741);
    const auto record = [&](std::int32_t pid) {
        return FrozenProcessRecord(pid, "g", "n", std::nullopt, platform::dates::fromReferenceSeconds(1), 0, 1000,
                                   table.bootId())
            .toJson()
            .dump();
    };
    writeTextFile(file, "[" + record(740) + "]");
    ProcessFreezeService service(file);
    signals.script(740, SignalResult::otherError, ProcessSignal::resume);
    const auto failure = freezeError([&] { service.thawAll(); });
    EXPECT_EQ(failure.kind(), ProcessFreezeError::Kind::processUnreadable);
    EXPECT_EQ(failure.errnoCode(), EIO);
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{740});

    const struct Case {
        const char* name;
        std::function<int(ProcessFreezeService&, std::vector<KeptRecord>*)> thaw;
        int resumed;  // 741 too, where the thaw reaches it
    } cases[] = {
        {"thaw all", [](auto& s, auto* kept) { return s.thawAll(kept); }, 1},
        {"thaw the pid", [](auto& s, auto* kept) { return s.thawPID(740, kept) ? 1 : 0; }, 0},
        {"thaw the group", [](auto& s, auto* kept) { return s.thawGroup(makeGroup("g", {}), kept); }, 1},
        {"thaw on focus", [](auto& s, auto* kept) { return s.thawByBundleOrPID(std::nullopt, 740, kept); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.update(741, [](auto& p) { p.isStopped = true; });
        writeTextFile(file, "[" + record(740) + "," + record(741) + "]");
        signals.script(740, SignalResult::notPermitted, ProcessSignal::resume);
        std::vector<std::string> notices;
        ProcessFreezeService thawing(file, [&](const std::string& message) { notices.push_back(message); });
        std::vector<KeptRecord> kept;
        int resumed = -1;
        EXPECT_NO_THROW(resumed = c.thaw(thawing, &kept));
        EXPECT_EQ(resumed, c.resumed);
        EXPECT_EQ(kept, (std::vector<KeptRecord>{{740, KeptRecord::Reason::refused, EPERM}}));
        EXPECT_EQ(notices, std::vector<std::string>{
                               "PID 740 could not be resumed (Operation not permitted) and is still recorded."});
        EXPECT_TRUE(stopped(740));
        EXPECT_EQ(pidsInFile(file), c.resumed ? std::set<std::int32_t>{740} : (std::set<std::int32_t>{740, 741}));
        EXPECT_EQ(stopped(741), c.resumed == 0);
    }
    signals.clearScript(740);
    EXPECT_EQ(service.thawAll(), 2);
    EXPECT_EQ(readTextFile(file), "[]");
}

// Listing is reading: no folder or lock file is made for it, another reader's lock does not
// hold it up, and the file is written only when records must go.
TEST_F(FreezeServiceWithFakes, QueriesReadUnderASharedLockAndWriteOnlyToPrune) {
    ProcessFreezeService reader(file);
    EXPECT_TRUE(reader.frozenRecords().empty());
    EXPECT_TRUE(reader.frozenPIDSet().empty());
    EXPECT_FALSE(fs::exists(file.parent_path())) << "nothing is created to list nothing";

    add(880);
    add(881);
    ProcessFreezeService(file).freezeGroup(makeGroup("g", {880, 881}, 100));
    const auto written = inodeOf(file);
    std::optional<platform::FileLock> otherReader(std::in_place, file, platform::FileLock::Mode::shared);
    ASSERT_TRUE(otherReader->locked());
    auto listing = std::async(std::launch::async, [&] { return ProcessFreezeService(file).frozenPIDSet(); });
    const bool finished = listing.wait_for(10s) == std::future_status::ready;
    otherReader.reset();  // lets a listing that wrongly waits for it end
    EXPECT_TRUE(finished) << "a query waited for another reader";
    EXPECT_EQ(listing.get(), (std::set<std::int32_t>{880, 881}));
    EXPECT_EQ(inodeOf(file), written) << "a query that drops nothing does not write";

    table.update(881, [](auto& p) { p.isStopped = false; });  // resumed by someone else
    EXPECT_EQ(reader.frozenPIDSet(), std::set<std::int32_t>{880});
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{880}) << "the prune is written";
}

TEST_F(FreezeServiceWithFakes, ThawRules) {
    for (std::int32_t pid : {700, 701, 702, 703, 704}) add(pid);
    ProcessFreezeService service(file);
    service.freezePID(700, "a", "pid:700", "org.example.a", 0);
    service.freezePID(701, "a2", "pid:701", "org.example.a", 0);
    service.freezePID(702, "b", "org.example.b", std::nullopt, 0);
    service.freezePID(703, "c", "org.example.c", std::nullopt, 0);

    // No match: nothing sent, the file stays as it is.
    auto unchanged = inodeOf(file);
    EXPECT_EQ(service.thawByBundleOrPID(std::nullopt, 704), 0);
    EXPECT_EQ(service.thawByBundleOrPID("org.example.none", 704), 0);
    EXPECT_EQ(inodeOf(file), unchanged);
    // An empty identifier matches by pid alone; a given one matches every record carrying it.
    EXPECT_EQ(service.thawByBundleOrPID(std::string(), 702), 1);
    EXPECT_EQ(service.thawByBundleOrPID("org.example.a", 9999), 2);
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{703}));

    // A SIGCONT refused to a process that is gone is not counted, and its record goes. A group
    // thaw resumes its members recorded under another group, but never a member this program did
    // not stop (704, stopped by someone else), nor counts it.
    service.freezePID(700, "a", "pid:700", "org.example.a", 0);
    table.update(704, [](auto& p) { p.isStopped = true; });
    signals.script(703, SignalResult::noSuchProcess, ProcessSignal::resume);
    signals.clearCalls();
    EXPECT_EQ(service.thawGroup(makeGroup("org.example.c", {700, 704})), 1);
    EXPECT_EQ(callsFor(704), 0);
    EXPECT_EQ(delivered(ProcessSignal::resume), (std::vector<std::int32_t>{700}));
    EXPECT_TRUE(service.frozenRecords().empty());

    // A pid without a record is still resumed, and the file rewritten.
    unchanged = inodeOf(file);
    EXPECT_TRUE(service.thawPID(704));
    EXPECT_NE(inodeOf(file), unchanged);

    // The process that was frozen, now another user's, is never signalled; while it stays
    // stopped its record is all that can resume it, so it is kept. Another user's process that
    // took the pid over loses it.
    service.freezePID(700, "a", "pid:700", std::nullopt, 0);
    table.update(700, [](auto& p) { p.uid = 0; });
    signals.clearCalls();
    std::vector<KeptRecord> kept;
    EXPECT_EQ(service.thawAll(&kept), 0);
    EXPECT_EQ(kept, (std::vector<KeptRecord>{{700, KeptRecord::Reason::anotherUser}}));
    EXPECT_FALSE(service.thawPID(700));
    EXPECT_TRUE(signals.signalsSent().empty());
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{700});
    auto taken = *table.peek(700);
    taken.startTime += 1;
    table.reuse(taken);
    table.update(700, [](auto& p) { p.isStopped = true; });
    EXPECT_EQ(service.thawAll(), 0);
    EXPECT_TRUE(signals.signalsSent().empty());
    EXPECT_EQ(readTextFile(file), "[]");
}

TEST_F(FreezeServiceWithFakes, FreezingARecordedPidAgainReplacesItsRecord) {
    add(710);
    ProcessFreezeService service(file);
    service.freezePID(710, "first", "g1", std::nullopt, 1);
    auto second = service.freezePID(710, "second", "g2", std::nullopt, 2);
    EXPECT_EQ(service.frozenRecords(), std::vector<FrozenProcessRecord>{second});
}

TEST_F(FreezeServiceWithFakes, LoadingTable) {
    for (std::int32_t pid : {800, 801, 802, 804, 805}) addStopped(pid);
    add(803, "daemon", 0);
    table.update(803, [](auto& p) { p.isStopped = true; });
    table.update(804, [](auto& p) { p.isStopped = false; });  // resumed by someone else
    table.update(805, [](auto& p) {                           // SIGSTOP sent, not acted on yet
        p.isStopped = false;
        p.stopPending = true;
    });
    const std::string boot = table.bootId();
    auto record = [&](std::int32_t pid, std::optional<std::uint64_t> start = 1000,
                      std::optional<std::string> bootID = std::nullopt) {
        // An empty boot id stands for a file written before identities were kept: no key at all.
        if (!bootID) bootID = boot;
        if (bootID->empty()) bootID.reset();
        FrozenProcessRecord r(pid, "g", "n", std::nullopt, platform::dates::fromReferenceSeconds(1), 0, start, bootID);
        return r.toJson().dump();
    };
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        std::set<std::int32_t> table;
        bool rewritten;
        bool setAside = false;  // the file read is kept beside as "frozen_pids.json.corrupt-*"
    };
    // The table before each case holds 801 only.
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, {801}, false},
        {"empty file", "", {801}, false},
        {"an object", "{}", {801}, true, true},
        {"one malformed element", "[" + record(800) + R"(,{"id":5}])", {800}, true, true},
        {"an empty array", "[]", {}, false},
        {"a live record", "[" + record(800) + "]", {800}, false},
        {"pids below 2", "[" + record(0) + "," + record(1) + "," + record(-3) + "," + record(800) + "]", {800}, true,
         true},
        {"a pid twice", "[" + record(800) + "," + record(800) + "]", {800}, true, true},
        {"another boot", "[" + record(800, 1000, "another-boot") + "]", {}, true},
        {"another start time", "[" + record(800, 999) + "]", {}, true},
        {"a process that ended", "[" + record(850) + "]", {}, true},
        {"a process that runs again", "[" + record(804) + "]", {}, true},
        {"a process about to stop", "[" + record(805) + "]", {805}, false},
        {"old record, running process", "[" + record(804, std::nullopt, "") + "]", {}, true},
        {"old record, stopped process of ours", "[" + record(802, std::nullopt, "") + "]", {802}, true},
        {"old record, stopped process of another user", "[" + record(803, std::nullopt, "") + "]", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        writeTextFile(file, "[" + record(801) + "]");
        ProcessFreezeService service(file);
        ASSERT_EQ(service.frozenPIDSet(), std::set<std::int32_t>{801});
        if (c.content) writeTextFile(file, *c.content);
        else fs::remove(file);
        const auto inode = inodeOf(file);
        const auto asideBefore = freezefaults::asideFiles(file, "corrupt").size();
        service.reloadFromDisk();
        EXPECT_EQ(service.frozenPIDSet(), c.table);
        EXPECT_EQ(inodeOf(file) != inode, c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(pidsInFile(file), c.table);
        }
        EXPECT_EQ(freezefaults::asideFiles(file, "corrupt").size(), asideBefore + (c.setAside ? 1 : 0));
    }

    // An adopted old record is pinned to the process it was adopted for.
    writeTextFile(file, "[" + record(802, std::nullopt, "") + "]");
    ProcessFreezeService service(file);
    auto adopted = FrozenProcessRecord::fromJson(platform::json::parse(readTextFile(file))->at(0));
    EXPECT_EQ(adopted.startTime, 1000u);
    EXPECT_EQ(adopted.bootID, boot);
}

TEST_F(FreezeServiceWithFakes, RecordsAreListedNewestFirst) {
    for (std::int32_t pid : {820, 821, 822}) addStopped(pid);
    std::string content = "[";
    for (auto [pid, at] : {std::pair{820, 10.0}, {821, 30.0}, {822, 20.0}}) {
        FrozenProcessRecord r(pid, "g", "n", std::nullopt, platform::dates::fromReferenceSeconds(at), 0, 1000,
                              table.bootId());
        content += (content.size() > 1 ? "," : "") + r.toJson().dump();
    }
    writeTextFile(file, content + "]");
    ProcessFreezeService service(file);
    std::vector<std::int32_t> order;
    for (const auto& r : service.frozenRecords()) order.push_back(r.pid);
    EXPECT_EQ(order, (std::vector<std::int32_t>{821, 822, 820}));
}

TEST_F(FreezeServiceWithFakes, AnUndecodableFileIsKeptAsideAndSaidSo) {
    add(830);
    writeTextFile(file, "not json");
    std::vector<std::string> notices;
    ProcessFreezeService service(file, [&](const std::string& message) { notices.push_back(message); });
    const auto aside = freezefaults::asideFiles(file, "corrupt");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readTextFile(aside[0]), "not json");
    EXPECT_EQ(readTextFile(file), "[]");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "The frozen-process file " + file.string() + " was set aside as " + aside[0].string() +
                              " because it is not a JSON array of records.");
    EXPECT_TRUE(journalHasFreezeWarning(journal, aside[0].string()));

    service.freezePID(830, "w", "pid:830", std::nullopt, 0);
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{830});
    EXPECT_EQ(freezefaults::asideFiles(file, "corrupt").size(), 1u);
    EXPECT_EQ(notices.size(), 1u) << "said once, when it was set aside";
}

TEST_F(FreezeServiceWithFakes, WritersMergeThroughTheFile) {
    for (std::int32_t pid : {900, 901, 902}) add(pid);
    ProcessFreezeService a(file);
    ProcessFreezeService b(file);

    a.freezePID(900, "a", "pid:900", std::nullopt, 0);
    b.freezePID(901, "b", "pid:901", std::nullopt, 0);  // b never loaded 900, yet keeps it
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{900, 901}));
    a.thawPID(900);  // a's table is behind on 901, yet keeps it
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{901}));
    b.freezePID(902, "b", "pid:902", std::nullopt, 0);  // b knew 900 but must not bring it back
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{901, 902}));
    EXPECT_FALSE(stopped(900));

    // Thawing everything thaws what the other program froze too.
    EXPECT_EQ(a.thawAll(), 2);
    EXPECT_FALSE(stopped(901) || stopped(902));
    b.reloadFromDisk();
    EXPECT_TRUE(b.frozenPIDSet().empty());
}

// The pids the file holds now; none when there is no file.
std::set<std::int32_t> pidsOnDisk(const fs::path& file) {
    std::set<std::int32_t> pids;
    auto parsed = platform::json::parse(freezefaults::readBytes(file));
    if (parsed && parsed->is_array())
        for (const auto& element : *parsed) pids.insert(element.at("pid").get<std::int32_t>());
    return pids;
}

// Passes every signal on to the stand-in kernel and notes what the file held at that moment (but
// for liveness probes, which change nothing).
class FileWatchingSignals final : public platform::Signals {
public:
    struct Seen {
        std::int32_t pid;
        ProcessSignal signal;
        std::set<std::int32_t> onDisk;
        bool operator==(const Seen&) const = default;
    };
    FileWatchingSignals(FakeSignals& kernel, fs::path file) : kernel_(kernel), file_(std::move(file)) {}

    platform::SignalOutcome send(std::int32_t pid, ProcessSignal signal) override {
        if (signal != ProcessSignal::probe) seen.push_back({pid, signal, pidsOnDisk(file_)});
        return kernel_.send(pid, signal);
    }
    platform::SignalOutcome sendIfSameProcess(std::int32_t pid, std::uint64_t start, ProcessSignal signal) override {
        seen.push_back({pid, signal, pidsOnDisk(file_)});
        return kernel_.sendIfSameProcess(pid, start, signal);
    }
    std::vector<Seen> seen;

private:
    FakeSignals& kernel_;
    fs::path file_;
};

TEST_F(FreezeServiceWithFakes, RecordsReachTheDiskBeforeSIGSTOPAndLeaveItAfterSIGCONT) {
    for (std::int32_t pid : {840, 841, 842}) add(pid);
    signals.script(842, SignalResult::notPermitted, ProcessSignal::stop);
    FileWatchingSignals watching(signals, file);
    platform::ScopedOverride<platform::Signals> watchingOverride(watching);
    using Seen = FileWatchingSignals::Seen;
    const auto stop = ProcessSignal::stop;
    const auto resume = ProcessSignal::resume;
    ProcessFreezeService service(file);

    service.freezePID(840, "a", "pid:840", std::nullopt, 0);
    auto summary = service.freezeGroup(makeGroup("g", {841, 842}));
    EXPECT_EQ(summary.signaledPIDs, std::vector<std::int32_t>{841});
    EXPECT_EQ(summary.skippedPIDs, std::vector<std::int32_t>{842});
    // A refused SIGSTOP takes its record out again before the operation ends.
    EXPECT_EQ(pidsOnDisk(file), (std::set<std::int32_t>{840, 841}));
    EXPECT_EQ(freezeError([&] { service.freezePID(842, "c", "pid:842", std::nullopt, 0); }).errnoCode(), EPERM);
    EXPECT_EQ(pidsOnDisk(file), (std::set<std::int32_t>{840, 841}));
    // Refused again for a process that is frozen already: its earlier record stays.
    signals.script(841, SignalResult::notPermitted, ProcessSignal::stop);
    EXPECT_EQ(freezeError([&] { service.freezePID(841, "b", "pid:841", std::nullopt, 0); }).errnoCode(), EPERM);
    EXPECT_EQ(service.frozenRecords().at(0).groupID, "g");

    service.thawPID(840);
    EXPECT_EQ(pidsOnDisk(file), std::set<std::int32_t>{841});
    EXPECT_EQ(service.thawAll(), 1);
    EXPECT_EQ(pidsOnDisk(file), std::set<std::int32_t>{});

    EXPECT_EQ(watching.seen, (std::vector<Seen>{
                                 {840, stop, {840}},
                                 {841, stop, {840, 841, 842}},
                                 {842, stop, {840, 841, 842}},
                                 {842, stop, {840, 841, 842}},
                                 {841, stop, {840, 841}},
                                 {840, resume, {840, 841}},
                                 {841, resume, {841}},
                             }));
}

TEST_F(FreezeServiceWithFakes, StateFileFaults) {
    for (const auto& fault : freezefaults::stateFileFaults()) {
        SCOPED_TRACE(fault.name);
        TempDir home;
        const fs::path stateFile = home / "Hivelo" / "frozen_pids.json";
        addStopped(870);  // named by the file that is planted
        add(871);         // the one to freeze now
        signals.clearCalls();
        const FrozenProcessRecord earlier(870, "g", "earlier", std::nullopt, platform::dates::fromReferenceSeconds(5),
                                          0, 1000, table.bootId());
        if (auto skip = fault.plant(stateFile, "[" + earlier.toJson().dump() + "]")) {
            std::cout << "[ SKIPPED  ] " << fault.name << ": " << *skip << "\n";
            continue;
        }
        const bool plantedFile = fs::exists(fs::symlink_status(stateFile));
        const std::string planted = plantedFile ? freezefaults::plantedIdentity(stateFile) : "";
        std::vector<std::string> notices;
        ProcessFreezeService service(stateFile, [&](const std::string& message) { notices.push_back(message); });

        if (fault.outcome != freezefaults::Outcome::setAside &&
            fault.outcome != freezefaults::Outcome::setAsideKeepingGoodRecords) {
            const bool thaws = fault.outcome == freezefaults::Outcome::failsAfterThawing;
            auto expectFileError = [&](const std::function<void()>& operation) {
                auto error = freezeError(operation);
                EXPECT_EQ(error.kind(), ProcessFreezeError::Kind::stateFileFailed);
                const std::string expected = "The frozen-process file " + stateFile.string() + " cannot be used: ";
                EXPECT_EQ(error.description().rfind(expected, 0), 0u) << error.description();
            };
            expectFileError([&] { service.freezePID(871, "w", "pid:871", std::nullopt, 0); });
            expectFileError([&] { service.freezeGroup(makeGroup("g2", {871})); });
            expectFileError([&] { service.frozenRecords(); });
            EXPECT_TRUE(signals.signalsSent().empty()) << "nothing is stopped without a record";
            EXPECT_FALSE(stopped(871));
            // Each thaw resumes the recorded process where it can, and fails all the same.
            for (const auto& thaw : std::vector<std::function<void()>>{
                     [&] { service.thawByBundleOrPID(std::nullopt, 870); }, [&] { service.thawAll(); }}) {
                signals.clearCalls();
                table.update(870, [](auto& p) { p.isStopped = true; });
                expectFileError(thaw);
                EXPECT_EQ(delivered(ProcessSignal::resume), thaws ? std::vector<std::int32_t>{870} : std::vector<std::int32_t>{});
                EXPECT_EQ(stopped(870), !thaws);
            }
            if (plantedFile) {
                EXPECT_EQ(freezefaults::plantedIdentity(stateFile), planted);
            }
            EXPECT_TRUE(notices.empty());
            continue;
        }

        service.freezePID(871, "w", "pid:871", std::nullopt, 0);
        EXPECT_TRUE(stopped(871));
        const auto aside = freezefaults::asideFiles(stateFile, fault.asideTag);
        if (aside.size() != 1) {
            ADD_FAILURE() << aside.size() << " files set aside, not one";
            continue;
        }
        EXPECT_EQ(freezefaults::plantedIdentity(aside[0]), planted) << "kept as it was";
        struct stat st{};
        ASSERT_EQ(::lstat(aside[0].c_str(), &st), 0);
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            EXPECT_EQ(st.st_mode & 0777, 0600u) << "kept private";
        }
        const bool keepsGood = fault.outcome == freezefaults::Outcome::setAsideKeepingGoodRecords;
        EXPECT_EQ(pidsInFile(stateFile), (keepsGood ? std::set<std::int32_t>{870, 871} : std::set<std::int32_t>{871}));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(" was set aside as " + aside[0].string() + " because "), std::string::npos)
            << notices[0];
        EXPECT_TRUE(journalHasFreezeWarning(journal, aside[0].string()));
        if (fs::exists(home / "Hivelo" / "elsewhere.json")) {
            EXPECT_EQ(freezefaults::readBytes(home / "Hivelo" / "elsewhere.json"), "[" + earlier.toJson().dump() + "]")
                << "a link's target is never written";
        }
        table.update(871, [](auto& p) { p.isStopped = false; });
    }
}

// Without the lock a thaw still picks its processes only from a file the trust checks accept:
// one that others could have written names nothing to resume. Nothing is written either way.
TEST_F(FreezeServiceWithFakes, WithoutTheLockOnlyATrustedFilePicksWhatAThawResumes) {
    const FrozenProcessRecord record(875, "g", "n", std::nullopt, platform::dates::fromReferenceSeconds(5), 0, 1000,
                                     table.bootId());
    const std::string records = "[" + record.toJson().dump() + "]";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plantFile;
        bool resumes;
    } cases[] = {
        {"a file of ours", [&](const fs::path& f) { freezefaults::withMode(f, records, 0600); }, true},
        {"writable by others", [&](const fs::path& f) { freezefaults::withMode(f, records, 0666); }, false},
        {"a symbolic link",
         [&](const fs::path& f) {
             freezefaults::withMode(f.parent_path() / "elsewhere.json", records, 0600);
             fs::create_symlink(f.parent_path() / "elsewhere.json", f);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const fs::path stateFile = home / "Hivelo" / "frozen_pids.json";
        addStopped(875);
        c.plantFile(stateFile);
        fs::create_symlink(home / "nowhere", platform::FileLock::lockPathFor(stateFile));
        const std::string planted = freezefaults::plantedIdentity(stateFile);
        signals.clearCalls();
        ProcessFreezeService service(stateFile);
        EXPECT_EQ(freezeError([&] { service.thawAll(); }).kind(), ProcessFreezeError::Kind::stateFileFailed);
        EXPECT_EQ(delivered(ProcessSignal::resume), c.resumes ? std::vector<std::int32_t>{875} : std::vector<std::int32_t>{});
        EXPECT_EQ(freezefaults::plantedIdentity(stateFile), planted);
        EXPECT_FALSE(fs::exists(home / "nowhere"));
    }
}

// Read without the lock, a record still names its process by start time: when the pid has gone
// to another process that is stopped as well (someone else stopped it), no thaw resumes that
// one, and the file is left as it was.
TEST_F(FreezeServiceWithFakes, WithoutTheLockAPidThatChangedHandsIsNeverResumed) {
    struct Case {
        const char* name;
        std::function<void(ProcessFreezeService&)> thaw;
    } cases[] = {
        {"thawAll", [](ProcessFreezeService& s) { s.thawAll(); }},
        {"thawPID", [](ProcessFreezeService& s) { s.thawPID(885); }},
        {"thawGroup", [](ProcessFreezeService& s) { s.thawGroup(makeGroup("g", {885})); }},
        {"thawByBundleOrPID", [](ProcessFreezeService& s) { s.thawByBundleOrPID("org.example.g", 885); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const fs::path stateFile = home / "Hivelo" / "frozen_pids.json";
        const FrozenProcessRecord record(885, "g", "n", "org.example.g", platform::dates::fromReferenceSeconds(5), 0,
                                         1000, table.bootId());
        freezefaults::withMode(stateFile, "[" + record.toJson().dump() + "]", 0600);
        fs::create_symlink(home / "nowhere", platform::FileLock::lockPathFor(stateFile));
        addStopped(885, "newcomer", 2000);
        const std::string planted = freezefaults::plantedIdentity(stateFile);
        signals.clearCalls();

        ProcessFreezeService service(stateFile);
        EXPECT_EQ(freezeError([&] { c.thaw(service); }).kind(), ProcessFreezeError::Kind::stateFileFailed);
        EXPECT_TRUE(delivered(ProcessSignal::resume).empty());
        EXPECT_TRUE(stopped(885)) << "the newcomer stays as it was";
        EXPECT_EQ(freezefaults::plantedIdentity(stateFile), planted);
        EXPECT_FALSE(fs::exists(home / "nowhere"));
    }
}

// The thaw checks the process it signals against its record itself, not only through the
// prune: a pid that changes hands right after the prune looked at it (to a process that is
// stopped as well) is resumed by none of the thaws.
TEST_F(FreezeServiceWithFakes, APidThatChangesHandsAfterThePruneIsNeverResumed) {
    ProcessFreezeService service(file);
    struct Case {
        const char* name;
        std::function<int(std::int32_t)> thaw;  // the number resumed
    } cases[] = {
        {"thawAll", [&](std::int32_t) { return service.thawAll(); }},
        {"thawPID", [&](std::int32_t pid) { return service.thawPID(pid) ? 1 : 0; }},
        {"thawGroup", [&](std::int32_t pid) { return service.thawGroup(makeGroup("pid:x", {pid})); }},
        {"thawByBundleOrPID", [&](std::int32_t pid) { return service.thawByBundleOrPID(std::nullopt, pid); }},
    };
    std::int32_t pid = 760;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add(++pid);
        service.freezePID(pid, "w", "pid:x", std::nullopt, 0);
        ASSERT_TRUE(stopped(pid));
        table.afterNextLook(pid, [pid](FakeProcessTable& t) {
            auto newcomer = FakeProcessTable::process(pid, "newcomer", 1000, 0, 2000);
            newcomer.isStopped = true;
            t.reuse(newcomer, "/usr/bin/newcomer");
        });
        signals.clearCalls();
        EXPECT_EQ(c.thaw(pid), 0);
        EXPECT_TRUE(delivered(ProcessSignal::resume).empty());
        EXPECT_TRUE(stopped(pid)) << "the newcomer stays as it was";
        EXPECT_TRUE(pidsInFile(file).empty());
    }
}

TEST_F(FreezeServiceWithFakes, RefusesEveryProcessAboveItAndItsSessionLeader) {
    // 4242 <- 4241 <- 4000 <- 3000 <- 1; its session's leader 3500 is not above it any more.
    table.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4000), "/usr/bin/sh");
    table.add(FakeProcessTable::process(4000, "tmux", 1000, 0, 1000, 3000), "/usr/bin/tmux");
    table.add(FakeProcessTable::process(3000, "sshd", 1000, 0, 1000, 1), "/usr/bin/sshd");
    table.add(FakeProcessTable::process(3500, "zsh", 1000, 0, 1000, 1), "/usr/bin/zsh");
    table.add(FakeProcessTable::process(4300, "sibling", 1000, 0, 1000, 4000), "/usr/bin/sibling");
    table.setSelfSession(3500);
    ProcessFreezeService service(file);

    for (std::int32_t pid : {4241, 4000, 3000, 3500}) {
        SCOPED_TRACE(pid);
        const std::string name = "PID " + std::to_string(pid);
        auto error = freezeError([&] { service.freezePID(pid, name, "pid:x", std::nullopt, 0); });
        EXPECT_EQ(error.kind(), ProcessFreezeError::Kind::protectedProcess);
        EXPECT_EQ(error.description(), "Protected system or self process cannot be frozen: " + name);
        EXPECT_TRUE(ProcessFreezeService::isProtectedProcess(pid, "x", std::nullopt, "/opt/x", true, true));
    }
    auto summary = service.freezeGroup(makeGroup("g", {4000, 3000, 3500, 4300}));
    EXPECT_EQ(summary.signaledPIDs, std::vector<std::int32_t>{4300});
    EXPECT_EQ(delivered(ProcessSignal::stop), std::vector<std::int32_t>{4300});
    EXPECT_FALSE(ProcessFreezeService::isProtectedProcess(4300, "x", std::nullopt, "/opt/x", true, true));
}

// An ancestor whose look fails (no descriptor or memory left, a broken read) hides what is above
// it (here the terminal 4000): no freeze goes ahead until the walk up can finish.
TEST_F(FreezeServiceWithFakes, AnAncestorThatCannotBeReadStopsEveryFreeze) {
    for (const int error : {EMFILE, ENOMEM, EIO}) {
        SCOPED_TRACE(platform::errnoDescription(error));
        fs::remove_all(file.parent_path());
        signals.clearCalls();
        table.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4100), "/usr/bin/sh");
        table.add(FakeProcessTable::process(4100, "sudo", 0, 0, 1000, 4000), "/usr/bin/sudo");
        table.add(FakeProcessTable::process(4000, "xterm", 1000, 0, 1000, 1), "/usr/bin/xterm");
        add(4400);
        table.failLooks(4100, error);
        ProcessFreezeService service(file);

        const auto self = hivelo::OwnProcess::current();
        EXPECT_TRUE(self.isSelfOrAbove(4100));
        EXPECT_EQ(self.unreadAncestor, 4100);
        const std::function<void()> freezes[] = {
            [&] { service.freezePID(4000, "PID 4000", "pid:4000", std::nullopt, 0); },
            [&] { service.freezeGroup(makeGroup("g", {4000, 4400})); },
        };
        for (const auto& freeze : freezes) {
            const auto failure = freezeError(freeze);
            EXPECT_EQ(failure.kind(), ProcessFreezeError::Kind::processUnreadable);
            EXPECT_EQ(failure.pid(), 4100);
            EXPECT_EQ(failure.errnoCode(), error);
        }
        EXPECT_TRUE(signals.signalsSent().empty());
        EXPECT_FALSE(fs::exists(file));

        table.failLooks(4100, 0);
        EXPECT_EQ(freezeError([&] { service.freezePID(4000, "PID 4000", "pid:4000", std::nullopt, 0); }).kind(),
                  ProcessFreezeError::Kind::protectedProcess);
        EXPECT_EQ(service.freezeGroup(makeGroup("g", {4000, 4400})).signaledPIDs, std::vector<std::int32_t>{4400});
        EXPECT_EQ(service.thawAll(), 1);
    }
}

// A walk up that never reaches the top (parent links that loop, or a chain past the walk's bound:
// a table that changed under it) leaves what is above unknown, as an unreadable step does.
TEST_F(FreezeServiceWithFakes, AWalkUpThatNeverReachesTheTopStopsEveryFreeze) {
    const struct Case {
        const char* name;
        std::function<void(FakeProcessTable&)> build;
        std::int32_t stoppedAt;
    } cases[] = {
        {"links that loop",
         [](FakeProcessTable& t) {
             t.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4000), "/usr/bin/sh");
             t.add(FakeProcessTable::process(4000, "xterm", 1000, 0, 1000, 4241), "/usr/bin/xterm");
         },
         4241},
        {"a chain past the bound",
         [](FakeProcessTable& t) {
             for (std::int32_t pid = 10000; pid < 15000; ++pid)
                 t.add(FakeProcessTable::process(pid, "sh", 1000, 0, 1000, pid + 1), "/usr/bin/sh");
             t.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 10000), "/usr/bin/sh");
         },
         10000 + 4095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProcessTable caseTable;
        FakeSignals caseSignals{&caseTable};
        platform::ScopedOverride<platform::ProcessTable> tableGuard{caseTable};
        platform::ScopedOverride<platform::Signals> signalsGuard{caseSignals};
        c.build(caseTable);
        caseTable.add(FakeProcessTable::process(4400, "worker", 1000, 0, 1000, 1), "/usr/bin/worker");
        fs::remove_all(file.parent_path());
        ProcessFreezeService service(file);

        const auto self = hivelo::OwnProcess::current();
        EXPECT_EQ(self.unreadAncestor, c.stoppedAt);
        const std::function<void()> freezes[] = {
            [&] { service.freezePID(4400, "PID 4400", "pid:4400", std::nullopt, 0); },
            [&] { service.freezeGroup(makeGroup("g", {4400})); },
        };
        for (const auto& freeze : freezes) {
            const auto failure = freezeError(freeze);
            EXPECT_EQ(failure.kind(), ProcessFreezeError::Kind::processUnreadable);
            EXPECT_EQ(failure.description(), "The processes above PID " + std::to_string(c.stoppedAt) +
                                                 " could not be read: their parent links loop or run too deep");
        }
        EXPECT_TRUE(caseSignals.signalsSent().empty());
    }
}

// A thaw needs nothing of this program's own ancestry: no thaw looks at what is above it, which
// only a freeze must know (and a walk up that fails stops every freeze, never a thaw).
TEST_F(FreezeServiceWithFakes, AThawLooksAtNothingAboveThisProgram) {
    // 4242 <- 4241 (shell) <- 4000 (terminal) <- 1; the session's leader is 3500.
    table.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4000), "/usr/bin/sh");
    table.add(FakeProcessTable::process(4000, "xterm", 1000, 0, 1000, 1), "/usr/bin/xterm");
    table.add(FakeProcessTable::process(3500, "zsh", 1000, 0, 1000, 1), "/usr/bin/zsh");
    table.setSelfSession(3500);
    std::set<std::int32_t> lookedAt;
    const auto watch = [&] {
        for (std::int32_t pid : {4241, 4000, 3500})
            table.afterNextLook(pid, [&lookedAt, pid](FakeProcessTable&) { lookedAt.insert(pid); });
    };
    const struct Case {
        const char* name;
        std::function<void(ProcessFreezeService&)> thaw;
    } cases[] = {
        {"thaw all", [](auto& s) { EXPECT_EQ(s.thawAll(), 1); }},
        {"thaw the pid", [](auto& s) { EXPECT_TRUE(s.thawPID(760)); }},
        {"thaw the group", [](auto& s) { EXPECT_EQ(s.thawGroup(makeGroup("g", {760})), 1); }},
        {"thaw on focus", [](auto& s) { EXPECT_EQ(s.thawByBundleOrPID(std::nullopt, 760), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add(760);
        ProcessFreezeService service(file);
        service.freezeGroup(makeGroup("g", {760}));
        ASSERT_TRUE(stopped(760));
        lookedAt.clear();
        watch();
        c.thaw(service);
        EXPECT_FALSE(stopped(760));
        EXPECT_TRUE(lookedAt.empty()) << "a thaw walked up from this program";
    }
    // The freeze does look: the watch is sound.
    add(760);
    lookedAt.clear();
    watch();
    ProcessFreezeService(file).freezeGroup(makeGroup("g", {760}));
    EXPECT_FALSE(lookedAt.empty());
}

// What a freeze spares, a thaw resumes: a process above this program (its shell, frozen from
// elsewhere) or its session leader comes back through every thaw, under the same identity check,
// and another user's process at such a pid is still never signalled. Dropping the record while
// the process stays stopped would leave the user's terminal hung with nothing to resume it.
TEST_F(FreezeServiceWithFakes, AThawResumesWhatIsAboveThisProgramAndItsSessionLeader) {
    // 4242 <- 4241 (shell) <- 4000 (terminal) <- 1; the session's leader is 3500.
    const auto recordOf = [&](std::int32_t pid, std::uint64_t start, std::string group = "pid:x") {
        return FrozenProcessRecord(pid, std::move(group), "PID " + std::to_string(pid), std::nullopt,
                                   platform::dates::fromReferenceSeconds(1), 0, start, table.bootId())
            .toJson()
            .dump();
    };
    const struct Case {
        const char* name;
        std::function<int(ProcessFreezeService&)> thaw;
        std::vector<std::int32_t> resumed;
    } cases[] = {
        {"thaw all", [](auto& s) { return s.thawAll(); }, {3500, 4000, 4241}},
        {"thaw the shell", [](auto& s) { return s.thawPID(4241) ? 1 : 0; }, {4241}},
        {"thaw the group", [](auto& s) { return s.thawGroup(makeGroup("pid:x", {})); }, {3500, 4000, 4241}},
        {"thaw on focus", [](auto& s) { return s.thawByBundleOrPID(std::nullopt, 3500); }, {3500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file.parent_path());
        signals.clearCalls();
        table.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4000), "/usr/bin/sh");
        table.add(FakeProcessTable::process(4000, "xterm", 1000, 0, 1000, 1), "/usr/bin/xterm");
        table.add(FakeProcessTable::process(3500, "zsh", 1000, 0, 1000, 1), "/usr/bin/zsh");
        table.setSelfSession(3500);
        for (std::int32_t pid : {4241, 4000, 3500}) table.update(pid, [](auto& p) { p.isStopped = true; });
        writeTextFile(file, "[" + recordOf(4241, 1000) + "," + recordOf(4000, 1000) + "," + recordOf(3500, 1000) + "]");
        ProcessFreezeService service(file);

        EXPECT_EQ(c.thaw(service), static_cast<int>(c.resumed.size()));
        auto delivered = signals.delivered(ProcessSignal::resume);
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, c.resumed);
        for (std::int32_t pid : c.resumed) EXPECT_FALSE(stopped(pid)) << pid;
        std::set<std::int32_t> left{3500, 4000, 4241};
        for (std::int32_t pid : c.resumed) left.erase(pid);
        EXPECT_EQ(pidsInFile(file), left);
        service.thawAll();
    }

    // The identity still decides: a shell that is not the one recorded, or another user's
    // process, is never signalled. The recorded shell itself, now another user's, keeps its
    // record while it stays stopped; any other process at the pid loses it.
    const struct Identity {
        const char* name;
        std::uint32_t uid;
        std::uint64_t startTime;
        bool keeps;
    } identities[] = {
        {"another start time", 1000, 2000, false},
        {"another user's process", 0, 2000, false},
        {"the recorded process, now another user's", 0, 1000, true},
    };
    for (const auto& identity : identities) {
        SCOPED_TRACE(identity.name);
        signals.clearCalls();
        table.add(FakeProcessTable::process(4241, "sh", identity.uid, 0, identity.startTime, 4000), "/usr/bin/sh");
        table.update(4241, [](auto& p) { p.isStopped = true; });
        writeTextFile(file, "[" + recordOf(4241, 1000) + "]");
        ProcessFreezeService service(file);
        std::vector<KeptRecord> kept;
        EXPECT_EQ(service.thawAll(&kept), 0);
        EXPECT_TRUE(signals.signalsSent().empty());
        EXPECT_TRUE(stopped(4241));
        EXPECT_EQ(pidsInFile(file), identity.keeps ? std::set<std::int32_t>{4241} : std::set<std::int32_t>{});
        EXPECT_EQ(kept, (identity.keeps ? std::vector<KeptRecord>{{4241, KeptRecord::Reason::anotherUser}}
                                        : std::vector<KeptRecord>{}));
    }
}

// A step above this program that /proc will not show (sudo, su or a login, refused or hidden;
// a process of this user that is not dumpable) leaves what is above it to the kernel: where it
// tells the step's parent through a pidfd, the walk goes on and the user's terminal 4000 above
// it is protected as any ancestor. Where it cannot, the walk is cut there, and a process of ours
// is frozen only when what runs below it (the /proc children lists) holds neither this program,
// nor a process above it, nor a process that cannot be read; without those lists nothing of ours
// is frozen. An ordinary process of ours is frozen in every case but the last.
TEST_F(FreezeServiceWithFakes, AStepThatProcHidesAboveThisProgramLeavesWhatIsAboveItProtected) {
    enum class Kernel { tellsParents, listsChildren, neither };
    struct Step {
        const char* name;
        std::uint32_t uid;
    };
    for (const Step step : {Step{"sudo", 0}, Step{"python3", 1000}}) {
        for (const int error : {EPERM, EACCES, ENOENT}) {
            for (const Kernel kernel : {Kernel::tellsParents, Kernel::listsChildren, Kernel::neither}) {
                SCOPED_TRACE(fmt::format("{}, {}, kernel {}", step.name, platform::errnoDescription(error),
                                         static_cast<int>(kernel)));
                fs::remove_all(file.parent_path());
                signals.clearCalls();
                table.setTellsParents(kernel == Kernel::tellsParents);
                table.setListsChildren(kernel == Kernel::listsChildren);
                table.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4100), "/usr/bin/sh");
                table.add(FakeProcessTable::process(4100, step.name, step.uid, 0, 1000, 4000), "/usr/bin/step");
                table.add(FakeProcessTable::process(4000, "xterm", 1000, 0, 1000, 1), "/usr/bin/xterm");
                add(4400);
                table.hideFromProc(4100, error);
                ProcessFreezeService service(file);

                const auto self = hivelo::OwnProcess::current();
                EXPECT_EQ(self.unreadAncestor, 0);
                EXPECT_TRUE(self.isSelfOrAbove(4100));
                EXPECT_EQ(self.isSelfOrAbove(4000), kernel == Kernel::tellsParents);
                EXPECT_EQ(self.walkCutAt, kernel == Kernel::tellsParents ? 0 : 4100);
                EXPECT_EQ(freezeError([&] { service.freezePID(4100, "PID 4100", "pid:4100", std::nullopt, 0); }).kind(),
                          ProcessFreezeError::Kind::protectedProcess);

                const auto terminal = freezeError([&] { service.freezePID(4000, "PID 4000", "pid:4000", std::nullopt, 0); });
                switch (kernel) {
                case Kernel::tellsParents:
                    EXPECT_EQ(terminal.kind(), ProcessFreezeError::Kind::protectedProcess);
                    break;
                case Kernel::listsChildren:
                    // The step below it is one of the processes above this program.
                    EXPECT_EQ(terminal.kind(), ProcessFreezeError::Kind::mayRunThisProgram);
                    EXPECT_EQ(terminal.description(), "PID 4000 cannot be frozen: this program runs below it");
                    break;
                case Kernel::neither:
                    EXPECT_EQ(terminal.kind(), ProcessFreezeError::Kind::mayRunThisProgram);
                    EXPECT_EQ(terminal.description(), "PID 4000 cannot be frozen: this system does not list the "
                                                      "processes below it, and this program may run below it");
                    break;
                }
                if (kernel == Kernel::neither) {
                    EXPECT_EQ(freezeError([&] { service.freezeGroup(makeGroup("g", {4000, 4400})); }).kind(),
                              ProcessFreezeError::Kind::mayRunThisProgram);
                    EXPECT_TRUE(signals.signalsSent().empty());
                    continue;
                }
                EXPECT_EQ(service.freezeGroup(makeGroup("g", {4000, 4400})).signaledPIDs, std::vector<std::int32_t>{4400});
                EXPECT_EQ(delivered(ProcessSignal::stop), std::vector<std::int32_t>{4400});
                EXPECT_EQ(service.thawAll(), 1);
                table.hideFromProc(4100, 0);
            }
        }
    }
}

// Below a process of ours, with the walk up cut at 4100: what its descendants tell decides.
TEST_F(FreezeServiceWithFakes, WithTheWalkCutWhatRunsBelowAProcessDecides) {
    table.add(FakeProcessTable::process(4241, "sh", 1000, 0, 1000, 4100), "/usr/bin/sh");
    table.add(FakeProcessTable::process(4100, "sudo", 0, 0, 1000, 1), "/usr/bin/sudo");
    table.hideFromProc(4100, EPERM);
    table.setSelfSession(4800);
    const auto process = [&](std::int32_t pid, std::int32_t ppid) {
        table.add(FakeProcessTable::process(pid, "p" + std::to_string(pid), 1000, 0, 1000, ppid), "/usr/bin/p");
    };
    process(4500, 1), process(4501, 4500), process(4502, 4501);  // 4502: ours, not dumpable
    table.hideFromProc(4502, EPERM);
    process(4600, 1), process(4601, 4600), process(4602, 4601), process(4603, 4600);
    process(4700, 1), process(4800, 4700);  // 4800 leads this program's session
    process(4900, 1), process(4901, 4900);  // a child whose list cannot be read
    table.failLooks(4901, EMFILE);
    table.add(FakeProcessTable::process(4950, "rootd", 0, 0, 1000, 1), "/usr/sbin/rootd");
    process(4951, 4950);  // ours, below another user's process that is hidden
    table.hideFromProc(4950, ENOENT);
    process(4960, 1);
    table.add(FakeProcessTable::process(4961, "helper", 0, 0, 1000, 4960), "/usr/lib/helper");  // set-id, root's
    table.hideFromProc(4961, EPERM);
    ProcessFreezeService service(file);
    ASSERT_EQ(hivelo::OwnProcess::current().walkCutAt, 4100);

    struct Case {
        std::int32_t pid;
        std::optional<ProcessFreezeError::Kind> refused;
        std::string description;
    };
    const Case cases[] = {
        {4500, ProcessFreezeError::Kind::mayRunThisProgram,
         "PID 4500 cannot be frozen: PID 4502 below it cannot be read, and this program may run below that"},
        {4501, ProcessFreezeError::Kind::mayRunThisProgram,
         "PID 4501 cannot be frozen: PID 4502 below it cannot be read, and this program may run below that"},
        {4600, std::nullopt, ""},
        {4602, std::nullopt, ""},
        {4700, ProcessFreezeError::Kind::mayRunThisProgram, "PID 4700 cannot be frozen: this program runs below it"},
        {4900, ProcessFreezeError::Kind::mayRunThisProgram,
         "PID 4900 cannot be frozen: what runs below it could not be read: " + platform::errnoDescription(EMFILE)},
        {4951, std::nullopt, ""},
        {4960, ProcessFreezeError::Kind::mayRunThisProgram,
         "PID 4960 cannot be frozen: PID 4961 below it cannot be read, and this program may run below that"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        signals.clearCalls();
        if (!c.refused) {
            EXPECT_EQ(service.freezePID(c.pid, "p", "pid:p", std::nullopt, 0).pid, c.pid);
            EXPECT_EQ(delivered(ProcessSignal::stop), std::vector<std::int32_t>{c.pid});
            EXPECT_EQ(service.thawAll(), 1);
            continue;
        }
        const auto error = freezeError([&] { service.freezePID(c.pid, "p", "pid:p", std::nullopt, 0); });
        EXPECT_EQ(error.kind(), *c.refused);
        EXPECT_EQ(error.description(), c.description);
        EXPECT_TRUE(signals.signalsSent().empty());
        EXPECT_FALSE(stopped(c.pid));
    }
}

TEST_F(FreezeServiceWithFakes, TemporaryFilesOfKilledWritersAreRemovedUnderTheLock) {
    add(880);
    const fs::path folder = file.parent_path();
    writeTextFile(folder / ".frozen_pids.json.tmp-0B6F", "");
    writeTextFile(folder / ".frozen_pids.json.tmp-77AA", "[{\"half");
    writeTextFile(folder / ".other.json.tmp-1", "not ours");
    ProcessFreezeService service(file);
    service.freezePID(880, "w", "pid:880", std::nullopt, 0);
    EXPECT_TRUE(freezefaults::temporaryFiles(file).empty());
    EXPECT_TRUE(fs::exists(folder / ".other.json.tmp-1"));
}

TEST(FreezeServiceFile, LivesInTheDataHomeAsCompactJSON) {
    platform::testing::ScopedHome home;
    FakeProcessTable table;
    FakeSignals signals(&table);
    platform::ScopedOverride<platform::ProcessTable> tableOverride(table);
    platform::ScopedOverride<platform::Signals> signalsOverride(signals);
    table.add(FakeProcessTable::process(950, "w"), "/usr/bin/w");

    EXPECT_EQ(ProcessFreezeService::defaultStateFileURL(), home.dataHome() / "Hivelo" / "frozen_pids.json");
    ProcessFreezeService service;
    auto before = std::chrono::system_clock::now();
    service.freezePID(950, "w", "pid:950", std::nullopt, 7);
    auto after = std::chrono::system_clock::now();

    const auto file = home.dataHome() / "Hivelo" / "frozen_pids.json";
    const std::string text = readTextFile(file);
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    auto frozenAt = platform::json::parse(text)->at(0).at("frozenAt");
    ASSERT_TRUE(frozenAt.is_number_float());
    EXPECT_GE(frozenAt.get<double>(), platform::dates::toReferenceSeconds(before) - 0.001);
    EXPECT_LE(frozenAt.get<double>(), platform::dates::toReferenceSeconds(after) + 0.001);
    EXPECT_TRUE(fs::exists(platform::FileLock::lockPathFor(file)));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// ---------------------------------------------------------------------------------------------
// Real processes: children this test starts, stopped and resumed by the kernel

// Every child is resumed, killed and reaped when the owner goes, whatever the test did.
class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() {
        for (pid_t pid : pids_) reap(pid);
    }

    pid_t spawn(const std::string& program, std::vector<std::string> args, int stdinFd = -1, int stdoutFd = -1) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
        if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        pid_t pid = 0;
        // glibc's posix_spawn returns once the child has executed the program, so the child
        // is never seen as a copy of this test program.
        int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "posix_spawn " << program << ": " << rc;
            return -1;
        }
        pids_.push_back(pid);
        return pid;
    }

    pid_t sleeper() { return spawn(TEST_HELPERS_DIR "/freeze_sleeper", {std::to_string(::getpid())}); }

    // A copy of this test program that only sleeps: far cheaper to start than a program, but
    // protected from a freeze service in this process (it runs our own executable), so only
    // for services in other programs.
    pid_t forkedSleeper() {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Stopped in the runner's group, it would be hung up once that group is orphaned.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(3);
            for (;;) ::pause();
        }
        if (pid < 0) {
            ADD_FAILURE() << "fork: " << errno;
            return -1;
        }
        pids_.push_back(pid);
        return pid;
    }

    // Ends the child now; its pid is gone once this returns.
    void end(pid_t pid) {
        std::erase(pids_, pid);
        reap(pid);
    }

    // Waits for a child that ends by itself; its exit status, or -1.
    int wait(pid_t pid) {
        int status = 0;
        pid_t r;
        do r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        std::erase(pids_, pid);
        return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static void reap(pid_t pid) {
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    std::vector<pid_t> pids_;
};

platform::ProcfsProcessTable procfs;

char stateOf(pid_t pid) {
    auto info = procfs.read(pid);
    return info ? info->state : '?';
}

// State changes after a signal are asynchronous; wait (briefly) until `ok` holds.
bool eventually(const std::function<bool()>& ok) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!ok()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

bool isStoppedState(char state) { return state == 'T'; }
bool isRunningState(char state) { return state == 'S' || state == 'R'; }

class FreezeServiceRealProcesses : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "Hivelo" / "frozen_pids.json";
    Children children;  // declared last: resumed and reaped before the folder goes
};

TEST_F(FreezeServiceRealProcesses, GroupFreezeStopsTheChildrenAndThawResumesThem) {
    std::vector<std::int32_t> pids;
    for (int i = 0; i < 3; ++i) pids.push_back(children.sleeper());
    ASSERT_TRUE(eventually([&] { return isRunningState(stateOf(pids[0])); }));

    ProcessFreezeService service(file);
    auto summary = service.freezeGroup(makeGroup("org.example.sleepers", pids, 1 << 20));
    EXPECT_EQ(summary.signaledPIDs, pids);
    for (auto pid : pids) {
        EXPECT_TRUE(eventually([&] { return isStoppedState(stateOf(pid)); })) << pid << " " << stateOf(pid);
    }
    for (const auto& record : service.frozenRecords()) {
        EXPECT_EQ(record.startTime, procfs.startTime(record.pid));
        EXPECT_EQ(record.bootID, procfs.bootId());
    }

    EXPECT_EQ(service.thawGroup(makeGroup("org.example.sleepers", {})), 3);
    for (auto pid : pids) EXPECT_TRUE(eventually([&] { return isRunningState(stateOf(pid)); })) << pid;
    EXPECT_EQ(readTextFile(file), "[]");
}

TEST_F(FreezeServiceRealProcesses, AnExitedChildIsPrunedAndTheFileRewritten) {
    pid_t stays = children.sleeper();
    pid_t exits = children.sleeper();
    ProcessFreezeService service(file);
    service.freezePID(stays, "sleeper", "pid:stays", std::nullopt, 0);
    service.freezePID(exits, "sleeper", "pid:exits", std::nullopt, 0);
    EXPECT_EQ(pidsInFile(file), (std::set<std::int32_t>{stays, exits}));

    children.end(exits);
    auto records = service.frozenRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pid, stays);
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{stays});
    EXPECT_TRUE(service.thawPID(stays));
}

TEST_F(FreezeServiceRealProcesses, APidNowHeldByAnotherProcessIsNotSignalled) {
    // The child was stopped by someone else; the file names its pid for an earlier process.
    pid_t child = children.sleeper();
    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return isStoppedState(stateOf(child)); }));
    FrozenProcessRecord stale(child, "pid:old", "old", std::nullopt, std::chrono::system_clock::now(), 0,
                              *procfs.startTime(child) + 1, procfs.bootId());
    writeTextFile(file, "[" + stale.toJson().dump() + "]");

    ProcessFreezeService service(file);
    EXPECT_TRUE(service.frozenPIDSet().empty());
    EXPECT_EQ(readTextFile(file), "[]");
    EXPECT_FALSE(service.thawPID(child));
    EXPECT_EQ(service.thawAll(), 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(isStoppedState(stateOf(child))) << stateOf(child);
}

// A stop that has landed on a thread other than the main one stops that thread at once and
// leaves nothing queued, while the main thread runs on (here it waits in vfork, where it cannot
// act on the stop, so the process stays half stopped). Its record is kept, and a thaw resumes it.
TEST_F(FreezeServiceRealProcesses, ARecordIsKeptWhileItsStopLandsOnAnotherThread) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child =
        children.spawn(TEST_HELPERS_DIR "/freeze_threads", {std::to_string(::getpid()), "1", "vfork"}, -1, out[1]);
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const pid_t thread = std::atoi(line.c_str());
    ASSERT_GT(thread, 0) << line;
    ASSERT_TRUE(eventually([&] { return stateOf(child) == 'D'; }));
    ASSERT_EQ(::syscall(SYS_tgkill, child, thread, SIGSTOP), 0);
    const std::string threadStat = "/proc/" + std::to_string(child) + "/task/" + std::to_string(thread) + "/stat";
    ASSERT_TRUE(eventually([&] {
        const auto stat = platform::procfs::parseStat(readTextFile(threadStat));
        return stat && stat->state == 'T';
    }));
    const FrozenProcessRecord record(child, "pid:x", "threads", std::nullopt, std::chrono::system_clock::now(), 0,
                                     *procfs.startTime(child), procfs.bootId());
    writeTextFile(file, "[" + record.toJson().dump() + "]");

    ProcessFreezeService service(file);
    EXPECT_EQ(service.frozenPIDSet(), std::set<std::int32_t>{child});
    EXPECT_EQ(pidsInFile(file), std::set<std::int32_t>{child});
    EXPECT_EQ(service.thawAll(), 1);
    const std::string threads = "/proc/" + std::to_string(child) + "/task/" + std::to_string(child) + "/children";
    const pid_t vforked = std::atoi(readTextFile(threads).c_str());
    ASSERT_GT(vforked, 0);
    ASSERT_EQ(::kill(vforked, SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return isRunningState(stateOf(child)); })) << stateOf(child);
}

TEST_F(FreezeServiceRealProcesses, TwoProgramsInterleavingFreezesAndThawsKeepTheFileTrue) {
    // On a memory file system when there is one: this is about the lock, and 200 fsyncs on a
    // shared disk would take most of the time.
    std::optional<platform::testing::ScopedEnv> memoryFolder;
    if (fs::is_directory("/dev/shm")) memoryFolder.emplace("TMPDIR", "/dev/shm");
    TempDir shared;
    const fs::path file = shared / "Hivelo" / "frozen_pids.json";
    std::vector<std::string> pidArgs;
    std::vector<pid_t> sleepers;
    for (int i = 0; i < 50; ++i) {
        sleepers.push_back(children.forkedSleeper());
        pidArgs.push_back(std::to_string(sleepers.back()));
    }
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    std::vector<pid_t> drivers;
    for (const char* seed : {"11", "29"}) {
        std::vector<std::string> args{file.string(), seed, "100"};
        args.insert(args.end(), pidArgs.begin(), pidArgs.end());
        drivers.push_back(children.spawn(TEST_HELPERS_DIR "/freeze_service_driver", args, gate[0]));
    }
    ::close(gate[0]);
    ::close(gate[1]);  // both drivers start now
    for (pid_t driver : drivers) EXPECT_EQ(children.wait(driver), 0);

    const auto recorded = pidsInFile(file);
    auto parsed = platform::json::parse(readTextFile(file));
    for (const auto& element : *parsed) {
        auto record = FrozenProcessRecord::fromJson(element);
        EXPECT_EQ(record.startTime, procfs.startTime(record.pid)) << record.pid;
    }
    // The kernel's view: a child is stopped exactly when the file has its record.
    for (pid_t pid : sleepers) {
        const bool frozen = recorded.contains(pid);
        EXPECT_TRUE(eventually([&] { return frozen ? isStoppedState(stateOf(pid)) : isRunningState(stateOf(pid)); }))
            << "pid " << pid << " recorded " << frozen << " state " << stateOf(pid);
    }
}

// Lines a child writes, until `last` arrives or the child's output ends (or 30 s pass).
std::vector<std::string> readLinesUntil(int fd, const std::string& last) {
    std::vector<std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (lines.back() == last) return lines;
        }
    }
    ADD_FAILURE() << "no \"" << last << "\" line";
    return lines;
}

// A real chain of processes below this test: a freezer deep in it tries the processes above
// it, and one whose session leader is no longer above it tries that leader.
TEST_F(FreezeServiceRealProcesses, NeverFreezesAProcessAboveTheCallerOrItsSessionLeader) {
    const fs::path freezer = dir / "ancestor-freezer";  // not the chain's own executable
    fs::copy_file(TEST_HELPERS_DIR "/freeze_ancestors", freezer);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t top = children.spawn(TEST_HELPERS_DIR "/freeze_ancestors",
                                     {std::to_string(::getpid()), file.string(), freezer.string()}, -1, out[1]);
    ::close(out[1]);
    const auto lines = readLinesUntil(out[0], "done");
    ::close(out[0]);
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].rfind("ancestor ", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].rfind(' ') + 1), "protected") << lines[i];
    }
    EXPECT_EQ(lines[2].substr(9, lines[2].find(' ', 9) - 9), std::to_string(top)) << "the last one tried is the top";
    EXPECT_EQ(lines[3].rfind("leader ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[3].substr(lines[3].rfind(' ') + 1), "protected") << lines[3];
    EXPECT_TRUE(pidsOnDisk(file).empty());
}

}  // namespace

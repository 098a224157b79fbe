// User operations on the real Linux backends and the Qt event loop in a temporary home: the
// exports of a few real ticks read back, and a budget rule over a real child that holds memory.
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/json.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// environ is passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t kHeldMiB = 200;

// Runs the Qt loop so timers and queued main-thread work are processed, and returns when the
// single-shot timer quits it after duration.
void runEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A child of this test holding memory; killed and reaped when the guard goes.
class MemoryHoldingChild {
public:
    explicit MemoryHoldingChild(std::int64_t mebibytes) {
        // The helper receives this process's pid and the size in MiB as its two arguments. Its
        // stdout goes to /dev/null.
        const std::string program = std::string(TEST_HELPERS_DIR) + "/memory_holder";
        const std::string parent = std::to_string(::getpid());
        const std::string size = std::to_string(mebibytes);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()),
                        const_cast<char*>(size.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // If spawning fails, pid_ becomes -1, the destructor skips its cleanup and callers fail on
        // pid() > 0.
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~MemoryHoldingChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

    // Waits until the child's resident size reaches `bytes`; a loaded machine may take a while
    // to fault in a couple of hundred MiB, so the bound is generous.
    bool waitForResident(std::int64_t bytes) const {
        // 6000 tries of 10 ms bound the wait at about 60 s.
        for (int i = 0; i < 6000; ++i) {
            std::ifstream in("/proc/" + std::to_string(pid_) + "/statm");
            std::int64_t size = 0, residentPages = 0;
            // The file is reopened each pass. The second field of statm is resident pages, so
            // pages times the page size gives resident bytes.
            if (in >> size >> residentPages && residentPages * ::sysconf(_SC_PAGESIZE) >= bytes) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

struct RealViewModel {
    explicit RealViewModel(const hivelo::HiveloConfiguration& stored) {
        // home is a member, so the temporary home exists before this body saves the stored
        // configuration.
        hivelo::RAMConfigStore().saveConfig(stored);
        hivelo::RAMStudioServices::Options options;
        options.telemetryBus =
            std::make_shared<quil::QuilSuiteTelemetryBus>(quil::QuilSuiteTelemetryBus::defaultBaseDirectory());
        options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", home.path() / "logs", 2'097'152, 5, nullptr);
        vm = std::make_unique<hivelo::RAMStudioViewModel>(std::make_shared<hivelo::QtMainActorScheduler>(),
                                                          hivelo::RAMStudioServices::make(options));
        // ticks counts each telemetry update and is what runUntilTicks waits on.
        vm->setOnTelemetryUpdated([this](const auto&, const auto&, const auto&) { ++ticks; });
    }
    ~RealViewModel() {
        // Cleanup runs while the view model is still alive. It is then reset explicitly before
        // home is destroyed.
        vm->performSafeShutdownCleanup();
        vm.reset();
    }
    // Spins the loop in 100 ms slices until enough ticks arrive or the deadline passes. It can
    // return short, so callers assert the count afterwards.
    void runUntilTicks(int wanted, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (ticks < wanted && std::chrono::steady_clock::now() < deadline) runEventLoop(100ms);
    }

    platform::testing::ScopedHome home;
    std::unique_ptr<hivelo::RAMStudioViewModel> vm;
    int ticks = 0;
};

TEST(ViewModelRealBackendOperations, ExportsOfRealTicksReadBack) {
    hivelo::HiveloConfiguration stored;
    stored.sampleIntervalSeconds = 1;
    RealViewModel real(stored);
    real.runUntilTicks(3, 20s);
    ASSERT_GE(real.ticks, 3);
    auto& vm = *real.vm;
    // The history is captured before exporting, and the CSV row count is compared against it.
    const auto history = vm.history();

    const fs::path csvFile = real.home.path() / "hivelo-telemetry.csv";
    vm.exportHistoryCSV(csvFile);
    std::istringstream csv(platform::testing::readTextFile(csvFile));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    EXPECT_EQ(line.rfind("timestamp,used_percent,", 0), 0u);
    // The header's comma count sets the column count that every data row must match.
    const auto columns = std::count(line.begin(), line.end(), ',');
    std::size_t rows = 0;
    while (std::getline(csv, line)) {
        ++rows;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), columns) << line;
        EXPECT_EQ(line.rfind("\"20", 0), 0u) << line;  // an ISO 8601 date first, quoted
    }
    EXPECT_EQ(rows, history.size());
    EXPECT_FALSE(vm.toastIsError());

    const fs::path jsonFile = real.home.path() / "hivelo-report.json";
    vm.exportJSONReport(jsonFile);
    auto json = platform::json::parse(platform::testing::readTextFile(jsonFile));
    ASSERT_TRUE(json);
    for (const char* key : {"appVersion", "currentSnapshot", "exportedAt", "offloadHistory", "recentHistory"})
        EXPECT_TRUE(json->contains(key)) << key;
    EXPECT_GT((*json)["currentSnapshot"]["totalPhysicalBytes"].get<std::int64_t>(), 0);
    // The three ticks waited for above should all appear in recentHistory.
    EXPECT_GE((*json)["recentHistory"].size(), 3u);
    EXPECT_EQ(vm.toastMessage(), "Exported JSON report");
}

TEST(ViewModelRealBackendOperations, BudgetRuleOnARealChildAlertsOncePerCooldown) {
    MemoryHoldingChild child(kHeldMiB);
    ASSERT_GT(child.pid(), 0);
    // 90% of 200 MiB is 188,743,680 bytes, well above the 128 MB limit set below.
    ASSERT_TRUE(child.waitForResident(kHeldMiB * 1'048'576 * 9 / 10));

    hivelo::HiveloConfiguration stored;
    stored.sampleIntervalSeconds = 1;
    RealViewModel real(stored);
    auto& vm = *real.vm;
    // Every tick scans on the App Freezer tab.
    vm.setSelectedTab(hivelo::RAMStudioTab::appFreezer);
    // The alertOnly action is why shouldTriggerActionNow is expected to stay false.
    vm.upsertBudgetRule("proc:memory_holder", "memory_holder", 128, hivelo::AppMemoryBudgetAction::alertOnly);
    real.runUntilTicks(4, 30s);
    ASSERT_GE(real.ticks, 4);

    int alerts = 0;
    for (const auto& alert : vm.activeAlerts()) {
        if (alert.kind != hivelo::MemoryAlertKind::appBudgetExceeded) continue;
        ++alerts;
        EXPECT_EQ(alert.titleEN, "RAM Budget Exceeded: memory_holder");
        EXPECT_NE(alert.detailEN.find("(limit 128 MB)."), std::string::npos) << alert.detailEN;
    }
    // Across at least four ticks over the limit, exactly one budget alert is expected, because the
    // cooldown suppresses repeats.
    EXPECT_EQ(alerts, 1);
    ASSERT_EQ(vm.activeBudgetViolations().size(), 1u);
    EXPECT_GE(vm.activeBudgetViolations()[0].excessBytes, 0);
    EXPECT_FALSE(vm.activeBudgetViolations()[0].shouldTriggerActionNow);
}

}  // namespace

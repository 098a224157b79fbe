// The freezer and the suite commands on the real backends, the session bus and the Qt event
// loop, in a temporary home: real child processes stopped and listed by the command-line tool,
// a sibling's command (written and signalled by other processes) running an offload whose steps
// reach the live-status file and whose result reaches the history file, and a thaw of all.
#include "HiveloCLI/CLITestSupport.h"
#include "Hivelo/ViewModel/KitMainActorBridge.h"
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

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a program to its end; its standard output, or none when it did not exit with 0.
std::optional<std::string> run(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    if (status != 0) return std::nullopt;
    return output;
}

std::string helper(const std::string& name) { return std::string(TEST_HELPERS_DIR) + "/" + name; }

// Runs the event loop until `done` or the (generous) time is up.
bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

TEST(ViewModelSuiteRealBackends, FreezesChildrenServesASiblingsOffloadAndThawsAll) {
    platform::testing::ScopedHome home;
    hivelo::HiveloConfiguration stored;
    stored.sampleIntervalSeconds = 10;  // ticks stay out of the way
    hivelo::RAMConfigStore().saveConfig(stored);
    std::vector<std::unique_ptr<clitest::Child>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(std::make_unique<clitest::Child>(clitest::Child::sleeper(clitest::sleeperPath())));
        ASSERT_GT(children.back()->pid(), 0);
        ASSERT_EQ(clitest::waitForState(children.back()->pid(), 'S'), 'S');
    }

    auto scheduler = std::make_shared<hivelo::QtMainActorScheduler>();
    quil::QuilScopedMainActorBinding kitMainActor(std::make_shared<hivelo::KitMainActorBridge>(scheduler));
    hivelo::RAMStudioServices::Options options;
    options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(quil::QuilSuiteTelemetryBus::defaultBaseDirectory());
    options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", home.path() / "logs", 2'097'152, 5, nullptr);
    options.commandBus = std::make_shared<quil::QuilSuiteCommandBus>();
    auto vm = std::make_unique<hivelo::RAMStudioViewModel>(scheduler, hivelo::RAMStudioServices::make(options));
    const fs::path liveStatus = quil::QuilSuiteTelemetryBus::defaultBaseDirectory() / "hivelo-live.json";

    // A group of the children: stopped for real, and the command-line tool lists them.
    hivelo::AppMemoryGroup group;
    group.id = "test.sleepers";
    group.displayName = "Sleepers";
    for (const auto& child : children) group.pids.push_back(child->pid());
    group.leadPID = group.pids.front();
    vm->freezeGroup(group);
    for (const auto& child : children) EXPECT_EQ(clitest::waitForState(child->pid(), 'T'), 'T') << child->pid();
    const auto frozen = run(std::string(HIVELO_CLI_PATH) + " frozen --json");
    ASSERT_TRUE(frozen);
    const auto listed = platform::json::parse(*frozen);
    ASSERT_TRUE(listed && listed->contains("records")) << *frozen;
    std::set<std::int32_t> listedPIDs;
    for (const auto& record : (*listed)["records"]) listedPIDs.insert(record["pid"].get<std::int32_t>());
    EXPECT_EQ(listedPIDs, std::set<std::int32_t>(group.pids.begin(), group.pids.end()));

    // A sibling writes its command and signals it, each from a process of its own.
    if (!run(helper("notification_post") + " com.nivaro.test.ping")) GTEST_SKIP() << "no session bus";
    std::set<int> liveSteps;
    QObject::connect(vm.get(), &hivelo::RAMStudioViewModel::offloadProgressChanged, [&] {
        auto json = platform::json::parse(platform::testing::readTextFile(liveStatus));
        if (!json) return;
        const auto status = quil::HiveloLiveStatus::fromJson(*json);
        if (status.offloadProgress) liveSteps.insert(status.offloadProgress->stepIndex);
    });
    const fs::path history = hivelo::RAMConfigStore().historyURL();
    ASSERT_TRUE(run(helper("suite_sender") + " hiveloSmartOffload Varnok Hivelo --enqueue"));
    ASSERT_TRUE(run(helper("notification_post") + " com.nivaro.suite.command.hivelo"));
    ASSERT_TRUE(runUntil([&] { return vm->isOffloading(); })) << "the command never arrived";
    ASSERT_TRUE(runUntil([&] { return !vm->isOffloading(); }, 120s)) << "the wave never ended";
    EXPECT_GE(liveSteps.size(), 2u) << "the live status followed the wave's steps";
    ASSERT_EQ(vm->offloadHistory().size(), 1u);
    EXPECT_EQ(vm->offloadHistory().front().mode, hivelo::OffloadMode::gentleFreeze);
    const auto saved = hivelo::RAMConfigStore().loadOffloadHistory();
    ASSERT_EQ(saved.size(), 1u) << "in " << history;
    EXPECT_EQ(saved.front().id, vm->offloadHistory().front().id);

    // Then a thaw of all, the same way.
    ASSERT_TRUE(run(helper("suite_sender") + " hiveloThawAll Varnok Hivelo --enqueue"));
    ASSERT_TRUE(run(helper("notification_post") + " com.nivaro.suite.command.hivelo"));
    ASSERT_TRUE(runUntil([&] { return vm->frozenRecords().empty(); }));
    for (const auto& child : children) EXPECT_EQ(clitest::waitForState(child->pid(), 'S'), 'S') << child->pid();

    vm->performSafeShutdownCleanup();
    vm.reset();
}

}  // namespace

// The App Freezer bound to the view model: a row acts only on the processes it was read from, a
// process-tree kill never reaches pid 1 or a reused pid, and on this machine's real backends the
// tab lists its applications and a Freeze click stops a child of this test that Thaw resumes.
// Only the child helpers are used here, never the command-line tool.
#ifndef HIVELO_CLI_PATH
#define HIVELO_CLI_PATH ""
#endif
#include "HiveloCLI/CLITestSupport.h"
#include "Hivelo/ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using namespace hivelo;
using namespace std::chrono_literals;
using platform::ProcessSignal;
using platform::testing::FakeProcessTable;
using viewmodeltest::ViewModelEnvironment;

constexpr std::int32_t kEditor = 7101, kHelper = 7102;

const AppMemoryGroup* groupWith(const std::vector<AppMemoryGroup>& groups, std::int32_t pid) {
    for (const auto& g : groups)
        if (std::find(g.pids.begin(), g.pids.end(), pid) != g.pids.end()) return &g;
    return nullptr;
}

TEST(AppFreezerOnTheViewModel, ARowOlderThanItsProcessIsRefusedUntilTheListIsFresh) {
    ViewModelEnvironment env;
    env.processes.add(FakeProcessTable::process(kEditor, "editor", 1000, 180'000'000, 1000));
    env.processes.add(FakeProcessTable::process(kHelper, "editor-helper", 1000, 120'000'000, 1001));
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    const AppMemoryGroup* listed = groupWith(model.appGroups(), kEditor);
    ASSERT_TRUE(listed);
    const AppMemoryGroup row = *listed;
    ProcessMemoryRow editorLine;
    for (const auto& p : row.childProcesses)
        if (p.pid == kEditor) editorLine = p;
    ASSERT_EQ(editorLine.pid, kEditor);

    // The editor quits and a new process gets its pid before the user clicks.
    env.processes.reuse(FakeProcessTable::process(kEditor, "editor", 1000, 90'000'000, 5000));
    model.freezeGroup(row);
    model.freezeSingleProcess(editorLine, row);
    model.killProcessTree(kEditor, "editor", true);
    EXPECT_TRUE(env.signals.delivered(ProcessSignal::stop).empty());
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "editor changed since the list was read; try again on the fresh list");

    // The fresh list names the new process, which the same action may now freeze.
    env.scheduler->runReady();
    const AppMemoryGroup* fresh = groupWith(model.appGroups(), kEditor);
    ASSERT_TRUE(fresh);
    model.freezeGroup(*fresh);
    const auto stopped = env.signals.delivered(ProcessSignal::stop);
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), kEditor), stopped.end());
    EXPECT_FALSE(vm.toastIsError());
}

TEST(AppFreezerOnTheViewModel, AKillNeverGoesToInitAndAFailureIsNotReportedAsAKill) {
    ViewModelEnvironment env;
    env.processes.add(FakeProcessTable::process(kEditor, "editor", 1000, 180'000'000));
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    model.killProcessTree(1, "systemd", true);
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "PID 1 cannot be killed");

    // Varnok's tool is not on this machine: the outcome is its failure, never "Killed …".
    model.killProcessTree(kEditor, "editor", true);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (vm.toastMessage() == "PID 1 cannot be killed" && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(vm.toastMessage());
    EXPECT_NE(*vm.toastMessage(), "PID 1 cannot be killed");
    EXPECT_EQ(vm.toastMessage()->rfind("Killed ", 0), std::string::npos) << *vm.toastMessage();
    EXPECT_TRUE(vm.toastIsError()) << *vm.toastMessage();
    EXPECT_TRUE(env.signals.signalsSent().empty());
}

void runEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until `done` holds or the generous limit passes.
template <class Done>
bool runUntil(Done done, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) runEventLoop(100ms);
    return done();
}

TEST(AppFreezerOnTheRealViewModel, ListsThisMachinesAppsAndFreezesAndThawsAChildOfThisTest) {
    platform::testing::ScopedHome home;
    HiveloConfiguration stored;
    stored.sampleIntervalSeconds = 1;
    stored.freezerShowOnlyRegularApps = false;
    RAMConfigStore().saveConfig(stored);
    // A child that holds enough memory for the process scan to list it. A process of no
    // application is grouped with every process of its name, so it runs under a name of its own
    // that no other test's process can share.
    const std::filesystem::path holder = home.path() / ("holder-" + std::to_string(::getpid()));
    std::filesystem::copy_file(std::string(TEST_HELPERS_DIR) + "/memory_holder", holder);
    const std::filesystem::path devNull("/dev/null");
    clitest::Child child(clitest::spawnProgram(holder.string(), {std::to_string(::getpid()), "24"}, &devNull));
    ASSERT_GT(child.pid(), 0);

    RAMStudioServices::Options options;
    options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(quil::QuilSuiteTelemetryBus::defaultBaseDirectory());
    options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", home.path() / "logs", 2'097'152, 5, nullptr);
    auto vm = std::make_unique<RAMStudioViewModel>(std::make_shared<QtMainActorScheduler>(), RAMStudioServices::make(options));
    {
        ViewModelScreenModel model(*vm);
        AppFreezerView view(model);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1000, 700);
        view.show();
        auto childRow = [&]() -> AppFreezerRow* {
            const AppMemoryGroup* group = groupWith(view.listedGroups(), child.pid());
            return group ? view.rowFor(group->id) : nullptr;
        };
        ASSERT_TRUE(runUntil([&] { return childRow() != nullptr; }));
        // This machine's processes besides the child are listed too.
        EXPECT_GE(view.listedGroups().size(), 2u);
        // The group is the child alone, so the click below can signal nothing else.
        ASSERT_EQ(childRow()->group().pids, std::vector<std::int32_t>{child.pid()});

        auto* freeze = childRow()->findChild<quil::QuilButton*>("freezeButton");
        ASSERT_TRUE(freeze && freeze->isVisibleTo(childRow()));
        ASSERT_EQ(freeze->text().toStdString(), "Freeze");
        QTest::mouseClick(freeze, Qt::LeftButton);
        EXPECT_EQ(clitest::waitForState(child.pid(), 'T'), 'T');

        // The row turns into a frozen one with a Thaw button once the list is scanned again.
        auto thawButton = [&]() -> quil::QuilButton* {
            auto* row = childRow();
            auto* button = row ? row->findChild<quil::QuilButton*>("thawButton") : nullptr;
            return button && button->isVisibleTo(row) && button->text() == "Thaw" ? button : nullptr;
        };
        ASSERT_TRUE(runUntil([&] { return thawButton() != nullptr; }));
        QTest::mouseClick(thawButton(), Qt::LeftButton);
        EXPECT_NE(clitest::waitForState(child.pid(), 'S'), 'T');
    }
    vm->performSafeShutdownCleanup();
    vm.reset();
}

}  // namespace

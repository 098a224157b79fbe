// The view model on the real Linux backends and the Qt event loop, for a few seconds in a
// temporary home: ticks at the configured interval, the live status written on each tick with
// the kernel's figures, one write of config.json per change, and a safe shutdown that resumes
// a child it froze and removes the live status.
#include "HiveloCLI/CLITestSupport.h"
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/json.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

ino_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::int64_t memTotalBytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::int64_t kilobytes = 0;
    while (in >> key >> kilobytes) {
        if (key == "MemTotal:") return kilobytes * 1024;
        in.ignore(256, '\n');
    }
    return 0;
}

void runEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(ViewModelRealBackends, SamplesPublishesSavesAndShutsDownSafely) {
    platform::testing::ScopedHome home;
    hivelo::HiveloConfiguration stored;
    stored.sampleIntervalSeconds = 1;
    hivelo::RAMConfigStore().saveConfig(stored);
    const fs::path configFile = hivelo::RAMConfigStore().configURL();
    auto child = clitest::Child::sleeper(clitest::sleeperPath());
    ASSERT_GT(child.pid(), 0);

    hivelo::RAMStudioServices::Options options;
    options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(quil::QuilSuiteTelemetryBus::defaultBaseDirectory());
    options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", home.path() / "logs", 2'097'152, 5, nullptr);
    const fs::path liveStatus = quil::QuilSuiteTelemetryBus::defaultBaseDirectory() / "hivelo-live.json";
    auto scheduler = std::make_shared<hivelo::QtMainActorScheduler>();
    auto vm = std::make_unique<hivelo::RAMStudioViewModel>(scheduler, hivelo::RAMStudioServices::make(options));

    struct Tick {
        std::chrono::steady_clock::time_point at;
        std::optional<quil::HiveloLiveStatus> status;
    };
    std::vector<Tick> ticks;
    vm->setOnTelemetryUpdated([&](const auto&, const auto&, const auto&) {
        std::optional<quil::HiveloLiveStatus> status;
        if (auto json = platform::json::parse(platform::testing::readTextFile(liveStatus)))
            status = quil::HiveloLiveStatus::fromJson(*json);
        // Taken away after reading, so the next tick finds it only if it wrote it again: the
        // record's time is in whole seconds and an inode can come back for a later file.
        if (ticks.size() < 3) fs::remove(liveStatus);
        ticks.push_back({std::chrono::steady_clock::now(), status});
    });
    // The launch tick, then one a second; a busy machine only makes the ticks late.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (ticks.size() < 4 && std::chrono::steady_clock::now() < deadline) runEventLoop(100ms);
    ASSERT_GE(ticks.size(), 4u);
    for (std::size_t i = 2; i < ticks.size(); ++i) {
        const double gap = std::chrono::duration<double>(ticks[i].at - ticks[i - 1].at).count();
        EXPECT_GT(gap, 0.9) << "the loop ticked before its interval";
        EXPECT_LT(gap, 5.0);
    }
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        ASSERT_TRUE(ticks[i].status.has_value()) << "not written at tick " << i;
        EXPECT_EQ(ticks[i].status->physicalTotalBytes, memTotalBytes());
        EXPECT_EQ(ticks[i].status->senderPID, ::getpid());
    }
    ASSERT_TRUE(fs::exists(liveStatus));

    // One write per change; an equal record writes nothing.
    const ino_t before = inodeOf(configFile);
    vm->modifyConfig([](hivelo::HiveloConfiguration& c) { c.hideDockIcon = true; });
    const ino_t afterChange = inodeOf(configFile);
    vm->setConfig(vm->config());
    EXPECT_NE(afterChange, before);
    EXPECT_EQ(inodeOf(configFile), afterChange);
    EXPECT_EQ(hivelo::RAMConfigStore().loadConfig(), vm->config());

    vm->services().freezeService->freezePID(child.pid(), "cli_sleeper", "test.sleeper", std::nullopt, 0);
    ASSERT_EQ(clitest::waitForState(child.pid(), 'T'), 'T');
    vm->performSafeShutdownCleanup();
    EXPECT_NE(clitest::waitForState(child.pid(), 'S'), 'T');
    EXPECT_FALSE(fs::exists(liveStatus));
    runEventLoop(1'500ms);
    EXPECT_FALSE(fs::exists(liveStatus)) << "a tick after the shutdown wrote the live status again";
    vm.reset();
}

TEST(ViewModelRealBackends, QtSchedulerRunsJobsOnTheMainThreadInOrderAndCancelsDelays) {
    auto scheduler = std::make_shared<hivelo::QtMainActorScheduler>();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> order;
    bool offMainThread = false;

    scheduler->post([&] { order.push_back("first"); });
    auto cancelled = scheduler->postAfter(10ms, [&] { order.push_back("cancelled"); });
    scheduler->postAfter(30ms, [&] { order.push_back("delayed"); });
    scheduler->post([&] { order.push_back("second"); });
    cancelled.cancel();
    for (auto priority : {hivelo::TaskPriority::utility, hivelo::TaskPriority::background}) {
        scheduler->runDetached(priority, [&, raw = scheduler.get()] {
            offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
            raw->postAfter(5ms, [&] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                order.push_back("from a worker");
            });
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (order.size() < 5 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    runEventLoop(50ms);  // room for a cancelled job to show up, were it not cancelled
    EXPECT_TRUE(offMainThread);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "first");
    EXPECT_EQ(order[1], "second");
    EXPECT_EQ(std::count(order.begin(), order.end(), "from a worker"), 2);
    EXPECT_EQ(std::count(order.begin(), order.end(), "delayed"), 1);
}

TEST(ViewModelTaskHandle, CancelStopsTheWorkAndItsWaitAndTheOwnerCanWaitForTheEnd) {
    hivelo::TaskHandle none;
    EXPECT_TRUE(none.waitUntilFinished(0ms)) << "no task is a finished task";

    auto task = hivelo::TaskHandle::start();
    auto wait = hivelo::ScheduledJob::make();
    task.setPendingWait(wait);
    EXPECT_FALSE(task.waitUntilFinished(10ms));

    std::thread worker([task] {
        while (!task.stopToken().stop_requested()) std::this_thread::sleep_for(1ms);
        task.finish();
    });
    task.cancel();
    EXPECT_TRUE(wait.isCancelled());
    EXPECT_TRUE(task.waitUntilFinished(5'000ms));
    worker.join();

    // A wait set after the cancel is cancelled too.
    auto late = hivelo::ScheduledJob::make();
    task.setPendingWait(late);
    EXPECT_TRUE(late.isCancelled());
}

}  // namespace

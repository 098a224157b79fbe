// The application as main() puts it together (real backends, the studio window's root view) on
// the test's X server in a temporary home, for thirty seconds: the header's RAM figure follows
// /proc/meminfo, the App Freezer tab lists this machine's processes, and a screenshot of the
// window goes to the build tree (gallery/x11-studio-window-real.png).
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"
#include "Hivelo/Screens/Studio/StudioHeaderBar.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/Shell/HiveloApp.h"
#include "Hivelo/Shell/HiveloAppDelegate.h"
#include "Hivelo/ViewModel/KitMainActorBridge.h"
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilMainActor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace hivelo;

// Used memory as the application counts it, from /proc/meminfo: anonymous, unevictable and
// kernel memory plus what zswap holds, in percent of MemTotal.
std::optional<double> meminfoUsedPercent() {
    std::ifstream in("/proc/meminfo");
    std::map<std::string, double> kB;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        double value = 0;
        if (fields >> key >> value) kB[key.substr(0, key.size() - 1)] = value;
    }
    if (kB["MemTotal"] <= 0) return std::nullopt;
    const double used = kB["Active(anon)"] + kB["Inactive(anon)"] + kB["Unevictable"] + kB["SUnreclaim"] +
                        kB["KernelStack"] + kB["PageTables"] + kB["Zswap"];
    return std::min(100.0, used / kB["MemTotal"] * 100.0);
}

std::string commOf(std::int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Runs the event loop for `milliseconds`, reading /proc/meminfo all along; the lowest and
// highest used percent seen.
std::pair<double, double> runFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    double low = 100, high = 0;
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (auto used = meminfoUsedPercent()) {
            low = std::min(low, *used);
            high = std::max(high, *used);
        }
    }
    return {low, high};
}

TEST(StudioWindowReal, ThirtySecondsWithTheRealBackends) {
    REQUIRE_X11();
    platform::testing::ScopedHome home;
    // Every process, not only desktop applications (there are none on this server).
    HiveloConfiguration config;
    config.freezerShowOnlyRegularApps = false;
    RAMConfigStore(RAMConfigStore::defaultBaseDirectory()).saveConfig(config);
    {
        auto scheduler = std::make_shared<QtMainActorScheduler>();
        quil::QuilScopedMainActorBinding mainActor(std::make_shared<KitMainActorBridge>(scheduler));
        HiveloAppDelegate::Options options;
        options.scheduler = scheduler;
        options.services = RAMStudioServices::make();
        options.presentQuitAlert = [](const HiveloQuitAlert&) { return true; };
        HiveloAppDelegate delegate(std::move(options));
        ViewModelScreenModel screenModel(delegate.viewModel());
        MainRAMStudioView* root = nullptr;
        HiveloApp app(delegate, [&](RAMStudioViewModel&) -> QWidget* {
            root = new MainRAMStudioView(screenModel);
            return root;
        });
        delegate.applicationDidFinishLaunching();
        QMainWindow* window = app.studioWindow();
        ASSERT_TRUE(x11test::waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); },
                                       10000));
        ASSERT_TRUE(root);

        // Ten looks over the thirty seconds: each time the header reads what the kernel reports.
        RAMStudioViewModel& vm = delegate.viewModel();
        int looks = 0;
        for (int i = 0; i < 10; ++i) {
            const auto [low, high] = runFor(3000);
            ASSERT_TRUE(root->header()) << "the window is shown, so its header exists";
            const auto figures = root->header()->shownFigures();
            ASSERT_FALSE(figures.empty());
            ASSERT_EQ(figures.front().first, "RAM");
            const int shown = std::stoi(figures.front().second);
            // The sample is at most one interval old: it lies within what the kernel reported
            // meanwhile (give or take the rounding and the pages of one reading).
            EXPECT_GE(shown, low - 1.5) << "look " << i;
            EXPECT_LE(shown, high + 1.5) << "look " << i;
            QWidget* pill = root->header()->findChild<QWidget*>("figuresPill");
            ASSERT_TRUE(pill);
            EXPECT_TRUE(pill->isVisible()) << "look " << i;
            EXPECT_GT(root->header()->figuresArea()->width(), 100) << "look " << i;
            ++looks;
            if (i == 4) vm.setSelectedTab(RAMStudioTab::appFreezer);
        }
        EXPECT_EQ(looks, 10);

        // The App Freezer lists processes of this machine.
        auto* freezer = dynamic_cast<AppFreezerView*>(root->tabContent());
        ASSERT_TRUE(freezer);
        const auto& listed = freezer->listedGroups();
        ASSERT_FALSE(listed.empty()) << vm.appGroups().size() << " groups scanned";
        int processes = 0;
        for (const AppMemoryGroup& group : listed)
            for (const ProcessMemoryRow& process : group.childProcesses) {
                // A process may have ended since the scan; the others are in /proc.
                if (!commOf(process.pid).empty()) ++processes;
            }
        EXPECT_GT(processes, 0);

        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        const QString folder = QStringLiteral(HIVELO_BINARY_DIR "/gallery");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/x11-studio-window-real.png"), "PNG"));
        EXPECT_EQ(shot.size(), window->size());

        delegate.applicationWillTerminate();
    }
    QApplication::processEvents();
}

}  // namespace

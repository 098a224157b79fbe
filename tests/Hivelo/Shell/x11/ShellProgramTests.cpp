// The built program on the test's X server, in a temporary home: its windows, start minimised
// with the HUD, the one-instance rule and a SIGTERM that must leave nothing frozen.
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "HiveloCLI/CLITestSupport.h"
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program as a child of the test; killed and reaped when the guard goes.
class AppProcess {
public:
    // Each instance writes its own stdout and stderr files, named by `index`, so two programs
    // started in one test (as the second-launch test does with 1 and 2) never share an output
    // file.
    explicit AppProcess(const fs::path& folder, int index = 0)
        : out_(folder / ("hivelo-" + std::to_string(index) + ".out")),
          err_(folder / ("hivelo-" + std::to_string(index) + ".err")),
          pid_(clitest::spawnProgram(HIVELO_APP_PATH, {}, &out_, &err_)) {}
    AppProcess(const AppProcess&) = delete;
    // Ends the program by force if the test did not reap it first, so a failed assertion never
    // leaves a child running on the X server; waitForExit sets `pid_` to -1 once it has reaped,
    // which skips this.
    ~AppProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Only sends the signal; the caller reaps with waitForExit, whose status tells a clean exit
    // from a death by signal.
    void terminate() const {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    // The exit status once it has ended within `limit`; none while it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Once reaped, `pid_` is -1 and a later call returns nothing at once.
        while (pid_ > 0) {
            int status = 0;
            // WNOHANG keeps the poll from blocking, so the deadline is checked every 20 ms.
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                // Death by signal is reported shell-style as 128 plus the signal number, e.g.
                // SIGTERM (15) gives 143 and SIGKILL (9) gives 137, so a test expecting 0 sees the
                // program did not handle SIGTERM.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // With a limit of 0 ms this is a single non-blocking check: nothing means the program
            // is still running.
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    std::string errors() const { return clitest::readAll(err_); }

private:
    fs::path out_, err_;
    pid_t pid_;
};

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A tool that hangs for 10 s is killed and yields an empty string, which callers read as no
    // windows or as fields of -1.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList visibleWindows(const QStringList& query) {
    return run(QStringLiteral("xdotool"), QStringList{"search", "--onlyvisible"} + query)
        .split('\n', Qt::SkipEmptyParts);
}
// The anchored pattern matches only windows whose name is exactly the studio window's title, so
// the HUD and menus are never counted.
QStringList visibleStudioWindows() { return visibleWindows({"--name", "^Hivelo \u2014 by Nivaro$"}); }

// Position and size as the X server has them.
QRect geometry(const QString& window) {
    const QString info = run(QStringLiteral("xwininfo"), {"-id", window});
    auto field = [&](const char* name) {
        // Matches a line such as "Width:   1220" and captures the signed number; a field missing
        // from the output comes back as -1.
        QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        auto match = re.match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// Polls every 50 ms until `done` holds; false once the limit (60 s by default) has passed.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class ShellProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the server and xdotool are needed by every test here, so without either the test is
        // skipped, not failed.
        if (!x11test::haveServer()) GTEST_SKIP() << x11test::whyNoServer();
        if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is missing";
        // The sanitizers' leak report would turn the program's exit status into a failure
        // over a buffer libdbus keeps for the life of the process.
        const fs::path suppressions = home.path() / "lsan.supp";
        std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libfontconfig\n";
        // The variable is set only after the skip checks and is held for the fixture's life, so it
        // stays set while the test starts the program.
        lsan.emplace("LSAN_OPTIONS", "suppressions=" + suppressions.string());
    }

    void writeConfig(const hivelo::HiveloConfiguration& config) {
        // Saves through the store's default directory, the same one the test reads back after the
        // program quits.
        hivelo::RAMConfigStore(hivelo::RAMConfigStore::defaultBaseDirectory()).saveConfig(config);
    }
    fs::path liveStatusFile() const {
        return quil::QuilSuiteTelemetryBus::defaultBaseDirectory() / "hivelo-live.json";
    }
    // The program has started its engine once its live status is out.
    bool waitUntilRunning() {
        // The live status file appearing, not a window, marks the engine as started; this matters
        // where the program starts minimised and shows no studio window.
        return waitFor([&] { return fs::exists(liveStatusFile()); });
    }

    platform::testing::ScopedHome home;
    std::optional<platform::testing::ScopedEnv> lsan;
};

TEST_F(ShellProgram, LaunchShowsOneStudioWindowAtItsSizeAndSigtermEndsIt) {
    AppProcess app(home.path());
    ASSERT_TRUE(waitFor([] { return !visibleStudioWindows().isEmpty(); })) << app.errors();
    const QStringList windows = visibleStudioWindows();
    ASSERT_EQ(windows.size(), 1);
    // The X server's own size of the window.
    EXPECT_EQ(geometry(windows[0]).size(), QSize(1220, 780));
    // The minimum size is read from the hints the program gave the X server, not from Qt.
    const QString hints = run(QStringLiteral("xprop"), {"-id", windows[0], "WM_NORMAL_HINTS"});
    QRegularExpression minimum(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const auto match = minimum.match(hints);
    ASSERT_TRUE(match.hasMatch()) << hints.toStdString();
    EXPECT_EQ(match.captured(1).toInt(), 860);
    EXPECT_GE(match.captured(2).toInt(), 620) << "the content's 620 and the menu bar";

    app.terminate();
    // Exit status 0 after SIGTERM means the program handled the signal and quit normally.
    EXPECT_EQ(app.waitForExit(30s), 0) << app.errors();
}

TEST_F(ShellProgram, StartMinimizedShowsOnlyTheHUDAtTheTopRight) {
    hivelo::HiveloConfiguration config;
    config.startMinimized = true;
    config.showFloatingHUD = true;
    writeConfig(config);
    AppProcess app(home.path());
    const QString pid = QString::number(app.pid());
    // Searching by process id finds any visible window of this program, HUD included, not only the
    // studio window.
    ASSERT_TRUE(waitFor([&] { return !visibleWindows({"--pid", pid}).isEmpty(); })) << app.errors();
    // Give a window that would be shown late its chance to appear.
    std::this_thread::sleep_for(1500ms);

    const QStringList windows = visibleWindows({"--pid", pid});
    ASSERT_EQ(windows.size(), 1) << "only the HUD";
    // A 316×142 HUD 14 px from the top with its right edge 16 px short of x = 1280: left edge 1280
    // − 316 − 16 = 948.
    EXPECT_EQ(geometry(windows[0]), QRect(1280 - 316 - 16, 14, 316, 142));
    EXPECT_TRUE(visibleStudioWindows().isEmpty());

    app.terminate();
    EXPECT_EQ(app.waitForExit(30s), 0) << app.errors();
    // Quitting with the HUD on screen keeps it for the next launch.
    auto saved = hivelo::RAMConfigStore(hivelo::RAMConfigStore::defaultBaseDirectory()).loadConfig();
    EXPECT_TRUE(saved.showFloatingHUD);
}

TEST_F(ShellProgram, SecondLaunchBringsTheWindowBackAndExits) {
    hivelo::HiveloConfiguration config;
    config.startMinimized = true;
    writeConfig(config);
    // The first instance starts minimised, so the studio window can only appear because the second
    // launch asked for it.
    AppProcess first(home.path(), 1);
    ASSERT_TRUE(waitUntilRunning()) << first.errors();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(visibleStudioWindows().isEmpty());

    AppProcess second(home.path(), 2);
    // The second instance is expected to end by itself with status 0 after handing over to the
    // first.
    EXPECT_EQ(second.waitForExit(30s), 0) << second.errors();
    EXPECT_TRUE(waitFor([] { return visibleStudioWindows().size() == 1; }, 20s)) << first.errors();
    // A 0 ms wait is one non-blocking check: no status means the first instance is still alive.
    EXPECT_FALSE(first.waitForExit(0ms).has_value()) << "the first instance runs on";

    first.terminate();
    EXPECT_EQ(first.waitForExit(30s), 0) << first.errors();
}

TEST_F(ShellProgram, SigtermResumesAFrozenChildAndRemovesTheLiveStatus) {
    clitest::Child child = clitest::Child::sleeper(clitest::sleeperPath());
    hivelo::ProcessFreezeService freezer;
    // The child is frozen by the test's own freezer service before the program starts, so only the
    // program's shutdown can resume it.
    freezer.freezePID(child.pid(), "cli_sleeper", "test.sleeper", std::nullopt, 1'000'000);
    // 'T' is the stopped state in /proc, confirming the freeze took hold.
    ASSERT_EQ(clitest::waitForState(child.pid(), 'T'), 'T');

    AppProcess app(home.path());
    ASSERT_TRUE(waitUntilRunning()) << app.errors();
    app.terminate();
    EXPECT_EQ(app.waitForExit(30s), 0) << app.errors();

    // Any state other than 'T' shows the program's SIGTERM handling resumed the child.
    EXPECT_NE(clitest::waitForState(child.pid(), 'S'), 'T') << "resumed";
    EXPECT_FALSE(fs::exists(liveStatusFile()));
    // Rereading the stored records shows the program also cleared the freeze it resumed.
    freezer.reloadFromDisk();
    EXPECT_TRUE(freezer.frozenRecords().empty());
}

}  // namespace

/*
 * Exercises the suite command bus, which keeps at most one pending command per target application
 * as a JSON file in a "Commands" folder, announces it with a per-target notification, and hands it
 * to a listener on the main actor. The fixture builds an isolated world for each test: a private
 * home, a fake session bus, a launcher that only records calls, a wall clock and a main actor that
 * move only when told, and a bus rooted in a temporary folder whose log callback appends to a
 * list. The tests cover several areas: file names and permissions, the 25-second freshness window
 * in both directions, and which files are refused. They also cover listener delivery and teardown,
 * and how execute and send choose between a command-line tool, a silent file plus notification,
 * and a desktop launch.
 */
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/SuiteTestSupport.h"
#include "platform/provider.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quil;
using namespace std::chrono_literals;
using platform::ScopedOverride;
using platform::testing::FakeNotifications;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using suite_test::ManualMainActor;
using suite_test::ManualWallClock;
using suite_test::RecordingLauncher;
using K = QuilSuiteCommandKind;
using A = QuilSuiteApp;
namespace fs = std::filesystem;

namespace {

// One call of the bus's log callback, kept so whole logs can be compared with a vector; PrintTo
// makes gtest show level and message when a comparison fails.
struct LogLine {
    A receiver;
    QuilLogLevel level;
    std::string message;
    bool operator==(const LogLine&) const = default;
    friend void PrintTo(const LogLine& line, std::ostream* out) { *out << rawValue(line.level) << ": " << line.message; }
};

// Everything a bus test needs: a private home, a fake session bus, a recording launcher, a hand-
// driven wall clock and main actor, and a bus on a temporary folder that logs into a list.
class SuiteCommandBusTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not the order written here, so bus comes last and
    // can capture clock and log. It is built after the overrides and the empty XDG_DATA_DIRS
    // folder are in place, so only desktop entries written by install under the private home can
    // be found.
    SuiteCommandBusTest()
        : dataDirs_("XDG_DATA_DIRS", systemData_.path().string()),
          busOverride_(notifications),
          launcherOverride_(launcher),
          bus(base.path(), clock.function(),
              [this](A receiver, QuilLogLevel level, const std::string& message) { log.push_back({receiver, level, message}); }) {}

    // Builds a command stamped age before clock.now, from varnok to hivelo by default, with no
    // pid, name or payload; a negative age stamps it in the future.
    QuilSuiteCommandEnvelope envelope(K kind, A target = A::hivelo, std::chrono::seconds age = 0s, A source = A::varnok) {
        return {"0F8FAD5B-D9CB-469F-A165-70867728950E", clock.now - age, source, target, kind, std::nullopt,
                std::nullopt, std::nullopt};
    }
    // The path the bus itself uses for an application's pending command, for example
    // Commands/hivelo-cmd.json under base.
    fs::path file(A app) const { return bus.pendingCommandFile(app); }
    // Writing a desktop entry under the private home is what makes an application count as
    // installed in these tests.
    void install(A app) { suite_test::writeDesktopEntry(home.dataHome() / "applications", app); }
    // Marks the app's bundle identifier as owned on the fake bus, which the bus treats as the app
    // running.
    void markRunning(A app) { notifications.setNameOwned(suiteApp::bundleIdentifier(app), true); }

    ScopedHome home;
    TempDir systemData_;
    ScopedEnv dataDirs_;
    TempDir base;
    FakeNotifications notifications;
    ScopedOverride<platform::Notifications> busOverride_;
    RecordingLauncher launcher;
    ScopedOverride<QuilSuiteAppLauncher> launcherOverride_;
    // Wall time used both to stamp envelopes and, through clock.function(), as the bus's own
    // notion of now.
    ManualWallClock clock;
    // Binds a hand-driven queue as the main actor, so handlers and delayed checks the bus
    // schedules run only on runReady, once advance has passed their due time.
    ManualMainActor mainActor;
    std::vector<LogLine> log;
    QuilSuiteCommandBus bus;
};

// lstat reports a symbolic link itself rather than its target. The 07777 mask keeps the permission
// bits together with the setuid, setgid and sticky bits, and drops the file type. If lstat fails,
// the EXPECT names the path and a zero mode is returned.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

}  // namespace

// Besides the names, checks that the first enqueue creates every missing folder as 0700 and the
// command file as 0600.
TEST_F(SuiteCommandBusTest, FolderAndFileNames) {
    EXPECT_EQ(bus.commandsDirectory(), base.path() / "Commands");
    EXPECT_EQ(file(A::hivelo), base.path() / "Commands" / "hivelo-cmd.json");
    EXPECT_EQ(QuilSuiteCommandBus::notificationName(A::hivelo), "com.nivaro.suite.command.hivelo");
    // Without arguments the bus roots itself under the private home's data folder, which
    // ScopedHome redirects.
    QuilSuiteCommandBus defaultBus;
    EXPECT_EQ(defaultBus.commandsDirectory(), home.dataHome() / "Nivaro" / "SuiteTelemetry" / "Commands");

    ASSERT_TRUE(defaultBus.enqueue(envelope(K::hiveloThawAll)));
    for (const auto& folder : {home.dataHome() / "Nivaro", home.dataHome() / "Nivaro" / "SuiteTelemetry",
                               defaultBus.commandsDirectory()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(modeOf(defaultBus.pendingCommandFile(A::hivelo)), 0600u);
}

// The window is symmetric: a stamp up to 25 s old or up to 25 s in the future is handed over, and
// 25.5 s or 26 s beyond that is not.
TEST_F(SuiteCommandBusTest, FreshnessWindowOf25SecondsBothWays) {
    struct Case {
        std::chrono::milliseconds age;  // negative: stamped in the future
        bool handed;
    } cases[] = {{0ms, true}, {25000ms, true}, {25500ms, false}, {-10000ms, true}, {-25000ms, true}, {-26000ms, false}};
    for (const auto& c : cases) {
        auto command = envelope(K::hiveloThawAll);
        // Overrides the stamp with millisecond precision so that half-second ages can be tried.
        command.timestamp = clock.now - c.age;
        ASSERT_TRUE(bus.enqueue(command));
        // The stored stamp keeps whole seconds: compare against what was written.
        auto stored = QuilSuiteCommandEnvelope::decode(platform::testing::readTextFile(file(A::hivelo)));
        ASSERT_TRUE(stored);
        // With clock.now on a whole second, an age of 25500 ms stores a stamp truncated 26 s back,
        // so measuring from clock.now would test the wrong age; adding the age to the stored stamp
        // keeps it exactly 25.5 s.
        auto now = stored->timestamp + c.age;
        EXPECT_EQ(bus.peekPendingCommand(A::hivelo, now, 25).has_value(), c.handed) << c.age.count();
        EXPECT_TRUE(fs::exists(file(A::hivelo))) << "peek leaves the file";
        EXPECT_EQ(bus.consumePendingCommand(A::hivelo, now, 25).has_value(), c.handed) << c.age.count();
        EXPECT_FALSE(fs::exists(file(A::hivelo))) << "consume removes it either way";
    }
}

// Four files that must never reach the target: one for another app, one whose kind belongs to
// another app, text that is not JSON, and an empty file.
TEST_F(SuiteCommandBusTest, ForeignOrBrokenCommandsAreDroppedAndRefusalsLogged) {
    struct Case {
        const char* what;
        std::string text;
    };
    auto addressedToVarnok = envelope(K::varnokAllFrozen, A::varnok);
    // The target is hivelo but a varnokAllFrozen kind is addressed to varnok, so the bus must
    // check the kind as well as targetApp.
    auto kindOfAnotherApp = envelope(K::varnokAllFrozen, A::hivelo);  // addressed to us, but not our command
    Case cases[] = {
        {"addressed to another application", addressedToVarnok.encode()},
        {"a kind that is not ours", kindOfAnotherApp.encode()},
        {"not an envelope", "hello"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        platform::testing::writeTextFile(file(A::hivelo), c.text);
        ::chmod(file(A::hivelo).c_str(), 0600);
        EXPECT_FALSE(bus.peekPendingCommand(A::hivelo, clock.now, 25)) << c.what;
        EXPECT_TRUE(fs::exists(file(A::hivelo))) << c.what;
        EXPECT_FALSE(bus.consumePendingCommand(A::hivelo, clock.now, 25)) << c.what;
        EXPECT_FALSE(fs::exists(file(A::hivelo))) << c.what;
    }
    const LogLine refused{A::hivelo, QuilLogLevel::warn,
                          "Ignored suite command varnokAllFrozen from Varnok: not addressed to Hivelo"};
    // Only decoded envelopes that are refused produce a warning: across the four cases, peek and
    // consume together log exactly two identical lines, and unreadable or empty text logs nothing.
    EXPECT_EQ(log, (std::vector<LogLine>{refused, refused}));
}

// A pending file is read only if it is a regular file (not a link), has private permissions and
// belongs to the current user; otherwise peek and consume both return nothing.
TEST_F(SuiteCommandBusTest, OnlyPrivateFilesOfOurOwnAreRead) {
    const std::string text = envelope(K::hiveloThawAll).encode();
    fs::create_directories(bus.commandsDirectory());
    auto elsewhere = base / "elsewhere.json";
    platform::testing::writeTextFile(elsewhere, text);
    ::chmod(elsewhere.c_str(), 0600);

    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a symbolic link", [&] { fs::create_symlink(elsewhere, file(A::hivelo)); }},
        {"mode 0666",
         [&] {
             platform::testing::writeTextFile(file(A::hivelo), text);
             ::chmod(file(A::hivelo).c_str(), 0666);
         }},
        {"another owner",
         [&] {
             platform::testing::writeTextFile(file(A::hivelo), text);
             ::chmod(file(A::hivelo).c_str(), 0600);
             // Changing the owner needs root, which is why this case is skipped for other users.
             ASSERT_EQ(::chown(file(A::hivelo).c_str(), 65534, 65534), 0);
         }},
    };
    for (const auto& c : cases) {
        // The case is matched by its label, so renaming the label would silently stop the skip.
        if (std::string(c.what) == "another owner" && ::geteuid() != 0) continue;  // covered by the status checks
        c.plant();
        EXPECT_FALSE(bus.peekPendingCommand(A::hivelo, clock.now, 25)) << c.what;
        EXPECT_FALSE(bus.consumePendingCommand(A::hivelo, clock.now, 25)) << c.what;
        // Clears the plant before the next case; fs::remove deletes the link itself, not the file
        // elsewhere.
        fs::remove(file(A::hivelo));
    }
    // The same text in a proper file is read.
    ASSERT_TRUE(bus.enqueue(envelope(K::hiveloThawAll)));
    EXPECT_TRUE(bus.consumePendingCommand(A::hivelo, clock.now, 25));
    // Exactly one log line shows that the refused links and loose files were never logged.
    EXPECT_TRUE(log.size() == 1 && log[0].message == "Accepted suite command hiveloThawAll from Varnok");
}

// Covers notification-driven delivery through the main actor, the order of overwritten commands,
// and that dropping the token stops everything.
TEST_F(SuiteCommandBusTest, ListenerHandlesCommandsOnTheMainActor) {
    std::vector<QuilSuiteCommandEnvelope> handled;
    auto token = bus.startListening(A::hivelo, [&](const QuilSuiteCommandEnvelope& e) { handled.push_back(e); });
    ASSERT_TRUE(token->isObserving());
    // Moves past the 350 ms delayed check that startListening schedules, so it runs here with no
    // file and does not meet the commands below.
    mainActor.advance(400ms);
    mainActor.runReady();  // the delayed check finds nothing

    // Two commands before the listener runs: one file, so only the second is handled.
    auto first = envelope(K::hiveloSmartOffload);
    auto second = envelope(K::hiveloOpenDiskLab, A::hivelo, 0s, A::telmar);
    ASSERT_TRUE(bus.enqueue(first));
    notifications.post(QuilSuiteCommandBus::notificationName(A::hivelo));
    // The second enqueue overwrites the same per-target file before any handler runs, so both
    // notifications find only the second command.
    ASSERT_TRUE(bus.enqueue(second));
    notifications.post(QuilSuiteCommandBus::notificationName(A::hivelo));
    EXPECT_TRUE(handled.empty()) << "handlers run on the main actor, not on the bus thread";
    mainActor.runReady();
    // Compared with a decode of the encoded command, because a handler sees what was read from the
    // file, with whole-second stamps.
    EXPECT_EQ(handled, std::vector<QuilSuiteCommandEnvelope>{*QuilSuiteCommandEnvelope::decode(second.encode())});
    EXPECT_EQ(log.back(), (LogLine{A::hivelo, QuilLogLevel::info, "Accepted suite command hiveloOpenDiskLab from Telmar"}));

    // Another application's notification, or a notice without a file, does nothing.
    ASSERT_TRUE(bus.enqueue(envelope(K::varnokAllFrozen, A::varnok)));
    notifications.post(QuilSuiteCommandBus::notificationName(A::varnok));
    // A hivelo notice with no file left behind, after the varnok notice, which this listener does
    // not observe.
    notifications.post(QuilSuiteCommandBus::notificationName(A::hivelo));
    mainActor.runReady();
    EXPECT_EQ(handled.size(), 1u);
    // The hivelo listener never touched varnok's pending file.
    EXPECT_TRUE(fs::exists(file(A::varnok)));

    // Once the token is gone, notifications and jobs already queued do nothing.
    ASSERT_TRUE(bus.enqueue(envelope(K::hiveloThawAll)));
    notifications.post(QuilSuiteCommandBus::notificationName(A::hivelo));
    // Dropping the token while a job for the earlier notice is still queued; that job must find
    // the listener gone and hand nothing over.
    token.reset();
    mainActor.runReady();
    notifications.post(QuilSuiteCommandBus::notificationName(A::hivelo));
    mainActor.runReady();
    EXPECT_EQ(handled.size(), 1u);
    // Dropping the token also removed its observer from the fake bus.
    EXPECT_EQ(notifications.observerCount(), 0);
}

// The delayed check is due exactly 350 ms after startListening: 349 ms runs nothing and one more
// millisecond runs it. At that point the command written earlier is handed over while still within
// 25 s of its stamp.
TEST_F(SuiteCommandBusTest, DelayedCheckServesACommandWrittenBeforeListening) {
    struct Case {
        std::chrono::milliseconds listenerStartsAfter;
        bool handled;
    } cases[] = {{200ms, true}, {24000ms, true}, {30000ms, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(bus.enqueue(envelope(K::hiveloOpenAppFreezer)));
        auto written = clock.now;
        clock.now += c.listenerStartsAfter;
        int handled = 0;
        auto token = bus.startListening(A::hivelo, [&](const QuilSuiteCommandEnvelope&) { ++handled; });
        mainActor.advance(349ms);
        mainActor.runReady();
        EXPECT_EQ(handled, 0) << "not before 0.35 s";
        mainActor.advance(1ms);
        mainActor.runReady();
        EXPECT_EQ(handled, c.handled ? 1 : 0) << c.listenerStartsAfter.count();
        EXPECT_FALSE(fs::exists(file(A::hivelo)));
        // Rewinds the wall clock so that each case writes from the same moment; the main actor's
        // clock keeps moving, which the check does not rely on.
        clock.now = written;
    }
}

// With no session bus the token reports it is not observing and gives a reason, yet the delayed
// file check still delivers.
TEST_F(SuiteCommandBusTest, WithoutASessionBusTheDelayedCheckStillWorks) {
    notifications.setBusAvailable(false);
    ASSERT_TRUE(bus.enqueue(envelope(K::hiveloOpenAppFreezer)));
    int handled = 0;
    auto token = bus.startListening(A::hivelo, [&](const QuilSuiteCommandEnvelope&) { ++handled; });
    EXPECT_FALSE(token->isObserving());
    EXPECT_FALSE(token->failureReason().empty());
    mainActor.advance(350ms);
    mainActor.runReady();
    EXPECT_EQ(handled, 1);
}

// Only the data-changed notice for the observed app counts, and its callback waits for the main
// actor.
TEST_F(SuiteCommandBusTest, DataChangedNoticesReachTheMainActor) {
    int calls = 0;
    auto token = bus.observeDataChanged(A::hivelo, [&] { ++calls; });
    notifications.post("com.nivaro.suite.datachanged.hivelo");
    notifications.post("com.nivaro.suite.datachanged.varnok");
    EXPECT_EQ(calls, 0);
    mainActor.runReady();
    EXPECT_EQ(calls, 1);
}

// execute returns a full result with exit code, output, transport and summary text, while send
// reports success only; each route is checked through both.
TEST_F(SuiteCommandBusTest, ExecuteRoutes) {
    const auto hiveloNotice = QuilSuiteCommandBus::notificationName(A::hivelo);

    // Every pid of 1 or less is refused with exit code 2 before anything is written, so 1 is
    // refused as well.
    for (std::int32_t pid : {1, 0, -5}) {
        auto result = bus.execute(K::hiveloFreezePID, A::varnok, A::hivelo, pid);
        EXPECT_EQ(result, (QuilSuiteCommandResult{false, 2, "", "Invalid target PID.", QuilSuiteCommandTransport::unavailable(),
                                                  quilText("Invalid target process ID.", "Geçersiz hedef süreç kimliği.")}));
        EXPECT_FALSE(bus.send(K::hiveloFreezePID, A::varnok, A::hivelo, pid));
    }
    EXPECT_FALSE(fs::exists(file(A::hivelo)));

    // Headless, no tool row, target not running.
    auto result = bus.execute(K::cadrelNextTrack, A::hivelo, A::cadrel);
    EXPECT_EQ(result, (QuilSuiteCommandResult{false, 127, "", "Cadrel CLI is unavailable and Cadrel is not running.",
                                              QuilSuiteCommandTransport::unavailable(),
                                              quilText("Cadrel CLI not found and app is not running in background.",
                                                       "Cadrel CLI bulunamadı ve arka planda çalışmıyor.")}));
    EXPECT_FALSE(bus.send(K::cadrelNextTrack, A::hivelo, A::cadrel));
    EXPECT_TRUE(launcher.calls().empty()) << "a headless command never launches its target";

    // Headless to a running target: silently through the file.
    markRunning(A::cadrel);
    result = bus.execute(K::cadrelNextTrack, A::hivelo, A::cadrel);
    EXPECT_EQ(result, (QuilSuiteCommandResult{true, 0, "", "", QuilSuiteCommandTransport::liveDaemonSilentIPC(),
                                              quilText("Sent cadrelNextTrack silently to running Cadrel.",
                                                       "Cadrel arka plan işlemine sessizce iletildi.")}));
    EXPECT_EQ(notifications.postsNamed("com.nivaro.suite.command.cadrel").size(), 1u);
    EXPECT_TRUE(bus.peekPendingCommand(A::cadrel, clock.now, 25));

    // An overlay kind to running Hivelo: notified, never brought forward.
    markRunning(A::hivelo);
    install(A::hivelo);
    // The seventh and eighth flags allow a launch and bring the target forward; an overlay kind
    // still only gets the command notification, without the reopen-window notice.
    result = bus.execute(K::hiveloToggleHUD, A::varnok, A::hivelo, std::nullopt, std::nullopt, std::nullopt, true, true);
    EXPECT_EQ(result, (QuilSuiteCommandResult{true, 0, "", "", QuilSuiteCommandTransport::liveDaemonSilentIPC(),
                                              quilText("Dispatched hiveloToggleHUD to Hivelo.", "Hivelo uygulamasına iletildi.")}));
    EXPECT_EQ(notifications.postsNamed(hiveloNotice).size(), 1u);
    EXPECT_TRUE(notifications.postsNamed("com.nivaro.reopenStudioWindow").empty());
    EXPECT_TRUE(launcher.calls().empty());
    // An open-interface kind with bringToFront: asked to come to the front too, not launched again.
    result = bus.execute(K::hiveloOpenAppFreezer, A::varnok, A::hivelo, std::nullopt, std::nullopt, std::nullopt, true, true);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(notifications.postsNamed(hiveloNotice).size(), 2u);
    // The reopen-window notice carries the target's bundle identifier as its payload.
    EXPECT_EQ(notifications.postsNamed("com.nivaro.reopenStudioWindow"),
              (std::vector<FakeNotifications::Post>{{"com.nivaro.reopenStudioWindow", "com.nivaro.hivelo"}}));
    EXPECT_TRUE(launcher.calls().empty());
}

// An open-interface kind aimed at a target that is not running is delivered by writing the file
// first and then opening the desktop entry, provided the sender allows a launch.
TEST_F(SuiteCommandBusTest, InterfaceCommandsLaunchATargetThatIsNotRunning) {
    const std::string notInstalledStderr = "Brevik is not installed or unavailable.";

    // Installed, but the sender does not allow a launch.
    install(A::brevik);
    // With launching not allowed, the result is the same "not installed" failure as a missing app,
    // with exit code 1, and no file is left.
    auto result = bus.execute(K::brevikOpenToday, A::hivelo, A::brevik, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_EQ(result, (QuilSuiteCommandResult{false, 1, "", notInstalledStderr, QuilSuiteCommandTransport::unavailable(),
                                              quilText("Brevik is not installed.", "Brevik kurulu değil.")}));
    EXPECT_FALSE(fs::exists(file(A::brevik)));

    // Launch allowed: the file is written, the entry opened, no notification posted.
    result = bus.execute(K::brevikOpenMiniCompanion, A::hivelo, A::brevik, std::nullopt, std::nullopt, "Today", true, true);
    EXPECT_EQ(result.transport, QuilSuiteCommandTransport::guiLaunch());
    EXPECT_EQ(result.summary, quilText("Dispatched brevikOpenMiniCompanion to Brevik.", "Brevik uygulamasına iletildi."));
    auto pending = bus.peekPendingCommand(A::brevik, clock.now, 25);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->payload, "Today");
    EXPECT_TRUE(notifications.posts().empty());
    ASSERT_EQ(launcher.calls().size(), 1u);
    EXPECT_FALSE(launcher.calls()[0].activate) << "a mini companion does not take the front";
    EXPECT_TRUE(bus.send(K::brevikOpenToday, A::hivelo, A::brevik, std::nullopt, std::nullopt, std::nullopt, true, true));
    EXPECT_TRUE(launcher.calls().back().activate);

    // A launcher that refuses leaves no command behind.
    launcher.accept = false;
    result = bus.execute(K::brevikOpenToday, A::hivelo, A::brevik);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stderr, notInstalledStderr);
    EXPECT_FALSE(fs::exists(file(A::brevik)));

    // Not installed at all.
    EXPECT_EQ(bus.execute(K::telmarToggleHUD, A::hivelo, A::telmar).stderr, "Telmar is not installed or unavailable.");
    EXPECT_FALSE(bus.send(K::telmarToggleHUD, A::hivelo, A::telmar));
}

// Write failures are reported with exit code 1 and a summary naming the target, whichever route
// was chosen.
TEST_F(SuiteCommandBusTest, AFailedWriteIsReportedAsSuch) {
    // "Commands" is a file here, so no command can be written below it.
    TempDir broken;
    platform::testing::writeTextFile(broken / "Commands", "");
    QuilSuiteCommandBus brokenBus(broken.path(), clock.function());
    markRunning(A::hivelo);
    markRunning(A::cadrel);
    // For running targets the transport stays liveDaemonSilentIPC even though nothing was written.
    const auto expected = [](const std::string& app) {
        return QuilSuiteCommandResult{false, 1, "", "Failed to enqueue silent IPC command.",
                                      QuilSuiteCommandTransport::liveDaemonSilentIPC(),
                                      quilText("Failed to send command to " + app + ".",
                                               app + " uygulamasına komut gönderilemedi.")};
    };
    EXPECT_EQ(brokenBus.execute(K::cadrelTogglePlayPause, A::hivelo, A::cadrel), expected("Cadrel"));
    EXPECT_EQ(brokenBus.execute(K::hiveloOpenDiskLab, A::varnok, A::hivelo), expected("Hivelo"));
    EXPECT_FALSE(brokenBus.send(K::hiveloOpenDiskLab, A::varnok, A::hivelo));
    // Before a launch: nothing is launched either.
    install(A::brevik);
    auto beforeLaunch = expected("Brevik");
    // A launch-bound command fails before any launch, so its transport is unavailable.
    beforeLaunch.transport = QuilSuiteCommandTransport::unavailable();
    EXPECT_EQ(brokenBus.execute(K::brevikOpenToday, A::hivelo, A::brevik), beforeLaunch);
    EXPECT_TRUE(launcher.calls().empty());
    EXPECT_TRUE(notifications.posts().empty()) << "nothing to announce";
}

// A headless command uses the target's command-line tool when one is found, even if the target is
// running, and the tool's outcome is final.
TEST_F(SuiteCommandBusTest, HeadlessCommandsPreferTheTool) {
    TempDir tools;
    const auto ran = tools / "ran";
    // The script records its arguments, prints a JSON summary and exits with 3, so the result has
    // to report failure while still carrying its output.
    suite_test::writeExecutable(tools / "hivelo-cli", "#!/bin/sh\necho \"$@\" > '" + ran.string() +
                                                          "'\necho '{\"summary\":\"Thawed 2 apps\"}'\nexit 3\n");
    markRunning(A::hivelo);
    // The tool's result is the command's result, even when it failed: no fallback to the file.
    auto result = bus.execute(K::hiveloThawAll, A::varnok, A::hivelo, std::nullopt, std::nullopt, std::nullopt, true,
                              true, {tools.path()});
    // Exit code 3 makes succeeded false; stdout is kept as written and the summary text is taken
    // from its JSON summary field.
    EXPECT_EQ(result, (QuilSuiteCommandResult{false, 3, R"({"summary":"Thawed 2 apps"})", "",
                                              QuilSuiteCommandTransport::cli("hivelo-cli"), "Thawed 2 apps"}));
    EXPECT_FALSE(fs::exists(file(A::hivelo)));
    EXPECT_TRUE(notifications.posts().empty());

    // send finds the tool in the usual places only, and runs it in the background.
    fs::remove(ran);
    // send takes no tool-folder list, so the tool is placed under the private home's .local/bin.
    // The script writes to a temporary name and renames it, so the poll below never reads a
    // half-written file.
    suite_test::writeExecutable(home.path() / ".local/bin" / "hivelo-cli",
                                "#!/bin/sh\necho \"$@\" > '" + ran.string() + ".tmp' && mv '" + ran.string() +
                                    ".tmp' '" + ran.string() + "'\n");
    EXPECT_TRUE(bus.send(K::hiveloSmartOffload, A::varnok, A::hivelo));
    // Polls for up to 500 × 10 ms = 5 s, because send runs the tool in the background.
    for (int i = 0; i < 500 && !fs::exists(ran); ++i) std::this_thread::sleep_for(10ms);
    // The arguments the bus derives for hiveloSmartOffload.
    EXPECT_EQ(platform::testing::readTextFile(ran), "offload --mode gentle --json\n");
    EXPECT_FALSE(fs::exists(file(A::hivelo)));
}

// The tool signals that it started and then becomes a 30-second sleep via exec, so the process the
// bus tracks is the sleep itself.
TEST_F(SuiteCommandBusTest, SendReturnsAtOnceAndABusBeingDestroyedEndsItsToolRuns) {
    const auto started = home.path() / "started";
    suite_test::writeExecutable(home.path() / ".local/bin" / "hivelo-cli",
                                "#!/bin/sh\ntouch '" + started.string() + "'\nexec sleep 30\n");
    auto ownBus = std::make_unique<QuilSuiteCommandBus>(base.path(), clock.function());
    bool sent = false;
    // send has to return within the prompt limit while the tool is still running.
    EXPECT_LT(elapsed::secondsTaken([&] { sent = ownBus->send(K::hiveloSmartOffload, A::varnok, A::hivelo); }),
              elapsed::kPromptSeconds);
    EXPECT_TRUE(sent);
    for (int i = 0; i < 500 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(started));
    // Neither the tool's 30 s nor the 45 s time limit is waited out.
    EXPECT_LT(elapsed::secondsTaken([&] { ownBus.reset(); }), elapsed::kPromptSeconds);
}

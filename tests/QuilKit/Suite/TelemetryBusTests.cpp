// The suite telemetry bus: publishing and reading live-status files, the freshness rule, the
// private-file checks, live tiles, the notifications and the dock drop test.
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/dates.h"
#include "platform/provider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quil;
using platform::ScopedOverride;
using platform::SignalResult;
using platform::testing::FakeNotifications;
using platform::testing::FakeSignals;
using platform::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A fixed reference instant; every age in these tests is measured from it, so results never depend
// on the real clock.
const LiveTimePoint kT0 = *platform::dates::parseIso8601("2026-03-01T09:15:42Z");

LiveTimePoint plusSeconds(LiveTimePoint t, double seconds) {
    return t + std::chrono::duration_cast<LiveTimePoint::duration>(std::chrono::duration<double>(seconds));
}

// This PID is left unscripted in the fixture and reads as alive, while the two below are scripted
// there with their failures.
constexpr std::int32_t kAlivePID = 4100;
constexpr std::int32_t kOtherUserPID = 4200;  // signal 0 fails with EPERM
constexpr std::int32_t kGonePID = 4300;       // signal 0 fails with ESRCH

// Only the timestamp and sender PID vary; every other field is fixed, so a record read back can be
// compared whole with operator==.
HiveloLiveStatus hiveloStatus(LiveTimePoint timestamp, std::int32_t pid) {
    return HiveloLiveStatus{.timestamp = timestamp, .senderPID = pid, .physicalTotalBytes = 16'000'000'000,
                            .physicalUsedBytes = 9'000'000'000, .usedPercent = 56.25, .pressureLevel = "normal",
                            .healthScore = 88, .frozenPIDs = {700}};
}

// Builds a tile with fixed texts, one of them non-ASCII, where only the app, time, priority and
// sender PID vary.
QuilLiveActivityTile tile(QuilSuiteApp app, LiveTimePoint timestamp, std::int64_t priority,
                          std::int32_t pid = kAlivePID) {
    return QuilLiveActivityTile(app, timestamp, pid, "Title", "Başlık", "42", std::nullopt, std::nullopt, std::nullopt,
                                QuilLiveActivityTile::Tone::neutral, priority);
}

// Uses lstat so a symbolic link reports its own mode rather than its target's, and masks to the
// permission, setuid, setgid and sticky bits so the result compares directly with 0600 or 0700.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Each test gets a fresh temporary folder and fake signal and notification services installed by
// the overrides; the bus is declared last, so it is built after the overrides and destroyed before
// them.
class TelemetryBus : public ::testing::Test {
protected:
    // The bus writes below SuiteTelemetry inside the temporary folder, which does not exist yet;
    // folder() names the same path for the checks.
    TelemetryBus() : bus_(dir_.path() / "SuiteTelemetry") {
        // EPERM stands for a process of another user, ESRCH for a process that no longer exists.
        signals_.script(kOtherUserPID, SignalResult::notPermitted);
        signals_.script(kGonePID, SignalResult::noSuchProcess);
    }

    fs::path folder() const { return dir_.path() / "SuiteTelemetry"; }

    TempDir dir_;
    FakeSignals signals_;
    ScopedOverride<platform::Signals> signalsGuard_{signals_};
    FakeNotifications notifications_;
    ScopedOverride<platform::Notifications> notificationsGuard_{notifications_};
    QuilSuiteTelemetryBus bus_;
};

}  // namespace

// With a maximum age of 18 seconds the window is symmetric and inclusive: ages 0, 18 and -18 are
// fresh, 18.5, 19, -18.5 and -19 are not. A sender of another user (EPERM) still counts as alive,
// a missing one (ESRCH) does not, and PIDs 0 and -5 are never fresh.
TEST_F(TelemetryBus, FreshnessOfLiveRecords) {
    struct Case {
        double ageSeconds;  // now - timestamp; negative for a stamp in the future
        std::int32_t pid;
        bool fresh;
    } cases[] = {
        {0, kAlivePID, true},        {18, kAlivePID, true},      {-18, kAlivePID, true},
        {18.5, kAlivePID, false},    {19, kAlivePID, false},     {-19, kAlivePID, false},
        {-18.5, kAlivePID, false},   {5, kOtherUserPID, true},   {5, kGonePID, false},
        {0, 0, false},               {0, -5, false},
    };
    for (const auto& c : cases) {
        auto status = hiveloStatus(kT0, c.pid);
        // Every case overwrites the same hivelo-live.json, so no earlier case leaks into the next
        // read.
        bus_.publishHiveloStatus(status, false);
        auto read = bus_.readHiveloStatus(plusSeconds(kT0, c.ageSeconds), 18);
        EXPECT_EQ(read.has_value(), c.fresh) << "age " << c.ageSeconds << " pid " << c.pid;
        if (read) {
            // A fresh read must give back the whole record, so every field has to survive the file
            // round trip.
            EXPECT_EQ(*read, status);
        }
        // The record's own isFresh must agree with the bus's read in every case.
        EXPECT_EQ(status.isFresh(plusSeconds(kT0, c.ageSeconds), 18), c.fresh);
    }
    // A NaN maximum age makes every comparison false, so nothing is fresh.
    EXPECT_FALSE(hiveloStatus(kT0, kAlivePID).isFresh(kT0, std::nan("")));

    // The same rule holds for every record and tile.
    auto later = plusSeconds(kT0, 10);
    EXPECT_TRUE((TelmarLiveStatus{.timestamp = kT0, .senderPID = kOtherUserPID}.isFresh(later, 18)));
    EXPECT_FALSE((VarnokLiveStatus{.timestamp = kT0, .senderPID = kGonePID}.isFresh(later, 18)));
    // Age 10 against a limit of 9.5 is stale, while the next line's age 10 against a limit of 10
    // is fresh, so the boundary is inclusive for other record types too.
    EXPECT_FALSE(SondrelLiveStatus(kT0, kAlivePID, 1, "", {}).isFresh(later, 9.5));
    EXPECT_TRUE(BrevikLiveStatus(kT0, kAlivePID, 0, 0, 0, 0, 0, 360, {}, {}, 25, {}, {}, false).isFresh(later, 10));
    // A tile with sender PID 0 is stale even 10 seconds into an 18-second window.
    EXPECT_FALSE(tile(QuilSuiteApp::hivelo, kT0, 1, 0).isFresh(later, 18));
}

// PIDs 0 and -5 are rejected before any signal is sent; the three positive PIDs then cost exactly
// one probe each, which is why three calls are counted.
TEST_F(TelemetryBus, PIDBelowOneIsDeadWithoutASignal) {
    signals_.clearCalls();
    EXPECT_FALSE(QuilSuiteTelemetryBus::isPIDAlive(0));
    EXPECT_FALSE(QuilSuiteTelemetryBus::isPIDAlive(-5));
    EXPECT_TRUE(signals_.calls().empty());
    EXPECT_TRUE(QuilSuiteTelemetryBus::isPIDAlive(kAlivePID));
    EXPECT_TRUE(QuilSuiteTelemetryBus::isPIDAlive(kOtherUserPID));
    EXPECT_FALSE(QuilSuiteTelemetryBus::isPIDAlive(kGonePID));
    ASSERT_EQ(signals_.calls().size(), 3u);
    EXPECT_EQ(signals_.calls()[0].signal, platform::ProcessSignal::probe);
}

// Uses real processes instead of the fakes: the child exits at once and waitpid reaps it, so the
// child's PID no longer names a live process while the test's own PID does.
TEST(TelemetryBusRealProcesses, OwnProcessIsAliveAndAReapedChildIsNot) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit leaves without running the test framework's exit handlers in the child.
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(QuilSuiteTelemetryBus::isPIDAlive(getpid()));
    EXPECT_FALSE(QuilSuiteTelemetryBus::isPIDAlive(child));
}

// A published file is mode 0600 in a 0700 folder; reads then refuse files that others can write,
// symbolic links, files of another owner and files over 64 KiB, even when their content is a valid
// fresh status.
TEST_F(TelemetryBus, RefusesFilesThatAreNotPrivate) {
    bus_.publishHiveloStatus(hiveloStatus(kT0, kAlivePID), false);
    const auto file = folder() / "hivelo-live.json";
    ASSERT_TRUE(bus_.readHiveloStatus(kT0, 18));
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(folder()), 0700);

    fs::permissions(file, fs::perms(0666));
    EXPECT_FALSE(bus_.readHiveloStatus(kT0, 18)) << "group- and world-writable";
    fs::permissions(file, fs::perms(0620));
    EXPECT_FALSE(bus_.readHiveloStatus(kT0, 18)) << "group-writable";
    fs::permissions(file, fs::perms(0600));
    ASSERT_TRUE(bus_.readHiveloStatus(kT0, 18));

    // A link to a well-formed status elsewhere is not followed.
    fs::rename(file, dir_.path() / "elsewhere.json");
    fs::create_symlink(dir_.path() / "elsewhere.json", file);
    EXPECT_FALSE(bus_.readHiveloStatus(kT0, 18)) << "symbolic link";
    fs::remove(file);

    // A file of another owner.
    fs::rename(dir_.path() / "elsewhere.json", file);
    // Changing the owner usually needs privilege; when chown fails the rest of the test, including
    // the size check, is skipped.
    if (::chown(file.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give the file to another owner";
    EXPECT_FALSE(bus_.readHiveloStatus(kT0, 18)) << "another owner";

    // Larger than 64 KiB, however well-formed.
    auto big = hiveloStatus(kT0, kAlivePID);
    // 8000 copies of a 9-character name come to 72,000 characters before quotes and commas, well
    // over the 65,536-byte limit.
    big.diskPoolNames.assign(8000, "pool-name");
    bus_.publishHiveloStatus(big, false);
    // Ensures the refusal below comes from the size alone, since the content is well-formed and
    // fresh.
    ASSERT_GT(fs::file_size(file), 64u * 1024);
    EXPECT_FALSE(bus_.readHiveloStatus(kT0, 18)) << "too large";
}

// Each record goes to its own file; only the Sondrel and Brevik publishes carry a true wake flag,
// and the Telmar and Varnok publish calls take none, hence exactly two telemetryUpdated posts.
TEST_F(TelemetryBus, EverySiblingRecordGoesThroughItsOwnFile) {
    TelmarLiveStatus telmar{.timestamp = kT0, .senderPID = kAlivePID, .healthScore = 90, .thermalState = "nominal"};
    VarnokLiveStatus varnok{.timestamp = kT0, .senderPID = kAlivePID, .totalProcessCount = 300};
    SondrelLiveStatus sondrel(kT0, kAlivePID, 0.5, "Speakers",
                              {SondrelAudioAppItem("1", "org.a", "A", true, false, 1, 0.2f)});
    CadrelLiveStatus cadrel(kT0, kAlivePID, "T", "A", "B", "CD", true, 10, 100, 0.5);
    LenwickLiveStatus lenwick(kT0, kAlivePID, true, false, "pomodoro25", 60, 1500, "", {}, {}, {}, false, 0, 0, false,
                              false, 50, 1, 2, 30, false);
    BrevikLiveStatus brevik(kT0, kAlivePID, 3, 1, 0, 1, 60, 360, {}, {}, 25, QuilScreenRect(0, 0, 300, 80), {}, false);
    bus_.publishTelmarStatus(telmar);
    bus_.publishVarnokStatus(varnok);
    bus_.publishSondrelStatus(sondrel, true);
    bus_.publishCadrelStatus(cadrel, false);
    bus_.publishLenwickStatus(lenwick, false);
    bus_.publishBrevikStatus(brevik, true);

    for (const char* name : {"telmar-live.json", "varnok-live.json", "sondrel-live.json", "cadrel-live.json",
                             "lenwick-live.json", "brevik-live.json"})
        EXPECT_TRUE(fs::exists(folder() / name)) << name;
    EXPECT_EQ(bus_.readTelmarStatus(kT0, 18), telmar);
    EXPECT_EQ(bus_.readVarnokStatus(kT0, 18), varnok);
    EXPECT_EQ(bus_.readSondrelStatus(kT0, 18), sondrel);
    EXPECT_EQ(bus_.readCadrelStatus(kT0, 18), cadrel);
    EXPECT_EQ(bus_.readLenwickStatus(kT0, 18), lenwick);
    EXPECT_EQ(bus_.readBrevikStatus(kT0, 18), brevik);
    // Nothing was published for Hivelo here, so its read finds no file.
    EXPECT_EQ(bus_.readHiveloStatus(kT0, 18), std::nullopt);

    // Only the flagged publishes woke the peers; Telmar and Varnok never do.
    EXPECT_EQ(notifications_.postsNamed("com.nivaro.suite.telemetryUpdated").size(), 2u);

    // A broken file reads as nothing.
    platform::testing::writeTextFile(folder() / "cadrel-live.json", "{\"timestamp\": ");
    // Sets the mode the bus demands, so the read fails on the truncated JSON and not on the
    // privacy check.
    fs::permissions(folder() / "cadrel-live.json", fs::perms(0600));
    EXPECT_EQ(bus_.readCadrelStatus(kT0, 18), std::nullopt);
}

// Reads of a missing folder return nothing without creating it. A publish whose write fails still
// posts when flagged, and posts nothing when the flag is off.
TEST_F(TelemetryBus, ReadingCreatesNothingAndFailedWritesStillNotify) {
    EXPECT_EQ(bus_.readVarnokStatus(kT0, 18), std::nullopt);
    EXPECT_TRUE(bus_.readLiveTiles(kT0, 18).empty());
    EXPECT_FALSE(fs::exists(folder()));

    // The folder cannot be made: a file stands where a parent folder should be.
    platform::testing::writeTextFile(dir_.path() / "blocker", "x");
    // A regular file named blocker stands where a folder is needed, so creating SuiteTelemetry
    // below it fails.
    QuilSuiteTelemetryBus blocked(dir_.path() / "blocker" / "SuiteTelemetry");
    blocked.publishHiveloStatus(hiveloStatus(kT0, kAlivePID), true);
    EXPECT_EQ(notifications_.postsNamed("com.nivaro.suite.telemetryUpdated").size(), 1u);
    blocked.publishHiveloStatus(hiveloStatus(kT0, kAlivePID), false);
    EXPECT_EQ(notifications_.posts().size(), 1u);

    // A status that cannot be encoded is not written, but a flagged publish still notifies;
    // the last good file stays.
    bus_.publishHiveloStatus(hiveloStatus(kT0, kAlivePID), false);
    auto broken = hiveloStatus(plusSeconds(kT0, 5), kAlivePID);
    // NaN has no JSON form, so this status cannot be encoded; it is stamped 5 seconds later, so a
    // write that went through would show in the read below.
    broken.usedPercent = std::nan("");
    bus_.publishHiveloStatus(broken, true);
    EXPECT_EQ(notifications_.posts().size(), 2u);
    EXPECT_EQ(bus_.readHiveloStatus(kT0, 18), hiveloStatus(kT0, kAlivePID));

    // A tile that cannot be encoded is neither written nor announced.
    auto badTile = tile(QuilSuiteApp::hivelo, kT0, 1);
    badTile.progress = std::numeric_limits<double>::infinity();
    // Unlike a status, a tile that fails to encode posts nothing even when flagged, so the post
    // count stays at 2.
    bus_.publishLiveTile(badTile, true);
    EXPECT_EQ(notifications_.posts().size(), 2u);
    EXPECT_FALSE(fs::exists(folder() / "LiveTiles" / "hivelo.json"));
}

// Clearing Pemrose or Hulvane leaves their files in place, while each of the seven others is
// removed; a second clear of a missing file does nothing, and the final count of 2 is the two
// untouched files.
TEST_F(TelemetryBus, ClearingRemovesOnlyTheNamedFile) {
    for (auto app : suiteApp::allCases())
        platform::testing::writeTextFile(folder() / (suiteApp::lowercaseName(app) + "-live.json"), "{}");
    bus_.clearStatus(QuilSuiteApp::pemrose);
    bus_.clearStatus(QuilSuiteApp::hulvane);
    EXPECT_TRUE(fs::exists(folder() / "pemrose-live.json"));
    EXPECT_TRUE(fs::exists(folder() / "hulvane-live.json"));
    for (auto app : {QuilSuiteApp::varnok, QuilSuiteApp::hivelo, QuilSuiteApp::telmar, QuilSuiteApp::lenwick,
                     QuilSuiteApp::brevik, QuilSuiteApp::cadrel, QuilSuiteApp::sondrel}) {
        auto file = folder() / (suiteApp::lowercaseName(app) + "-live.json");
        bus_.clearStatus(app);
        EXPECT_FALSE(fs::exists(file)) << file;
        bus_.clearStatus(app);  // already gone: nothing happens
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2);
}

// Tiles come back by priority, highest first, and a tie goes to the newer timestamp: Varnok (10),
// Telmar (5, at +2 s), Hivelo (5, at +0 s), Cadrel (1). Sondrel's priority of 50 does not count
// because its sender is gone.
TEST_F(TelemetryBus, LiveTilesComeBackFreshAndInDisplayOrder) {
    bus_.publishLiveTile(tile(QuilSuiteApp::hivelo, kT0, 5), true);
    bus_.publishLiveTile(tile(QuilSuiteApp::telmar, plusSeconds(kT0, 2), 5), false);
    bus_.publishLiveTile(tile(QuilSuiteApp::varnok, kT0, 10), false);
    bus_.publishLiveTile(tile(QuilSuiteApp::cadrel, kT0, 1), false);
    bus_.publishLiveTile(tile(QuilSuiteApp::sondrel, kT0, 50, kGonePID), false);
    // Only Hivelo's publish was flagged, hence one post.
    EXPECT_EQ(notifications_.posts().size(), 1u);
    EXPECT_TRUE(fs::exists(folder() / "LiveTiles" / "hivelo.json"));
    EXPECT_EQ(modeOf(folder() / "LiveTiles"), 0700);

    auto tiles = bus_.readLiveTiles(plusSeconds(kT0, 3), 18);
    std::vector<QuilSuiteApp> order;
    for (const auto& t : tiles) order.push_back(t.app);
    EXPECT_EQ(order, (std::vector{QuilSuiteApp::varnok, QuilSuiteApp::telmar, QuilSuiteApp::hivelo,
                                  QuilSuiteApp::cadrel}));
    // The dead sender's tile is left out but stays on disk.
    EXPECT_TRUE(fs::exists(folder() / "LiveTiles" / "sondrel.json"));

    bus_.clearLiveTile(QuilSuiteApp::varnok);
    EXPECT_FALSE(fs::exists(folder() / "LiveTiles" / "varnok.json"));
    EXPECT_EQ(bus_.readLiveTiles(plusSeconds(kT0, 3), 18).front().app, QuilSuiteApp::telmar);
    // At +30 s every tile is at least 28 seconds old, past the 18-second limit.
    EXPECT_TRUE(bus_.readLiveTiles(plusSeconds(kT0, 30), 18).empty());
}

// Only files with a .json extension in any case, not hidden, not symbolic links and naming an
// exact catalogue raw value are read; of the planted files only TELMAR.JSON passes, beside the
// original hivelo.json.
TEST_F(TelemetryBus, LiveTileFilesAreChosenByName) {
    bus_.publishLiveTile(tile(QuilSuiteApp::hivelo, kT0, 1), false);
    const auto tiles = folder() / "LiveTiles";
    const auto good = platform::testing::readTextFile(tiles / "hivelo.json");
    auto place = [&](const std::string& name, const std::string& app) {
        auto text = good;
        // Replaces the 8-character quoted Hivelo, quotes included, with the chosen app name in
        // quotes, leaving every other field of the good tile intact.
        text.replace(text.find("\"Hivelo\""), 8, "\"" + app + "\"");
        platform::testing::writeTextFile(tiles / name, text);
        fs::permissions(tiles / name, fs::perms(0600));
    };
    place("TELMAR.JSON", "Telmar");      // an extension in capitals counts
    place("cadrel.json.bak", "Cadrel");  // not a json file
    place(".varnok.json", "Varnok");     // hidden
    place("json", "Lenwick");            // no extension at all
    place("brevik.json", "brevik");      // not a catalogue raw value
    // Following this link would add a second Telmar tile, so the expected two ids show it was
    // skipped.
    fs::create_symlink(tiles / "TELMAR.JSON", tiles / "sondrel.json");  // links are not followed

    std::vector<std::string> ids;
    for (const auto& t : bus_.readLiveTiles(kT0, 18)) ids.push_back(t.id());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"Hivelo", "Telmar"}));
}

// Both observers are bound to a main-actor queue: publishes and hover posts only enqueue work,
// which runs when runReady drains it. Targets other than exactly mini or studio reach the handler
// as no target, so MINI and dock arrive as nullopt, yet all five are posted, a missing target as
// none.
TEST_F(TelemetryBus, ObserversRunOnTheMainActor) {
    auto queue = std::make_shared<QuilMainActorQueue>();
    QuilScopedMainActorBinding binding(queue);

    int updates = 0;
    auto updatesToken = bus_.observeTelemetryUpdates([&] { ++updates; });
    ASSERT_TRUE(updatesToken);
    std::vector<std::optional<std::string>> hovers;
    auto hoverToken = bus_.observeLenwickDockHover([&](std::optional<std::string> target) { hovers.push_back(target); });
    ASSERT_TRUE(hoverToken);

    bus_.publishCadrelStatus(CadrelLiveStatus(kT0, kAlivePID, "", "", "", "", false, 0, 0, 1), true);
    bus_.postLenwickDockHoverTarget(std::string("mini"));
    bus_.postLenwickDockHoverTarget(std::nullopt);
    bus_.postLenwickDockHoverTarget(std::string("MINI"));
    bus_.postLenwickDockHoverTarget(std::string("studio"));
    bus_.postLenwickDockHoverTarget(std::string("dock"));
    // Nothing runs until the main actor gets to it.
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(hovers.empty());
    queue->runReady();

    EXPECT_EQ(updates, 1);
    EXPECT_EQ(hovers, (std::vector<std::optional<std::string>>{"mini", std::nullopt, std::nullopt, "studio",
                                                               std::nullopt}));
    auto posted = notifications_.postsNamed("com.nivaro.suite.lenwickDockHover");
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(posted[1].object, "none");

    // Another user's signal never reaches the handler; a dropped token stops observing.
    notifications_.deliverFrom(::geteuid() + 1, "com.nivaro.suite.telemetryUpdated");
    updatesToken.reset();
    bus_.publishHiveloStatus(hiveloStatus(kT0, kAlivePID), true);
    queue->runReady();
    EXPECT_EQ(updates, 1);
}

// Without a bus, observing yields an empty token, while publishing still writes the file and only
// the notification is lost.
TEST_F(TelemetryBus, ObservingWithoutASessionBusGivesNoToken) {
    notifications_.setBusAvailable(false);
    EXPECT_FALSE(bus_.observeTelemetryUpdates([] {}));
    bus_.publishHiveloStatus(hiveloStatus(kT0, kAlivePID), true);  // posting quietly does nothing
    EXPECT_TRUE(bus_.readHiveloStatus(kT0, 18));
}

TEST(TelemetryBusDefaults, DefaultFolderIsUnderApplicationSupport) {
    platform::testing::ScopedHome home;
    // The default base is Nivaro/SuiteTelemetry under the home's data folder.
    EXPECT_EQ(QuilSuiteTelemetryBus::defaultBaseDirectory(), home.dataHome() / "Nivaro" / "SuiteTelemetry");
}

// The dragged frame has centre (150,150) and area 10,000. A 21-point strip overlaps 2,100 (21 %)
// and fails, a 22-point strip overlaps 2,200 (22 %) and wins, a target holding the centre wins,
// and mini is chosen when both qualify. Touching edges overlap 0, and a 1-point-wide dragged frame
// finds nothing even over the large mini frame.
TEST(TelemetryBusDockDrop, DetectsTheDropTarget) {
    const QuilScreenRect dragged(100, 100, 100, 100);  // centre (150, 150), area 10,000
    struct Case {
        const char* what;
        QuilScreenRect dragged;
        std::optional<QuilScreenRect> mini, studio;
        std::optional<std::string> expected;
    } cases[] = {
        {"centre inside both", dragged, QuilScreenRect(0, 0, 400, 400), QuilScreenRect(0, 0, 400, 400), "mini"},
        {"studio overlaps 2,500", dragged, std::nullopt, QuilScreenRect(100, 175, 100, 200), "studio"},
        {"overlap of 2,100", dragged, std::nullopt, QuilScreenRect(179, 100, 100, 100), std::nullopt},
        {"overlap of exactly 22 %", dragged, std::nullopt, QuilScreenRect(178, 100, 100, 100), "studio"},
        {"mini too small, studio holds the centre", dragged, QuilScreenRect(140, 140, 1, 50),
         QuilScreenRect(120, 120, 60, 60), "studio"},
        {"dragged frame 1 point wide", QuilScreenRect(100, 100, 1, 100), QuilScreenRect(0, 0, 400, 400), std::nullopt,
         std::nullopt},
        {"edges only touch", dragged, QuilScreenRect(200, 100, 100, 100), std::nullopt, std::nullopt},
        {"no targets", dragged, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuilSuiteTelemetryBus::detectDockDropTarget(c.dragged, c.mini, c.studio), c.expected) << c.what;

    // A decoded frame with a negative width counts as extending the other way.
    QuilScreenRect flipped;
    flipped.x = 300;
    flipped.y = 0;
    flipped.width = -250;
    flipped.height = 400;
    EXPECT_EQ(QuilSuiteTelemetryBus::detectDockDropTarget(dragged, flipped, std::nullopt), "mini");
}

/*
 * Tests QuilSuiteQuickActionsStrip against a FakeSuiteEnvironment whose QuilSuiteCommandBus lives
 * in a temporary folder. Platform notifications go to a recording fake. Table tests check the
 * static availableGroups and chipsFor: which sibling groups are offered, and which numbered chips
 * appear for each layout, live status and language. Widget tests render a strip and click chip
 * buttons. For chips 1, 2 and 4 they check the environment's recorded bus runs and the feedback
 * callback. For the other chips they check a pending command file plus a notification, launch or
 * open. Later tests cover failures, bus summaries, runs outliving their strip, command
 * replacement, sideways paging and pixel probes.
 */
#include "FakeSuiteEnvironment.h"
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Look/QuilSideScrollArea.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/provider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace quil;
using A = QuilSuiteApp;
using K = QuilSuiteCommandKind;
using Strip = QuilSuiteQuickActionsStrip;
using BusRun = QuilSuiteQuickActionsEnvironment::BusRun;
using uitest::FakeSuiteEnvironment;
namespace fs = std::filesystem;

namespace {

// Pumps Qt events in 5 ms slices until done() holds or limitMs passes. It then checks done() once
// more, so a condition met during the last pump still counts. It returns false on timeout, so an
// ASSERT_TRUE around it ends the test instead of letting it hang.
template <typename Done>
bool waitFor(Done done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Keeps chip order, so table rows can compare against plain lists such as {4, 5, 6, 7, 8, 9}.
std::vector<int> numbers(const std::vector<Strip::Chip>& chips) {
    std::vector<int> out;
    for (const auto& chip : chips) out.push_back(chip.number);
    return out;
}

// One call of the strip's feedback callback. The defaulted == lets EXPECT_EQ compare whole
// vectors. PrintTo makes a gtest mismatch print "ok: …" or "failed: …" instead of raw bytes.
struct Feedback {
    std::string text;
    bool succeeded;
    bool operator==(const Feedback&) const = default;
    friend void PrintTo(const Feedback& f, std::ostream* out) { *out << (f.succeeded ? "ok: " : "failed: ") << f.text; }
};

// A fake catalogue, a bus on a private folder, and a recording session bus.
class StripTest : public ::testing::Test {
protected:
    // Initializers follow declaration order: folder comes before bus, bus before env, and
    // notifications before override_. So the bus is rooted in an existing temp path, env wraps
    // that bus, and override_ receives an already built recorder whose posts() the tests read.
    StripTest() : bus(folder.path()), env(bus), override_(notifications) {}

    // Every strip made here appends to the fixture's feedback vector and is sized 900x40. The
    // defaults give a non-compact English strip with no live status and no memory summary.
    std::unique_ptr<Strip> makeStrip(A current, bool compact = false, std::optional<VarnokLiveStatus> varnok = std::nullopt,
                                     std::optional<QuilVirtualMemorySummary> summary = std::nullopt,
                                     QuilLanguage language = QuilLanguage::en) {
        auto strip = std::make_unique<Strip>(current, summary, varnok, language, compact,
                                             [this](const std::string& text, bool ok) { feedback.push_back({text, ok}); }, env);
        strip->resize(900, 40);
        return strip;
    }
    // chips() and chipButtons() are indexed in parallel, so the index of the matching number picks
    // the button. Returns nullptr when that chip is not shown, which is why callers assert before
    // clicking.
    QAbstractButton* chip(Strip& strip, int number) {
        const auto& chips = strip.chips();
        for (std::size_t i = 0; i < chips.size(); ++i)
            if (chips[i].number == number) return strip.chipButtons()[i];
        return nullptr;
    }
    // Uses the error_code overload of exists, so a failing check reads as "no pending command"
    // instead of throwing. A present file is decoded into an envelope.
    std::optional<QuilSuiteCommandEnvelope> pending(A app) {
        std::error_code ec;
        if (!fs::exists(bus.pendingCommandFile(app), ec)) return std::nullopt;
        return QuilSuiteCommandEnvelope::decode(platform::testing::readTextFile(bus.pendingCommandFile(app)));
    }

    platform::testing::TempDir folder;
    QuilSuiteCommandBus bus;
    FakeSuiteEnvironment env;
    platform::testing::FakeNotifications notifications;
    platform::ScopedOverride<platform::Notifications> override_;
    std::vector<Feedback> feedback;
};

}  // namespace

// Groups hold one flag per sibling, in the order hivelo, varnok, telmar, as the rows show. For
// each sibling other than the host, the tool is asked first, and "installed" is asked only when
// the tool says no. With both tools present ("tools answer first"), only two lookups happen, and
// the host itself is never looked up.
TEST_F(StripTest, GroupsFollowTheCatalogueAskingForTheToolFirst) {
    struct Row {
        const char* what;
        A current;
        std::set<A> cli, installed;
        Strip::Groups groups;
        std::vector<std::string> lookups;
    } rows[] = {
        {"nothing found", A::hivelo, {}, {}, {false, false, false},
         {"cli Varnok", "installed Varnok", "cli Telmar", "installed Telmar"}},
        {"tools answer first", A::hivelo, {A::varnok, A::telmar}, {}, {false, true, true}, {"cli Varnok", "cli Telmar"}},
        {"installed without a tool", A::telmar, {}, {A::hivelo, A::varnok}, {true, true, false},
         {"cli Hivelo", "installed Hivelo", "cli Varnok", "installed Varnok"}},
        {"the host is never offered", A::varnok, {A::hivelo, A::varnok, A::telmar}, {}, {true, false, true},
         {"cli Hivelo", "cli Telmar"}},
    };
    // Lookups are cleared per row, so each row's expected list covers only its own availableGroups
    // call.
    for (const auto& row : rows) {
        env.cli = row.cli;
        env.installed = row.installed;
        env.lookups.clear();
        EXPECT_EQ(Strip::availableGroups(row.current, env), row.groups) << row.what;
        EXPECT_EQ(env.lookups, row.lookups) << row.what;
    }
}

// The rows show chips 1–3 under the hivelo group, 4–7 under varnok and 8–9 under telmar. Compact
// drops 3, 7 and 9. Chip 2 needs a summary with frozen apps: frozenNone drops it while frozenTwo
// keeps it.
TEST_F(StripTest, ChipsByLayoutAndLiveStatus) {
    const Strip::Groups all{true, true, true};
    VarnokLiveStatus three;
    three.problematicCount = 3;
    VarnokLiveStatus none;
    QuilVirtualMemorySummary frozenTwo;
    frozenTwo.frozenAppCount = 2;
    QuilVirtualMemorySummary frozenNone;
    struct Row {
        const char* what;
        std::optional<QuilVirtualMemorySummary> summary;
        std::optional<VarnokLiveStatus> varnok;
        bool compact;
        Strip::Groups groups;
        std::vector<int> chips;
    } rows[] = {
        {"Hivelo's studio bar", std::nullopt, std::nullopt, false, {false, true, true}, {4, 5, 6, 7, 8, 9}},
        {"Hivelo's popover", std::nullopt, std::nullopt, true, {false, true, true}, {4, 5, 6, 8}},
        {"a sibling sees frozen apps", frozenTwo, std::nullopt, false, all, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"no frozen apps, no thaw chip", frozenNone, std::nullopt, false, all, {1, 3, 4, 5, 6, 7, 8, 9}},
        {"compact sibling", frozenTwo, three, true, all, {1, 2, 4, 5, 6, 8}},
        {"Telmar alone", std::nullopt, none, false, {false, false, true}, {8, 9}},
        {"nothing reachable", frozenTwo, three, false, {}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(numbers(Strip::chipsFor(row.summary, row.varnok, QuilLanguage::en, row.compact, row.groups)), row.chips)
            << row.what;

    // Returns the chip with the given number from a chipsFor result.
    auto find = [](const std::vector<Strip::Chip>& chips, int number) {
        return *std::find_if(chips.begin(), chips.end(), [&](const auto& c) { return c.number == number; });
    };
    // Counts go into titles: frozenAppCount 2 gives "Thaw Apps (2)", and problematicCount 3 gives
    // "Kill Frozen (3)". Only the kill chip is emphasized and tinted danger.
    const auto counted = Strip::chipsFor(frozenTwo, three, QuilLanguage::en, false, all);
    EXPECT_EQ(find(counted, 2).title, "Thaw Apps (2)");
    EXPECT_FALSE(find(counted, 2).emphasized);
    EXPECT_EQ(find(counted, 4).title, "Kill Frozen (3)");
    EXPECT_TRUE(find(counted, 4).emphasized);
    EXPECT_EQ(find(counted, 4).tint, QuilGlassTokens::danger);
    // Both a zero problematic count and no status at all give the bare "Kill Frozen" title without
    // emphasis.
    for (const auto& quiet : {std::optional<VarnokLiveStatus>(none), std::optional<VarnokLiveStatus>()}) {
        const auto chips = Strip::chipsFor(std::nullopt, quiet, QuilLanguage::en, false, all);
        EXPECT_EQ(find(chips, 4).title, "Kill Frozen");
        EXPECT_FALSE(find(chips, 4).emphasized);
    }
    // The Turkish strings carry the same counts. The chip 8 title stays untranslated, while its
    // help text is Turkish.
    const auto turkish = Strip::chipsFor(frozenTwo, three, QuilLanguage::tr, false, all);
    EXPECT_EQ(find(turkish, 2).title, "Donukları Uyandır (2)");
    EXPECT_EQ(find(turkish, 4).title, "Donmuşları Öldür (3)");
    EXPECT_EQ(find(turkish, 8).title, "Telmar HUD");
    EXPECT_EQ(find(turkish, 9).helpText, "Telmar canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç");
}

// Construction asks the catalogue nothing. The first render asks once, and repaints and grabs
// never ask again.
TEST_F(StripTest, TheCatalogueIsAskedWhenShownAndOnSuiteChangesNeverWhilePainting) {
    env.installed = {A::varnok, A::telmar};
    auto strip = makeStrip(A::hivelo);
    EXPECT_TRUE(env.lookups.empty()) << "nothing asked before the strip shows";
    EXPECT_TRUE(strip->chipButtons().empty());
    gallery::render(*strip);
    const std::size_t asked = env.lookups.size();
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(numbers(strip->chips()), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    // Five repaint-and-grab cycles stand in for ordinary painting; the lookup count must not move
    // across them.
    for (int i = 0; i < 5; ++i) {
        strip->repaint();
        strip->grab();
    }
    QApplication::processEvents();
    EXPECT_EQ(env.lookups.size(), asked) << "painting asks nothing";

    // Telmar goes away; a burst of change notifications makes one more round of questions.
    env.installed = {A::varnok};
    // isObserved confirms that showing registered the strip for suite change announcements.
    ASSERT_TRUE(env.isObserved());
    // Three announcements arrive from a non-GUI thread. The strip must end up with exactly one
    // further round of lookups (2 * asked), and chips 8 and 9 drop out because telmar is no longer
    // found.
    std::thread sibling([&] {
        for (int i = 0; i < 3; ++i) env.announceChange();
    });
    sibling.join();
    ASSERT_TRUE(waitFor([&] { return strip->chips().size() == 4; }));
    QApplication::processEvents();
    EXPECT_EQ(env.lookups.size(), 2 * asked);
    EXPECT_EQ(numbers(strip->chips()), (std::vector<int>{4, 5, 6, 7}));

    // Destroying the strip must deregister it, otherwise later announcements would reach a dead
    // widget.
    strip.reset();
    EXPECT_FALSE(env.isObserved()) << "the strip stops listening when it goes";
}

// The default env has no tool and nothing installed, so no group is available. The strip then
// reports a 0x0 size hint, builds no buttons, and renders fully transparent.
TEST_F(StripTest, WithNothingReachableTheStripTakesNoRoomAndDrawsNothing) {
    auto strip = makeStrip(A::hivelo);
    const QImage image = gallery::render(*strip);
    EXPECT_EQ(strip->sizeHint(), QSize(0, 0));
    EXPECT_TRUE(strip->chipButtons().empty());
    // Counts every pixel with nonzero alpha; any background bar would make this positive.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += image.pixelColor(x, y).alpha() > 0;
    EXPECT_EQ(painted, 0) << "no background bar";
}

// Every chip is clicked once with its target running and once with it not running. The row gives
// the command kind, the target and the expected status text. bringToFront marks chips whose direct
// delivery also brings the target forward.
TEST_F(StripTest, EveryChipGoesByItsRoute) {
    const fs::path entryOf = "/usr/share/applications/com.nivaro.sibling.desktop";
    struct Row {
        int chip;
        A current;
        K kind;
        A target;
        bool bringToFront;
        const char* status;
    } rows[] = {
        {1, A::varnok, K::hiveloSmartOffload, A::hivelo, false, "Sent Smart RAM Offload to Hivelo"},
        {2, A::varnok, K::hiveloThawAll, A::hivelo, false, "Sent Thaw All command to Hivelo"},
        {3, A::varnok, K::hiveloOpenDiskLab, A::hivelo, true, "Opening Hivelo Virtual Disk Lab"},
        {4, A::hivelo, K::varnokAllFrozen, A::varnok, false, "Sent Kill All Frozen command to Varnok"},
        {5, A::hivelo, K::varnokOpenCrosshair, A::varnok, false, "Varnok window targeter activated"},
        {6, A::hivelo, K::varnokToggleQuickHUD, A::varnok, false, "Toggled Varnok Quick HUD"},
        {7, A::hivelo, K::varnokOpenAnalytics24h, A::varnok, true, "Opening Varnok 24h Analytics"},
        {8, A::hivelo, K::telmarToggleHUD, A::telmar, false, "Toggled Telmar Floating HUD"},
        {9, A::varnok, K::telmarOpenThermalsPower, A::telmar, true, "Opening Telmar Thermals & Power"},
    };
    QuilVirtualMemorySummary frozen;
    frozen.frozenAppCount = 1;
    const auto guiThread = std::this_thread::get_id();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chip);
        // Only these three chips travel through the bus; the rest are delivered directly as a
        // command file.
        const bool viaBus = row.chip == 1 || row.chip == 2 || row.chip == 4;
        for (bool running : {true, false}) {
            SCOPED_TRACE(running ? "running" : "not running");
            // A fresh environment per case starts with empty runs, launches and opens. Removing
            // the old pending file keeps the direct-route checks from reading an earlier case's
            // envelope.
            FakeSuiteEnvironment fresh(bus);
            fresh.installed = {A::hivelo, A::varnok, A::telmar};
            fresh.urls = {{row.target, entryOf}};
            if (running) fresh.running = {row.target};
            std::error_code ignored;
            fs::remove(bus.pendingCommandFile(row.target), ignored);
            notifications.clearPosts();
            feedback.clear();
            auto strip = std::make_unique<Strip>(row.current, frozen, std::nullopt, QuilLanguage::en, false,
                                                 [this](const std::string& t, bool ok) { feedback.push_back({t, ok}); }, fresh);
            gallery::render(*strip);
            QAbstractButton* button = chip(*strip, row.chip);
            ASSERT_NE(button, nullptr);
            button->click();
            // Bus route: exactly one run, from the current app to the target, with a 45 s timeout,
            // on a thread other than the GUI thread. No file is left and nothing is posted.
            if (viaBus) {
                ASSERT_TRUE(waitFor([&] { return !feedback.empty(); }));
                const auto runs = fresh.runs();
                ASSERT_EQ(runs.size(), 1u);
                BusRun expected;
                expected.kind = row.kind;
                expected.from = row.current;
                expected.to = row.target;
                expected.timeoutSeconds = 45;
                EXPECT_EQ(runs[0].run, expected);
                EXPECT_NE(runs[0].thread, guiThread) << "never on the interface thread";
                EXPECT_FALSE(pending(row.target)) << "the bus decides how a headless command travels";
                EXPECT_TRUE(notifications.posts().empty());
            } else {
                EXPECT_TRUE(fresh.runs().empty());
                const auto envelope = pending(row.target);
                ASSERT_TRUE(envelope.has_value()) << bus.pendingCommandFile(row.target);
                EXPECT_EQ(bus.pendingCommandFile(row.target).filename(), suiteApp::lowercaseName(row.target) + "-cmd.json");
                EXPECT_EQ(envelope->sourceApp, row.current);
                EXPECT_EQ(envelope->targetApp, row.target);
                EXPECT_EQ(envelope->kind, row.kind);
                EXPECT_FALSE(envelope->targetPID || envelope->targetName || envelope->payload);
                EXPECT_LE(std::chrono::abs(envelope->timestamp - std::chrono::system_clock::now()), std::chrono::seconds(5));
                // A running target gets one notification named after its lowercase name, and is
                // launched only for bringToFront chips. A closed target is instead opened through
                // its desktop entry, with bringToFront passed as the flag.
                if (running) {
                    EXPECT_EQ(notifications.posts(),
                              (std::vector<platform::testing::FakeNotifications::Post>{
                                  {"com.nivaro.suite.command." + suiteApp::lowercaseName(row.target), std::nullopt}}));
                    EXPECT_EQ(fresh.launches, row.bringToFront ? std::vector<A>{row.target} : std::vector<A>{});
                    EXPECT_TRUE(fresh.opens.empty());
                } else {
                    EXPECT_TRUE(notifications.posts().empty()) << "a closed sibling reads its file when it starts";
                    EXPECT_TRUE(fresh.launches.empty());
                    EXPECT_EQ(fresh.opens, (std::vector<FakeSuiteEnvironment::Open>{{entryOf, row.bringToFront}}));
                }
            }
            // Both routes end with exactly one successful feedback message carrying the row's
            // status text.
            EXPECT_EQ(feedback, (std::vector<Feedback>{{row.status, true}}));
        }
    }
}

// Availability is taken while varnok is installed, so chip 5 (a direct chip) exists. The catalogue
// is then changed before the press. All three failures report the same Turkish "not installed"
// message and post nothing. Only the case with a desktop entry tries one open, and it leaves no
// file behind.
TEST_F(StripTest, DirectDeliveryFailuresSayTheSiblingIsNotInstalled) {
    struct Row {
        const char* what;
        std::set<A> cli, installed, running;
        bool hasEntry;
        bool openAccepts;
        bool fileLeft;
        std::size_t opens;
    } rows[] = {
        {"neither running nor installed", {}, {}, {}, false, true, false, 0},
        {"only its tool, not running", {A::varnok}, {}, {}, false, true, false, 0},
        {"opening refused", {}, {A::varnok}, {}, true, false, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeSuiteEnvironment fresh(bus);
        fresh.installed = {A::varnok};
        feedback.clear();
        Strip strip(A::hivelo, std::nullopt, std::nullopt, QuilLanguage::tr, false,
                    [this](const std::string& t, bool ok) { feedback.push_back({t, ok}); }, fresh);
        // Called directly, so availability is fixed without rendering; the later catalogue edits
        // model changes between showing and pressing.
        strip.refreshAvailability();
        // What the catalogue says by the time of the press.
        fresh.cli = row.cli;
        fresh.installed = row.installed;
        fresh.running = row.running;
        if (row.hasEntry) fresh.urls = {{A::varnok, "/apps/com.nivaro.varnok.desktop"}};
        fresh.openAccepts = row.openAccepts;
        QAbstractButton* target = chip(strip, 5);
        ASSERT_NE(target, nullptr);
        target->click();
        EXPECT_EQ(feedback, (std::vector<Feedback>{{"Varnok kurulu değil", false}}));
        EXPECT_EQ(pending(A::varnok).has_value(), row.fileLeft);
        EXPECT_EQ(fresh.opens.size(), row.opens);
        EXPECT_TRUE(notifications.posts().empty());
    }
}

// A non-empty bus summary is reported as is, in either outcome. An empty success falls back to the
// chip's localized sent message. An empty failure falls back to a localized tool-unavailable
// message.
TEST_F(StripTest, BusRunsReportWhatTheBusSaid) {
    struct Row {
        const char* what;
        bool succeeded;
        std::string summary;
        QuilLanguage language;
        Feedback expected;
    } rows[] = {
        {"the tool's own summary", true, "hivelo-cli: offload started", QuilLanguage::en, {"hivelo-cli: offload started", true}},
        {"a silent success", true, "", QuilLanguage::tr, {"Hivelo Akıllı RAM Açma tetiklendi", true}},
        {"a failure with the bus's summary", false, "Hivelo CLI not found and app is not running in background.",
         QuilLanguage::en, {"Hivelo CLI not found and app is not running in background.", false}},
        {"a failure with nothing said", false, "", QuilLanguage::en, {"Hivelo CLI is unavailable", false}},
        {"the same in Turkish", false, "", QuilLanguage::tr, {"Hivelo CLI bulunamadı", false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeSuiteEnvironment fresh(bus);
        fresh.installed = {A::hivelo};
        // The runner replaces the real bus work. It captures row by reference, which holds because
        // the test waits for feedback inside the same iteration.
        fresh.runner = [&](const BusRun&, std::stop_token) {
            QuilSuiteCommandResult r;
            r.succeeded = row.succeeded;
            r.summary = row.summary;
            return r;
        };
        feedback.clear();
        // A compact strip hosted by varnok still shows chip 1, which goes over the bus to hivelo.
        Strip strip(A::varnok, std::nullopt, std::nullopt, row.language, true,
                    [this](const std::string& t, bool ok) { feedback.push_back({t, ok}); }, fresh);
        strip.refreshAvailability();
        chip(strip, 1)->click();
        ASSERT_TRUE(waitFor([&] { return !feedback.empty(); }));
        EXPECT_EQ(feedback, std::vector<Feedback>{row.expected});
    }
}

// Each run blocks until the promise is released or its stop token fires, polling every 10 ms. This
// keeps runs in flight while the test checks that presses already returned.
TEST_F(StripTest, APressReturnsAtOnceAndARunOutlivesItsStrip) {
    env.installed = {A::hivelo};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    env.runner = [released](const BusRun&, std::stop_token stop) {
        while (released.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready && !stop.stop_requested()) {}
        QuilSuiteCommandResult r;
        r.succeeded = true;
        return r;
    };
    auto strip = makeStrip(A::varnok);
    gallery::render(*strip);
    chip(*strip, 1)->click();
    chip(*strip, 1)->click();  // no busy state: a second press starts a second run
    ASSERT_TRUE(waitFor([&] { return env.runs().size() == 2; }));
    QApplication::processEvents();
    // Both runs were recorded yet no feedback arrived, so each click returned before its run
    // finished.
    EXPECT_TRUE(feedback.empty()) << "still running";
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return feedback.size() == 2; }));
    EXPECT_EQ(feedback[0], (Feedback{"Sent Smart RAM Offload to Hivelo", true}));

    // A strip closed while its command runs: the command still completes, and nobody is told.
    std::promise<void> second;
    std::shared_future<void> secondReleased = second.get_future().share();
    // Returns a default result; the test never reads it, because no feedback is expected.
    env.runner = [secondReleased](const BusRun&, std::stop_token stop) {
        while (secondReleased.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready && !stop.stop_requested()) {}
        return QuilSuiteCommandResult{};
    };
    feedback.clear();
    chip(*strip, 1)->click();
    ASSERT_TRUE(waitFor([&] { return env.runs().size() == 3; }));
    // finishedRuns reaching 3 shows the environment still counts the run as finished. The empty
    // feedback shows the callback of a destroyed strip is not called.
    strip.reset();
    second.set_value();
    ASSERT_TRUE(waitFor([&] { return env.finishedRuns() == 3; }));
    QApplication::processEvents();
    EXPECT_TRUE(feedback.empty());
}

// varnok is running, so chips 5 and 6 both go the direct route to the same target file. The second
// envelope has a new id and the new kind, and the commands directory holds a single file.
TEST_F(StripTest, AnUnconsumedCommandIsReplacedByTheNextPress) {
    env.installed = {A::varnok};
    env.running = {A::varnok};
    auto strip = makeStrip(A::hivelo);
    gallery::render(*strip);
    chip(*strip, 5)->click();
    const auto first = pending(A::varnok);
    chip(*strip, 6)->click();
    const auto second = pending(A::varnok);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(second->kind, K::varnokToggleQuickHUD);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(bus.commandsDirectory())) ++files;
    EXPECT_EQ(files, 1u);
}

// At the smallest window's width in Turkish the studio bar's chips run past its right edge: a
// marker there says so, the wheel turns the row sideways, and pressing the marker pages until the
// last chip, "Sıcaklık & Fan", stands whole in view and clear of every marker.
TEST_F(StripTest, ChipsPastTheEdgeAreMarkedAndCanBeBroughtIntoView) {
    env.installed = {A::varnok, A::telmar};
    VarnokLiveStatus three;
    three.problematicCount = 3;
    auto strip = makeStrip(A::hivelo, false, three, std::nullopt, QuilLanguage::tr);
    gallery::render(*strip);
    // 860 px in Turkish with six chips makes the row wider than the strip, so the scroll area
    // shows a trailing marker.
    strip->resize(860, strip->sizeHint().height());
    QApplication::processEvents();
    // The scroll area is found as a child widget, because the strip exposes only its buttons.
    auto* area = strip->findChild<QuilSideScrollArea*>();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->horizontalScrollBar();
    QAbstractButton* leading = area->leadingMarker();
    QAbstractButton* trailing = area->trailingMarker();
    const auto buttons = strip->chipButtons();
    ASSERT_EQ(buttons.size(), 6u);
    QAbstractButton* last = buttons.back();
    EXPECT_EQ(last->text().toStdString(), "Sıcaklık & Fan");
    // Whole within the strip and clear of the markers shown.
    const auto wholeInView = [&](QWidget* chip) {
        const int left = chip->mapTo(strip.get(), QPoint(0, 0)).x();
        const int from = leading->isVisible() ? leading->mapTo(strip.get(), QPoint(leading->width(), 0)).x() : 0;
        const int to = trailing->isVisible() ? trailing->mapTo(strip.get(), QPoint(0, 0)).x() : strip->width();
        return left >= from && left + chip->width() <= to;
    };

    EXPECT_FALSE(wholeInView(last));
    EXPECT_FALSE(leading->isVisible());
    ASSERT_TRUE(trailing->isVisible());
    EXPECT_GT(trailing->mapTo(strip.get(), QPoint(0, 0)).x(), strip->width() / 2) << "on the right";

    // The vertical wheel over a chip turns the row towards its end and back.
    const auto turn = [&](QWidget* over, int delta) {
        const QPointF at = QRectF(over->rect()).center();
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(over, &event);
        QApplication::processEvents();
    };
    turn(buttons[1], -120);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(leading->isVisible());
    turn(buttons[1], 120);
    EXPECT_EQ(bar->value(), 0);

    // Page by page to the end: the last chip comes whole into view.
    for (int i = 0; trailing->isVisible() && i < 10; ++i) {
        const int before = bar->value();
        trailing->click();
        QApplication::processEvents();
        EXPECT_GT(bar->value(), before);
    }
    EXPECT_FALSE(trailing->isVisible());
    EXPECT_TRUE(wholeInView(last));
    EXPECT_TRUE(leading->isVisible());
    QApplication::processEvents();
    // Marker clicks and wheel turns must not count as chip presses: no feedback and no posts.
    EXPECT_TRUE(feedback.empty()) << "paging presses no chip";
    EXPECT_TRUE(notifications.posts().empty());
}

// Probes the rendered gallery scene against the bare ground. The studio bar's edge pixel must
// equal the ground with white blended at 0.06, within tolerance 2. The compact strip's edge must
// equal the ground exactly.
TEST(GalleryProbes, SuiteStripsInBothLayouts) {
    using gallery::StripCase;
    const QImage scene = gallery::stripsScene();
    const QImage bare = gallery::ground(gallery::kStripSceneSize);
    const QColor white(255, 255, 255);
    // The studio bar lies on a faint surface across its full width; the compact strip has none.
    const QRect studio = gallery::stripRect(StripCase::hiveloStudioBar);
    const QPoint barEdge(studio.right() - 2, studio.top() + 3);
    EXPECT_TRUE(uitest::near(scene.pixelColor(barEdge), uitest::over(bare.pixelColor(barEdge), white, 0.06), 2));
    const QRect compact = gallery::stripRect(StripCase::hiveloCompact);
    const QPoint compactEdge(compact.right() - 2, compact.top() + 3);
    EXPECT_TRUE(uitest::near(scene.pixelColor(compactEdge), bare.pixelColor(compactEdge), 0));

    // Hivelo's bar starts with the label, then Kill Frozen (3) emphasized on a 0.30 danger fill.
    QuilSuiteCommandBus bus(fs::path("/nonexistent"));
    // The bus points at a path that is never written, and the feedback callback is nullptr; this
    // strip is only laid out for chip geometry and never clicked.
    FakeSuiteEnvironment env(bus);
    env.installed = {A::varnok, A::telmar};
    VarnokLiveStatus three;
    three.problematicCount = 3;
    Strip strip(A::hivelo, std::nullopt, three, QuilLanguage::en, false, nullptr, env);
    // Sized like the scene's studio rect so its button geometry matches the chips drawn in the
    // scene.
    strip.resize(studio.width(), strip.sizeHint().height());
    gallery::render(strip);
    const QRect kill = strip.chipButtons()[0]->geometry();
    const QColor danger = ui::color(QuilGlassTokens::danger), pink(255, 107, 129);
    // Samples half the chip height in from its left edge and 2 px down, offset by the studio
    // rect's origin. This lands on the chip's fill inside the scene image.
    const QPoint killFill(studio.left() + kill.left() + kill.height() / 2 + 1, studio.top() + kill.top() + 2);
    const QColor underKill = uitest::over(bare.pixelColor(killFill), white, 0.06);
    // The kill chip's fill is danger at 0.30 over the bar surface, within tolerance 4.
    EXPECT_TRUE(uitest::near(scene.pixelColor(killFill), uitest::over(underKill, danger, 0.30), 4));
    const QRect target = strip.chipButtons()[1]->geometry();
    const QPoint targetFill(studio.left() + target.left() + target.height() / 2 + 1, studio.top() + target.top() + 2);
    const QColor underTarget = uitest::over(bare.pixelColor(targetFill), white, 0.06);
    // The next chip is sampled the same way and must show the fixed colour at 0.14 over the bar
    // surface.
    EXPECT_TRUE(uitest::near(scene.pixelColor(targetFill), uitest::over(underTarget, pink, 0.14), 4));
}

/*
 * Tests the virtual-memory header pill and gauge card. Most tests are tables: summaries built with
 * summary() go into the static text, tint, symbol, fill and action functions, and each row is
 * compared under SCOPED_TRACE. The BadgeTest fixture joins a FakeSuiteEnvironment to a command bus
 * in a temporary folder and swaps in fake notifications. That lets a click be checked through the
 * recorded launches, opens, bus runs, pending command files and posts. A card has no action
 * buttons until it is shown or refreshAvailability() is called, so tests do one of these before
 * looking up a button. Headless commands end asynchronously, so tests wait for their feedback with
 * waitFor.
 */
#include "FakeSuiteEnvironment.h"
#include "QuilKit/UI/GalleryMemoryFeedbackScenes.h"
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Suite/QuilVirtualMemoryGaugeCard.h"
#include "QuilKit/UI/Suite/QuilVirtualMemoryHeaderPill.h"
#include "platform/provider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace quil;
using A = QuilSuiteApp;
using K = QuilSuiteCommandKind;
using T = QuilGlassTokens;
using Pill = QuilVirtualMemoryHeaderPill;
using Card = QuilVirtualMemoryGaugeCard;
using BusRun = QuilSuiteQuickActionsEnvironment::BusRun;
using uitest::FakeSuiteEnvironment;
namespace fs = std::filesystem;

namespace {

// Decimal gigabyte, which the expected texts rely on: 2 * GB reads "2.00 GB" and 512'000'000 bytes
// reads "512.0 MB".
constexpr std::int64_t GB = 1'000'000'000;
// Tint expected for the virtual ext4 disk stat pill, given as a literal because that row names no
// T:: token.
constexpr QuilColor kMint = QuilColor::fromHex(0x47E6C1);

// Pumps Qt events in slices of up to 5 ms until done() holds or limitMs runs out. It then asks
// done() once more, so a condition met during the last pump still counts. Pumping, rather than
// sleeping, lets queued work on the GUI thread run while the test waits.
template <typename Done>
bool waitFor(Done done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// One call of the card's feedback handler. operator== lets whole vectors be compared, and PrintTo
// makes gtest show mismatches as "ok: …" or "failed: …".
struct Feedback {
    std::string text;
    bool succeeded;
    bool operator==(const Feedback&) const = default;
    friend void PrintTo(const Feedback& f, std::ostream* out) { *out << (f.succeeded ? "ok: " : "failed: ") << f.text; }
};

// Starts from a default summary and applies edit, so each table row sets only the fields it is
// about.
QuilVirtualMemorySummary summary(std::function<void(QuilVirtualMemorySummary&)> edit) {
    QuilVirtualMemorySummary s;
    edit(s);
    return s;
}

// A fake catalogue, a bus on a private folder, and a recording session bus.
class BadgeTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the temporary folder exists before bus opens it
    // and bus exists before env is bound to it. override_ routes notification posts to the fake
    // for the fixture's lifetime.
    BadgeTest() : bus(folder.path()), env(bus), override_(notifications) {}

    // The card belongs to A::varnok, uses the cyan accent and records every feedback call. It runs
    // against the given environment, or the fixture's env when none is given. It is sized at the
    // wide width with the height it asks for itself, so layout matches what the card wants.
    std::unique_ptr<Card> makeCard(QuilVirtualMemorySummary s, QuilLanguage language = QuilLanguage::en,
                                   FakeSuiteEnvironment* environment = nullptr) {
        auto card = std::make_unique<Card>(std::move(s), language, T::accentCyan, A::varnok,
                                           [this](const std::string& text, bool ok) { feedback.push_back({text, ok}); },
                                           environment ? *environment : env);
        card->resize(gallery::kWideCardWidth, card->heightForWidth(gallery::kWideCardWidth));
        return card;
    }
    // The bus keeps a pending command file for hivelo. The result is nullopt when that file is
    // absent, with a filesystem error treated as absent; otherwise it is whatever decode returns
    // for the file's text.
    std::optional<QuilSuiteCommandEnvelope> pending() {
        std::error_code ec;
        if (!fs::exists(bus.pendingCommandFile(A::hivelo), ec)) return std::nullopt;
        return QuilSuiteCommandEnvelope::decode(platform::testing::readTextFile(bus.pendingCommandFile(A::hivelo)));
    }

    // Declared before bus because bus is constructed from this folder's path.
    platform::testing::TempDir folder;
    QuilSuiteCommandBus bus;
    FakeSuiteEnvironment env;
    platform::testing::FakeNotifications notifications;
    platform::ScopedOverride<platform::Notifications> override_;
    std::vector<Feedback> feedback;
};

}  // namespace

TEST(VirtualMemoryPill, TitleTintAndSymbolByWhatIsInUse) {
    struct Row {
        const char* what;
        QuilVirtualMemorySummary summary;
        QuilLanguage language;
        std::string title;
        QuilColor tint;
        std::string symbol;
    } rows[] = {
        {"nothing at all", {}, QuilLanguage::en, "VM ON", T::accentCyan, "memorychip"},
        {"nothing, in Turkish", {}, QuilLanguage::tr, "Sanal Bellek ON", T::accentCyan, "memorychip"},
        {"nothing under warning", summary([](auto& s) { s.pressureLevel = "warning"; }), QuilLanguage::en, "VM ON",
         T::warning, "memorychip"},
        {"a level other than the two", summary([](auto& s) { s.pressureLevel = "Warning"; }), QuilLanguage::en, "VM ON",
         T::accentCyan, "memorychip"},
        {"swap with a size, none used", summary([](auto& s) { s.swapTotalBytes = 2 * GB; }), QuilLanguage::en,
         "VM: Swap 0 B / 2.00 GB", T::accentCyan, "memorychip"},
        {"swap in use", summary([](auto& s) {
             s.swapTotalBytes = 4 * GB;
             // 1.5 billion bytes in use shows as "1.50 GB". Once some swap is used, the title
             // drops the total that the row above shows.
             s.swapUsedBytes = 1'500'000'000;
         }),
         QuilLanguage::en, "VM: Swap 1.50 GB", T::accentCyan, "memorychip"},
        {"a pool under critical pressure", summary([](auto& s) {
             // An active pool switches the symbol and tints the pill danger under "critical".
             // Under "warning" (next row) the pool keeps violet, and matching is exact, so
             // "Warning" with a capital counts as no level.
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = 2 * GB;
             s.pressureLevel = "critical";
         }),
         QuilLanguage::en, "VM: Pool 2.00 GB", T::danger, "externaldrive.badge.timemachine"},
        {"a pool outranks warning", summary([](auto& s) {
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = 2 * GB;
             s.pressureLevel = "warning";
         }),
         QuilLanguage::en, "VM: Pool 2.00 GB", T::accentViolet, "externaldrive.badge.timemachine"},
        {"a RAM disk counts by its count", summary([](auto& s) { s.mountedRAMDiskCount = 1; }), QuilLanguage::en,
         "VM: RAMDisk 0 B", T::accentViolet, "externaldrive.badge.timemachine"},
        {"everything, swap last", gallery::pillSummary(gallery::PillCase::everything), QuilLanguage::tr,
         "Sanal Bellek: Pool 6.00 GB + vDisk 20.00 GB + RAMDisk 512.0 MB + Swap 900.0 MB", T::accentViolet,
         "externaldrive.badge.timemachine"},
    };
    // Each row checks title, tint and symbol together, so one summary must agree on all three.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Pill::title(row.summary, row.language), row.title);
        EXPECT_EQ(Pill::tint(row.summary), row.tint);
        EXPECT_EQ(Pill::symbolName(row.summary), row.symbol);
    }
    // Only the Turkish help text is checked here; the English one is checked through the tooltip
    // in the next test.
    EXPECT_EQ(Pill::helpText(QuilLanguage::tr), "Sanal Bellek aktif — Hivelo ile yönetmek için tıklayın");
}

// With a handler, a click runs only that handler and launches nothing. With a null handler, the
// click asks the environment to launch hivelo.
TEST_F(BadgeTest, APillClickRunsItsHandlerOrBringsHiveloForward) {
    int taps = 0;
    Pill withHandler({}, QuilLanguage::en, [&] { ++taps; }, env);
    gallery::render(withHandler);
    withHandler.click();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(env.launches.empty());
    EXPECT_EQ(withHandler.toolTip().toStdString(), "Virtual Memory active — click to open Hivelo");

    // nullptr handler: the click falls back to launching hivelo through env.
    Pill bare({}, QuilLanguage::en, nullptr, env);
    bare.click();
    EXPECT_EQ(env.launches, std::vector<A>{A::hivelo});
}

TEST(VirtualMemoryPill, PaintsItsCapsuleInTheTint) {
    const QImage scene = gallery::headerPillsScene();
    // The bare ground of the same size gives the background under each probe point, so expected
    // colours follow wherever the ground's gradient is at that point.
    const QImage bare = gallery::ground(gallery::kPillSceneSize);
    struct Row {
        gallery::PillCase pill;
        QuilColor tint;
    } rows[] = {{gallery::PillCase::idle, T::accentCyan},
                {gallery::PillCase::idleWarning, T::warning},
                {gallery::PillCase::poolWarning, T::accentViolet},
                {gallery::PillCase::poolCritical, T::danger}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.pill));
        // Along the capsule's straight top edge: the 0.45 border over the 0.2 fill, and the fill below it.
        const QPoint onBorder = gallery::pillOrigin(row.pill) + QPoint(30, 0);
        const QPoint inFill = gallery::pillOrigin(row.pill) + QPoint(30, 2);
        const QColor tint = ui::color(row.tint);
        // Inside the capsule, the expected colour is the tint blended at 0.2 over the bare ground,
        // allowing 4 per channel for rounding.
        EXPECT_TRUE(uitest::near(scene.pixelColor(inFill), uitest::over(bare.pixelColor(inFill), tint, 0.2), 4));
        const QColor fill = uitest::over(bare.pixelColor(onBorder), tint, 0.2);
        // On the border, the tint at 0.45 is blended over the already-filled colour. Two blends
        // round twice, hence the wider tolerance of 6.
        EXPECT_TRUE(uitest::near(scene.pixelColor(onBorder), uitest::over(fill, tint, 0.45), 6));
    }
}

// Status colour and state badge ignore pressure unless a pool is active. Any used swap byte or
// active pool reads ACTIVE. The capacity badge is absent whenever the rows give an effective total
// of zero.
TEST(VirtualMemoryCard, StateBadgesAndColours) {
    struct Row {
        const char* what;
        QuilVirtualMemorySummary summary;
        QuilColor status;
        std::string state;
        std::optional<std::string> capacity;
    } rows[] = {
        {"nothing, swap of size 0", {}, T::success, "STANDBY", std::nullopt},
        {"warning is not looked at", summary([](auto& s) { s.pressureLevel = "warning"; }), T::success, "STANDBY",
         std::nullopt},
        {"swap with a size, none used", summary([](auto& s) {
             // Effective capacity adds physical and swap totals: 8 GB + 2 GB gives "Effective:
             // 10.00 GB" even though nothing is in use.
             s.physicalTotalBytes = 8 * GB;
             s.swapTotalBytes = 2 * GB;
         }),
         T::success, "STANDBY", "Effective: 10.00 GB"},
        {"swap in use", summary([](auto& s) {
             s.swapTotalBytes = 2 * GB;
             // A single used byte is enough to switch STANDBY to ACTIVE and the colour to cyan.
             s.swapUsedBytes = 1;
         }),
         T::accentCyan, "ACTIVE", "Effective: 2.00 GB"},
        {"a pool under warning", summary([](auto& s) {
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = 3 * GB;
             s.pressureLevel = "warning";
         }),
         T::accentViolet, "ACTIVE", "Effective: 3.00 GB"},
        {"a pool under critical pressure", summary([](auto& s) {
             // An active pool with no bytes still reads ACTIVE in danger, but with nothing to add
             // up it has no capacity badge.
             s.activeDiskPoolCount = 1;
             s.pressureLevel = "critical";
         }),
         T::danger, "ACTIVE", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Card::statusColor(row.summary), row.status);
        EXPECT_EQ(Card::stateBadgeText(row.summary, QuilLanguage::en), row.state);
        EXPECT_EQ(Card::capacityBadgeText(row.summary, QuilLanguage::en), row.capacity);
    }
    EXPECT_EQ(Card::stateBadgeText({}, QuilLanguage::tr), "HAZIR");
    // Turkish state texts for both states, with any used swap again choosing the active word.
    EXPECT_EQ(Card::stateBadgeText(summary([](auto& s) { s.swapUsedBytes = 5; }), QuilLanguage::tr), "AÇIK");
    EXPECT_EQ(Card::capacityBadgeText(summary([](auto& s) { s.swapTotalBytes = GB; }), QuilLanguage::tr),
              "Efektif: 1.00 GB");
}

// The track here is 200 wide. A fraction is clamped to [0, 1] and scaled, but any positive fill is
// raised to at least 4: 0.01 × 200 = 2 becomes 4. Negative values and NaN give 0, and infinity
// gives the full 200.
TEST(VirtualMemoryCard, GaugeFillWidths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double fraction;
        double width;
    } rows[] = {
        {0, 0},      {1e-9, 4},  {0.01, 4},  {0.5, 100}, {0.999, 199.8}, {1, 200},
        {1.7, 200},  {-0.3, 0},  {nan, 0},   {std::numeric_limits<double>::infinity(), 200},
    };
    for (const auto& row : rows) EXPECT_DOUBLE_EQ(Card::fillWidth(row.fraction, 200), row.width) << row.fraction;
    // A zero-width track yields no fill, even though the 4-unit minimum would otherwise apply.
    EXPECT_EQ(Card::fillWidth(0.5, 0), 0) << "no track, no fill";
}

// Two gauges come back: physical first, tinted with the accent passed in, then the virtual area
// tinted with the status colour. Percentages round halves away from zero. Without a swap total,
// the virtual text has the "(Standby)" form and no percent.
TEST(VirtualMemoryCard, GaugeTextsAndFractions) {
    struct Row {
        const char* what;
        QuilVirtualMemorySummary summary;
        QuilLanguage language;
        std::string physical, virtualArea;
        double physicalFraction, virtualFraction;
    } rows[] = {
        {"no physical total", {}, QuilLanguage::en, "0 B / 0 B (0%)", "0 B (Standby)", 0, 0},
        {"standby in Turkish", summary([](auto& s) { s.physicalTotalBytes = 8 * GB; }), QuilLanguage::tr,
         "0 B / 8.00 GB (0%)", "0 B (Boşta)", 0, 0},
        {"used above total", summary([](auto& s) {
             s.physicalTotalBytes = 8 * GB;
             // Used above total keeps the raw "9.00 GB" in the text, but the fraction clamps to 1
             // and the percent to 100.
             s.physicalUsedBytes = 9 * GB;
         }),
         QuilLanguage::en, "9.00 GB / 8.00 GB (100%)", "0 B (Standby)", 1, 0},
        {"halves round away from zero", summary([](auto& s) {
             s.physicalTotalBytes = 8 * GB;
             // 1 of 8 GB is 12.5%, which rounds to 13% while the fraction stays exactly 0.125.
             s.physicalUsedBytes = 1 * GB;  // 12.5 %
             s.swapTotalBytes = 2 * GB;
         }),
         QuilLanguage::en, "1.00 GB / 8.00 GB (13%)", "0 B / 2.00 GB (0%)", 0.125, 0},
        {"swap and a pool", summary([](auto& s) {
             // Virtual used is swap used plus pool disk bytes, 1 + 1 = 2 GB. Virtual total is swap
             // total plus pool virtual bytes, 2 + 6 = 8 GB. That gives 25% and 0.25.
             s.physicalTotalBytes = 16 * GB;
             s.physicalUsedBytes = 4 * GB;
             s.swapTotalBytes = 2 * GB;
             s.swapUsedBytes = 1 * GB;
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = 6 * GB;
             s.diskPoolActualDiskBytes = 1 * GB;
         }),
         QuilLanguage::en, "4.00 GB / 16.00 GB (25%)", "2.00 GB / 8.00 GB (25%)", 0.25, 0.25},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto gauges = Card::gauges(row.summary, row.language, T::accentCyan);
        // ASSERT rather than EXPECT, since the checks below index both gauges.
        ASSERT_EQ(gauges.size(), 2u);
        EXPECT_EQ(gauges[0].valueText, row.physical);
        EXPECT_DOUBLE_EQ(gauges[0].fraction, row.physicalFraction);
        EXPECT_EQ(gauges[0].tint, T::accentCyan);
        EXPECT_EQ(gauges[1].valueText, row.virtualArea);
        EXPECT_DOUBLE_EQ(gauges[1].fraction, row.virtualFraction);
        EXPECT_EQ(gauges[1].tint, Card::statusColor(row.summary));
    }
    // Title of the virtual gauge in Turkish, taken from the empty summary.
    EXPECT_EQ(Card::gauges({}, QuilLanguage::tr, T::accentCyan)[1].title, "Sanal RAM Alanı (Swap + Hivelo)");
}

// Four pills come back in a fixed order: swap, disk pools, ext4 disk, RAM disk/frozen. Unused
// areas read "Off" in muted text. Swap always shows used/total, in secondary text when nothing is
// used.
TEST(VirtualMemoryCard, StatPillTexts) {
    using P = Card::StatPill;
    struct Row {
        const char* what;
        QuilVirtualMemorySummary summary;
        QuilLanguage language;
        std::vector<P> pills;
    } rows[] = {
        {"nothing", {}, QuilLanguage::en,
         {P{"Linux Swap", "0 B / 0 B", std::nullopt, T::textSecondary},
          P{"mmap Disk Pools", "Off", std::nullopt, T::textMuted},
          P{"Virtual ext4 Disk", "Off", std::nullopt, T::textMuted},
          P{"RAM-Disk / Frozen", "0 frozen", std::nullopt, T::textMuted}}},
        {"nothing, in Turkish", {}, QuilLanguage::tr,
         {P{"Linux Swap", "0 B / 0 B", std::nullopt, T::textSecondary},
          P{"Disk Bellek Havuzu", "Kapalı", std::nullopt, T::textMuted},
          P{"Sanal ext4 Disk", "Kapalı", std::nullopt, T::textMuted},
          P{"RAM-Disk / Donuk", "0 donuk", std::nullopt, T::textMuted}}},
        {"everything in use", summary([](auto& s) {
             s.swapTotalBytes = 3 * GB;
             s.swapUsedBytes = 1 * GB;
             // More than one swap file adds the count to the label, "(2)". The detail gives the
             // used percent, 1 of 3 GB → 33%, then "AES-XTS" for encrypted swap or "Plain"
             // otherwise.
             s.swapFileCount = 2;
             s.swapEncrypted = true;
             s.activeDiskPoolCount = 2;
             s.diskPoolVirtualBytes = 8 * GB;
             s.diskPoolActualDiskBytes = 3 * GB;
             // Pool and disk names become the detail, joined with ", ". Their values are actual
             // bytes over virtual bytes.
             s.diskPoolNames = {"alpha", "beta"};
             s.mountedSparseDiskCount = 1;
             s.sparseDiskVirtualBytes = 32 * GB;
             s.sparseDiskActualBytes = 5 * GB;
             s.sparseDiskNames = {"Scratch"};
             s.mountedRAMDiskCount = 1;
             s.ramDiskTotalBytes = 512'000'000;
             s.ramDiskNames = {"RAMDisk"};
             // With a RAM disk mounted, the value is its size and the detail shows reclaimed
             // frozen memory after a down arrow, 2.15 billion bytes → "↓ 2.15 GB".
             s.reclaimedFromFrozenBytes = 2'150'000'000;
         }),
         QuilLanguage::en,
         {P{"Linux Swap (2)", "1.00 GB / 3.00 GB", "33% \u2022 AES-XTS", T::accentCyan},
          P{"mmap Disk Pools", "3.00 GB / 8.00 GB", "alpha, beta", T::accentViolet},
          P{"Virtual ext4 Disk", "5.00 GB / 32.00 GB", "Scratch", kMint},
          P{"RAM-Disk / Frozen", "512.0 MB", "\u2193 2.15 GB", T::warning}}},
        {"plain swap, frozen apps, RAM-disk names", summary([](auto& s) {
             // Swap with a size but no use keeps secondary text yet shows "0% • Plain". Without a
             // mounted RAM disk, the last pill counts frozen apps and lists leftover RAM-disk
             // names, in warning tint.
             s.swapTotalBytes = 2 * GB;
             s.frozenAppCount = 3;
             s.ramDiskNames = {"left over"};
         }),
         QuilLanguage::en,
         {P{"Linux Swap", "0 B / 2.00 GB", "0% \u2022 Plain", T::textSecondary},
          P{"mmap Disk Pools", "Off", std::nullopt, T::textMuted},
          P{"Virtual ext4 Disk", "Off", std::nullopt, T::textMuted},
          P{"RAM-Disk / Frozen", "3 frozen", "left over", T::warning}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto pills = Card::statPills(row.summary, row.language);
        // Sizes must match before indexing, or the loop below would read past the shorter vector.
        ASSERT_EQ(pills.size(), row.pills.size());
        for (std::size_t i = 0; i < pills.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pills[i].label, row.pills[i].label);
            EXPECT_EQ(pills[i].value, row.pills[i].value);
            EXPECT_EQ(pills[i].detail, row.pills[i].detail);
            EXPECT_EQ(pills[i].tint, row.pills[i].tint);
        }
    }
}

// Rows show Smart Offload whenever either reach flag is set, Thaw only where the first flag is set
// (with frozen apps present), and Disk Lab only where the second is set. With neither flag there
// are no actions.
TEST(VirtualMemoryCard, ActionsFollowWhatTheCatalogueFinds) {
    using R = Card::Reach;
    const auto frozen = summary([](auto& s) { s.frozenAppCount = 3; });
    struct Row {
        const char* what;
        QuilVirtualMemorySummary summary;
        R reach;
        std::vector<K> kinds;
    } rows[] = {
        {"out of reach", frozen, R{false, false}, {}},
        {"only its tool", frozen, R{true, false}, {K::hiveloSmartOffload, K::hiveloThawAll}},
        {"installed, nothing frozen", {}, R{false, true}, {K::hiveloSmartOffload, K::hiveloOpenDiskLab}},
        {"everything", frozen, R{true, true}, {K::hiveloSmartOffload, K::hiveloThawAll, K::hiveloOpenDiskLab}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<K> kinds;
        for (const auto& action : Card::actions(row.summary, QuilLanguage::en, row.reach)) kinds.push_back(action.kind);
        EXPECT_EQ(kinds, row.kinds);
    }
    const auto en = Card::actions(frozen, QuilLanguage::en, R{true, true});
    // Full actions, including symbols and the trailing flag, are compared for the English offload
    // and thaw entries. The thaw title carries the frozen count, 3.
    EXPECT_EQ(en[0], (Card::Action{K::hiveloSmartOffload, "Smart Offload", "bolt.fill", true}));
    EXPECT_EQ(en[1], (Card::Action{K::hiveloThawAll, "Thaw (3)", "sun.max.fill", false}));
    const auto tr = Card::actions(frozen, QuilLanguage::tr, R{true, true});
    EXPECT_EQ(tr[0].title, "Akıllı RAM Aç");
    EXPECT_EQ(tr[1].title, "Uyandır (3)");
    // Disk Lab keeps the same title in Turkish.
    EXPECT_EQ(tr[2].title, "Disk Lab");
}

TEST_F(BadgeTest, TheCardAsksTheCatalogueWhenShownAndPlacesItsHeaderByWidth) {
    env.installed = {A::hivelo};
    auto card = makeCard(gallery::busySummary());
    // The catalogue is consulted only when the card is shown, so a card never shown has no
    // buttons.
    EXPECT_TRUE(card->actionButtons().empty()) << "nothing asked before the card shows";
    gallery::render(*card);
    ASSERT_EQ(card->actionButtons().size(), 3u);
    EXPECT_TRUE(card->isHeaderWide());
    // Counts catalogue lookups so far. Repainting and grabbing must not add any, so painting never
    // triggers a lookup.
    const std::size_t asked = env.lookups.size();
    card->repaint();
    card->grab();
    EXPECT_EQ(env.lookups.size(), asked) << "painting asks nothing";

    // Narrow: the buttons move below the wrapping title block.
    card->resize(gallery::kNarrowCardWidth, card->heightForWidth(gallery::kNarrowCardWidth));
    QApplication::processEvents();
    EXPECT_FALSE(card->isHeaderWide());
    QAbstractButton* offload = card->actionButton(K::hiveloSmartOffload);
    ASSERT_NE(offload, nullptr);
    const QPoint narrowAt = offload->mapTo(card.get(), QPoint(0, 0));
    // Below 40 from the left edge means the buttons have moved to the start of their own row under
    // the title.
    EXPECT_LT(narrowAt.x(), 40) << "the row starts at the leading edge";
    // The wrapped header makes the narrow card taller than the wide one.
    EXPECT_GT(card->heightForWidth(gallery::kNarrowCardWidth), card->heightForWidth(gallery::kWideCardWidth));

    // Hivelo goes away: a new summary asks again, and the row is gone.
    env.installed.clear();
    // setSummary looks the catalogue up again. With hivelo no longer installed, every button goes.
    card->setSummary(gallery::busySummary());
    EXPECT_TRUE(card->actionButtons().empty());
}

// Each row runs one headless button against a fresh environment whose runner returns the row's
// result. On success the tool's summary is passed on, or a localized default when it is empty. On
// failure it is passed on with ok false, or a generic message when empty.
TEST_F(BadgeTest, HeadlessButtonsRunOnTheBusAndReportFailureAsFailure) {
    struct Row {
        const char* what;
        K kind;
        bool succeeded;
        std::string summary;
        QuilLanguage language;
        Feedback expected;
    } rows[] = {
        {"the tool's own summary", K::hiveloSmartOffload, true, "Offloaded 1.2 GB", QuilLanguage::en,
         {"Offloaded 1.2 GB", true}},
        {"a silent offload", K::hiveloSmartOffload, true, "", QuilLanguage::tr, {"Hivelo Akıllı RAM Açma tamamlandı", true}},
        {"a silent thaw", K::hiveloThawAll, true, "", QuilLanguage::en, {"Thawed all frozen apps via Hivelo CLI", true}},
        {"a failure with the bus's summary", K::hiveloThawAll, false,
         "Hivelo CLI not found and app is not running in background.", QuilLanguage::en,
         {"Hivelo CLI not found and app is not running in background.", false}},
        {"a failure with nothing said", K::hiveloSmartOffload, false, "", QuilLanguage::en,
         {"Hivelo did not complete the command", false}},
    };
    const auto guiThread = std::this_thread::get_id();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh environment per row keeps runs() to this row's single command. Listing hivelo
        // under cli is what makes the headless buttons available here.
        FakeSuiteEnvironment fresh(bus);
        fresh.cli = {A::hivelo};
        // Returns the row's outcome. The thread it runs on is recorded and, at the end of the
        // loop, must differ from the GUI thread.
        fresh.runner = [&](const BusRun&, std::stop_token) {
            QuilSuiteCommandResult r;
            r.succeeded = row.succeeded;
            r.summary = row.summary;
            return r;
        };
        feedback.clear();
        auto card = makeCard(gallery::busySummary(), row.language, &fresh);
        card->refreshAvailability();
        QAbstractButton* button = card->actionButton(row.kind);
        ASSERT_NE(button, nullptr);
        button->click();
        // The click only starts the command, so feedback cannot have arrived yet.
        EXPECT_TRUE(feedback.empty()) << "a press returns before the command ends";
        ASSERT_TRUE(waitFor([&] { return !feedback.empty(); }));
        EXPECT_EQ(feedback, std::vector<Feedback>{row.expected});
        const auto runs = fresh.runs();
        ASSERT_EQ(runs.size(), 1u);
        // The bus run must go from varnok to hivelo with the button's kind and a 45-second
        // timeout.
        BusRun expected;
        expected.kind = row.kind;
        expected.from = A::varnok;
        expected.to = A::hivelo;
        expected.timeoutSeconds = 45;
        EXPECT_EQ(runs[0].run, expected);
        EXPECT_NE(runs[0].thread, guiThread);
    }

    // Without a handler the result goes nowhere, and a card closed mid-run is not called back.
    FakeSuiteEnvironment quiet(bus);
    quiet.cli = {A::hivelo};
    Card silent(gallery::busySummary(), QuilLanguage::en, T::accentCyan, A::varnok, nullptr, quiet);
    silent.refreshAvailability();
    silent.actionButton(K::hiveloSmartOffload)->click();
    // Waiting until the run finishes lets the check below count on exactly two finished runs.
    ASSERT_TRUE(waitFor([&] { return quiet.finishedRuns() == 1; }));
    feedback.clear();
    auto closing = makeCard(gallery::busySummary(), QuilLanguage::en, &quiet);
    closing->refreshAvailability();
    closing->actionButton(K::hiveloThawAll)->click();
    // Destroys the card while its thaw is still in flight. After the run ends and events are
    // processed, feedback must stay empty.
    closing.reset();
    ASSERT_TRUE(waitFor([&] { return quiet.finishedRuns() == 2; }));
    QApplication::processEvents();
    EXPECT_TRUE(feedback.empty());
}

// Disk Lab bypasses the bus. It leaves an envelope in hivelo's pending command file, then wakes a
// running hivelo with a notification and a launch, or opens its desktop entry if it is not
// running. Without an entry, or when opening is refused, no file remains.
TEST_F(BadgeTest, DiskLabIsHandedOverThroughHivelosCommandFile) {
    const fs::path entry = "/usr/share/applications/com.nivaro.hivelo.desktop";
    struct Row {
        const char* what;
        bool running;
        bool hasEntry;
        bool openAccepts;
        bool fileLeft;
        bool notified;
        std::vector<A> launches;
        std::size_t opens;
    } rows[] = {
        {"running: woken and brought forward", true, true, true, true, true, {A::hivelo}, 0},
        {"installed, not running: opened", false, true, true, true, false, {}, 1},
        {"installed without an entry", false, false, true, false, false, {}, 0},
        {"opening refused: no command left behind", false, true, false, false, false, {}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeSuiteEnvironment fresh(bus);
        fresh.installed = {A::hivelo};
        if (row.running) fresh.running = {A::hivelo};
        if (row.hasEntry) fresh.urls = {{A::hivelo, entry}};
        fresh.openAccepts = row.openAccepts;
        std::error_code ignored;
        // The bus, and so its command file, is shared across rows, so any file a previous row left
        // is removed first.
        fs::remove(bus.pendingCommandFile(A::hivelo), ignored);
        notifications.clearPosts();
        feedback.clear();
        auto card = makeCard(gallery::busySummary(), QuilLanguage::en, &fresh);
        card->refreshAvailability();
        QAbstractButton* diskLab = card->actionButton(K::hiveloOpenDiskLab);
        ASSERT_NE(diskLab, nullptr);
        diskLab->click();

        // Read right after the click: the hand-off is finished by the time click() returns.
        const auto envelope = pending();
        EXPECT_EQ(envelope.has_value(), row.fileLeft);
        if (envelope) {
            EXPECT_EQ(envelope->sourceApp, A::varnok);
            EXPECT_EQ(envelope->targetApp, A::hivelo);
            EXPECT_EQ(envelope->kind, K::hiveloOpenDiskLab);
            // The envelope names only source, target and kind; it carries no PID, name or payload.
            EXPECT_FALSE(envelope->targetPID || envelope->targetName || envelope->payload);
        }
        EXPECT_EQ(notifications.posts().size(), row.notified ? 1u : 0u);
        if (row.notified) {
            EXPECT_EQ(notifications.posts()[0].name, "com.nivaro.suite.command.hivelo");
        }
        EXPECT_EQ(fresh.launches, row.launches);
        EXPECT_EQ(fresh.opens.size(), row.opens);
        if (row.opens) {
            // The desktop entry is opened with the flag set to true.
            EXPECT_EQ(fresh.opens[0], (FakeSuiteEnvironment::Open{entry, true}));
        }
        EXPECT_TRUE(fresh.runs().empty()) << "never through the bus";
        EXPECT_TRUE(feedback.empty()) << "the hand-off is silent";
    }

    // Neither running nor installed by the time of the press: nothing at all.
    FakeSuiteEnvironment gone(bus);
    // Installed at refresh so the Disk Lab button exists, then cleared before the press. The press
    // re-checks and does nothing.
    gone.installed = {A::hivelo};
    auto card = makeCard({}, QuilLanguage::en, &gone);
    card->refreshAvailability();
    QAbstractButton* diskLab = card->actionButton(K::hiveloOpenDiskLab);
    ASSERT_NE(diskLab, nullptr);
    gone.installed.clear();
    std::error_code ignored;
    fs::remove(bus.pendingCommandFile(A::hivelo), ignored);
    notifications.clearPosts();
    diskLab->click();
    EXPECT_FALSE(pending());
    EXPECT_TRUE(gone.opens.empty() && gone.launches.empty() && notifications.posts().empty());
}

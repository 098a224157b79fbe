// The disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards on a scripted model: the
// size rules, what each control stores or calls, busy flags, the rows' buttons, the benchmark's
// figures and the reveal rule.
#include "DiskLabCardsGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"

#include "HiveloCore/Insights/SwapHeadroomCacheScanner.h"
#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/DiskLab/VirtualSparseDiskCard.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using Calls = std::vector<std::string>;
using T = quil::QuilGlassTokens;

// Runs the Qt events waiting right now, once, so whatever a click, a slider move, typed keys or
// model.publish() left queued is handled before the next expectation reads the card.
void settle() { QApplication::processEvents(); }
// Lays the widget out at `width`, as tall as it asks to be there.
void place(QWidget* widget, int width) {
    // heightForWidth returns -1 for a widget whose height does not depend on its width, so any
    // value of zero or less falls back to the size hint's height.
    const int height = widget->heightForWidth(width);
    widget->resize(width, height > 0 ? height : widget->sizeHint().height());
}
std::string label(const QAbstractButton* button) { return button->text().toStdString(); }
// One flag per button, in the buttons' order, so a whole preset row compares against a single
// vector such as {true, false, false, false}.
std::vector<bool> activeLooks(const std::vector<quil::QuilButton*>& buttons) {
    std::vector<bool> looks;
    for (auto* button : buttons) looks.push_back(isActiveGlassButton(button));
    return looks;
}

// Each test starts from the English fixture, which has no disks, benchmark result or caches, and
// changes only the model fields it needs before building a card.
class DiskLabCards : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillDiskLabCardsFixture(model, quil::QuilLanguage::en); }
    // Builds the RAM disk card as its screen would: the limit is first raised to its floor, then
    // the stored size is clamped into it and rounded to whole MiB. Assigning to `ram` destroys the
    // card an earlier call built, so a pointer from a previous call must not be used after the
    // next call.
    RAMDiskCard* ramCard() {
        const auto maxMB = ramDiskMaxMB(model.limitsValue);
        ram = std::make_unique<RAMDiskCard>(
            model, maxMB, std::llround(ramDiskClampedMB(maxMB, model.configValue.diskLab.ramDiskSizeMB)));
        // At 900 wide the controls sit side by side; the busy test later narrows the card to 460
        // to see them stack.
        place(ram.get(), 900);
        return ram.get();
    }

    // The scripted model: tests write its *Value fields, publish() them to cards that already
    // exist, and read `calls` to learn which model method each control invoked, with its arguments
    // after colons.
    FakeStudioScreenModel model;
    // Owns the card from the latest ramCard() call.
    std::unique_ptr<RAMDiskCard> ram;
};

// MARK: size rules

TEST(DiskLabSizeRules, SparseBoundClampAndStep) {
    // An upper bound below 8 is raised to 8, the stored size is clamped into 4 ... upper, and the
    // slider step is 4 GB for bounds up to 511 and 16 GB for 512 and 1536.
    struct Case {
        std::int64_t maxGB, storedGB, upper;
        double clamped;
        std::int64_t chosen, step;
    };
    // Example: a limit of 0 gives upper 8, so a stored 2 becomes 4; a limit of 511 keeps upper 511
    // and a stored 600 drops to 511 with step 4; a limit of 1536 turns a stored -3 into 4 with
    // step 16.
    for (const auto& c : std::vector<Case>{{0, 2, 8, 4, 4, 4},
                                            {5, 32, 8, 8, 8, 4},
                                            {511, 600, 511, 511, 511, 4},
                                            {512, 32, 512, 32, 32, 16},
                                            {1536, -3, 1536, 4, 4, 16}}) {
        // Only the sparse limit is set; every other field keeps its default.
        DynamicLimitsProfile limits;
        limits.maxSparseDiskGB = c.maxGB;
        const auto upper = sparseDiskUpperBoundGB(limits);
        EXPECT_EQ(upper, c.upper) << c.maxGB;
        EXPECT_EQ(sparseDiskClampedGB(c.storedGB, upper), c.clamped) << c.storedGB;
        EXPECT_EQ(sparseDiskChosenGB(sparseDiskClampedGB(c.storedGB, upper)), c.chosen);
        EXPECT_EQ(sparseDiskSliderStepGB(upper), c.step) << c.maxGB;
    }
}

// The RAM disk bound has a floor of 512 MiB and the clamp a floor of 128 MiB; the label divides
// MiB by 1024 and keeps two decimals, so 128 shows as 0.12 GB and 6144 as 6.00 GB.
TEST(DiskLabSizeRules, RAMDiskBoundClampAndLabel) {
    struct Case {
        std::int64_t maxMB, storedMB, upper;
        double clamped;
        std::string label;
    };
    for (const auto& c : std::vector<Case>{{256, 100, 512, 128, "0.12 GB"},
                                            {6144, 16384, 6144, 6144, "6.00 GB"},
                                            {6144, 2048, 6144, 2048, "2.00 GB"}}) {
        DynamicLimitsProfile limits;
        limits.maxRAMDiskMB = c.maxMB;
        const auto upper = ramDiskMaxMB(limits);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(ramDiskClampedMB(upper, c.storedMB), c.clamped);
        EXPECT_EQ(ramDiskSizeLabel(ramDiskClampedMB(upper, c.storedMB)), c.label);
    }
}

// MARK: sparse disk card

TEST_F(DiskLabCards, SparseHeaderAndCreateFollowTheBoundNotTheStoredSize) {
    // The badge spans 4 GB to the bound, the size label shows the clamped size over the bound, and
    // the create call sends the clamped size; bounds of 1536 and 2048 GB read 1.5 TB and 2 TB. The
    // name QuilWorkspace comes from the fixture's config.
    struct Case {
        std::int64_t maxGB, storedGB;
        std::string badge, sizeLabel, create;
    };
    for (const auto& c : std::vector<Case>{
             {0, 2, "4 GB \u2013 8 GB", "4 GB / 8 GB", "createVirtualSparseDisk:QuilWorkspace:4"},
             {1536, 4000, "4 GB \u2013 1.5 TB", "1.5 TB / 1.5 TB", "createVirtualSparseDisk:QuilWorkspace:1536"},
             {2048, 100, "4 GB \u2013 2 TB", "100 GB / 2 TB", "createVirtualSparseDisk:QuilWorkspace:100"}}) {
        // Set before the card is built, so the card starts from this bound and stored size;
        // clearing `calls` leaves only this card's create call to compare.
        model.limitsValue.maxSparseDiskGB = c.maxGB;
        model.configValue.diskLab.sparseDiskSizeGB = c.storedGB;
        model.calls.clear();
        VirtualSparseDiskCard card(model);
        EXPECT_EQ(card.badge()->text(), c.badge);
        EXPECT_EQ(card.sizeLabel()->text(), c.sizeLabel);
        EXPECT_EQ(card.slider()->minimum(), 4);
        card.createButton()->click();
        EXPECT_EQ(model.calls, Calls{c.create});
        EXPECT_EQ(model.configValue.diskLab.sparseDiskSizeGB, c.storedGB) << "showing a clamp stores nothing";
    }
}

// The fixture's bound is 512, so the slider steps by 16 from its minimum of 4.
TEST_F(DiskLabCards, SparsePresetStoresItsValueUnclampedAndTheSliderNeverStoresBelowFour) {
    VirtualSparseDiskCard card(model);
    ASSERT_EQ(card.presetButtons().size(), 6u);
    EXPECT_EQ(activeLooks(card.presetButtons()), (std::vector<bool>{false, false, false, false, false, false}))
        << "32 GB is no preset";
    card.presetButtons()[0]->click();  // 2 GB
    settle();
    // The 2 GB preset is stored as it is, below the slider's minimum of 4.
    EXPECT_EQ(model.configValue.diskLab.sparseDiskSizeGB, 2);
    // The create button shows the clamped 4 GB; no preset has that value, so none lights on the
    // next check.
    EXPECT_EQ(label(card.createButton()), "Create & Mount 4 GB");
    EXPECT_EQ(activeLooks(card.presetButtons()), (std::vector<bool>{false, false, false, false, false, false}));
    card.presetButtons()[1]->click();  // 16 GB
    settle();
    EXPECT_TRUE(isActiveGlassButton(card.presetButtons()[1]));

    // Moving the slider stores its value, so its minimum of 4 replaces the stored 2.
    card.slider()->setValue(card.slider()->minimum());
    settle();
    EXPECT_EQ(model.configValue.diskLab.sparseDiskSizeGB, 4);
    card.slider()->setValue(37);  // snaps to the 16-GB steps from 4
    settle();
    // Steps from 4 run 4, 20, 36, 52; 37 lies 1 above 36, so 36 is stored.
    EXPECT_EQ(model.configValue.diskLab.sparseDiskSizeGB, 36);
}

// Clearing the field stores an empty name at once, and creating then sends an empty name between
// the colons, followed by the fixture's 32 GB.
TEST_F(DiskLabCards, SparseNameIsStoredAsTypedAndAnEmptyNameStillCreates) {
    VirtualSparseDiskCard card(model);
    card.nameField()->setFocus();
    // Select-all makes the single Backspace remove the whole name.
    card.nameField()->selectAll();
    QTest::keyClick(card.nameField(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(model.configValue.diskLab.sparseDiskName, "");
    card.createButton()->click();
    EXPECT_EQ(model.calls.back(), "createVirtualSparseDisk::32");
    QTest::keyClicks(card.nameField(), "Ab");
    settle();
    EXPECT_EQ(model.configValue.diskLab.sparseDiskName, "Ab");
    EXPECT_EQ(card.nameField()->text(), "Ab") << "a redraw keeps what is typed";
}

// A third disk copies the mounted Workspace but gets a new id and bundle path and no mount path.
// The rows show that the reveal button needs a mount path, the location falls back to the bundle
// path, the mount label follows the mounted state alone, and the copy's pin is off.
TEST_F(DiskLabCards, SparseRowsShowTheirStateAndButtons) {
    auto disks = screensgallery::fixtureSparseDisks();
    VirtualSparseDisk noPath = disks[0];
    // The chained assignment gives id and bundlePath the same new path.
    noPath.id = noPath.bundlePath = "/srv/fast/.Hivelo-Pools/Lost.sparsebundle";
    noPath.mountPath.reset();
    disks.push_back(noPath);
    model.sparseDisksValue = disks;
    VirtualSparseDiskCard card(model);
    ASSERT_EQ(card.rows().size(), 3u);
    ASSERT_FALSE(card.rowsDivider()->isHidden());
    struct Expect {
        bool reveal;
        std::string mount;
        bool mountActive, pinActive;
        std::string location, symbol;
    };
    // Mount is drawn active when it would mount, not when it would eject; the symbol, like the
    // label, follows the mounted state rather than the path.
    const std::vector<Expect> expected{
        {true, "Eject", false, true, "/media/dev/Workspace", "externaldrive.fill.badge.checkmark"},
        {false, "Mount", true, false, disks[1].bundlePath, "externaldrive"},
        {false, "Eject", false, false, noPath.bundlePath, "externaldrive.fill.badge.checkmark"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto* row = card.rows()[i];
        EXPECT_EQ(!row->revealButton()->isHidden(), expected[i].reveal) << i;
        EXPECT_EQ(label(row->mountButton()), expected[i].mount) << i;
        EXPECT_EQ(isActiveGlassButton(row->mountButton()), expected[i].mountActive) << i;
        EXPECT_EQ(isActiveGlassButton(row->pinButton()), expected[i].pinActive) << i;
        EXPECT_EQ(row->locationText()->text(), expected[i].location) << i;
        EXPECT_EQ(row->symbol(), expected[i].symbol) << i;
    }
    // Sizes are divided by 1000³, not 1024³.
    EXPECT_EQ(card.rows()[0]->sizesText()->text(), "Virtual: 68.72 GB \u00b7 On Disk: 3.21 GB") << "decimal units";

    // Three clicks on the unmounted row; each call carries that disk's id, in click order.
    card.rows()[1]->compactButton()->click();
    card.rows()[1]->mountButton()->click();
    card.rows()[1]->trashButton()->click();
    EXPECT_EQ(model.calls, (Calls{"compactVirtualSparseDisk:" + disks[1].id, "toggleMountSparseDisk:" + disks[1].id,
                                  "deleteVirtualSparseDisk:" + disks[1].id}));

    // Publishing an empty list removes every row and hides the divider above them.
    model.sparseDisksValue.clear();
    model.publish();
    settle();
    EXPECT_TRUE(card.rows().empty());
    EXPECT_TRUE(card.rowsDivider()->isHidden());
}

// While managingSparseValue is set, create and each row's compact, mount and trash buttons are
// disabled, but reveal, the slider, the presets and the pin keep working.
TEST_F(DiskLabCards, SparseBusyDisablesTheDiskWorkButNotThePinOrTheForm) {
    model.sparseDisksValue = screensgallery::fixtureSparseDisks();
    model.managingSparseValue = true;
    VirtualSparseDiskCard card(model);
    EXPECT_FALSE(card.createButton()->isEnabled());
    EXPECT_TRUE(card.createButton()->showsActivity());
    auto* row = card.rows()[0];
    EXPECT_FALSE(row->compactButton()->isEnabled());
    EXPECT_FALSE(row->mountButton()->isEnabled());
    EXPECT_FALSE(row->trashButton()->isEnabled());
    EXPECT_TRUE(row->revealButton()->isEnabled());
    EXPECT_TRUE(card.slider()->isEnabled());
    EXPECT_TRUE(card.presetButtons()[0]->isEnabled());
    // The pin still reaches the model while the card is busy.
    row->pinButton()->click();
    settle();
    EXPECT_EQ(model.calls, Calls{"toggleSparseDiskAutoRestore:" + screensgallery::fixtureSparseDisks()[0].id});
    EXPECT_FALSE(isActiveGlassButton(card.rows()[0]->pinButton())) << "unmarked while the operation runs";
}

// At 1000 wide the create form sits on one line, at 480 it stacks; either way the create button
// keeps its size hint's width and ends inside its parent.
TEST_F(DiskLabCards, SparseFormStacksWhenNarrow) {
    VirtualSparseDiskCard card(model);
    for (const auto& [width, stacked] : std::vector<std::pair<int, bool>>{{1000, false}, {480, true}}) {
        place(&card, width);
        // Shown so the layout runs and geometry() holds laid-out positions.
        card.show();
        settle();
        EXPECT_EQ(card.isCreationStacked(), stacked) << width;
        const QRect create = card.createButton()->geometry();
        EXPECT_LE(create.right(), card.createButton()->parentWidget()->width()) << "never cut: " << width;
        EXPECT_EQ(create.width(), card.createButton()->sizeHint().width()) << width;
    }
}

// MARK: RAM disk card

TEST_F(DiskLabCards, RAMDiskMountUsesTheClampedSizeAndPresetsLightUpOnlyOnAMatch) {
    // The cap text shows the bound (6144 as 6 GB, 512 as 512 MB); the mount call sends the clamped
    // size and stores nothing. Presets light only on an exact match of the clamped size: a limit
    // of 256 is raised to 512, a stored 2048 is clamped to 512 and the 512 preset lights; a stored
    // 1024 lights the second.
    struct Case {
        std::int64_t maxMB, storedMB;
        std::string cap, sizeLabel, call;
        std::vector<bool> presets;
    };
    for (const auto& c : std::vector<Case>{
             {6144, 100, "Dynamic max right now: 6 GB (60% free / 50% RAM)", "0.12 GB", "createRAMDisk:QuilScratch:128",
              {false, false, false, false}},
             {6144, 16384, "Dynamic max right now: 6 GB (60% free / 50% RAM)", "6.00 GB",
              "createRAMDisk:QuilScratch:6144", {false, false, false, false}},
             {256, 2048, "Dynamic max right now: 512 MB (60% free / 50% RAM)", "0.50 GB",
              "createRAMDisk:QuilScratch:512", {true, false, false, false}},
             {6144, 1024, "Dynamic max right now: 6 GB (60% free / 50% RAM)", "1.00 GB",
              "createRAMDisk:QuilScratch:1024", {false, true, false, false}}}) {
        model.limitsValue.maxRAMDiskMB = c.maxMB;
        model.configValue.diskLab.ramDiskSizeMB = c.storedMB;
        model.calls.clear();
        auto* card = ramCard();
        EXPECT_EQ(card->capText()->text(), c.cap);
        EXPECT_EQ(card->sizeLabel()->text(), c.sizeLabel);
        EXPECT_EQ(activeLooks(card->presetButtons()), c.presets) << c.storedMB;
        // The slider reaches exactly the bound.
        EXPECT_EQ(card->slider()->maximum(), ramDiskMaxMB(model.limitsValue));
        card->mountButton()->click();
        EXPECT_EQ(model.calls, Calls{c.call});
        EXPECT_EQ(model.configValue.diskLab.ramDiskSizeMB, c.storedMB);
    }
}

// After the 4 GB preset, the slider stores its snapped value and the mount call uses what was
// stored.
TEST_F(DiskLabCards, RAMDiskControlsStoreWhatThePickerGives) {
    auto* card = ramCard();
    card->presetButtons()[3]->click();  // 4 GB
    settle();
    EXPECT_EQ(model.configValue.diskLab.ramDiskSizeMB, 4096);
    EXPECT_EQ(card->sizeLabel()->text(), "4.00 GB");
    EXPECT_TRUE(isActiveGlassButton(card->presetButtons()[3]));
    card->slider()->setValue(700);  // snaps to 128 + k·128
    settle();
    // Steps run 128 + k·128; 700 is 60 above 640 and 68 below 768, so 640 is stored.
    EXPECT_EQ(model.configValue.diskLab.ramDiskSizeMB, 640);
    card->slider()->setValue(card->slider()->minimum());
    settle();
    // The slider's minimum is the 128 MiB floor.
    EXPECT_EQ(model.configValue.diskLab.ramDiskSizeMB, 128);
    card->mountButton()->click();
    EXPECT_EQ(model.calls.back(), "createRAMDisk:QuilScratch:128");
}

// While managingRAMValue is set only the mount button is disabled; each row's pin, reveal and
// eject stay usable and eject is drawn active. Row calls name the disk by its device path, as
// /dev/loop9 for the second.
TEST_F(DiskLabCards, RAMDiskRowsPinRevealAndEjectStayUsableWhileBusy) {
    model.ramDisksValue = screensgallery::fixtureRAMDisks();
    model.managingRAMValue = true;
    auto* card = ramCard();
    EXPECT_FALSE(card->mountButton()->isEnabled());
    ASSERT_EQ(card->rows().size(), 2u);
    // Identity reads the name, the size in decimal GB in brackets, an em dash and the mount path.
    EXPECT_EQ(card->rows()[0]->identityText()->text(),
              "QuilScratch (2.15 GB) \u2014 /media/dev/QuilScratch");
    EXPECT_TRUE(isActiveGlassButton(card->rows()[0]->pinButton())) << "pinned by its lower-cased name";
    EXPECT_FALSE(isActiveGlassButton(card->rows()[1]->pinButton()));
    for (const auto* row : card->rows()) {
        EXPECT_TRUE(row->pinButton()->isEnabled());
        EXPECT_TRUE(row->revealButton()->isEnabled());
        EXPECT_TRUE(row->ejectButton()->isEnabled());
        EXPECT_TRUE(isActiveGlassButton(row->ejectButton()));
    }
    card->rows()[1]->pinButton()->click();
    card->rows()[1]->ejectButton()->click();
    EXPECT_EQ(model.calls, (Calls{"toggleRAMDiskAutoRestore:/dev/loop9", "ejectRAMDisk:/dev/loop9"}));

    // `ram` and `card` are the same widget; narrowing it to 460 stacks the controls and leaves too
    // little room for the second row's full identity.
    place(ram.get(), 460);
    ram->show();
    settle();
    EXPECT_TRUE(ram->isControlsStacked());
    // shownText is what fits and text the full string; the shortened form carries an ellipsis
    // (U+2026).
    EXPECT_LT(card->rows()[1]->identityText()->shownText().size(),
              QString::fromStdString(card->rows()[1]->identityText()->text()).size())
        << "a long mount path is shortened";
    EXPECT_TRUE(card->rows()[1]->identityText()->shownText().contains(QChar(0x2026)));
}

// Pinned rows use "pin.fill" tinted in the palette's accent, others "pin" in the secondary text
// token; the palette is set before the cards are built, and the sparse pin comes from
// sparseAutoRestoreIDs holding the first disk's id.
TEST_F(DiskLabCards, PinsAreFilledInTheAccentWhenPinnedAndOutlinedInTheSecondaryTextColourOtherwise) {
    model.ramDisksValue = screensgallery::fixtureRAMDisks();
    model.sparseDisksValue = screensgallery::fixtureSparseDisks();
    model.sparseAutoRestoreIDs = {model.sparseDisksValue[0].id};
    model.configValue.palette = quil::QuilProductPalette::deepAmber;
    auto* ramDisks = ramCard();
    VirtualSparseDiskCard sparse(model);
    // The expected accent follows the same palette the cards read from the config.
    const QColor accent = qcolor(quil::accentColor(model.configValue.palette));
    const QColor secondary = qcolor(T::textSecondary);
    const struct {
        const char* name;
        quil::QuilButton* pin;
        std::string symbol;
        QColor color;
    } cases[] = {
        {"pinned RAM disk", ramDisks->rows()[0]->pinButton(), "pin.fill", accent},
        {"RAM disk", ramDisks->rows()[1]->pinButton(), "pin", secondary},
        {"auto-mounted sparse disk", sparse.rows()[0]->pinButton(), "pin.fill", accent},
        {"sparse disk", sparse.rows()[1]->pinButton(), "pin", secondary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pin->symbolName(), c.symbol) << c.name;
        EXPECT_EQ(c.pin->symbolColor(), std::optional<QColor>(c.color)) << c.name;
    }
}

// For each language, gathers the text of every QLabel and SymbolText in the card, checks the title
// and the description, and checks that "tmpfs" appears nowhere.
TEST_F(DiskLabCards, TheRAMDiskCardSaysItIsAnExt4ImageInSharedMemory) {
    const struct {
        quil::QuilLanguage language;
        const char* title;
        const char* says;
    } cases[] = {
        {quil::QuilLanguage::en, "Bonus Utility: Safety-Capped Volatile ext4 RAM-Disk",
         "ext4 image on a loop device backed by /dev/shm under the volumes folder"},
        {quil::QuilLanguage::tr, "Ek Ara\u00e7: G\u00fcvenli Limitli Ge\u00e7ici ext4 RAM-Disk",
         "/dev/shm destekli bir loop ayg\u0131t\u0131nda ge\u00e7ici bir ext4 imaj\u0131n\u0131"},
    };
    for (const auto& c : cases) {
        // Set before ramCard(), which builds a new card in this language and destroys the previous
        // iteration's card.
        model.languageValue = c.language;
        auto* card = ramCard();
        QStringList texts;
        // QLabel texts are QStrings and SymbolText texts std::string, so both are joined into one
        // searchable block.
        for (auto* text : card->findChildren<QLabel*>()) texts << text->text();
        for (auto* text : card->findChildren<SymbolText*>()) texts << QString::fromStdString(text->text());
        const QString all = texts.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.title))) << all.toStdString();
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.says))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("tmpfs"))) << all.toStdString();
    }
}

TEST_F(DiskLabCards, RAMDiskTurkishDescriptionWarnsOfDataLoss) {
    model.languageValue = quil::QuilLanguage::tr;
    auto* card = ramCard();
    bool warns = false;
    // The loop variable `label` hides the label() helper only inside this loop; the call after it
    // uses the helper.
    for (auto* label : card->findChildren<QLabel*>())
        warns = warns || label->text().contains(QStringLiteral("veriler silinir"));
    EXPECT_TRUE(warns);
    EXPECT_EQ(label(card->mountButton()), "RAM-Disk Ba\u011fla");
}

// MARK: benchmark

TEST(DiskLabBenchmarkFigures, RowsScaleAgainstTheFastestAndSurviveZeros) {
    // Each row's ratio is its throughput over the fastest, RAM's 14500 MB/s: 9800/14500 ≈ 0.676
    // and 1650/14500 ≈ 0.114. Throughputs print as whole MB/s, RAM and mmap latencies in ns, the
    // cold disk's in µs with one decimal.
    const auto figures = benchmarkRowFigures(screensgallery::fixtureBenchmark());
    EXPECT_EQ(figures, (std::vector<BenchmarkRowFigures>{{"14500 MB/s \u00b7 92 ns", 1.0},
                                                         {"9800 MB/s \u00b7 180 ns", 9800.0 / 14500},
                                                         {"1650 MB/s \u00b7 95.4 \u00b5s", 1650.0 / 14500}}));
    // An all-zero result would divide zero by zero; each ratio must come out 0.0 instead.
    const auto zeros = benchmarkRowFigures(MmapBenchmarkResult{});
    for (const auto& row : zeros) EXPECT_EQ(row.ratio, 0.0);
    EXPECT_EQ(zeros[2].valueText, "0 MB/s \u00b7 0.0 \u00b5s");
}

TEST(DiskLabBenchmarkFigures, SummaryFactorsFallBackToZero) {
    struct Case {
        double ramRead, coldRead, ramLatencyNs, coldLatencyUs;
        quil::QuilLanguage language;
        std::string text;
    };
    // The throughput factor is RAM over cold read, 14500 / 1650 ≈ 8.79 → 8.8; the latency factor
    // is cold µs over RAM ns, 95400 / 92 ≈ 1036.96 → ~1037. A cold read of 0.1 MB/s with a RAM
    // latency of 0.1 ns gives 0.0× and ~0× rather than 145000× and 954000×.
    for (const auto& c : std::vector<Case>{
             {14500, 1650, 92, 95.4, quil::QuilLanguage::en,
              "Cold SSD is 8.8\u00d7 slower in throughput and ~1037\u00d7 higher in random fault latency than Physical "
              "RAM."},
             {14500, 0.1, 0.1, 95.4, quil::QuilLanguage::en,
              "Cold SSD is 0.0\u00d7 slower in throughput and ~0\u00d7 higher in random fault latency than Physical "
              "RAM."},
             {14500, 1650, 92, 95.4, quil::QuilLanguage::tr,
              "So\u011fuk SSD bant geni\u015fli\u011finde 8.8\u00d7 daha yava\u015f, rastgele sayfa gecikmesinde "
              "~1037\u00d7 daha y\u00fcksek gecikmeli."}}) {
        MmapBenchmarkResult result;
        result.ramSequentialReadMBps = c.ramRead;
        result.coldDiskReadMBps = c.coldRead;
        result.ramRandomLatencyNs = c.ramLatencyNs;
        result.coldDiskRandomLatencyUs = c.coldLatencyUs;
        EXPECT_EQ(benchmarkSummaryText(result, c.language), c.text);
    }
}

TEST_F(DiskLabCards, BenchmarkPickerFallsBackButTheRunSendsTheStoredSize) {
    struct Case {
        std::vector<std::int64_t> presets;
        std::int64_t stored, shown;
    };
    // The picker shows the stored size only when it is a preset, else the first preset (300 → 64),
    // else 128 when there are no presets; the run button always sends the stored size, 300
    // included.
    for (const auto& c : std::vector<Case>{{{64, 128, 256}, 256, 256}, {{64, 128, 256}, 300, 64}, {{}, 300, 128}}) {
        model.limitsValue.benchmarkPresetsMB = c.presets;
        model.configValue.diskLab.benchmarkSampleMB = c.stored;
        model.calls.clear();
        DiskLabBenchmarkCard card(model);
        EXPECT_EQ(card.sizePicker()->selected(), c.shown);
        EXPECT_EQ(card.sizePicker()->presets(), c.presets);
        card.runButton()->click();
        EXPECT_EQ(model.calls, Calls{"runRAMvsDiskBenchmark:" + std::to_string(c.stored)});
    }
    // Built while the presets are still empty from the last case; the published presets reach the
    // existing card, and a click on the third segment stores 256 and selects it.
    DiskLabBenchmarkCard card(model);
    model.limitsValue.benchmarkPresetsMB = {64, 128, 256};
    model.publish();
    settle();
    place(&card, 900);
    card.show();
    settle();
    auto* picker = card.sizePicker();
    // segmentRect(2) is the third segment, 256 MB; the card is shown first so the rect comes from
    // a laid-out picker.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(2).center());
    settle();
    EXPECT_EQ(model.configValue.diskLab.benchmarkSampleMB, 256);
    EXPECT_EQ(card.sizePicker()->selected(), 256);
}

// With no result the introduction shows; once a result and the running flag are published, the
// result with three bars and the summary shows even while the run button is disabled and shows
// activity.
TEST_F(DiskLabCards, BenchmarkResultAreaFollowsTheLatestResultAndTheRunFlag) {
    DiskLabBenchmarkCard card(model);
    EXPECT_FALSE(card.introduction()->isHidden());
    EXPECT_TRUE(card.result()->isHidden());
    model.benchmarkValue = screensgallery::fixtureBenchmark();
    model.benchmarkingValue = true;
    model.publish();
    settle();
    EXPECT_TRUE(card.introduction()->isHidden());
    EXPECT_FALSE(card.result()->isHidden());
    EXPECT_EQ(card.bars().size(), 3u);
    EXPECT_EQ(card.summaryText()->text().toStdString(), benchmarkSummaryText(*model.benchmarkValue, model.languageValue));
    EXPECT_FALSE(card.runButton()->isEnabled());
    EXPECT_TRUE(card.runButton()->showsActivity());
    EXPECT_EQ(label(card.runButton()), "Running Benchmark\u2026");
}

// MARK: swap rescue

TEST_F(DiskLabCards, RescueTotalsAndSizeColours) {
    model.cachesValue = {{"a", "A", "A", "/home/dev/a", 400'000'000, 1, "", ""},
                         {"b", "B", "B", "/home/dev/b", 2'500'000'000, 1, "", ""},
                         {"c", "C", "C", "/home/dev/c", 50'000'000, 1, "", ""}};
    // The total adds every category, 400 MB + 2.5 GB + 50 MB = 2.95 GB in decimal units, and with
    // any category present the hint is hidden.
    EXPECT_EQ(reclaimableTotalBytes(model.cachesValue), 2'950'000'000);
    SwapHeadroomRescueCard card(model);
    EXPECT_EQ(card.totalText()->text(), "Reclaimable SSD space for Swap growth: 2.95 GB");
    EXPECT_TRUE(card.hint()->isHidden());
    ASSERT_EQ(card.rows().size(), 3u);

    const QColor accent = qcolor(quil::accentColor(model.configValue.palette));
    // A size is drawn in the accent below 1,000,000,000 bytes and in the warning token from
    // exactly that value up.
    for (const auto& [bytes, color] : std::vector<std::pair<std::int64_t, QColor>>{
             {999'999'999, accent}, {1'000'000'000, qcolor(T::warning)}, {2'500'000'000, qcolor(T::warning)}}) {
        EXPECT_EQ(cacheSizeColor(bytes, accent), color) << bytes;
    }
    // The trash call names the category by its id.
    card.rows()[1]->trash()->click();
    EXPECT_EQ(model.calls, Calls{"trashCacheCategory:b"});
}

TEST_F(DiskLabCards, RescueHintStaysWhileScanningAndTheScanButtonIsDisabled) {
    // The fixture has no caches, so the hint shows. Scanning keeps the hint, disables the scan
    // button and relabels it; once caches are published the hint hides and the rows appear.
    SwapHeadroomRescueCard card(model);
    ASSERT_FALSE(card.hint()->isHidden());
    card.scanButton()->click();
    EXPECT_EQ(model.calls, Calls{"scanReclaimableCaches"});
    model.scanningCachesValue = true;
    model.publish();
    settle();
    EXPECT_FALSE(card.hint()->isHidden());
    EXPECT_FALSE(card.scanButton()->isEnabled());
    EXPECT_EQ(label(card.scanButton()), "Scanning\u2026");
    model.scanningCachesValue = false;
    model.cachesValue = screensgallery::fixtureCaches();
    model.publish();
    settle();
    EXPECT_TRUE(card.hint()->isHidden());
    EXPECT_EQ(card.rows().size(), 3u);
}

TEST_F(DiskLabCards, RescueHintNamesTheHomeCacheFoldersAndStaysWhileScanning) {
    // The hint points at ~/.cache and names no Xcode folder, and its text does not change while a
    // scan runs.
    model.cachesValue.clear();
    SwapHeadroomRescueCard card(model);
    const std::string before = card.hintText()->text().toStdString();
    EXPECT_NE(before.find("~/.cache"), std::string::npos) << before;
    EXPECT_EQ(before.find("Xcode"), std::string::npos) << before;
    EXPECT_EQ(before.find("DerivedData"), std::string::npos) << before;
    model.scanningCachesValue = true;
    model.publish();
    settle();
    EXPECT_EQ(card.hintText()->text().toStdString(), before) << "while scanning";
}

// The hint names the caches the scan finds on this system: every category listed from a home
// that holds each cache folder a Linux user can have, and no category whose folder is only ever
// found on macOS (the scanner keeps those rows, which never show here).
TEST_F(DiskLabCards, RescueHintNamesOnlyTheCachesTheScanFindsHere) {
    // How the hint names each category of the scanner, in English and Turkish.
    const std::map<std::string, std::pair<std::string, std::string>> names{
        {"xcode-derived", {"xcode", "xcode"}},
        {"xcode-archives-cache", {"swiftpm", "swiftpm"}},
        {"homebrew-cache", {"homebrew", "homebrew"}},
        {"npm-cache", {"npm", "npm"}},
        {"pnpm-cache", {"pnpm", "pnpm"}},
        {"pip-cache", {"pip", "pip"}},
        {"uv-cache", {"uv", "uv"}},
        {"user-logs", {"log", "g\u00fcnl\u00fck"}},
        {"chrome-cache", {"chrome", "chrome"}},
    };
    // A scratch home holding the Linux cache folders the scanner looks for, so the real home plays
    // no part.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::filesystem::path home = scratch.path().toStdString();
    const std::filesystem::path caches = home / ".cache";
    // The npm cache sits under ~/.npm/_cacache rather than ~/.cache.
    for (const auto& folder : {caches / "org.swift.swiftpm", caches / "Homebrew", caches / "pnpm", caches / "pip",
                               caches / "uv", caches / "google-chrome", home / ".npm" / "_cacache"}) {
        std::filesystem::create_directories(folder);
        const int fd = ::open((folder / "blob").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // posix_fallocate returns 0 or an error number and reserves real blocks, so each folder
        // holds the scanner's listing minimum on disk, not only as an apparent length.
        ASSERT_EQ(::posix_fallocate(fd, 0, SwapHeadroomCacheScanner::kMinimumListedBytes), 0);
        ::close(fd);
    }
    std::set<std::string> found;
    // The ids listed by scanning this home and its cache folder are the categories the hint must
    // name.
    for (const auto& category : SwapHeadroomCacheScanner().scan(home, caches)) found.insert(category.id);
    // An empty scan would let every check below pass by mentioning nothing.
    ASSERT_FALSE(found.empty());

    // A name counts where a word of the hint begins with it ("günlüklerini"), compared in lower case.
    const auto mentions = [](const std::string& text, const std::string& name) {
        // Splits into lower-cased words: ASCII letters, digits and every byte of 0x80 or more
        // count as word characters, so a UTF-8 letter such as ü stays inside its word; a separator
        // starts a new word only after a non-empty one.
        std::vector<std::string> words{""};
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || byte >= 0x80) words.back() += static_cast<char>(std::tolower(byte));
            else if (!words.back().empty()) words.emplace_back();
        }
        // rfind(name, 0) == 0 is a prefix test, so "günlüklerini" counts for "günlük".
        return std::any_of(words.begin(), words.end(), [&](const std::string& word) { return word.rfind(name, 0) == 0; });
    };
    // With no caches the hint is shown, and each card below is built fresh in its language.
    model.cachesValue.clear();
    for (const auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        model.languageValue = language;
        SwapHeadroomRescueCard card(model);
        const std::string hint = card.hintText()->text().toStdString();
        for (const auto& [id, name] : names) {
            const std::string& word = language == quil::QuilLanguage::en ? name.first : name.second;
            // A name must appear exactly when its category was found.
            EXPECT_EQ(mentions(hint, word), found.count(id) > 0) << id << " in: " << hint;
        }
    }
}

TEST_F(DiskLabCards, RescueInTurkishKeepsOnlyThePathLineInEnglish) {
    // The total and the row buttons are in Turkish, while a row's path line still ends in the
    // English " files".
    model.languageValue = quil::QuilLanguage::tr;
    model.cachesValue = screensgallery::fixtureCaches();
    SwapHeadroomRescueCard card(model);
    // rfind(x, 0) == 0 checks that the total starts with the Turkish phrase.
    EXPECT_EQ(card.totalText()->text().rfind("Swap b\u00fcy\u00fcmesi i\u00e7in", 0), 0u);
    EXPECT_EQ(label(card.rows()[0]->reveal()), "G\u00f6ster");
    EXPECT_EQ(label(card.rows()[0]->trash()), "\u00c7\u00f6pe Ta\u015f\u0131");
    const std::string path = card.rows()[2]->path()->text();
    EXPECT_EQ(path.substr(path.size() - 6), " files");
}

// MARK: reveal

TEST(DiskLabReveal, OnlyAnExistingFolderIsEverOpened) {
    // revealDirectory returns false for a regular file, a missing folder and an empty path; the
    // scratch folder goes away with the QTemporaryDir.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::filesystem::path folder = scratch.path().toStdString();
    const auto file = folder / "data.bin";
    std::ofstream(file) << "x";
    EXPECT_FALSE(revealDirectory(file)) << "a file is never opened";
    EXPECT_FALSE(revealDirectory(folder / "gone")) << "nor a missing folder";
    EXPECT_FALSE(revealDirectory({}));
}

}  // namespace

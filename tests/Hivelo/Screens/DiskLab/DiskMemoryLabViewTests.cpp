// The disk lab tab on a scripted model: which sub-tab and cards show, what the storage picker,
// the pool creator and the active pools card write or call, and what they show for the states
// that matter (clamped sizes, busy pools, verification results, narrow windows).
#include "DiskLabGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"

#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"
#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <array>
#include <set>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
using T = quil::QuilGlassTokens;
using Calls = std::vector<std::string>;

// Maps each button, in order, to whether it is drawn as the lit glass button, so a whole row
// compares in one expectation, e.g. {true, false, false} when the first of three sub-tabs is
// chosen.
std::vector<bool> activeStates(const std::vector<quil::QuilButton*>& buttons) {
    std::vector<bool> lit;
    for (auto* button : buttons) lit.push_back(isActiveGlassButton(button));
    return lit;
}

// Button titles in order, as std::string so they compare directly against vectors of literals.
std::vector<std::string> labels(const std::vector<quil::QuilButton*>& buttons) {
    std::vector<std::string> texts;
    for (auto* button : buttons) texts.push_back(button->text().toStdString());
    return texts;
}

// Every test starts from the gallery's disk lab fixture in English. Cards and views read the model
// when they are built, so a test either edits the model before building them or calls publish()
// afterwards to reach ones that already exist.
class DiskLab : public testing::Test {
protected:
    void SetUp() override { screensgallery::fillDiskLabFixture(model, quil::QuilLanguage::en); }
    // The second pass handles events that the first pass itself posts, such as a relayout that a
    // refresh requests, so geometry and visibility are final before a test checks them.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // The view laid out at `width` on a window that is never shown on screen.
    std::unique_ptr<DiskMemoryLabView> shownView(int width = 1000) {
        // Each call builds a fresh view on the shared model, so one test can compare a narrow view
        // and a wide one side by side.
        auto view = std::make_unique<DiskMemoryLabView>(model);
        // Lets show() run layout and set real visibility without a window ever appearing, which is
        // what makes isVisible() and widget sizes meaningful in the tests.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        // Only the width matters to the tests: 420 and 480 bring out the stacked layouts, while
        // 1000 and 1400 keep them side by side.
        view->resize(width, 900);
        view->show();
        settle();
        return view;
    }

    // Shared by every card and view a test builds, so its records keep growing across them until a
    // test clears them.
    FakeStudioScreenModel model;
};

// MARK: Sub-tabs

TEST_F(DiskLab, AnUnknownStoredSubTabShowsTheVirtualDisksCards) {
    // An empty value, a wrongly cased one and an unknown one all fall back to the first sub-tab.
    // The stored forms are camelCase, such as the "benchmark" written in the next test.
    for (const char* raw : {"", "Benchmark", "ramDisks"}) {
        model.configValue.diskLab.selectedSubTabRaw = raw;
        auto view = shownView();
        EXPECT_EQ(view->subTab(), DiskLabSubTab::virtualDisks) << raw;
        EXPECT_EQ(activeStates(view->subTabButtons()), (std::vector<bool>{true, false, false})) << raw;
        EXPECT_TRUE(view->storagePicker()->isVisible()) << raw;
        ASSERT_NE(view->poolCreator(), nullptr) << raw;
        EXPECT_TRUE(view->poolCreator()->isVisible()) << raw;
    }
}

TEST_F(DiskLab, ChoosingASubTabStoresItAndSwapsTheCards) {
    auto view = shownView();
    // Index 1 is the benchmark sub-tab. The click writes through setConfig, so it appears both in
    // configWrites and, after publish, in configValue.
    view->subTabButtons()[1]->click();
    settle();
    ASSERT_FALSE(model.configWrites.empty());
    EXPECT_EQ(model.configWrites.back().diskLab.selectedSubTabRaw, "benchmark");
    EXPECT_EQ(view->subTab(), DiskLabSubTab::benchmark);
    EXPECT_EQ(activeStates(view->subTabButtons()), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(view->poolCreator()->isVisible());
    EXPECT_TRUE(view->benchmark()->isVisible());
    EXPECT_TRUE(view->storagePicker()->isVisible());

    // The swap rescue is stored as "swapRescue". It is the one sub-tab without the storage picker.
    view->subTabButtons()[2]->click();
    settle();
    EXPECT_EQ(model.configValue.diskLab.selectedSubTabRaw, "swapRescue");
    EXPECT_FALSE(view->storagePicker()->isVisible()) << "no storage picker on the swap rescue";

    // Going back to the first sub-tab brings back both the picker and the pool creator, and hides
    // the benchmark card.
    view->subTabButtons()[0]->click();
    settle();
    EXPECT_TRUE(view->storagePicker()->isVisible());
    EXPECT_TRUE(view->poolCreator()->isVisible());
    EXPECT_FALSE(view->benchmark()->isVisible());
}

TEST_F(DiskLab, ChoosingTheSwapRescueScansOnlyWhenNothingIsListedOrScanning) {
    ReclaimableCacheCategory found;
    found.id = "npm";
    // `scans` says whether exactly one scanReclaimableCaches call is expected from opening the
    // swap rescue.
    const struct {
        const char* name;
        bool scanning;
        std::vector<ReclaimableCacheCategory> caches;
        bool scans;
    } cases[] = {
        {"nothing listed", false, {}, true},
        {"a scan runs", true, {}, false},
        {"categories listed", false, {found}, false},
    };
    for (const auto& c : cases) {
        // The previous iteration's last click stored the benchmark sub-tab, so the start is reset.
        // That way the view opens on the virtual disks and the click below is a real change of
        // sub-tab.
        model.configValue.diskLab.selectedSubTabRaw = "virtualDisks";
        model.scanningCachesValue = c.scanning;
        model.cachesValue = c.caches;
        auto view = shownView();
        // Cleared after the view is built, so only the calls caused by the click are counted.
        model.calls.clear();
        view->subTabButtons()[2]->click();
        settle();
        // Counted rather than compared as a whole list, so any other operation the click may call
        // does not affect the check.
        const auto scans = std::count(model.calls.begin(), model.calls.end(), "scanReclaimableCaches");
        EXPECT_EQ(scans, c.scans ? 1 : 0) << c.name;
        // Other sub-tabs never scan.
        model.calls.clear();
        // Opening the benchmark sub-tab must not scan in any of the three states.
        view->subTabButtons()[1]->click();
        settle();
        EXPECT_EQ(std::count(model.calls.begin(), model.calls.end(), "scanReclaimableCaches"), 0) << c.name;
    }
}

TEST_F(DiskLab, TheFirstTitleCarriesTheLargestSparseDisk) {
    const struct {
        std::int64_t maxGB;
        const char* title;
    } cases[] = {
        {512, "Virtual Disks & mmap (Max 512 GB)"},
        {2048, "Virtual Disks & mmap (Max 2 TB)"},
        {1536, "Virtual Disks & mmap (Max 1.5 TB)"},
    };
    // Sizes from 1024 GB up are shown in TB, with a fraction only when needed: 2048 becomes "2 TB"
    // and 1536 becomes "1.5 TB", while 512 stays in GB.
    for (const auto& c : cases) {
        model.limitsValue.maxSparseDiskGB = c.maxGB;
        auto view = shownView();
        EXPECT_EQ(view->subTabButtons()[0]->text().toStdString(), c.title);
    }
    // The Turkish titles still carry 1.5 TB, because the loop left the last case's 1536 GB in the
    // model.
    model.languageValue = quil::QuilLanguage::tr;
    auto view = shownView();
    EXPECT_EQ(labels(view->subTabButtons()),
              (std::vector<std::string>{"Sanal Diskler & mmap (Maks 1.5 TB)", "RAM vs. SSD Hız Testi",
                                        "SSD Swap Alanı Kurtar"}));
}

TEST_F(DiskLab, TheRAMDiskCardGetsItsClampedSizesAndTheyFollowTheModel) {
    // `size` is what the view reports: the effective maximum first, then the size clamped into
    // range.
    const struct {
        std::int64_t maxRAMDiskMB;
        std::int64_t storedMB;
        ClampedSizeMB size;
    } cases[] = {
        {512, 64, {512, 128}},
        {256, 4096, {512, 512}},
        {8192, 2048, {8192, 2048}},
        {8192, 20'000, {8192, 8192}},
    };
    // One view serves all cases, so each row also checks that the size follows publish() on an
    // existing view.
    auto view = shownView();
    // Traced from the table: a maximum of 256 is raised to 512, and a stored 4096 is then cut to
    // 512. A stored 64 is raised to 128. A stored 20 000 is cut to the 8192 maximum.
    for (const auto& c : cases) {
        model.limitsValue.maxRAMDiskMB = c.maxRAMDiskMB;
        model.configValue.diskLab.ramDiskSizeMB = c.storedMB;
        model.publish();
        settle();
        EXPECT_EQ(view->ramDiskSize(), c.size) << c.maxRAMDiskMB << " / " << c.storedMB;
        // Clamping only affects what the card shows; no config write replaces the user's stored
        // value.
        EXPECT_EQ(model.configValue.diskLab.ramDiskSizeMB, c.storedMB) << "the stored size is left alone";
    }
}

// MARK: Storage picker

TEST_F(DiskLab, TheVolumeWhosePoolFolderIsTheTargetIsLit) {
    const struct {
        std::string target;
        std::vector<bool> lit;
    } cases[] = {
        {"/home/ada/.cache/Hivelo/Pools", {true, false}},
        {"/media/ada/Samsung T7/.Hivelo-Pools", {false, true}},
        {"/srv/scratch/hivelo-pools", {false, false}},
        {"/media/ada/Samsung T7/.Hivelo-Pools/", {false, false}},
    };
    for (const auto& c : cases) {
        model.configValue.customPoolDirectory = c.target;
        auto view = shownView();
        auto* picker = view->storagePicker();
        EXPECT_EQ(activeStates(picker->volumeButtons()), c.lit) << c.target;
        // The folder line always shows the configuration's effective pool directory, whichever
        // volume is lit.
        EXPECT_EQ(picker->folderPath()->text(), model.configValue.effectivePoolDirectoryURL().string());
    }
}

TEST_F(DiskLab, PickerButtonsCallTheirOperations) {
    auto view = shownView();
    auto* picker = view->storagePicker();
    // Each entry records the prompt and message that one opening of the chooser was given.
    std::vector<std::pair<std::string, std::string>> asked;
    std::optional<std::string> answer = "/srv/pools";
    // Replaces the real folder dialog, so the test controls the answer. An empty `answer` stands
    // for a cancelled dialog.
    picker->setFolderChooser([&](const std::string& prompt, const std::string& message, QWidget*) {
        asked.emplace_back(prompt, message);
        return answer;
    });
    model.calls.clear();
    picker->volumeButtons()[1]->click();
    picker->refreshButton()->click();
    picker->chooseFolderButton()->click();
    // A cancelled choice is still passed on to the model; the record shows it as "none".
    answer.reset();
    picker->chooseFolderButton()->click();
    // One call per click, in click order. The volume is selected by its mount path, not by its
    // pool folder.
    EXPECT_EQ(model.calls, (Calls{"selectStorageVolume:/media/ada/Samsung T7", "refreshAllStorageAndVirtualDisks",
                                  "choosePoolDirectory:/srv/pools", "choosePoolDirectory:none"}));
    // The chooser opened twice; the first opening shows that it asks with the model's own prompt
    // and message.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, model.poolDirectoryPanelPrompt());
    EXPECT_EQ(asked[0].second, model.poolDirectoryPanelMessage());
}

TEST_F(DiskLab, WithoutVolumesThePickerShowsOnlyTheFolder) {
    model.volumesValue.clear();
    auto view = shownView();
    // Without volumes there are no buttons and the strip is hidden, but the folder line still
    // exists.
    EXPECT_TRUE(view->storagePicker()->volumeButtons().empty());
    EXPECT_FALSE(view->storagePicker()->volumeStrip()->isVisible());
    EXPECT_NE(view->storagePicker()->folderPath(), nullptr);
}

// The path is long enough that 420 px cannot show it whole.
TEST_F(DiskLab, ANarrowPickerStacksItsHeaderAndCutsThePathInTheMiddle) {
    model.configValue.customPoolDirectory = "/media/ada/Samsung T7/very/deep/folder/for/the/pools/of/this/machine";
    auto view = shownView(420);
    auto* picker = view->storagePicker();
    EXPECT_TRUE(picker->header()->isStacked());
    const QString shown = picker->folderPath()->shownText();
    // U+2026 is the ellipsis. The path keeps its first and last parts and is cut in the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("/media")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("machine")) << shown.toStdString();
    // A second, wide view shows that stacking depends on the width alone.
    auto wide = shownView(1000);
    EXPECT_FALSE(wide->storagePicker()->header()->isStacked());
}

// MARK: Pool creator

TEST_F(DiskLab, ASmallMachineStillOffersAGigabyteWithCappedPresetsLitTogether) {
    // A 600 MB machine is still offered 1 GB. The 1, 2 and 4 GB presets all cap at that 1024 MB,
    // so with 1024 stored all three light at once.
    model.limitsValue.maxDiskPoolMB = 600;
    model.limitsValue.diskPoolPresetsGB = {1, 2, 4};
    model.configValue.diskLab.poolSizeMB = 1024;
    // Built directly and never shown: the card reads the model in its constructor.
    DiskPoolCreatorCard card(model);
    EXPECT_EQ(card.maxBadge()->text(), "Max 1 GB");
    // The range becomes 256 to 1024 MB, with a step of 256, four steps across the range.
    EXPECT_EQ(card.slider()->minimum(), 256);
    EXPECT_EQ(card.slider()->maximum(), 1024);
    EXPECT_EQ(card.slider()->singleStep(), 256);
    EXPECT_EQ(activeStates(card.presetButtons()), (std::vector<bool>{true, true, true}));
    // The format is "shown size / maximum", both in MB.
    EXPECT_EQ(card.sizeValue()->text(), "1024 / 1024");

    // 512 MB matches none of the capped presets, so after the publish none stays lit.
    model.configValue.diskLab.poolSizeMB = 512;
    model.publish();
    settle();
    EXPECT_EQ(activeStates(card.presetButtons()), (std::vector<bool>{false, false, false}));
    // The 4 GB preset stores the 1024 MB cap, not 4096.
    card.presetButtons()[2]->click();
    EXPECT_EQ(model.configValue.diskLab.poolSizeMB, 1024) << "a capped preset stores the maximum";
}

TEST_F(DiskLab, TheCreatorShowsAndCreatesTheClampedSizeButStoresOnlyWhatTheUserPicks) {
    const struct {
        std::int64_t storedMB;
        const char* shown;
        const char* call;
    } cases[] = {
        {100, "256 / 24576", "createDiskPool:QuilPool:256:sparse"},
        {8192, "8192 / 24576", "createDiskPool:QuilPool:8192:sparse"},
        {99'999, "24576 / 24576", "createDiskPool:QuilPool:24576:sparse"},
    };
    for (const auto& c : cases) {
        model.configValue.diskLab.poolSizeMB = c.storedMB;
        DiskPoolCreatorCard card(model);
        EXPECT_EQ(card.sizeValue()->text(), c.shown);
        model.calls.clear();
        card.createButton()->click();
        EXPECT_EQ(model.calls, Calls{c.call});
        // The stored size stays exactly as it was; only the shown and created sizes are clamped.
        EXPECT_EQ(model.configValue.diskLab.poolSizeMB, c.storedMB);
    }
}

TEST_F(DiskLab, SliderAndPresetsWriteTheSizeAndTheNameIsSentAsTyped) {
    DiskPoolCreatorCard card(model);
    EXPECT_EQ(card.slider()->singleStep(), 1024) << "24 GiB maximum";
    // The stored 3328 differs from the raw slider value of 3000, so the card adjusts the slider
    // value before writing it.
    card.slider()->setValue(3000);
    EXPECT_EQ(model.configValue.diskLab.poolSizeMB, 3328);
    // The fifth of the fixture's six presets, 16 GB, is stored as 16 384 MB. After the publish,
    // only that preset is lit.
    card.presetButtons()[4]->click();
    EXPECT_EQ(model.configValue.diskLab.poolSizeMB, 16'384);
    settle();
    EXPECT_EQ(activeStates(card.presetButtons()), (std::vector<bool>{false, false, false, false, true, false}));

    card.nameField()->setFocus();
    // Typing appends to the existing name. The leading spaces survive in the stored name, in the
    // field after the refresh, and in the name sent to createDiskPool.
    QTest::keyClicks(card.nameField(), "  X");
    EXPECT_EQ(model.configValue.diskLab.poolName, "QuilPool  X");
    settle();
    EXPECT_EQ(card.nameField()->text().toStdString(), "QuilPool  X");
    model.calls.clear();
    card.createButton()->click();
    EXPECT_EQ(model.calls, Calls{"createDiskPool:QuilPool  X:16384:sparse"});
}

TEST_F(DiskLab, TheModePickerStoresTheModeAndItsDescriptionFollows) {
    DiskPoolCreatorCard card(model);
    EXPECT_EQ(card.modePicker()->titles(), (std::vector<std::string>{"Sparse (On-Demand)", "Pre-Allocated (Reserved)"}));
    EXPECT_EQ(card.modePicker()->selected(), 0);
    EXPECT_TRUE(card.modeDescription()->text().startsWith("Instant sparse-file mapping"));
    // Emitting `picked` acts as the user choosing the second segment.
    Q_EMIT card.modePicker()->picked(1);
    EXPECT_EQ(model.configValue.diskLab.poolAllocationMode, PoolAllocationMode::preallocated);
    settle();
    // After the publish, both the picker and the description follow the stored mode. The create
    // call then carries the fixture's 8192 MB size and "preallocated".
    EXPECT_EQ(card.modePicker()->selected(), 1);
    EXPECT_TRUE(card.modeDescription()->text().startsWith("Reserves real physical blocks immediately via fallocate"));
    model.calls.clear();
    card.createButton()->click();
    EXPECT_EQ(model.calls, Calls{"createDiskPool:QuilPool:8192:preallocated"});
}

TEST_F(DiskLab, WhileAPoolIsCreatedTheButtonSpinsAndCannotBePressed) {
    // The card is built while a pool is being created, so the spinning, disabled button comes from
    // the constructor, and the publish shows it turn back.
    model.creatingPoolValue = true;
    DiskPoolCreatorCard card(model);
    EXPECT_TRUE(card.createButton()->showsActivity());
    EXPECT_FALSE(card.createButton()->isEnabled());
    model.creatingPoolValue = false;
    model.publish();
    settle();
    EXPECT_FALSE(card.createButton()->showsActivity());
    EXPECT_TRUE(card.createButton()->isEnabled());
}

TEST_F(DiskLab, WithoutPresetsTheRestOfTheCreatorStays) {
    model.limitsValue.diskPoolPresetsGB.clear();
    DiskPoolCreatorCard card(model);
    // Even with no preset buttons, the size line and the create button still work: one click, one
    // call.
    EXPECT_TRUE(card.presetButtons().empty());
    EXPECT_EQ(card.sizeValue()->text(), "8192 / 24576");
    model.calls.clear();
    card.createButton()->click();
    EXPECT_EQ(model.calls.size(), 1u);
}

// MARK: Active pools

TEST_F(DiskLab, TheActivePoolsCardShowsOnlyWhilePoolsAreMappedOrSomeCannotBe) {
    // The fixture's two pools are saved here so they can be restored after the card is shown
    // hidden.
    const auto pools = model.poolsValue;
    model.poolsValue.clear();
    auto view = shownView();
    ASSERT_NE(view->activePools(), nullptr);
    EXPECT_FALSE(view->activePools()->isVisible());
    model.poolsValue = pools;
    model.publish();
    settle();
    EXPECT_TRUE(view->activePools()->isVisible());
    EXPECT_EQ(view->activePools()->rows().size(), 2u);
    model.poolsValue.clear();
    model.publish();
    settle();
    EXPECT_FALSE(view->activePools()->isVisible());
    // With no mapped pools at all, unmapped records alone are enough to show the card.
    model.unmappedPoolsValue = screensgallery::fixtureUnmappedPools();
    model.publish();
    settle();
    EXPECT_TRUE(view->activePools()->isVisible()) << "records that cannot be mapped are shown to be released";
    EXPECT_EQ(view->activePools()->unmappedRows().size(), 2u);
    model.unmappedPoolsValue.clear();
    model.publish();
    settle();
    EXPECT_FALSE(view->activePools()->isVisible());
}

TEST_F(DiskLab, PoolsThatCannotBeMappedSayWhyAfterTheMappedOnesAndAreReleasedByID) {
    model.unmappedPoolsValue = screensgallery::fixtureUnmappedPools();
    // The third record copies the first but carries an unknown presence and its own detail. The
    // detail text is passed through in every language, like the first record's bounds message.
    UnmappedDiskPool unknown = model.unmappedPoolsValue[0];
    unknown.record.id = "pool-unknown";
    unknown.reason = UnmappedDiskPool::Reason::presenceUnknown;
    unknown.detail = "Input/output error";
    model.unmappedPoolsValue.push_back(unknown);
    ActiveDiskPoolsCard card(model);
    // A pool whose drive is away cannot be released: its file stays on that drive, and the row
    // says so. The others can.
    const std::vector<bool> releasable{true, false, true};
    const struct {
        quil::QuilLanguage language;
        std::vector<std::string> reasons;
        std::string state, release;
    } cases[] = {
        {quil::QuilLanguage::en,
         {"Could not be mapped: Backing pool file size is outside supported bounds.",
          "Its volume is not mounted: the pool file stays on that drive and can be released once the drive is back",
          "Its file cannot be checked: Input/output error"},
         "Not mapped", "Release"},
        {quil::QuilLanguage::tr,
         {"Eşlenemedi: Backing pool file size is outside supported bounds.",
          "Bulunduğu birim bağlı değil: havuz dosyası o sürücüde duruyor, sürücü geri takılınca bırakılabilir",
          "Dosyası denetlenemiyor: Input/output error"},
         "Eşlenmedi", "Bırak"},
    };
    for (const auto& c : cases) {
        model.languageValue = c.language;
        model.publish();
        settle();
        // A language change arrives through publish() on the existing card, and the row count
        // stays at three.
        ASSERT_EQ(card.unmappedRows().size(), 3u);
        std::vector<std::string> reasons;
        std::vector<bool> enabled;
        for (auto* row : card.unmappedRows()) {
            reasons.push_back(row->reasonLine()->text().toStdString());
            EXPECT_EQ(row->release()->text().toStdString(), c.release);
            enabled.push_back(row->release()->isEnabled());
        }
        EXPECT_EQ(reasons, c.reasons);
        EXPECT_EQ(enabled, releasable);
        // Only the first row's badge is checked; it shows the localized "not mapped" state.
        EXPECT_EQ(card.unmappedRows()[0]->findChild<CapsuleBadge*>()->text(), c.state);
    }
    // Still Turkish from the last case. The sums come from the two mapped pools alone.
    EXPECT_EQ(card.totalsText()->text(), "Sanal: 42.95 GB · Diskte: 8.60 GB") << "the totals count mapped pools only";

    // Below the mapped pools, in the model's order; a row stays while its id does.
    auto* content = card.rows()[0]->parentWidget();
    const auto below = [&](QWidget* upper, QWidget* lower) {
        return upper->mapTo(content, QPoint(0, 0)).y() < lower->mapTo(content, QPoint(0, 0)).y();
    };
    // The card is only shown now, because row positions exist only after layout.
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(900, 1200);
    card.show();
    settle();
    EXPECT_TRUE(below(card.rows()[1], card.unmappedRows()[0]));
    // Kept to show later that a publish updates this row widget rather than rebuilding it.
    UnmappedDiskPoolRow* away = card.unmappedRows()[1];
    model.calls.clear();
    // The second row belongs to the pool whose drive is away; its disabled Release does not reach
    // the model.
    QTest::mouseClick(away->release(), Qt::LeftButton);
    EXPECT_TRUE(model.calls.empty()) << "its drive is away";
    QTest::mouseClick(card.unmappedRows()[2]->release(), Qt::LeftButton);
    // Releasing an unmapped record passes only its id.
    EXPECT_EQ(model.calls, (Calls{"releaseUnmappedDiskPool:pool-unknown"}));

    // A release that finds the drive away changes the row's reason in place: its Release turns off.
    model.unmappedPoolsValue.erase(model.unmappedPoolsValue.begin());
    model.unmappedPoolsValue.back().reason = UnmappedDiskPool::Reason::volumeNotMounted;
    model.publish();
    settle();
    ASSERT_EQ(card.unmappedRows().size(), 2u);
    EXPECT_EQ(card.unmappedRows()[0], away);
    EXPECT_FALSE(card.unmappedRows()[1]->release()->isEnabled());
}

TEST_F(DiskLab, RowsFollowThePoolsWithTheirTotalsAndResultLines) {
    ActiveDiskPoolsCard card(model);
    // The English totals sum both mapped pools, the virtual size first and then the size on disk.
    EXPECT_EQ(card.totalsText()->text(), "Virtual: 42.95 GB · On Disk: 8.60 GB");
    ASSERT_EQ(card.rows().size(), 2u);
    auto* a = card.rows()[0];
    auto* b = card.rows()[1];
    EXPECT_EQ(a->poolID(), "pool-a");
    ASSERT_FALSE(a->stressLine()->isHidden());
    // Only pool-a has a stress report in the fixture, so only its row shows this line.
    EXPECT_EQ(a->stressLine()->text().toStdString(), "Stress Write: 1843 MB/s · Readback: 5121 MB/s · Disk backing now 1.09 GB");
    EXPECT_TRUE(b->stressLine()->isHidden());

    const struct {
        quil::QuilLanguage language;
    } languages[] = {{quil::QuilLanguage::en}, {quil::QuilLanguage::tr}};
    // Verification lines read the same in both languages; only the totals label is translated.
    for (const auto& l : languages) {
        model.languageValue = l.language;
        model.publish();
        settle();
        auto* rowA = card.rows()[0];
        auto* rowB = card.rows()[1];
        ASSERT_FALSE(rowA->verificationLine()->isHidden());
        ASSERT_FALSE(rowB->verificationLine()->isHidden());
        EXPECT_EQ(rowA->verificationLine()->text().toStdString(), "Verify: 812 MB/s · 64 sample pages · SHA 9f2c41d07ab3 (OK)");
        EXPECT_EQ(rowB->verificationLine()->text().toStdString(), "Verify: 812 MB/s · 64 sample pages · SHA 04e77c1a9d5b (CHANGED)");
    }
    EXPECT_EQ(card.totalsText()->text(), "Sanal: 42.95 GB · Diskte: 8.60 GB");

    // A pool without reports has only its identity and actions.
    model.stressReportsValue.clear();
    model.verificationsValue.clear();
    model.publish();
    settle();
    for (const auto& row : card.rows()) {
        EXPECT_TRUE(row->stressLine()->isHidden());
        EXPECT_TRUE(row->verificationLine()->isHidden());
    }
}

TEST_F(DiskLab, VerificationLinesAreGreenWhenTheChecksumMatchesElseAmber) {
    ActiveDiskPoolsCard card(model);
    for (const auto& [index, color] : std::vector<std::pair<std::size_t, QColor>>{
             {0, qcolor(T::success)}, {1, qcolor(T::warning)}}) {
        QLabel* line = card.rows()[index]->verificationLine();
        ASSERT_NE(line, nullptr);
        // Rendered into a transparent image at its own size hint, so only the text's pixels carry
        // alpha.
        line->resize(line->sizeHint());
        QImage image(line->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        line->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The brightest pixel of the text is the line's colour.
        QColor strongest;
        int best = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The most opaque pixel is taken as a glyph's core, which holds the line's colour
                // more exactly than the anti-aliased edges.
                if (pixel.alpha() > best) {
                    best = pixel.alpha();
                    strongest = pixel;
                }
            }
        // Above 200 alpha, the pixel is solid text. The 12-step tolerance per channel allows for
        // rendering differences.
        EXPECT_GT(best, 200);
        EXPECT_NEAR(strongest.red(), color.red(), 12) << index;
        EXPECT_NEAR(strongest.green(), color.green(), 12) << index;
        EXPECT_NEAR(strongest.blue(), color.blue(), 12) << index;
    }
}

TEST_F(DiskLab, TheStressPickerOffersOnlyPresetsAndLeavesTheStoredSizeUntilOneIsChosen) {
    model.limitsValue.stressWritePresetsMB = {1024, 2048, 4096, 8192};
    // 3072 is not one of the presets, so the picker falls back to its first entry.
    model.configValue.diskLab.stressWriteMB = 3072;
    ActiveDiskPoolsCard card(model);
    auto* picker = card.rows()[1]->stressSize();
    EXPECT_EQ(picker->titles(), (std::vector<std::string>{"1 GB", "2 GB", "4 GB", "8 GB"}));
    EXPECT_EQ(picker->selected(), 0);
    model.calls.clear();
    card.rows()[1]->stressWrite()->click();
    // The write uses the selected 1024 MB preset, and the stored 3072 is left untouched until the
    // user picks one.
    EXPECT_EQ(model.calls, Calls{"stressWriteDiskPool:pool-b:1024"});
    EXPECT_EQ(model.configValue.diskLab.stressWriteMB, 3072);
    // Picking the third preset stores its 4096 MB, and after the refresh the picker keeps that
    // selection.
    Q_EMIT picker->picked(2);
    EXPECT_EQ(model.configValue.diskLab.stressWriteMB, 4096);
    settle();
    EXPECT_EQ(card.rows()[1]->stressSize()->selected(), 2);
}

// Read from the table: a running stress write locks every pool's stress write, and it also locks
// the verify and release of the pool being written. A verified pool locks only its own verify and
// release.
TEST_F(DiskLab, BusyPoolsLockTheirButtons) {
    const struct {
        const char* name;
        std::optional<std::string> stressing;
        std::set<std::string> verifying;
        // Per pool: stress write, verify, unmap & delete enabled; stress write spinning.
        std::array<bool, 4> a;
        std::array<bool, 4> b;
    } cases[] = {
        {"idle", std::nullopt, {}, {true, true, true, false}, {true, true, true, false}},
        // One stress write at a time; the pool being written cannot be verified or released.
        {"A stressed", "pool-a", {}, {false, false, false, true}, {false, true, true, false}},
        {"B verified", std::nullopt, {"pool-b"}, {true, true, true, false}, {true, false, false, false}},
        {"both", "pool-b", {"pool-a"}, {false, false, false, false}, {false, false, false, true}},
    };
    for (const auto& c : cases) {
        model.stressingPoolValue = c.stressing;
        model.verifyingPoolsValue = c.verifying;
        ActiveDiskPoolsCard card(model);
        for (std::size_t i = 0; i < 2; ++i) {
            auto* row = card.rows()[i];
            const auto& want = i == 0 ? c.a : c.b;
            EXPECT_EQ(row->stressWrite()->isEnabled(), want[0]) << c.name << " pool " << i;
            EXPECT_EQ(row->verify()->isEnabled(), want[1]) << c.name << " pool " << i;
            EXPECT_EQ(row->release()->isEnabled(), want[2]) << c.name << " pool " << i;
            // A spinning stress write button shows no title, which is why the same flag is checked
            // both ways.
            EXPECT_EQ(row->stressWrite()->showsActivity(), want[3]) << c.name << " pool " << i;
            EXPECT_EQ(row->stressWrite()->text().isEmpty(), want[3]) << c.name << " pool " << i;
        }
    }
}

TEST_F(DiskLab, RowButtonsCallTheirOperationsWithTheirPool) {
    ActiveDiskPoolsCard card(model);
    model.calls.clear();
    card.rows()[0]->verify()->click();
    card.rows()[1]->release()->click();
    card.rows()[0]->stressWrite()->click();
    // Each row passes its own pool id. The stress write also carries the size the row's stress
    // picker currently selects.
    EXPECT_EQ(model.calls, (Calls{"verifyDiskPool:pool-a", "releaseDiskPool:pool-b", "stressWriteDiskPool:pool-a:1024"}));
}

TEST_F(DiskLab, ANarrowCardStacksItsHeaderAndRowsAndKeepsLongPathsOnOneLine) {
    // At 480 px both the card header and every row stack.
    auto view = shownView(480);
    auto* card = view->activePools();
    EXPECT_TRUE(card->header()->isStacked());
    for (const auto& row : card->rows()) {
        EXPECT_TRUE(row->arrangement()->isStacked());
        // Every button keeps its whole title.
        for (auto* button : {row->stressWrite(), row->verify(), row->release()})
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        // A path label no taller than its hint stays on a single line; the long path is cut in the
        // middle with U+2026 and keeps its file ending.
        EXPECT_LE(row->path()->height(), row->path()->sizeHint().height());
    }
    const QString path = card->rows()[0]->path()->shownText();
    EXPECT_TRUE(path.contains(QChar(0x2026))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".hivelo-pool")) << path.toStdString();

    // At 1400 px neither the header nor a row stacks.
    auto wide = shownView(1400);
    EXPECT_FALSE(wide->activePools()->header()->isStacked());
    EXPECT_FALSE(wide->activePools()->rows()[1]->arrangement()->isStacked());
}

}  // namespace

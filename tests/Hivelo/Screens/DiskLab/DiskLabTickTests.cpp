// The disk lab tab across ticks: a published change only sets values on the widgets there, so a
// tick that changes nothing touches no widget, new figures keep every widget, a click whose press
// and release straddle ticks acts once, and typed text, focus and the page's scroll position
// survive. Controls are found as a user finds them, by their label or tooltip.
#include "DiskLabCardsGalleryScenes.h"
#include "DiskLabGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"

#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"
#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"
#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/DiskLab/VirtualSparseDiskCard.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QSpontaneKeyEvent>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

// Every list of the tab holds rows: pools with reports, sparse disks, RAM disks, caches, volumes
// and a benchmark result.
void fillWholeLab(FakeStudioScreenModel& model) {
    // Starts from the gallery's disk lab fixture and adds every other list, so each card has rows
    // to keep or drop.
    screensgallery::fillDiskLabFixture(model, quil::QuilLanguage::en);
    model.sparseDisksValue = screensgallery::fixtureSparseDisks();
    // Only the first sparse disk is pinned for auto-restore, so the sparse list shows both pin
    // states.
    model.sparseAutoRestoreIDs = {model.sparseDisksValue[0].id};
    model.ramDisksValue = screensgallery::fixtureRAMDisks();
    model.ramAutoRestoreNames = {"quilscratch"};
    model.cachesValue = screensgallery::fixtureCaches();
    model.benchmarkValue = screensgallery::fixtureBenchmark();
    model.unmappedPoolsValue = screensgallery::fixtureUnmappedPools();
    // The tests click presets by label ("1 GB", "4 GB") or by segment index, so these lists fix
    // which button or segment is which.
    model.limitsValue.ramDiskPresetsMB = {512, 1024, 2048, 4096};
    model.limitsValue.benchmarkPresetsMB = {64, 128, 256, 512, 1024};
}

// A tick with new figures over the same lists, the disk lab's own included.
void nudgeLab(FakeStudioScreenModel& model) {
    // Every figure moves by 1,000,000 bytes while no entry is added or removed, so a view that
    // keys its rows by identity must keep all its widgets and only update values.
    screenstest::nudgeFigures(model);
    for (auto& volume : model.volumesValue) volume.availableBytes -= 1'000'000;
    for (auto& disk : model.sparseDisksValue) disk.actualDiskBytes += 1'000'000;
    for (auto& cache : model.cachesValue) cache.sizeBytes += 1'000'000;
    for (auto& pool : model.unmappedPoolsValue) pool.record.sizeBytes += 1'000'000;
    model.snapshotValue.volumeHeadroom.availableBytes -= 1'000'000;
}

// The shown buttons of `root` whose label (or, without one, tooltip) is `text`, in tree order.
std::vector<QAbstractButton*> buttonsNamed(QWidget* root, const std::string& text) {
    std::vector<QAbstractButton*> found;
    const QString wanted = QString::fromStdString(text);
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root)) continue;
        if (button->text() == wanted || (button->text().isEmpty() && button->toolTip() == wanted))
            found.push_back(button);
    }
    return found;
}

// Returns the nth match or null when there are fewer, so a caller's ASSERT_NE turns a missing
// control into a failure rather than a crash.
QWidget* buttonNamed(QWidget* root, const std::string& text, std::size_t nth = 0) {
    const auto found = buttonsNamed(root, text);
    return nth < found.size() ? found[nth] : nullptr;
}

// The first child of type Widget shown relative to root; an empty name matches any object name.
template <class Widget>
Widget* shownChild(QWidget* root, const QString& name = {}) {
    for (auto* widget : root->findChildren<Widget*>(name))
        if (widget->isVisibleTo(root)) return widget;
    return nullptr;
}

// Each test owns a fake model and a view built over it; the view is released before the model is
// replaced or the test ends.
class DiskLabTicks : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { view.reset(); }
    // A fresh model with every list filled, and no view yet.
    void reset() {
        // The view goes first because it was built over the current model, which the next line
        // destroys.
        view.reset();
        lab = std::make_unique<FakeStudioScreenModel>();
        fillWholeLab(*lab);
    }
    // The sub-tab is written to the config before the view is made, so the view opens on it; any
    // earlier view is dropped first.
    void show(const char* subTab, int width = 1000, int height = 700) {
        view.reset();
        model().configValue.diskLab.selectedSubTabRaw = subTab;
        view = std::make_unique<DiskMemoryLabView>(model());
        view->resize(width, height);
        view->show();
        settleFirstLayout();
    }
    // A first layout reaches the top of a deep page one level per turn of the event loop; the
    // turns after it must be quiet.
    static void settleFirstLayout() {
        // At most 40 turns; it returns on the first quiet turn after the fifth, and after 40 noisy
        // turns it stops without failing.
        for (int turn = 0; turn < 40; ++turn) {
            screenstest::WidgetChurn churn;
            QApplication::processEvents();
            if (churn.layoutRequests == 0 && churn.paints == 0 && turn > 4) return;
        }
    }
    // Publishing runs even when nothing changed, which is how the tests check that a repeated
    // state touches nothing.
    void tick(bool newFigures) {
        if (newFigures) nudgeLab(model());
        model().publish();
        screenstest::settle();
    }
    // How many times the exact call string, such as "verifyDiskPool:pool-b", was recorded by the
    // fake.
    long count(const std::string& call) const { return std::count(model().calls.begin(), model().calls.end(), call); }
    // Scrolls the control into the viewport's middle, so a press lands on it.
    void reveal(QWidget* control) {
        // A vertical margin of a third of the viewport keeps the control at least that far from
        // the top and bottom edges.
        view->ensureWidgetVisible(control, 0, view->viewport()->height() / 3);
        screenstest::settle();
    }

    FakeStudioScreenModel& model() const { return *lab; }

    std::unique_ptr<FakeStudioScreenModel> lab;
    std::unique_ptr<DiskMemoryLabView> view;
};

// MARK: what a tick costs

TEST_F(DiskLabTicks, TheSameStateAgainTouchesNoWidgetOnAnySubTab) {
    // Three sub-tabs at two widths make six runs; 520 exercises the narrow layout.
    for (const char* subTab : {"virtualDisks", "benchmark", "swapRescue"}) {
        for (const int width : {1000, 520}) {
            SCOPED_TRACE(std::string(subTab) + " " + std::to_string(width));
            show(subTab, width);
            screenstest::expectTicksTouchNothing(view.get(), [&] {
                for (int i = 0; i < 3; ++i) tick(false);
            });
        }
    }
}

TEST_F(DiskLabTicks, NewFiguresKeepEveryWidgetOnAnySubTab) {
    for (const char* subTab : {"virtualDisks", "benchmark", "swapRescue"}) {
        SCOPED_TRACE(subTab);
        show(subTab);
        // The helper checks that every widget stays; the returned churn must still show paints,
        // proving the new figures reached the screen.
        const auto churn = screenstest::expectTicksKeepEveryWidget(view.get(), [&] {
            for (int i = 0; i < 3; ++i) tick(true);
        });
        EXPECT_GT(churn.paints, 0) << "new figures are drawn";
    }
}

TEST_F(DiskLabTicks, ARowThatStaysKeepsItsWidgetsAndOnlyAGoneRowGoes) {
    show("virtualDisks");
    QWidget* keptEject = buttonNamed(view.get(), "Eject", 1);  // the first RAM disk's (after the sparse disk's)
    // Index 1 is pool-b's Verify and index 0 pool-a's, following the order of poolsValue.
    QWidget* keptVerify = buttonNamed(view.get(), "Verify", 1);
    ASSERT_NE(keptEject, nullptr);
    ASSERT_NE(keptVerify, nullptr);
    // A QPointer nulls itself when its widget is deleted, so it can watch the removed row without
    // dangling.
    const QPointer<QWidget> goneVerify(buttonNamed(view.get(), "Verify", 0));
    model().ramDisksValue.pop_back();
    // Removes pool-a, the first pool, so pool-b's row becomes the first Verify.
    model().poolsValue.erase(model().poolsValue.begin());
    tick(true);
    EXPECT_EQ(buttonNamed(view.get(), "Eject", 1), keptEject);
    EXPECT_EQ(buttonNamed(view.get(), "Verify", 0), keptVerify) << "pool-b's row moved up, the same widget";
    // A removed row may be deleted through deleteLater; flushing deferred deletes lets the
    // QPointer see it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(goneVerify.isNull()) << "pool-a's row went with it";
}

// MARK: a click across ticks

TEST_F(DiskLabTicks, EveryActionActsOnceWhenTicksFallBetweenPressAndRelease) {
    // The expected sparse call strings name the second fixture sparse disk.
    const std::string sparse = screensgallery::fixtureSparseDisks()[1].id;
    struct Case {
        const char* name;
        const char* subTab;
        std::function<QWidget*(QWidget*)> control;
        // The call the model must have received once; or, empty, the configuration check.
        std::string call;
        std::function<bool(const FakeStudioScreenModel&)> stored = {};
    };
    // Expected calls carry the model's current values: createDiskPool's 8192 is the pool size
    // fillDiskLabFixture stores; "16 GB" index 1 is the pool preset after the sparse one, stored
    // as 16 × 1024 = 16,384 MB; "1 GB" index 1 is the RAM-disk preset after the pool's, stored as
    // 1024 MB.
    const std::vector<Case> cases = {
        {"Verify", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Verify", 1); }, "verifyDiskPool:pool-b"},
        {"Unmap & Delete", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Unmap & Delete", 0); },
         "releaseDiskPool:pool-a"},
        {"Release a pool that is not mapped", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Release", 0); },
         "releaseUnmappedDiskPool:pool-cut"},
        {"Stress Write", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Stress Write", 1); },
         "stressWriteDiskPool:pool-b:1024"},
        {"Allocate & Verify", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Allocate & Verify mmap Pool"); },
         "createDiskPool:QuilPool:8192:sparse"},
        {"pool preset", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "16 GB", 1); }, {},
         [](const auto& m) { return m.configValue.diskLab.poolSizeMB == 16'384; }},
        {"Mount RAM-Disk", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Mount RAM-Disk"); },
         "createRAMDisk:QuilScratch:2048"},
        {"RAM-disk preset", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "1 GB", 1); }, {},
         [](const auto& m) { return m.configValue.diskLab.ramDiskSizeMB == 1024; }},
        {"RAM-disk pin", "virtualDisks",
         [](QWidget* v) { return buttonNamed(v, "Pin RAM-Disk to auto-restore after reboot"); },
         "toggleRAMDiskAutoRestore:/dev/loop9"},
        {"Eject RAM disk", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Eject", 2); },
         "ejectRAMDisk:/dev/loop9"},
        {"sparse Compact", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Compact", 1); },
         "compactVirtualSparseDisk:" + sparse},
        {"sparse Mount", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Mount"); },
         "toggleMountSparseDisk:" + sparse},
        {"sparse Move to Trash", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Move virtual disk to Trash", 1); },
         "deleteVirtualSparseDisk:" + sparse},
        {"sparse pin", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Auto-mount on launch: OFF (click to enable)"); },
         "toggleSparseDiskAutoRestore:" + sparse},
        {"sparse preset", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "64 GB"); }, {},
         [](const auto& m) { return m.configValue.diskLab.sparseDiskSizeGB == 64; }},
        {"Create & Mount", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Create & Mount 32 GB"); },
         "createVirtualSparseDisk:QuilWorkspace:32"},
        {"volume", "virtualDisks", [](QWidget* v) { return v->findChild<QWidget*>("volume-/media/ada/Samsung T7"); },
         "selectStorageVolume:/media/ada/Samsung T7"},
        {"Refresh drives", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "Refresh drives"); },
         "refreshAllStorageAndVirtualDisks"},
        {"benchmark sub-tab", "virtualDisks", [](QWidget* v) { return buttonNamed(v, "RAM vs. SSD Benchmark"); }, {},
         [](const auto& m) { return m.configValue.diskLab.selectedSubTabRaw == "benchmark"; }},
        {"Run Benchmark", "benchmark", [](QWidget* v) { return buttonNamed(v, "Run RAM vs. SSD Benchmark"); },
         "runRAMvsDiskBenchmark:128"},
        {"rescue sub-tab", "benchmark", [](QWidget* v) { return buttonNamed(v, "SSD Swap Space Rescue"); }, {},
         [](const auto& m) { return m.configValue.diskLab.selectedSubTabRaw == "swapRescue"; }},
        {"Move to Trash", "swapRescue", [](QWidget* v) { return buttonNamed(v, "Move to Trash", 1); },
         "trashCacheCategory:pip-cache"},
        {"Scan Caches", "swapRescue", [](QWidget* v) { return buttonNamed(v, "Scan Caches"); }, "scanReclaimableCaches"},
    };
    // Each case starts from a fresh model and view at 1000×600, so an earlier click cannot leak
    // into its counts.
    for (const auto& c : cases) {
        reset();
        show(c.subTab, 1000, 600);
        QWidget* control = c.control(view.get());
        ASSERT_NE(control, nullptr) << c.name;
        reveal(control);
        // Cleared after building and scrolling, so only the click across ticks is counted.
        model().calls.clear();
        model().configWrites.clear();
        // A false result means a tick replaced or hid the control between press and release.
        EXPECT_TRUE(screenstest::clickAcrossTicks(control, model())) << c.name << ": a tick took the control away";
        // An action case must record its call exactly once; a setting case must store its value
        // with exactly one config write.
        if (!c.call.empty()) {
            EXPECT_EQ(count(c.call), 1) << c.name;
        } else {
            EXPECT_TRUE(c.stored(model())) << c.name;
            EXPECT_EQ(model().configWrites.size(), 1u) << c.name;
        }
    }
}

TEST_F(DiskLabTicks, SegmentPickersActOnceAcrossTicks) {
    struct Case {
        const char* name;
        const char* subTab;
        std::function<std::pair<QWidget*, QPoint>(QWidget*)> segment;
        std::function<bool(const FakeStudioScreenModel&)> stored;
    };
    const std::vector<Case> cases = {
        {"pool mode", "virtualDisks",
         [](QWidget* v) {
             auto* picker = shownChild<DiskLabSegmentedPicker>(v, "poolMode");
             // Segment 1 of the pool mode picker must store preallocated.
             return std::pair<QWidget*, QPoint>(picker, picker->segmentRect(1).center());
         },
         [](const auto& m) { return m.configValue.diskLab.poolAllocationMode == PoolAllocationMode::preallocated; }},
        {"stress size", "virtualDisks",
         [](QWidget* v) {
             auto* picker = shownChild<DiskLabSegmentedPicker>(v, "stressSize");
             // With stress presets 512, 1024, 2048 and 4096, segment 2 is 2048.
             return std::pair<QWidget*, QPoint>(picker, picker->segmentRect(2).center());
         },
         [](const auto& m) { return m.configValue.diskLab.stressWriteMB == 2048; }},
        {"benchmark size", "benchmark",
         [](QWidget* v) {
             // With benchmark presets 64, 128, 256, 512 and 1024, segment 3 is 512; the picker is
             // found by type alone.
             auto* picker = shownChild<BenchmarkSizePicker>(v);
             return std::pair<QWidget*, QPoint>(picker, picker->segmentRect(3).center());
         },
         [](const auto& m) { return m.configValue.diskLab.benchmarkSampleMB == 512; }},
    };
    for (const auto& c : cases) {
        reset();
        show(c.subTab, 1000, 600);
        auto [picker, at] = c.segment(view.get());
        ASSERT_NE(picker, nullptr) << c.name;
        reveal(picker);
        model().configWrites.clear();
        EXPECT_TRUE(screenstest::clickAcrossTicks(picker, model(), 3, at)) << c.name;
        EXPECT_TRUE(c.stored(model())) << c.name;
        EXPECT_EQ(model().configWrites.size(), 1u) << c.name;
    }
}

// MARK: what the user holds

TEST_F(DiskLabTicks, TypedTextFocusAndSelectionSurviveTicks) {
    struct Case {
        const char* name;
        const char* field;
        std::function<std::string(const FakeStudioScreenModel&)> stored;
    };
    const std::vector<Case> cases = {
        {"pool name", "poolName", [](const auto& m) { return m.configValue.diskLab.poolName; }},
        {"sparse disk name", "sparseDiskNameField", [](const auto& m) { return m.configValue.diskLab.sparseDiskName; }},
        {"RAM disk name", "ramDiskNameField", [](const auto& m) { return m.configValue.diskLab.ramDiskName; }},
    };
    for (const auto& c : cases) {
        reset();
        show("virtualDisks");
        auto* field = view->findChild<QLineEdit*>(c.field);
        ASSERT_NE(field, nullptr) << c.name;
        reveal(field);
        // The window must be active for setFocus to give the field focus, which the next assertion
        // requires.
        QApplication::setActiveWindow(view.get());
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()) << c.name;
        // Selecting all first makes "Lab" replace the fixture's name instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, "Lab");
        // A tick lands between keystrokes, where a field refilled from the model would lose the
        // typing in progress.
        tick(true);
        QTest::keyClicks(field, "X");
        // Start 1, length 2 selects "ab" of "LabX".
        field->setSelection(1, 2);
        for (int i = 0; i < 3; ++i) tick(true);
        // The same widget pointer, focus, selection and the stored config value together show the
        // field was neither rebuilt nor left out of step with what was typed.
        EXPECT_EQ(view->findChild<QLineEdit*>(c.field), field) << c.name;
        EXPECT_TRUE(field->hasFocus()) << c.name;
        EXPECT_EQ(field->text().toStdString(), "LabX") << c.name;
        EXPECT_EQ(field->selectedText().toStdString(), "ab") << c.name;
        EXPECT_EQ(c.stored(model()), "LabX") << c.name;
    }
}

TEST_F(DiskLabTicks, ThePageKeepsItsScrollPositionThroughTicksPresetsMountAndEject) {
    for (const char* subTab : {"virtualDisks", "benchmark", "swapRescue"}) {
        // A 700×360 window makes every sub-tab taller than its viewport; the check below needs
        // more than 40 pixels of range.
        show(subTab, 700, 360);
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 40) << subTab << ": the page must scroll";
        bar->setValue(bar->maximum() / 2);
        const int at = bar->value();
        for (int i = 0; i < 3; ++i) tick(true);
        EXPECT_EQ(bar->value(), at) << subTab;
    }

    show("virtualDisks", 700, 360);
    QScrollBar* bar = view->verticalScrollBar();
    QWidget* preset = buttonNamed(view.get(), "4 GB", 1);  // the RAM disk's
    ASSERT_NE(preset, nullptr);
    reveal(preset);
    const int at = bar->value();
    // The page must already be scrolled down, so a jump back to the top would show as a change.
    ASSERT_GT(at, 0);
    QTest::mouseClick(preset, Qt::LeftButton);
    screenstest::settle();
    EXPECT_EQ(model().configValue.diskLab.ramDiskSizeMB, 4096);
    EXPECT_EQ(bar->value(), at) << "after a preset";

    // Mount is disabled while it runs and then adds a row below; Eject takes its row away: the
    // page stays where it was.
    QTest::mouseClick(buttonNamed(view.get(), "Mount RAM-Disk"), Qt::LeftButton);
    // The busy flag, then the added row, are each published in turn, as a mount would publish
    // them.
    model().managingRAMValue = true;
    tick(false);
    EXPECT_EQ(bar->value(), at) << "while mounting";
    model().managingRAMValue = false;
    model().ramDisksValue.push_back(MountedRAMDisk("/dev/loop11", "Lab", "/media/dev/Lab", 4LL << 30, {}));
    tick(false);
    EXPECT_EQ(bar->value(), at) << "after Mount";
    // Index 1 is the first RAM disk's Eject, after the sparse disk's; the erase below removes that
    // same first entry.
    QTest::mouseClick(buttonNamed(view.get(), "Eject", 1), Qt::LeftButton);
    model().managingRAMValue = true;
    tick(false);
    model().managingRAMValue = false;
    model().ramDisksValue.erase(model().ramDisksValue.begin());
    tick(false);
    EXPECT_EQ(bar->value(), at) << "after Eject";
    // 4096 because the preset click stored 4 GB before Mount was pressed.
    EXPECT_EQ(count("createRAMDisk:QuilScratch:4096"), 1);
    EXPECT_EQ(count("ejectRAMDisk:/dev/loop7"), 1);
}

}  // namespace

namespace {

// How far the page scrolls past the bottom of its last shown card, at the end of its range.
int blankBelowLastCard(DiskMemoryLabView& view) {
    // Pending layout runs first so the scroll range is current.
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    int bottom = 0;
    // Hidden cards are skipped, since each sub-tab shows only some of them.
    for (QWidget* card : {static_cast<QWidget*>(view.storagePicker()), static_cast<QWidget*>(view.sparseDisks()),
                          static_cast<QWidget*>(view.poolCreator()), static_cast<QWidget*>(view.activePools()),
                          static_cast<QWidget*>(view.ramDisks()), static_cast<QWidget*>(view.benchmark()),
                          static_cast<QWidget*>(view.swapRescue())})
        if (card->isVisibleTo(&view))
            bottom = std::max(bottom, card->mapTo(view.viewport(), QPoint(0, card->height())).y());
    return view.viewport()->height() - bottom;
}

TEST_F(DiskLabTicks, ThePageScrollsNoFurtherThanItsLastCardWideNarrowAndAfterARowGoes) {
    // The allowed blank below the last card is between 0 and kInset pixels.
    const int inset = static_cast<int>(DiskMemoryLabView::kInset);
    for (const char* subTab : {"virtualDisks", "benchmark", "swapRescue"}) {
        for (const int width : {1200, 520}) {
            reset();
            show(subTab, width, 360);
            ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << subTab << " " << width;
            const int blank = blankBelowLastCard(*view);
            EXPECT_LE(blank, inset) << subTab << " " << width;
            EXPECT_GE(blank, 0) << subTab << " " << width << ": the last card is cut";
        }
    }
    for (const int width : {1200, 520}) {
        reset();
        show("virtualDisks", width, 360);
        // Removing rows shrinks the content; the scroll range must shrink with it rather than
        // leave blank space where the rows were.
        model().ramDisksValue.pop_back();
        tick(false);
        // The removal relays out the page, so the layout is settled again before measuring.
        settleFirstLayout();
        EXPECT_LE(blankBelowLastCard(*view), inset) << "after a RAM-disk row went, " << width;
        model().ramDisksValue.clear();
        tick(false);
        settleFirstLayout();
        EXPECT_LE(blankBelowLastCard(*view), inset) << "after the last RAM-disk row went, " << width;
    }
}

}  // namespace

namespace {

// A wheel turn over `control`'s middle, delivered as the window system delivers it: only such
// an event goes on to the parents when the control leaves it.
void turnWheelOver(QWidget* control, int steps) {
    // The point is mapped into the window's coordinates because the event is sent to the window,
    // and Qt routes it to the widget under that point.
    QWidget* window = control->window();
    const QPointF at = QPointF(control->mapTo(window, control->rect().center()));
    // 120 is one wheel notch in angleDelta; the pixel delta is left empty.
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(window->windowHandle(), &wheel);
    screenstest::settle();
}

TEST_F(DiskLabTicks, TheWheelOverAnyValueControlScrollsThePageAndChangesNothing) {
    struct Case {
        const char* name;
        const char* subTab;
        std::function<QWidget*(QWidget*)> control;
    };
    // Counts only shown sliders in tree order: 0 sparse, 1 pool, 2 RAM disk, as the cases below
    // name them.
    const auto nthSlider = [](std::size_t n) {
        return [n](QWidget* v) -> QWidget* {
            std::vector<QSlider*> shown;
            for (auto* slider : v->findChildren<QSlider*>())
                if (slider->isVisibleTo(v)) shown.push_back(slider);
            return n < shown.size() ? shown[n] : nullptr;
        };
    };
    const std::vector<Case> cases = {
        {"sparse size slider", "virtualDisks", nthSlider(0)},
        {"pool size slider", "virtualDisks", nthSlider(1)},
        {"RAM-disk size slider", "virtualDisks", nthSlider(2)},
        {"pool mode", "virtualDisks", [](QWidget* v) { return shownChild<DiskLabSegmentedPicker>(v, "poolMode"); }},
        {"stress size", "virtualDisks", [](QWidget* v) { return shownChild<DiskLabSegmentedPicker>(v, "stressSize"); }},
        {"benchmark size", "benchmark", [](QWidget* v) { return shownChild<BenchmarkSizePicker>(v); }},
    };
    for (const auto& c : cases) {
        reset();
        show(c.subTab, 1000, 360);
        QWidget* control = c.control(view.get());
        ASSERT_NE(control, nullptr) << c.name;
        reveal(control);
        // All sliders, hidden ones too, so a value change anywhere on the page is caught.
        const auto slidersBefore = [&] {
            std::vector<int> values;
            for (auto* slider : view->findChildren<QSlider*>()) values.push_back(slider->value());
            return values;
        }();
        QScrollBar* bar = view->verticalScrollBar();
        const int at = bar->value();
        // A positive angle delta scrolls up in Qt, so a page already at the top is turned downward
        // instead.
        const int steps = at > 0 ? 1 : -1;  // towards the side the page can scroll to
        model().calls.clear();
        model().configWrites.clear();
        turnWheelOver(control, steps);
        turnWheelOver(control, steps);
        // The page moved while no config write, model call or slider value did.
        EXPECT_NE(bar->value(), at) << c.name << ": the page scrolls";
        EXPECT_TRUE(model().configWrites.empty()) << c.name;
        EXPECT_TRUE(model().calls.empty()) << c.name;
        std::vector<int> slidersAfter;
        for (auto* slider : view->findChildren<QSlider*>()) slidersAfter.push_back(slider->value());
        EXPECT_EQ(slidersAfter, slidersBefore) << c.name;
    }
}

}  // namespace

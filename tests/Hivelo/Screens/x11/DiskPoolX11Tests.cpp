// A pool made, listed, verified and deleted through the disk lab tab on the test's X server, over
// the real view model and engine, in a disk-image lab (its own home, volumes root and pool
// folder) that removes whatever a failed test leaves behind. The view model's background work
// runs on the test's thread when the virtual-time scheduler is told to, so each step is seen
// before and after it ran.
#include "QuilKit/UI/x11/X11TestSupport.h"
#include "VirtualTimeScheduler.h"

#include "Hivelo/Screens/DiskLab/ActiveDiskPoolsCard.h"
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"
#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/disk_image_lab.h"
#include "Platform/testing/fake_journal.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "platform/provider.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace hivelo;
namespace fs = std::filesystem;

// The disk image lab runs helper tools from the build tree's libexec folder, whose root comes from
// a build-time define.
const fs::path kTools = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo";

// SetUp runs in a fixed order: it needs an X server and a working lab, saves a configuration that
// points pools at the lab's disks folder, then builds the view model on the virtual-time scheduler
// and shows the disk lab view in a ground window.
class DiskLabX11 : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X11();
        lab = std::make_unique<platform::testing::DiskImageLab>(kTools);
        // When the lab is unavailable the test is skipped with the lab's own reason instead of
        // failing.
        if (!lab->available()) GTEST_SKIP() << lab->unavailableReason();
        HiveloConfiguration config;
        config.customPoolDirectory = lab->disksFolder().string();
        // The configuration is saved before the view model exists, so the view model finds the
        // lab's pool directory when it first loads.
        RAMConfigStore().saveConfig(config);

        RAMStudioServices::Options options;
        options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(lab->folder() / "state" / "telemetry");
        options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", lab->folder() / "state" / "logs", 2'097'152, 5,
                                                               nullptr);
        vm = std::make_unique<RAMStudioViewModel>(scheduler, RAMStudioServices::make(options));
        // Runs the start-up work the view model queued, so its state is loaded before the screen
        // model and the view read it.
        scheduler->runReady();
        screen = std::make_unique<ViewModelScreenModel>(*vm);
        ground = std::make_unique<quil::QuilGroundBackground>(vm->config().palette);
        view = new DiskMemoryLabView(*screen, ground.get());
        ground->resize(1000, 900);
        view->setGeometry(0, 0, 1000, 900);
        ground->show();
        // Waiting for exposure ensures the window is mapped on the X server before any click is
        // sent.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ground.get()));
    }

    void TearDown() override {
        // Whatever a failed step left mapped goes before the lab removes its folders.
        if (vm) {
            // Iterates over a copy of the pool list, so releasing pools cannot disturb the loop;
            // runReady then carries out the queued releases.
            for (const auto& pool : std::vector<DiskPoolAllocation>(vm->activeDiskPools())) vm->releaseDiskPool(pool);
            scheduler->runReady();
        }
        // The ground goes before the screen model and the screen model before the view model;
        // shutdown cleanup runs before the lab checks for leftovers and removes its folders.
        ground.reset();
        screen.reset();
        if (vm) vm->performSafeShutdownCleanup();
        vm.reset();
        if (lab && lab->available()) {
            // Anything the lab still reports as left over after cleanup fails the test, and the
            // failure lists it.
            EXPECT_EQ(lab->leftovers(), std::vector<std::string>{});
        }
        lab.reset();
    }

    // The view's redraws, which come on the next turns of the event loop.
    void redraw() { x11test::settle(50); }
    // Gives an empty string when no toast is set, so failure messages can always append it.
    std::string lastToast() const { return vm->toastMessage().value_or(""); }

    platform::testing::FakeJournal journal;
    // Routes platform journal writes to the fake for the fixture's whole life; declared before the
    // other members, it is destroyed after them.
    platform::ScopedOverride<platform::Journal> journalGuard{journal};
    std::unique_ptr<platform::testing::DiskImageLab> lab;
    std::shared_ptr<viewmodeltest::VirtualTimeScheduler> scheduler =
        std::make_shared<viewmodeltest::VirtualTimeScheduler>();
    std::unique_ptr<RAMStudioViewModel> vm;
    std::unique_ptr<ViewModelScreenModel> screen;
    std::unique_ptr<quil::QuilGroundBackground> ground;
    DiskMemoryLabView* view = nullptr;
};

TEST_F(DiskLabX11, APoolIsCreatedListedVerifiedAndDeletedFromTheTab) {
    ASSERT_NE(view->poolCreator(), nullptr);
    ASSERT_FALSE(view->activePools()->isVisible()) << "no pool yet";
    DiskPoolCreatorCard* creator = view->poolCreator();

    // The smallest pool the card offers, under a name typed into the card.
    QLineEdit* name = creator->nameField();
    name->setFocus();
    name->selectAll();
    // Focus and select-all come first, so the typed name replaces whatever the field held.
    QTest::keyClicks(name, "X11Pool");
    QTest::mouseClick(creator->presetButtons().front(), Qt::LeftButton);
    // A preset is clicked first, then the slider is set to its minimum, and that value must reach
    // the configuration as kPoolMinimumMB.
    creator->slider()->setValue(creator->slider()->minimum());
    redraw();
    EXPECT_EQ(vm->config().diskLab.poolName, "X11Pool");
    ASSERT_EQ(vm->config().diskLab.poolSizeMB, kPoolMinimumMB);

    QTest::mouseClick(creator->createButton(), Qt::LeftButton);
    redraw();
    // The click only queues the creation; the button stays disabled until runReady carries it out.
    EXPECT_FALSE(creator->createButton()->isEnabled()) << "busy until the pool exists";
    scheduler->runReady();
    redraw();
    ASSERT_EQ(vm->activeDiskPools().size(), 1u) << lastToast();
    EXPECT_TRUE(creator->createButton()->isEnabled());
    const DiskPoolAllocation pool = vm->activeDiskPools()[0];
    // The pool size is kept in bytes: kPoolMinimumMB times 1,048,576, so a 64 MB pool would be
    // 67,108,864 bytes.
    EXPECT_EQ(pool.sizeBytes, kPoolMinimumMB * 1'048'576);
    EXPECT_EQ(fs::path(pool.filePath).parent_path(), lab->disksFolder());
    ASSERT_TRUE(fs::exists(pool.filePath));

    ActiveDiskPoolsCard* pools = view->activePools();
    ASSERT_TRUE(pools->isVisible());
    ASSERT_EQ(pools->rows().size(), 1u);
    EXPECT_EQ(pools->rows()[0]->poolID(), pool.id);
    EXPECT_EQ(pools->rows()[0]->path()->text(), pool.filePath);
    EXPECT_TRUE(pools->rows()[0]->verificationLine()->isHidden());

    QTest::mouseClick(pools->rows()[0]->verify(), Qt::LeftButton);
    redraw();
    // Both of the row's buttons stay locked while its verification waits in the scheduler.
    EXPECT_FALSE(pools->rows()[0]->verify()->isEnabled()) << "locked while its verification runs";
    EXPECT_FALSE(pools->rows()[0]->release()->isEnabled()) << "locked while its verification runs";
    scheduler->runReady();
    redraw();
    ASSERT_FALSE(pools->rows()[0]->verificationLine()->isHidden()) << lastToast();
    const std::string line = pools->rows()[0]->verificationLine()->text().toStdString();
    // rfind from position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(line.rfind("Verify: ", 0), 0u) << line;
    EXPECT_NE(line.find("(OK)"), std::string::npos) << line;
    EXPECT_TRUE(pools->rows()[0]->release()->isEnabled());

    QTest::mouseClick(pools->rows()[0]->release(), Qt::LeftButton);
    // The click queues the release and runReady carries it out; afterwards the pool's file, its
    // card and its saved record must all be gone.
    scheduler->runReady();
    redraw();
    EXPECT_TRUE(vm->activeDiskPools().empty()) << lastToast();
    EXPECT_FALSE(fs::exists(pool.filePath));
    EXPECT_FALSE(view->activePools()->isVisible());
    EXPECT_TRUE(RAMConfigStore().loadDiskPools().empty());
}

}  // namespace

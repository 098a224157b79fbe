// The RAM disk card in a window on the private X server, over the application's view model on the
// real services and stand-in tools (root only), in a lab with its own home and volumes root that
// removes whatever a failed test leaves behind. Detached work runs on the test's thread, inside
// the lab's mount namespace, because the scheduler is the virtual-time one.
#include "VirtualTimeScheduler.h"
#include "QuilKit/UI/x11/X11TestSupport.h"

#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/disk_image_lab.h"
#include "Platform/testing/fake_journal.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "platform/provider.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using platform::testing::DiskImageLab;

// Folder of tool binaries under the build's binary directory; the lab is built over it.
const fs::path kTools = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo";

class RAMDiskCardReal : public ::testing::Test {
protected:
    // The order matters. REQUIRE_X11 comes first so that a test without a display skips before any
    // lab exists. The lab must exist before the configuration is written, because the pool
    // directory points into the lab's disks folder. The configuration is saved before the view
    // model is created.
    void SetUp() override {
        REQUIRE_X11();
        lab = std::make_unique<DiskImageLab>(kTools);
        // GTEST_SKIP in SetUp skips the body, but TearDown still runs, which is why every step
        // there checks for null or for an available lab.
        if (!lab->available()) GTEST_SKIP() << lab->unavailableReason();
        hivelo::HiveloConfiguration config;
        config.customPoolDirectory = lab->disksFolder().string();
        hivelo::RAMConfigStore().saveConfig(config);
        hivelo::RAMStudioServices::Options options;
        // Telemetry and logs go under the lab's own folder, so they leave with the lab rather than
        // landing in the real home.
        const fs::path state = lab->folder() / "state";
        options.telemetryBus = std::make_shared<quil::QuilSuiteTelemetryBus>(state / "telemetry");
        options.logger = std::make_shared<quil::QuilAppLogger>("Hivelo", state / "logs", 2'097'152, 5, nullptr);
        vm = std::make_unique<hivelo::RAMStudioViewModel>(scheduler, hivelo::RAMStudioServices::make(options));
        // The virtual-time scheduler runs nothing by itself, so the work the view model queued
        // while it was being built is run here.
        scheduler->runReady();
        // Holds the view model by reference, so it must be destroyed before vm; TearDown keeps
        // that order.
        screenModel = std::make_unique<hivelo::ViewModelScreenModel>(*vm);
    }
    // Dependents go first: card, screen model, then the view model after its shutdown clean-up.
    // Leftovers are checked only once the view model is gone, so whatever that clean-up removes is
    // not counted. The lab goes last.
    void TearDown() override {
        card.reset();
        screenModel.reset();
        if (vm) vm->performSafeShutdownCleanup();
        vm.reset();
        if (lab && lab->available()) {
            EXPECT_EQ(lab->leftovers(), std::vector<std::string>{});
        }
        lab.reset();
    }
    // Runs the view model's work, then lets the card redraw.
    void settle() {
        // Two rounds: events handled in the first round can schedule more work, and the second
        // round runs that work and the redraws it causes.
        scheduler->runReady();
        QApplication::processEvents();
        scheduler->runReady();
        QApplication::processEvents();
    }

    // Declared before the other members, so the override is in place for the whole life of the lab
    // and the view model. It is undone only after they are destroyed, because members are
    // destroyed in reverse order.
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalGuard{journal};
    std::unique_ptr<DiskImageLab> lab;
    std::shared_ptr<viewmodeltest::VirtualTimeScheduler> scheduler =
        std::make_shared<viewmodeltest::VirtualTimeScheduler>();
    std::unique_ptr<hivelo::RAMStudioViewModel> vm;
    std::unique_ptr<hivelo::ViewModelScreenModel> screenModel;
    std::unique_ptr<hivelo::RAMDiskCard> card;
};

TEST_F(RAMDiskCardReal, MountsA128MiBDiskFromTheCardAndEjectsIt) {
    const auto maxMB = hivelo::ramDiskMaxMB(vm->dynamicLimits());
    card = std::make_unique<hivelo::RAMDiskCard>(
        *screenModel, maxMB, std::llround(hivelo::ramDiskClampedMB(maxMB, vm->config().diskLab.ramDiskSizeMB)));
    const int height = card->heightForWidth(900);
    // QWidget::heightForWidth returns -1 when the widget has no height-for-width; the size hint's
    // height is used then.
    card->resize(900, height > 0 ? height : card->sizeHint().height());
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    ASSERT_TRUE(card->rows().empty());

    // Selecting the text first makes the typed name replace the old one rather than add to it.
    card->nameField()->selectAll();
    QTest::keyClicks(card->nameField(), "LabScratch");
    card->slider()->triggerAction(QAbstractSlider::SliderToMinimum);
    settle();
    ASSERT_EQ(vm->config().diskLab.ramDiskName, "LabScratch");
    ASSERT_EQ(vm->config().diskLab.ramDiskSizeMB, 128);
    // The slider's minimum gives 128 MiB, which is 0.125 GiB and shows with two decimals as 0.12.
    ASSERT_EQ(card->sizeLabel()->text(), "0.12 GB");

    QTest::mouseClick(card->mountButton(), Qt::LeftButton, {}, card->mountButton()->rect().center());
    settle();
    // On failure, the view model's toast is printed to say why the mount did not happen.
    ASSERT_EQ(vm->mountedRAMDisks().size(), 1u) << vm->toastMessage().value_or("");
    ASSERT_EQ(card->rows().size(), 1u);
    const auto disk = vm->mountedRAMDisks()[0];
    EXPECT_EQ(disk.volumeName, "LabScratch");
    EXPECT_NE(card->rows()[0]->identityText()->text().find("LabScratch"), std::string::npos);
    // Mounted: the folder is the RAM disk's own file system, not the volumes root's.
    std::error_code error;
    const auto space = fs::space(disk.mountPath, error);
    ASSERT_FALSE(error) << error.message();
    // The bounds are 104,857,600 and 146,800,640 bytes, a window around 128 MiB that leaves room
    // for file system overhead.
    EXPECT_GT(space.capacity, 100u << 20);
    EXPECT_LE(space.capacity, 140u << 20);
    EXPECT_NE(space.capacity, fs::space(lab->volumesRoot()).capacity);

    auto* eject = card->rows()[0]->ejectButton();
    QTest::mouseClick(eject, Qt::LeftButton, {}, eject->rect().center());
    settle();
    EXPECT_TRUE(vm->mountedRAMDisks().empty()) << vm->toastMessage().value_or("");
    EXPECT_TRUE(card->rows().empty());
    // Ejecting may remove the folder. If the folder stays, its capacity must be the parent file
    // system's again, not the RAM disk's.
    if (fs::exists(disk.mountPath)) {
        EXPECT_NE(fs::space(disk.mountPath).capacity, space.capacity) << "still mounted";
    }
}

}  // namespace

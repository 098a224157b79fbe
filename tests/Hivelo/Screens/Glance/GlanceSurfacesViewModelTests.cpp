// The HUD and the popover bound to the application's view model (on fakes): they show what it
// publishes, the moment it publishes it.
#include "GlanceSurfacesGalleryScenes.h"
#include "Hivelo/ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>

namespace {

using namespace hivelo;
using viewmodeltest::ViewModelEnvironment;

// The test starts the environment's view model, wraps it in one screen model shared by both
// surfaces, pushes four pieces of state through the view model's setters, and checks each surface
// after a single event pass.
TEST(GlanceSurfacesOnTheViewModel, FollowThePublishedState) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    QTemporaryDir folder;
    quil::QuilSuiteCommandBus bus(std::filesystem::path(folder.path().toStdString()));
    uitest::FakeSuiteEnvironment suite(bus);
    FloatingRAMHUDView hud(model, [] {}, [] {});
    MenuBarRAMPopoverView popover(model, [] {}, [] {}, nullptr, suite);
    // Before any Telmar status is published, the HUD has no Telmar badge.
    ASSERT_EQ(hud.telmarBadge(), nullptr);

    quil::TelmarLiveStatus telmar;
    telmar.cpuTempCelsius = 49.5;
    vm.setSuiteTelmarStatus(telmar);
    vm.setFrozenRecords(screensgallery::fixtureFrozenRecords());
    vm.setAppGroups(screensgallery::fixtureGroups());
    vm.setActiveOffloadBanner(screensgallery::fixtureOffloadProgress(true));
    // One pass of the event loop carries the published state to both views.
    QApplication::processEvents();

    ASSERT_TRUE(hud.telmarBadge());
    // The badge rounds 49.5 °C to the whole degree shown.
    EXPECT_EQ(dynamic_cast<PlainButton*>(hud.telmarBadge())->label(), "50°C");
    EXPECT_TRUE(hud.progress());
    ASSERT_EQ(popover.consumerRows().size(), 5u);
    EXPECT_EQ(popover.consumerRows()[1].groupID, "slack.desktop");
    ASSERT_TRUE(popover.thawAllButton());
    EXPECT_EQ(popover.thawAllButton()->text().toStdString(), "5");
    ASSERT_TRUE(popover.banner());
    EXPECT_TRUE(popover.banner()->progress().isCompletedSummary);

    // Dismissing the summary through the popover clears the banner on both surfaces.
    popover.banner()->findChild<QAbstractButton*>("dismiss")->click();
    // The dismiss click clears the view model's banner at once, without an event pass; the HUD
    // only drops its progress and shows the offload button again after the next pass.
    EXPECT_FALSE(vm.activeOffloadBanner());
    QApplication::processEvents();
    EXPECT_EQ(hud.progress(), nullptr);
    EXPECT_TRUE(hud.offloadButton());
}

}  // namespace

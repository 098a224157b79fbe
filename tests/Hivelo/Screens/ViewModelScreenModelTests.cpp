// The screens bound to the application's view model (on fakes): they follow its published state,
// and what they write goes through its configuration, which it saves.
#include "Hivelo/ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/LiveTelemetryChartsSection.h"
#include "Hivelo/Screens/MemoryAndSwapCards.h"
#include "Hivelo/Screens/ViewModelScreenModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace {

using namespace hivelo;
using viewmodeltest::ViewModelEnvironment;

// Collapsing the charts through the section's button must flip the view model's configuration,
// reach the environment's saved copy and the file on disk, and remove the tile grid.
TEST(ViewModelScreenModel, CollapsedChartsSurviveASaveAndARestart) {
    HiveloConfiguration saved;
    {
        ViewModelEnvironment env;
        auto& vm = env.start();
        ASSERT_TRUE(vm.config().showLiveSparklines);
        ViewModelScreenModel model(vm);
        LiveTelemetryChartsSection section(model);
        ASSERT_TRUE(section.tileGrid());

        QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
        EXPECT_FALSE(vm.config().showLiveSparklines);
        ASSERT_TRUE(env.savedConfig());
        EXPECT_FALSE(env.savedConfig()->showLiveSparklines);
        // The grid goes away only once events run, so processEvents comes before the check that it
        // is gone.
        QApplication::processEvents();
        EXPECT_EQ(section.tileGrid(), nullptr);
        // The file is read inside the block, before the first environment is destroyed.
        saved = RAMConfigStore(env.stateFolder()).loadConfig();
    }
    EXPECT_FALSE(saved.showLiveSparklines);

    // The next start reads the same file and shows the section collapsed.
    ViewModelEnvironment env;
    // The saved configuration is written before start, so the second view model reads it at
    // launch.
    env.writeConfig(saved);
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    LiveTelemetryChartsSection section(model);
    EXPECT_EQ(section.tileGrid(), nullptr);
}

TEST(ViewModelScreenModel, CardsFollowThePublishedState) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    int changes = 0;
    // Counts stateChanged signals: setting the language and setting the snapshot must together
    // emit at least two.
    QObject::connect(&model, &StudioScreenModel::stateChanged, [&] { ++changes; });
    PhysicalMemoryCard card(model);

    vm.setLanguage(quil::QuilLanguage::tr);
    VirtualMemorySnapshot snapshot = vm.snapshot();
    snapshot.pressureLevel = MemoryPressureLevel::critical;
    vm.setSnapshot(snapshot);
    EXPECT_GE(changes, 2);
    QApplication::processEvents();
    // The pill is read after events run, so its text shows both the Turkish language and the
    // critical pressure level.
    EXPECT_EQ(card.findChild<CapsuleBadge*>("pressurePill")->text(), "Kritik Basınç");
    EXPECT_EQ(model.snapshot(), vm.snapshot());
    EXPECT_EQ(model.language(), quil::QuilLanguage::tr);
}

}  // namespace

// The screens bound to the application's view model (on fakes): they follow its published state,
// and what they write goes through its configuration, which it saves.
#include "Hivelo/ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Overview/LiveTelemetryChartsSection.h"
#include "Hivelo/Screens/Overview/MemoryAndSwapCards.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace hivelo;
using viewmodeltest::ViewModelEnvironment;

// The test runs two environments in turn: the first collapses the charts and reads back the file
// it saved, and the second is given that configuration before it starts, so the collapsed state
// has to come from the stored file and not from anything left in memory.
TEST(ViewModelScreenModel, CollapsedChartsSurviveASaveAndARestart) {
    HiveloConfiguration saved;
    {
        // The inner scope ends the first environment, its model and its section before the second
        // environment starts.
        ViewModelEnvironment env;
        auto& vm = env.start();
        // Precondition: a fresh configuration shows the sparklines; otherwise the click below
        // would expand rather than collapse and prove nothing.
        ASSERT_TRUE(vm.config().showLiveSparklines);
        ViewModelScreenModel model(vm);
        LiveTelemetryChartsSection section(model);
        ASSERT_TRUE(section.tileGrid()->isVisibleTo(&section));

        // One click on the toggle must both flip the view model's configuration and reach the save
        // path, which is checked through savedConfig before any event is processed.
        QTest::mouseClick(section.toggleButton(), Qt::LeftButton);
        EXPECT_FALSE(vm.config().showLiveSparklines);
        ASSERT_TRUE(env.savedConfig());
        EXPECT_FALSE(env.savedConfig()->showLiveSparklines);
        // The grid's visibility is checked only after events run, because the section follows the
        // published state on a later pass.
        QApplication::processEvents();
        EXPECT_FALSE(section.tileGrid()->isVisibleTo(&section));
        // Loading through the store from the state folder checks what reached the file, not only
        // what the environment recorded.
        saved = RAMConfigStore(env.stateFolder()).loadConfig();
    }
    EXPECT_FALSE(saved.showLiveSparklines);

    // The next start reads the same file and shows the section collapsed.
    ViewModelEnvironment env;
    // Written before start, so the view model loads it as its first configuration.
    env.writeConfig(saved);
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    LiveTelemetryChartsSection section(model);
    EXPECT_FALSE(section.tileGrid()->isVisibleTo(&section));
}

TEST(ViewModelScreenModel, CardsFollowThePublishedState) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    int changes = 0;
    // Counts each stateChanged the screen model relays; two changes to the view model, language
    // and snapshot, must give at least two.
    QObject::connect(&model, &StudioScreenModel::stateChanged, [&] { ++changes; });
    PhysicalMemoryCard card(model);

    vm.setLanguage(quil::QuilLanguage::tr);
    VirtualMemorySnapshot snapshot = vm.snapshot();
    snapshot.pressureLevel = MemoryPressureLevel::critical;
    vm.setSnapshot(snapshot);
    EXPECT_GE(changes, 2);
    QApplication::processEvents();
    // The Turkish label for critical pressure shows that both the language and the pressure level
    // reached the card.
    EXPECT_EQ(card.findChild<CapsuleBadge*>("pressurePill")->text(), "Kritik Basınç");
    EXPECT_EQ(model.snapshot(), vm.snapshot());
    EXPECT_EQ(model.language(), quil::QuilLanguage::tr);
}

// The offload tab and the budget card write through the view model, which saves what they set.
TEST(ViewModelScreenModel, OffloadModeAndBudgetRulesReachTheSavedConfiguration) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    ViewModelScreenModel model(vm);
    OffloadEngineCard engine(model);
    // The third mode card selects deep swap offload; picking a mode also sets the custom target to
    // that mode's default from dynamicLimits, and both are saved.
    engine.modeCards()[2]->click();
    EXPECT_EQ(vm.selectedOffloadMode(), OffloadMode::deepSwapOffload);
    const auto deepDefault = vm.dynamicLimits().deepOffloadDefaultMB;
    EXPECT_EQ(vm.customOffloadTargetMB(), static_cast<double>(deepDefault));
    ASSERT_TRUE(env.savedConfig());
    EXPECT_EQ(env.savedConfig()->selectedOffloadMode, OffloadMode::deepSwapOffload);
    EXPECT_EQ(env.savedConfig()->customOffloadTargetMB, deepDefault);

    AppBudgetRulesCard card(model);
    // With no scanned application the card shows a name field instead of a picker, and the steps
    // below depend on that field.
    ASSERT_FALSE(card.showsPicker());  // no application has been scanned yet
    // A name with spaces and capitals: the stored rule keeps a trimmed display name, a lower-cased
    // id and a 4096 MB budget that the test never sets.
    card.nameField()->setText(" Firefox ");
    card.addButton()->click();
    ASSERT_EQ(vm.config().appBudgetRules.size(), 1u);
    const AppMemoryBudgetRule rule = vm.config().appBudgetRules.front();
    EXPECT_EQ(rule.groupID, "firefox");
    EXPECT_EQ(rule.displayName, "Firefox");
    EXPECT_EQ(rule.maxMemoryMB, 4096);
    // Rule rows follow the published configuration, so events run before the rows are read.
    QApplication::processEvents();
    ASSERT_EQ(card.ruleRows().size(), 1u);
    // Switching the rule off keeps it in the list with isEnabled cleared; the delete below empties
    // the list, and that empty list is saved.
    card.ruleRows()[0]->enableSwitch()->click();
    EXPECT_FALSE(vm.config().appBudgetRules.front().isEnabled);
    QApplication::processEvents();
    card.ruleRows()[0]->deleteButton()->click();
    EXPECT_TRUE(vm.config().appBudgetRules.empty());
    ASSERT_TRUE(env.savedConfig());
    EXPECT_TRUE(env.savedConfig()->appBudgetRules.empty());
}

}  // namespace

// The Rules & Settings tab bound to the view model (fakes, virtual time): a profile tap applies,
// saves, confirms and refreshes; a control that breaks the profile's values clears its check mark
// for good; a login item that cannot be registered leaves the switch off and the file alone; and
// the exports write through the save dialog, or nothing when it is cancelled.
#include "Hivelo/ViewModel/ViewModelEnvironment.h"

#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "Hivelo/Screens/Shared/ViewModelScreenModel.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Look/QuilButton.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <filesystem>

namespace {

using namespace hivelo;
using viewmodeltest::ViewModelEnvironment;

// Members are built in the order they are declared: the environment first, then the view model it
// starts, the screen model over it, and last the view.
struct SettingsOnViewModel {
    ViewModelEnvironment env;
    RAMStudioViewModel& vm = env.start();
    ViewModelScreenModel model{vm};
    SettingsAndRulesView view{model};

    // Runs the tasks the fake scheduler has ready, then the Qt events they post, so a click's
    // whole effect is done before the test checks it.
    void settle() {
        env.scheduler->runReady();
        QApplication::processEvents();
    }
    // Clicks every button that shows the profile, then settles.
    void tapProfile(QuilWorkloadProfile profile) {
        for (auto* button : view.profilesCard()->profileButtons())
            if (button->profile() == profile) button->click();
        settle();
    }
    // Segments count from 0; 1 is 2 s and 3 is 5 s.
    void chooseInterval(std::size_t segment) {
        view.generalCard()->intervalPicker()->segments()[segment]->click();
        settle();
    }
    // Lists the profiles whose button shows a check mark; one entry means exactly one profile is
    // marked.
    std::vector<QuilWorkloadProfile> checkmarked() const {
        std::vector<QuilWorkloadProfile> profiles;
        for (auto* button : view.profilesCard()->profileButtons())
            if (button->showsCheckmark()) profiles.push_back(button->profile());
        return profiles;
    }
};

// A tap records the profile, saves it, shows a toast and adds a tick whose scan flag is set; the
// saved file must equal the live config.
TEST(SettingsOnTheViewModel, AProfileTapSavesConfirmsAndRefreshesWithAForcedScan) {
    SettingsOnViewModel s;
    const std::size_t ticksBefore = s.env.ticks().size();
    s.tapProfile(QuilWorkloadProfile::aiHeavyCompute);
    EXPECT_EQ(s.vm.config().activeWorkloadProfile, QuilWorkloadProfile::aiHeavyCompute);
    EXPECT_EQ(s.vm.toastMessage(), "Applied profile: AI / Heavy RAM");
    ASSERT_GT(s.env.ticks().size(), ticksBefore);
    EXPECT_TRUE(s.env.ticks().back().scanned);
    const auto saved = s.env.savedConfig();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, s.vm.config());
    // The values the AI / Heavy RAM profile brings: a 35 GB swap reserve and a 72% trigger.
    EXPECT_EQ(saved->swapHeadroomReserveGB, 35);
    EXPECT_EQ(s.checkmarked(), (std::vector<QuilWorkloadProfile>{QuilWorkloadProfile::aiHeavyCompute}));
    EXPECT_EQ(s.view.autoFreezeCard()->triggerLabel()->text(), "Trigger RAM Threshold: 72%");
}

// A 5 s interval clears the mark of balanced and developerIDE but keeps the mark of quietBattery.
TEST(SettingsOnTheViewModel, AnIntervalThatBreaksTheProfileClearsItsCheckMarkForGood) {
    const struct {
        QuilWorkloadProfile profile;
        bool clearedBy5s;
    } cases[] = {
        {QuilWorkloadProfile::balanced, true},
        {QuilWorkloadProfile::developerIDE, true},
        {QuilWorkloadProfile::quietBattery, false},
    };
    for (const auto& c : cases) {
        SettingsOnViewModel s;
        s.tapProfile(c.profile);
        ASSERT_EQ(s.checkmarked().size(), 1u);
        s.chooseInterval(3);  // 5s
        EXPECT_EQ(s.vm.config().sampleIntervalSeconds, 5.0);
        EXPECT_EQ(s.vm.config().activeWorkloadProfile.has_value(), !c.clearedBy5s) << rawValue(c.profile);
        EXPECT_EQ(s.checkmarked().empty(), c.clearedBy5s) << rawValue(c.profile);
        // Whether the mark stays or goes, the saved file agrees with the live config.
        EXPECT_EQ(s.env.savedConfig()->activeWorkloadProfile, s.vm.config().activeWorkloadProfile);
        if (!c.clearedBy5s) continue;
        // Only a tap records a profile: matching values again do not bring the mark back.
        s.chooseInterval(1);  // 2s
        // Going back to 2 s leaves the profile unset, and the mark stays off.
        EXPECT_FALSE(s.vm.config().activeWorkloadProfile.has_value());
        EXPECT_TRUE(s.checkmarked().empty());
    }
}

// Registration fails because the test runner is the running program.
TEST(SettingsOnTheViewModel, AFailedLoginItemLeavesTheSwitchOffTheFileAloneAndSaysWhy) {
    SettingsOnViewModel s;
    // No Hivelo executable to register: the test runner is running.
    auto* login = s.view.generalCard()->launchAtLoginToggle();
    const auto before = s.env.savedConfig();
    login->click();
    s.settle();
    EXPECT_FALSE(s.vm.isLaunchAtLoginEnabled());
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(s.vm.config().launchAtLogin);
    // The saved config is the same before and after the click, so the failed registration saved
    // nothing.
    EXPECT_EQ(s.env.savedConfig(), before);
    EXPECT_TRUE(s.vm.toastIsError());
    EXPECT_EQ(s.vm.toastMessage(), "Hivelo application not found for login registration.");
}

// The dialog lambda reads answer by reference, so changing answer between clicks changes where the
// next export goes, or cancels it.
TEST(SettingsOnTheViewModel, ExportsWriteWhereTheDialogSaysAndNothingOnCancel) {
    SettingsOnViewModel s;
    const std::filesystem::path csv = s.env.home.path() / "exports" / "history.csv";
    const std::filesystem::path json = s.env.home.path() / "exports" / "report.json";
    // The exports folder is made before any export, so the folder itself exists whatever the
    // exports do.
    std::filesystem::create_directories(csv.parent_path());
    std::optional<std::filesystem::path> answer = csv;
    s.view.setSaveDialog([&](const SettingsSaveRequest&) { return answer; });

    s.view.paletteCard()->exportCSVButton()->click();
    s.settle();
    ASSERT_TRUE(std::filesystem::exists(csv));
    EXPECT_FALSE(platform::testing::readTextFile(csv).empty());
    EXPECT_EQ(s.vm.toastMessage(), "Exported CSV report");

    answer.reset();
    s.view.paletteCard()->exportJSONButton()->click();
    s.settle();
    // After the cancel, no report was written, and the folder holds only the CSV file.
    EXPECT_FALSE(std::filesystem::exists(json));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(csv.parent_path()), {}), 1);

    answer = json;
    s.view.paletteCard()->exportJSONButton()->click();
    s.settle();
    // The third export writes a JSON report that holds an "appVersion" key.
    EXPECT_NE(platform::testing::readTextFile(json).find("\"appVersion\""), std::string::npos);
}

}  // namespace

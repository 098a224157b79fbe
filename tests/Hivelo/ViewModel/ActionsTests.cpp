// The small operations of the screens: alerts, the interface language, launching at login, the
// memory baseline and its report on the clipboard, the suite's other applications, and the
// buttons of the workload insights and the memory advisor.
#include "OperationBench.h"

#include "HiveloCore/Insights/MemorySnapshotDiffEngine.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using hivelo::HeavyWorkloadActionKind;
using hivelo::HeavyWorkloadInsight;
using hivelo::MemoryAlertEvent;
using hivelo::MemoryAlertKind;
using hivelo::RAMStudioTab;
using platform::MainAppLoginStatus;
using quil::QuilLanguage;
using viewmodeltest::OperationBench;
using viewmodeltest::Toast;

namespace {

// Records the file name of each desktop entry it is asked to open and answers with accept, so a
// test can make the launch fail; the second argument is ignored.
class RecordingLauncher final : public quil::QuilSuiteAppLauncher {
public:
    bool open(const std::filesystem::path& desktopEntry, bool) override {
        opened.push_back(desktopEntry.filename().string());
        return accept;
    }
    std::vector<std::string> opened;
    bool accept = true;
};

// A minimal desktop entry under the bench's own data home, which is what makes the view model
// count the companion app as installed.
void installHulvane(const OperationBench& bench) {
    platform::testing::writeTextFile(bench.env.home.dataHome() / "applications" / "com.nivaro.hulvane.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Hulvane\nExec=/usr/bin/true\n");
}

// Only the action kind and the command are set; every other field keeps its default.
HeavyWorkloadInsight insight(HeavyWorkloadActionKind kind, std::optional<std::string> command) {
    HeavyWorkloadInsight result;
    result.actionKind = kind;
    result.shellCommand = std::move(command);
    return result;
}

// Dismissing compares by value and keeps the order of the rest; a second dismiss of the same alert
// changes nothing.
TEST(ViewModelActions, DismissingRemovesOneAlertAndClearingEmptiesTheList) {
    OperationBench bench;
    auto& vm = bench.vm();
    const auto at = bench.env.scheduler->now();
    const MemoryAlertEvent a(MemoryAlertKind::criticalPressure, at, "A", "", "", "");
    const MemoryAlertEvent b(MemoryAlertKind::swapThrashing, at, "B", "", "", "");
    const MemoryAlertEvent c(MemoryAlertKind::lowSSDSwapSpace, at, "C", "", "", "");
    vm.setActiveAlerts({a, b, c});
    vm.dismissAlert(b);
    EXPECT_EQ(vm.activeAlerts(), (std::vector<MemoryAlertEvent>{a, c}));
    vm.dismissAlert(b);
    EXPECT_EQ(vm.activeAlerts(), (std::vector<MemoryAlertEvent>{a, c}));
    vm.clearAllAlerts();
    EXPECT_TRUE(vm.activeAlerts().empty());
}

// Toggling goes from tr to en and from de or en to tr; each case checks the view model, the kit's
// current language, the configuration and the saved copy.
TEST(ViewModelActions, LanguageToggleAndChoiceAreRememberedInTheConfiguration) {
    const struct Case {
        QuilLanguage from;
        QuilLanguage to;
    } cases[] = {{QuilLanguage::de, QuilLanguage::tr}, {QuilLanguage::tr, QuilLanguage::en}, {QuilLanguage::en, QuilLanguage::tr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(quil::rawValue(c.from)));
        OperationBench bench;
        bench.vm().setLanguage(c.from);
        bench.vm().toggleLanguage();
        EXPECT_EQ(bench.vm().language(), c.to);
        EXPECT_EQ(quil::language::current(), c.to);
        EXPECT_EQ(bench.vm().config().preferredLanguage, c.to);
        EXPECT_EQ(bench.env.savedConfig()->preferredLanguage, c.to);
    }

    OperationBench bench;
    bench.vm().chooseLanguage(QuilLanguage::fr);
    EXPECT_EQ(bench.vm().language(), QuilLanguage::fr);
    EXPECT_EQ(bench.vm().config().preferredLanguage, QuilLanguage::fr);
    // The menu's system entry: the kit keeps following the system, the configuration names none.
    quil::language::applyFollowSystem([&] { bench.vm().chooseLanguage(QuilLanguage::de); });
    EXPECT_TRUE(quil::language::isFollowingSystem());
    EXPECT_EQ(bench.vm().language(), QuilLanguage::de);
    EXPECT_FALSE(bench.vm().config().preferredLanguage);
}

TEST(ViewModelActions, LaunchAtLoginFollowsWhatTheServiceReports) {
    // before is the service's status before the switch; applicationFound and unregisterRefused
    // shape the fake service; enabledAfter and toast are what must follow.
    const struct Case {
        const char* name;
        bool wanted;
        MainAppLoginStatus before;
        bool applicationFound;
        bool unregisterRefused;
        bool enabledAfter;
        Toast toast;
    } cases[] = {
        {"enabled", true, MainAppLoginStatus::notRegistered, true, false, true, {"Launch at Login enabled", false}},
        {"disabled", false, MainAppLoginStatus::enabled, true, false, false, {"Launch at Login disabled", false}},
        // Removal refused: still in force, so the switch snaps back on with the generic text.
        {"removal refused", false, MainAppLoginStatus::enabled, true, true, true,
         {"Could not update Launch at Login setting", true}},
        {"no application", true, MainAppLoginStatus::notRegistered, false, false, false,
         {"Hivelo application not found for login registration.", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationBench bench;
        bench.env.loginItems.setStatus(c.before);
        // Registering always leaves the service enabled, so only the missing application path or
        // the refused removal can make a case fail.
        bench.env.loginItems.setStatusAfterRegister(MainAppLoginStatus::enabled);
        // Without a running application path there is nothing to register.
        if (c.applicationFound) bench.env.loginItems.setRunningApplicationPath("/opt/tests/hivelo");
        if (c.unregisterRefused) bench.env.loginItems.setUnregisterFailure(EPERM);
        // The configuration starts agreeing with the service, so a save happens only when the
        // outcome differs.
        bench.vm().modifyConfig([&](hivelo::HiveloConfiguration& config) { config.launchAtLogin = c.before == MainAppLoginStatus::enabled; });
        // Drops toasts left by setup, so only the switch's single toast is compared.
        bench.toasts.clear();

        bench.vm().setLaunchAtLogin(c.wanted);

        EXPECT_EQ(bench.vm().isLaunchAtLoginEnabled(), c.enabledAfter);
        EXPECT_EQ(bench.vm().config().launchAtLogin, c.enabledAfter);
        // Saved only when it changed.
        if (c.enabledAfter != (c.before == MainAppLoginStatus::enabled)) {
            EXPECT_EQ(bench.env.savedConfig()->launchAtLogin, c.enabledAfter);
        }
        EXPECT_EQ(bench.toasts, std::vector<Toast>{c.toast});
    }
}

TEST(ViewModelActions, BaselineCaptureClearAndMarkdownCopy) {
    OperationBench bench;
    auto& vm = bench.vm();
    // Turkish, so the toasts and the report must come out translated.
    vm.setLanguage(QuilLanguage::tr);

    // Nothing to copy yet: the clipboard keeps what it had.
    vm.copyDiffMarkdownReport();
    EXPECT_EQ(bench.toasts.back(), (Toast{"Fark raporu kopyalamak için önce referans görüntü alın", true}));
    EXPECT_TRUE(bench.pasteboard->calls.empty());

    // A baseline taken at the same moment as the live data gives a report with no growers and no
    // shrinkers.
    vm.captureMemoryBaseline();
    ASSERT_TRUE(vm.memoryBaseline());
    ASSERT_TRUE(vm.latestDiffReport());
    EXPECT_TRUE(vm.latestDiffReport()->topGrowers.empty());
    EXPECT_TRUE(vm.latestDiffReport()->topShrinkers.empty());
    EXPECT_EQ(bench.toasts.back(), (Toast{"Referans görüntü alındı — canlı bellek farkı takibi başladı", false}));
    // The log line counts the groups and formats the snapshot's used RAM and used swap with the
    // byte formatter.
    EXPECT_EQ(bench.env.logMessages("forensics").back(),
              "Captured memory baseline snapshot (" + std::to_string(vm.appGroups().size()) + " groups, RAM " +
                  quil::QuilByteFormatter::format(vm.snapshot().usedBytes) + ", Swap " +
                  quil::QuilByteFormatter::format(vm.snapshot().swapUsedBytes) + ")");

    vm.copyDiffMarkdownReport();
    // Copying clears the pasteboard and then sets it, in that order, with the report the diff
    // engine builds in Turkish.
    EXPECT_EQ(bench.pasteboard->calls, (std::vector<std::string>{"clear", "set"}));
    EXPECT_EQ(bench.pasteboard->text,
              hivelo::MemorySnapshotDiffEngine::makeMarkdownReport(*vm.latestDiffReport(), QuilLanguage::tr));
    EXPECT_NE(bench.pasteboard->text->find("Bellek"), std::string::npos);
    EXPECT_EQ(bench.toasts.back(), (Toast{"Bellek Farkı Markdown raporu panoya kopyalandı", false}));
    EXPECT_EQ(bench.env.logMessages("forensics").back(), "Copied memory diff Markdown report to clipboard");

    // Clearing drops both the baseline and its report.
    vm.clearMemoryBaseline();
    EXPECT_FALSE(vm.memoryBaseline());
    EXPECT_FALSE(vm.latestDiffReport());
    EXPECT_EQ(bench.toasts.back(), (Toast{"Anlık görüntü karşılaştırması temizlendi", false}));
}

TEST(ViewModelActions, CopyingWithoutAClipboardIsAnErrorNotASuccess) {
    OperationBench bench;
    // With no pasteboard the copy reports an error toast instead of a success.
    bench.vm().setPasteboard(nullptr);
    bench.vm().copyShellCommand("ollama ps");
    EXPECT_EQ(bench.toasts.back(), (Toast{"The clipboard is not available", true}));
}

// The launcher override is installed before the bench is built, so the view model uses it.
TEST(ViewModelActions, CompanionAppsOpenOnlyWhenInstalled) {
    RecordingLauncher launcher;
    platform::ScopedOverride<quil::QuilSuiteAppLauncher> launcherOverride(launcher);
    OperationBench bench;
    auto& vm = bench.vm();

    vm.openCompanionApp(quil::QuilSuiteApp::hulvane);
    EXPECT_EQ(bench.toasts.back(), (Toast{"Hulvane is not installed (no desktop entry found)", true}));
    EXPECT_TRUE(launcher.opened.empty());
    // A missing entry gives an error toast and leaves both the launcher and the suite log
    // untouched.
    EXPECT_TRUE(bench.env.logMessages("suite").empty());

    installHulvane(bench);
    vm.openCompanionApp(quil::QuilSuiteApp::hulvane);
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"com.nivaro.hulvane.desktop"});
    EXPECT_EQ(bench.env.logMessages("suite").back(), "Launched companion app Hulvane");

    launcher.accept = false;
    // A refused launch gives an error toast and adds no second log line.
    vm.openCompanionApp(quil::QuilSuiteApp::hulvane);
    EXPECT_EQ(bench.toasts.back(), (Toast{"Could not open Hulvane", true}));
    EXPECT_EQ(bench.env.logMessages("suite").size(), 1u);
}

TEST(ViewModelActions, InsightButtons) {
    // For each kind of insight: the tab selected afterwards, what lands on the pasteboard, the
    // toasts and the desktop entries launched; tabs not listed stay on overview.
    const struct Case {
        const char* name;
        HeavyWorkloadActionKind kind;
        std::optional<std::string> command;
        bool hulvaneInstalled;
        QuilLanguage language;
        RAMStudioTab tab;
        std::optional<std::string> copied;
        std::vector<Toast> toasts;
        std::vector<std::string> launched;
    } cases[] = {
        {"command", HeavyWorkloadActionKind::copyCommand, "docker stats", false, QuilLanguage::en, RAMStudioTab::overview,
         "docker stats", {{"Copied command: docker stats", false}}, {}},
        {"no command", HeavyWorkloadActionKind::copyCommand, std::nullopt, false, QuilLanguage::en,
         RAMStudioTab::appFreezer, std::nullopt, {}, {}},
        {"empty command", HeavyWorkloadActionKind::copyCommand, "", false, QuilLanguage::en, RAMStudioTab::overview, "",
         {{"Copied command: ", false}}, {}},
        {"hulvane installed", HeavyWorkloadActionKind::openHulvane, "docker stats", true, QuilLanguage::en,
         RAMStudioTab::overview, std::nullopt, {}, {"com.nivaro.hulvane.desktop"}},
        {"hulvane missing, command", HeavyWorkloadActionKind::openHulvane, "docker stats", false, QuilLanguage::tr,
         RAMStudioTab::overview, "docker stats", {{"Komut kopyalandı: docker stats", false}}, {}},
        {"hulvane missing, nothing", HeavyWorkloadActionKind::openHulvane, std::nullopt, false, QuilLanguage::tr,
         RAMStudioTab::overview, std::nullopt, {{"Hulvane kurulu değil (masaüstü girdisi bulunamadı)", true}}, {}},
        {"disk lab", HeavyWorkloadActionKind::openDiskLab, std::nullopt, false, QuilLanguage::en, RAMStudioTab::diskLab,
         std::nullopt, {}, {}},
        {"freezer", HeavyWorkloadActionKind::openAppFreezer, std::nullopt, false, QuilLanguage::en,
         RAMStudioTab::appFreezer, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLauncher launcher;
        // A fresh launcher and override per case, so launches never carry over.
        platform::ScopedOverride<quil::QuilSuiteAppLauncher> launcherOverride(launcher);
        OperationBench bench;
        if (c.hulvaneInstalled) installHulvane(bench);
        bench.vm().setLanguage(c.language);
        bench.toasts.clear();

        bench.vm().performWorkloadInsightAction(insight(c.kind, c.command));

        EXPECT_EQ(bench.vm().selectedTab(), c.tab);
        EXPECT_EQ(bench.pasteboard->text, c.copied);
        EXPECT_EQ(bench.toasts, c.toasts);
        EXPECT_EQ(launcher.opened, c.launched);
    }
}

TEST(ViewModelActions, AdvisorOffloadSwitchesTabButNeverStartsASecondWave) {
    OperationBench bench;
    auto& vm = bench.vm();
    // Holding detached work keeps the first offload running, so the advisor meets a wave in
    // progress.
    bench.env.scheduler->holdDetachedWork(true);
    vm.runOffload(hivelo::OffloadMode::gentleFreeze, 256);
    ASSERT_TRUE(vm.isOffloading());
    const auto held = bench.env.scheduler->heldDetachedWorkCount();
    hivelo::MemoryAdvisorSummary summary = vm.advisorSummary();
    summary.action = hivelo::MemoryAdvisorAction::runBalancedOffload;
    vm.setAdvisorSummary(summary);

    // While offloading, the balanced-offload action only switches to the activeOffload tab; the
    // unchanged held count shows no second wave was queued.
    vm.executeAdvisorAction();

    EXPECT_EQ(vm.selectedTab(), RAMStudioTab::activeOffload);
    EXPECT_EQ(bench.env.scheduler->heldDetachedWorkCount(), held);
    // Cancels, releases the held work and runs it, so nothing is left pending when the bench is
    // destroyed.
    vm.cancelOffload();
    bench.env.scheduler->holdDetachedWork(false);
    bench.env.scheduler->runReady();
}

}  // namespace

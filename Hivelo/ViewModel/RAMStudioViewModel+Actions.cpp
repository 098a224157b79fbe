// The small operations the screens call directly: alerts, the interface language, launching at
// login, the memory baseline and its report, the suite's other applications, and the buttons
// of the workload insights and the memory advisor.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Insights/MemorySnapshotDiffEngine.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"

#include <algorithm>
#include <string>
#include <utility>

namespace hivelo {

// Answers false after an error toast when no pasteboard is set, so callers can stop before logging
// or toasting success; otherwise the clipboard contents are replaced by the text.
bool RAMStudioViewModel::copyToPasteboard(const std::string& text) {
    if (!pasteboard_) {
        showToast(t("The clipboard is not available", "Pano kullanılamıyor"), true);
        return false;
    }
    pasteboard_->clearContents();
    pasteboard_->setString(text);
    return true;
}

// MARK: Alerts

void RAMStudioViewModel::dismissAlert(const MemoryAlertEvent& alert) {
    // Filters a copy and publishes it through the setter instead of erasing in place, so the
    // change is signalled; matching is by id, so every listed alert with that id goes.
    std::vector<MemoryAlertEvent> alerts = activeAlerts_;
    std::erase_if(alerts, [&](const MemoryAlertEvent& listed) { return listed.id == alert.id; });
    setActiveAlerts(std::move(alerts));
}

// The monitor's cooldowns stay, so a cleared alert returns only when it may fire again.
void RAMStudioViewModel::clearAllAlerts() { setActiveAlerts({}); }

// MARK: Language

void RAMStudioViewModel::chooseLanguage(quil::QuilLanguage language) {
    // The view model's language is set before the kit's current language, and only then is the
    // choice written to the configuration.
    setLanguage(language);
    quil::language::setCurrent(language);
    // Inside the menu's follow-system entry the kit keeps the system setting as its preference.
    const bool following = quil::language::isFollowingSystem();
    modifyConfig([&](HiveloConfiguration& c) {
        // While the kit follows the system, no preferred language is stored, so the next launch
        // keeps following the system setting.
        c.preferredLanguage = following ? std::nullopt : std::optional<quil::QuilLanguage>(language);
    });
}

void RAMStudioViewModel::toggleLanguage() {
    // Flips between the two languages; from any value other than Turkish it goes to Turkish.
    // Unlike chooseLanguage, it always stores the choice, which ends a follow-system preference in
    // the configuration.
    const quil::QuilLanguage next = language_ == quil::QuilLanguage::tr ? quil::QuilLanguage::en : quil::QuilLanguage::tr;
    setLanguage(next);
    quil::language::setCurrent(next);
    modifyConfig([next](HiveloConfiguration& c) { c.preferredLanguage = next; });
}

// MARK: Launch at login

void RAMStudioViewModel::setLaunchAtLogin(bool enabled) {
    // The service answers what is in force and whether the request succeeded; the two can differ,
    // for example a failed enable leaves isEnabled false.
    const LoginItemUpdateResult result = services_->loginItemService->setEnabled(enabled);
    // The switch follows what is in force, whatever was asked.
    setIsLaunchAtLoginEnabled(result.isEnabled);
    // The configuration is written only when its stored value differs from the outcome, so a call
    // that changes nothing saves nothing.
    if (config_.launchAtLogin != result.isEnabled)
        modifyConfig([&](HiveloConfiguration& c) { c.launchAtLogin = result.isEnabled; });
    if (result.succeeded) {
        showToast(result.isEnabled ? t("Launch at Login enabled", "Oturum açılışında başlatma etkinleştirildi")
                                   : t("Launch at Login disabled", "Oturum açılışında başlatma kapatıldı"),
                  false);
        return;
    }
    // The service's own error text when it gives one, otherwise a generic message.
    showToast(result.errorMessage ? *result.errorMessage
                                  : t("Could not update Launch at Login setting", "Başlangıç ayarı güncellenemedi"),
              true);
}

// MARK: Memory baseline

void RAMStudioViewModel::captureMemoryBaseline() {
    // The baseline and the first report use the same snapshot and groups, so right after capture
    // the report compares the baseline with the very state it was taken from.
    const MemoryBaselineSnapshot baseline = MemorySnapshotDiffEngine::captureBaseline(snapshot_, appGroups_, now());
    setMemoryBaseline(baseline);
    setLatestDiffReport(MemorySnapshotDiffEngine::compare(baseline, snapshot_, appGroups_, kDiffMinimumDeltaBytes,
                                                          kDiffMaxRowsPerDirection, now()));
    log("forensics", "Captured memory baseline snapshot (" + std::to_string(appGroups_.size()) + " groups, RAM " +
                         quil::QuilByteFormatter::format(snapshot_.usedBytes) + ", Swap " +
                         quil::QuilByteFormatter::format(snapshot_.swapUsedBytes) + ")");
    showToast(t("Baseline captured — live memory diff tracking started",
                "Referans görüntü alındı — canlı bellek farkı takibi başladı"),
              false);
}

void RAMStudioViewModel::clearMemoryBaseline() {
    // Clearing both means copyDiffMarkdownReport refuses until a new baseline is captured.
    setMemoryBaseline(std::nullopt);
    setLatestDiffReport(std::nullopt);
    showToast(t("Cleared snapshot baseline", "Anlık görüntü karşılaştırması temizlendi"), false);
}

void RAMStudioViewModel::copyDiffMarkdownReport() {
    // With no report yet there is nothing to copy; an error toast asks for a baseline first.
    if (!latestDiffReport_) {
        showToast(t("Take a baseline snapshot first to export a diff report",
                    "Fark raporu kopyalamak için önce referans görüntü alın"),
                  true);
        return;
    }
    // A failed copy has already shown its own toast, so it returns without logging or a success
    // toast.
    if (!copyToPasteboard(MemorySnapshotDiffEngine::makeMarkdownReport(*latestDiffReport_, language_))) return;
    log("forensics", "Copied memory diff Markdown report to clipboard");
    showToast(t("Copied Snapshot Diff Markdown report to clipboard", "Bellek Farkı Markdown raporu panoya kopyalandı"),
              false);
}

// MARK: Companion applications and buttons

void RAMStudioViewModel::openCompanionApp(quil::QuilSuiteApp app) {
    const std::string name(quil::rawValue(app));
    if (!quil::suiteApp::isInstalled(app)) {
        // Installed means a desktop entry in the applications folders; there is no Applications folder here.
        showToast(t(name + " is not installed (no desktop entry found)",
                    name + " kurulu değil (masaüstü girdisi bulunamadı)"),
                  true);
        return;
    }
    // A launch the desktop refused is no launch.
    if (!quil::suiteApp::launch(app)) {
        showToast(t("Could not open " + name, name + " açılamadı"), true);
        return;
    }
    log("suite", "Launched companion app " + name);
}

void RAMStudioViewModel::performWorkloadInsightAction(const HeavyWorkloadInsight& insight) {
    switch (insight.actionKind) {
        case HeavyWorkloadActionKind::copyCommand:
            // With a shell command, the command is copied; without one the App Freezer tab is
            // opened instead.
            if (insight.shellCommand) copyShellCommand(*insight.shellCommand);
            else setSelectedTab(RAMStudioTab::appFreezer);
            break;
        case HeavyWorkloadActionKind::freezeBrowserTabs: freezeIdleBrowserRenderers(kInsightRendererMinimumMB); break;
        case HeavyWorkloadActionKind::openHulvane:
            // The companion app is launched when installed; otherwise the insight's command is
            // copied, and with neither, openCompanionApp shows the not-installed toast.
            if (quil::suiteApp::isInstalled(quil::QuilSuiteApp::hulvane)) {
                if (quil::suiteApp::launch(quil::QuilSuiteApp::hulvane))
                    log("suite", "Opened Hulvane for container workload inspection");
                else
                    showToast(t("Could not open Hulvane", "Hulvane açılamadı"), true);
            } else if (insight.shellCommand) {
                copyShellCommand(*insight.shellCommand);
            } else {
                openCompanionApp(quil::QuilSuiteApp::hulvane);
            }
            break;
        case HeavyWorkloadActionKind::openDiskLab: setSelectedTab(RAMStudioTab::diskLab); break;
        case HeavyWorkloadActionKind::openAppFreezer: setSelectedTab(RAMStudioTab::appFreezer); break;
    }
}

void RAMStudioViewModel::executeAdvisorAction() {
    // Acts on the summary as it stands at the call; the none action does nothing.
    switch (advisorSummary_.action) {
        case MemoryAdvisorAction::none: break;
        case MemoryAdvisorAction::freezeTopIdle: freezeTopIdleApps(kAdvisorFreezeLimit); break;
        case MemoryAdvisorAction::runBalancedOffload:
            // The offload tab is selected first, then a balanced-pulse run toward the advisor's
            // target starts.
            setSelectedTab(RAMStudioTab::activeOffload);
            runOffload(OffloadMode::balancedPulse, kAdvisorOffloadTargetMB);
            break;
        case MemoryAdvisorAction::openDiskLab: setSelectedTab(RAMStudioTab::diskLab); break;
    }
}

}  // namespace hivelo

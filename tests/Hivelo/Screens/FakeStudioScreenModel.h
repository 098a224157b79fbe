#pragma once
// The screens' model scripted by a test: state is set directly, publish() reports the change as
// the view model would, and every operation is recorded instead of carried out.
#include "Hivelo/Screens/StudioScreenModel.h"

#include <map>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace screenstest {

class FakeStudioScreenModel final : public hivelo::StudioScreenModel {
public:
    quil::QuilLanguage languageValue = quil::QuilLanguage::en;
    hivelo::VirtualMemorySnapshot snapshotValue;
    std::vector<hivelo::MemoryHistoryPoint> historyValue;
    hivelo::HiveloConfiguration configValue;

    // Every configuration handed to setConfig, in order.
    std::vector<hivelo::HiveloConfiguration> configWrites;

    quil::QuilLanguage language() const override { return languageValue; }
    const hivelo::VirtualMemorySnapshot& snapshot() const override { return snapshotValue; }
    const std::vector<hivelo::MemoryHistoryPoint>& history() const override { return historyValue; }
    const hivelo::HiveloConfiguration& config() const override { return configValue; }

    // Records the write and, like the view model, publishes the new configuration.
    void setConfig(hivelo::HiveloConfiguration config) override {
        configWrites.push_back(config);
        configValue = std::move(config);
        publish();
    }

    void publish() { Q_EMIT stateChanged(); }

    // The overview's advice, alerts, workloads and analysis cards.
    hivelo::MemoryAdvisorSummary advisorValue;
    std::vector<hivelo::MemoryAlertEvent> alertsValue;
    std::vector<hivelo::HeavyWorkloadInsight> workloadsValue;
    bool offloadingValue = false;
    std::set<quil::QuilSuiteApp> installedApps;
    std::int64_t neuralFootprintValue = 0;
    std::vector<hivelo::AppMemoryGroup> culpritsValue;
    hivelo::UnifiedMemoryFitReport aiFitValue;
    std::optional<hivelo::MemoryDiffReport> diffValue;

    // The operations called, in order, by name; the argument (an alert or insight id, a group id
    // or a command) after a colon.
    std::vector<std::string> calls;

    const hivelo::MemoryAdvisorSummary& advisorSummary() const override { return advisorValue; }
    const std::vector<hivelo::MemoryAlertEvent>& activeAlerts() const override { return alertsValue; }
    void setActiveAlerts(std::vector<hivelo::MemoryAlertEvent> alerts) override {
        calls.push_back("setActiveAlerts");
        alertsValue = std::move(alerts);
        publish();
    }
    const std::vector<hivelo::HeavyWorkloadInsight>& workloadInsights() const override { return workloadsValue; }
    bool isOffloading() const override { return offloadingValue; }
    bool isSuiteAppInstalled(quil::QuilSuiteApp app) const override { return installedApps.contains(app); }
    std::int64_t totalNeuralFootprintBytes() const override { return neuralFootprintValue; }
    std::vector<hivelo::AppMemoryGroup> topPagingCulprits() const override { return culpritsValue; }
    const hivelo::UnifiedMemoryFitReport& aiFitReport() const override { return aiFitValue; }
    const std::optional<hivelo::MemoryDiffReport>& latestDiffReport() const override { return diffValue; }

    void executeAdvisorAction() override { calls.push_back("executeAdvisorAction"); }
    // Removes by id, as the view model does.
    void dismissAlert(const hivelo::MemoryAlertEvent& alert) override {
        calls.push_back("dismissAlert:" + alert.id);
        std::erase_if(alertsValue, [&](const auto& a) { return a.id == alert.id; });
        publish();
    }
    void performWorkloadInsightAction(const hivelo::HeavyWorkloadInsight& insight) override {
        calls.push_back("performWorkloadInsightAction:" + insight.id);
    }
    void inspectGroup(const std::string& groupID) override { calls.push_back("inspectGroup:" + groupID); }
    void prepareForHeavyWorkload() override { calls.push_back("prepareForHeavyWorkload"); }
    void copyShellCommand(const std::string& command) override { calls.push_back("copyShellCommand:" + command); }
    void captureMemoryBaseline() override { calls.push_back("captureMemoryBaseline"); }
    void copyDiffMarkdownReport() override { calls.push_back("copyDiffMarkdownReport"); }
    void clearMemoryBaseline() override { calls.push_back("clearMemoryBaseline"); }

    // The App Freezer tab, its rows and the app memory inspector sheet.
    std::vector<hivelo::AppMemoryGroup> groupsValue;
    std::map<std::string, hivelo::AppMemoryTrend> trendsValue;
    int leakCountValue = 0;
    int rendererCountValue = 0;
    bool hasFrozenValue = false;
    std::set<std::string> overBudgetIDs;
    std::optional<std::string> inspectedIDValue;
    std::map<std::string, std::vector<hivelo::AppMemorySamplePoint>> samplesValue;

    const std::vector<hivelo::AppMemoryGroup>& appGroups() const override { return groupsValue; }
    const std::map<std::string, hivelo::AppMemoryTrend>& appTrends() const override { return trendsValue; }
    int suspectedLeakCount() const override { return leakCountValue; }
    int freezableBrowserRendererCount() const override { return rendererCountValue; }
    bool hasFrozenRecords() const override { return hasFrozenValue; }
    bool isOverBudget(const hivelo::AppMemoryGroup& group) const override { return overBudgetIDs.contains(group.id); }
    std::optional<hivelo::AppMemoryGroup> inspectedGroup() const override {
        for (const auto& g : groupsValue) {
            if (inspectedIDValue && g.id == *inspectedIDValue) return g;
        }
        return std::nullopt;
    }
    std::vector<hivelo::AppMemorySamplePoint> sampleHistory(const std::string& groupID) const override {
        auto found = samplesValue.find(groupID);
        return found == samplesValue.end() ? std::vector<hivelo::AppMemorySamplePoint>{} : found->second;
    }
    void closeInspector() override {
        calls.push_back("closeInspector");
        inspectedIDValue.reset();
        publish();
    }
    void freezeIdleBrowserRenderers(std::int64_t minimumMB) override {
        calls.push_back("freezeIdleBrowserRenderers:" + std::to_string(minimumMB));
    }
    void freezeTopIdleApps(int limit) override { calls.push_back("freezeTopIdleApps:" + std::to_string(limit)); }
    void thawAllFrozenApps() override { calls.push_back("thawAllFrozenApps"); }
    void refreshNow() override { calls.push_back("refreshNow"); }
    void freezeGroup(const hivelo::AppMemoryGroup& group) override { calls.push_back("freezeGroup:" + group.id); }
    void thawGroup(const hivelo::AppMemoryGroup& group) override { calls.push_back("thawGroup:" + group.id); }
    void freezeSingleProcess(const hivelo::ProcessMemoryRow& process, const hivelo::AppMemoryGroup& group) override {
        calls.push_back("freezeSingleProcess:" + std::to_string(process.pid) + ":" + group.id);
    }
    void thawSingleProcess(const hivelo::ProcessMemoryRow& process) override {
        calls.push_back("thawSingleProcess:" + std::to_string(process.pid));
    }
    void toggleWhitelist(const hivelo::AppMemoryGroup& group) override { calls.push_back("toggleWhitelist:" + group.id); }
    void copyAppForensicsMarkdown(const hivelo::AppMemoryGroup& group) override {
        calls.push_back("copyAppForensicsMarkdown:" + group.id);
    }
    // Updates the rule stored under the group id, else adds one, as the view model does.
    void upsertBudgetRule(const std::string& groupID, const std::string& displayName, std::int64_t maxMemoryMB,
                          hivelo::AppMemoryBudgetAction action) override {
        calls.push_back("upsertBudgetRule:" + groupID + ":" + std::to_string(maxMemoryMB));
        auto& rules = configValue.appBudgetRules;
        auto found = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.groupID == groupID; });
        if (found == rules.end()) {
            hivelo::AppMemoryBudgetRule rule;
            rule.id = "rule-" + groupID;
            rule.groupID = groupID;
            rules.push_back(rule);
            found = rules.end() - 1;
        }
        found->displayName = displayName;
        found->maxMemoryMB = maxMemoryMB;
        found->action = action;
        publish();
    }
    void removeBudgetRule(const std::string& id) override {
        calls.push_back("removeBudgetRule:" + id);
        std::erase_if(configValue.appBudgetRules, [&](const auto& r) { return r.id == id; });
        publish();
    }
    void killProcessTree(std::int32_t pid, const std::string& name, bool isProcess) override {
        calls.push_back(std::string(isProcess ? "killProcessTree:process:" : "killProcessTree:app:") +
                        std::to_string(pid) + ":" + name);
    }
    void inspectInVarnok(std::int32_t pid, const std::string& name) override {
        calls.push_back("inspectInVarnok:" + std::to_string(pid) + ":" + name);
    }
};

}  // namespace screenstest

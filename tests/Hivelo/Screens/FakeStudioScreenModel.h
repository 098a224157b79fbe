#pragma once
// The screens' model scripted by a test: state is set directly, publish() reports the change as
// the view model would, and every operation is recorded instead of carried out.
#include "Hivelo/Screens/StudioScreenModel.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace screenstest {

// Every override returns its backing field, mostly by reference, so a getter reflects a test's
// later assignment without rebuilding anything.
class FakeStudioScreenModel final : public hivelo::StudioScreenModel {
public:
    quil::QuilLanguage languageValue = quil::QuilLanguage::en;
    hivelo::VirtualMemorySnapshot snapshotValue;
    std::vector<hivelo::MemoryHistoryPoint> historyValue;
    // Tests may set this directly before building a view; setConfig replaces it as a whole.
    hivelo::HiveloConfiguration configValue;

    // Every configuration handed to setConfig, in order.
    std::vector<hivelo::HiveloConfiguration> configWrites;

    quil::QuilLanguage language() const override { return languageValue; }
    const hivelo::VirtualMemorySnapshot& snapshot() const override { return snapshotValue; }
    const std::vector<hivelo::MemoryHistoryPoint>& history() const override { return historyValue; }
    const hivelo::HiveloConfiguration& config() const override { return configValue; }

    // Records the write and, like the view model, publishes the new configuration.
    void setConfig(hivelo::HiveloConfiguration config) override {
        // Recorded before the move, so the history keeps a full copy of each written
        // configuration.
        configWrites.push_back(config);
        configValue = std::move(config);
        // Published after storing, so listeners reading config() during stateChanged see the new
        // value.
        publish();
    }

    // The only path by which state assigned directly by a test reaches views that already exist.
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
    // Answers from the `installedApps` set, so an app counts as installed only if the test
    // inserted it.
    bool isSuiteAppInstalled(quil::QuilSuiteApp app) const override { return installedApps.contains(app); }
    std::int64_t totalNeuralFootprintBytes() const override { return neuralFootprintValue; }
    std::vector<hivelo::AppMemoryGroup> topPagingCulprits() const override { return culpritsValue; }
    const hivelo::UnifiedMemoryFitReport& aiFitReport() const override { return aiFitValue; }
    const std::optional<hivelo::MemoryDiffReport>& latestDiffReport() const override { return diffValue; }

    void executeAdvisorAction() override { calls.push_back("executeAdvisorAction"); }
    // Removes by id, as the view model does.
    void dismissAlert(const hivelo::MemoryAlertEvent& alert) override {
        calls.push_back("dismissAlert:" + alert.id);
        // Removes every alert with that id, not just the first, and then publishes so the views
        // drop its card.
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

    // The floating RAM HUD and the tray popover. Their operations go to `calls` too, with every
    // argument: "runOffload:gentleFreeze:1024", "freezeGroup:<group id>", "showToast:<text>:false".
    struct SuiteSend {
        // Holds one sendSuiteCommand call's arguments as given. The defaulted == lets a test
        // compare the whole `suiteSends` vector against expected values.
        quil::QuilSuiteCommandKind kind;
        quil::QuilSuiteApp from;
        quil::QuilSuiteApp to;
        std::optional<std::int32_t> targetPID;
        std::optional<std::string> targetName;
        std::optional<std::string> payload;
        bool launchIfNeeded;
        bool bringToFront;
        bool operator==(const SuiteSend&) const = default;
    };
    std::vector<hivelo::AppMemoryGroup> appGroupsValue;
    std::vector<hivelo::FrozenProcessRecord> frozenValue;
    std::optional<quil::HiveloOffloadLiveProgress> bannerValue;
    std::optional<quil::TelmarLiveStatus> telmarValue;
    std::optional<quil::VarnokLiveStatus> varnokValue;
    std::size_t browserRenderersValue = 0;
    // Every suite command sent, in order (also named in `calls`).
    std::vector<SuiteSend> suiteSends;

    const std::vector<hivelo::AppMemoryGroup>& appGroups() const override { return appGroupsValue; }
    const std::vector<hivelo::FrozenProcessRecord>& frozenRecords() const override { return frozenValue; }
    const std::optional<quil::HiveloOffloadLiveProgress>& activeOffloadBanner() const override { return bannerValue; }
    const std::optional<quil::TelmarLiveStatus>& suiteTelmarStatus() const override { return telmarValue; }
    const std::optional<quil::VarnokLiveStatus>& suiteVarnokStatus() const override { return varnokValue; }
    std::size_t freezableBrowserRendererCount() const override { return browserRenderersValue; }
    void runOffload(hivelo::OffloadMode mode, std::int64_t targetMB) override {
        // The mode is written in its raw string form and the target in MB, e.g.
        // "runOffload:gentleFreeze:1024".
        calls.push_back("runOffload:" + hivelo::rawValue(mode) + ":" + std::to_string(targetMB));
    }
    void cancelOffload() override { calls.push_back("cancelOffload"); }
    void dismissOffloadBanner() override { calls.push_back("dismissOffloadBanner"); }
    void freezeGroup(const hivelo::AppMemoryGroup& group) override { calls.push_back("freezeGroup:" + group.id); }
    void thawGroup(const hivelo::AppMemoryGroup& group) override { calls.push_back("thawGroup:" + group.id); }
    void thawAllFrozenApps() override { calls.push_back("thawAllFrozenApps"); }
    void freezeIdleBrowserRenderers(std::int64_t minimumMB) override {
        calls.push_back("freezeIdleBrowserRenderers:" + std::to_string(minimumMB));
    }
    void showToast(const std::string& message, bool isError) override {
        // The error flag is always appended, so a message and its kind are checked together in one
        // string.
        calls.push_back("showToast:" + message + (isError ? ":true" : ":false"));
    }
    void sendSuiteCommand(quil::QuilSuiteCommandKind kind, quil::QuilSuiteApp from, quil::QuilSuiteApp to,
                          std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                          std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) override {
        // `calls` gets only the command kind, which keeps the order of operations readable. The
        // full arguments go to `suiteSends`.
        calls.push_back("sendSuiteCommand:" + std::string(quil::rawValue(kind)));
        suiteSends.push_back({kind, from, to, targetPID, std::move(targetName), std::move(payload), launchIfNeeded,
                              bringToFront});
    }
};

}  // namespace screenstest

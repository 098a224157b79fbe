#pragma once
// What the suite quick-actions strip and the virtual-memory pill and card ask of the suite: the catalogue's answers about a sibling,
// opening or bringing one forward, the command bus whose pending-command files it writes, headless
// bus runs on threads of the environment's own, and word that the suite may have changed. The
// application uses system(); tests put a fake catalogue in its place.
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "QuilKit/Suite/QuilSuiteCommandResult.h"
#include "platform/notifications.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quil {

class QuilSuiteQuickActionsEnvironment {
public:
    // The arguments of one QuilSuiteCommandBus::execute call.
    struct BusRun {
        QuilSuiteCommandKind kind = QuilSuiteCommandKind::hiveloSmartOffload;
        QuilSuiteApp from = QuilSuiteApp::hivelo;
        QuilSuiteApp to = QuilSuiteApp::hivelo;
        std::optional<std::int32_t> targetPID;
        std::optional<std::string> targetName;
        std::optional<std::string> payload;
        bool launchIfNeeded = false;
        bool bringToFront = false;
        std::vector<std::filesystem::path> extraCLISearchDirectories;
        double timeoutSeconds = QuilSuiteCommandBus::kSendTimeoutSeconds;

        bool operator==(const BusRun&) const = default;
    };
    using RunFinished = std::function<void(QuilSuiteCommandResult)>;

    virtual ~QuilSuiteQuickActionsEnvironment() = default;

    virtual bool isCLIAvailable(QuilSuiteApp app) = 0;
    virtual bool isInstalled(QuilSuiteApp app) = 0;
    virtual bool isRunning(QuilSuiteApp app) = 0;
    virtual std::optional<std::filesystem::path> installedURL(QuilSuiteApp app) = 0;
    // Brings the running application forward.
    virtual bool launch(QuilSuiteApp app) = 0;
    // Opens the installed application; `activates`: whether it may come to the front.
    virtual bool openApplication(const std::filesystem::path& installedURL, bool activates) = 0;

    // The bus whose pending-command files direct delivery writes.
    virtual QuilSuiteCommandBus& bus() = 0;
    // Starts `run` on a thread that the environment owns and returns at once; `finished` gets the
    // result on that thread. The run outlives whoever started it; the environment stops and joins
    // its threads when it is destroyed.
    virtual void startBusRun(BusRun run, RunFinished finished) = 0;
    // `changed` runs, on any thread, whenever the siblings may have started, stopped or changed,
    // for as long as the returned subscription lives. None when nothing can be observed.
    virtual std::unique_ptr<platform::NotificationSubscription> observeSuiteChanges(std::function<void()> changed) = 0;

    // The suite catalogue, the shared command bus, and the telemetry notification that siblings
    // post when their live status changes.
    static QuilSuiteQuickActionsEnvironment& system();
};

}  // namespace quil

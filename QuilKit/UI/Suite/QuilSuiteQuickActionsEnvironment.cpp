/*
 * Supplies the process-wide quick actions environment: system() returns one function-local
 * SystemEnvironment. Its app queries and launches forward to the suiteApp helpers, and each
 * command-bus run executes on its own jthread, whose stop token is handed to the bus call.
 * Finished runs are joined and dropped when the next run starts, and the destructor asks any that
 * remain to stop and joins them. The mutex guards only the list of runs; the finished callback
 * runs on the worker thread.
 */
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsEnvironment.h"

#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"

#include <atomic>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quil {
namespace {

class SystemEnvironment final : public QuilSuiteQuickActionsEnvironment {
public:
    // The shared bus is made first, so it is destroyed after the runs that use it are joined.
    SystemEnvironment() : bus_(QuilSuiteCommandBus::shared()) {}

    ~SystemEnvironment() override {
        std::vector<Run> stopping;
        {
            std::lock_guard lock(mutex_);
            // The runs are moved out under the lock and joined outside it.
            stopping.swap(runs_);
        }
        // Every run is asked to stop before any is joined, so they wind down together rather than
        // one after another.
        for (auto& run : stopping) run.thread.request_stop();
        stopping.clear();  // joins
    }

    bool isCLIAvailable(QuilSuiteApp app) override { return suiteApp::isCLIAvailable(app); }
    bool isInstalled(QuilSuiteApp app) override { return suiteApp::isInstalled(app); }
    bool isRunning(QuilSuiteApp app) override { return suiteApp::isRunning(app); }
    std::optional<std::filesystem::path> installedURL(QuilSuiteApp app) override { return suiteApp::installedURL(app); }
    bool launch(QuilSuiteApp app) override { return suiteApp::launch(app); }
    bool openApplication(const std::filesystem::path& installedURL, bool activates) override {
        return suiteAppLauncher().open(installedURL, activates);
    }

    QuilSuiteCommandBus& bus() override { return bus_; }

    void startBusRun(BusRun run, RunFinished finished) override {
        std::lock_guard lock(mutex_);
        // Destroying a finished run's jthread joins it; done is set as the thread's last step, so
        // that join waits only for the thread to exit.
        std::erase_if(runs_, [](Run& r) { return r.finished->load(); });  // joins the finished ones
        // The flag is shared by the list entry and the thread, so it outlives whichever of them
        // ends first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        QuilSuiteCommandBus* bus = &bus_;
        runs_.push_back({std::jthread([bus, run = std::move(run), finished = std::move(finished), done](std::stop_token stop) {
                             QuilSuiteCommandResult result =
                                 bus->execute(run.kind, run.from, run.to, run.targetPID, run.targetName, run.payload,
                                              run.launchIfNeeded, run.bringToFront, run.extraCLISearchDirectories,
                                              run.timeoutSeconds, stop);
                             // finished is called on the worker thread, with whatever result
                             // execute returns, including for a run that was asked to stop.
                             if (finished) finished(std::move(result));
                             // done is set only after finished returns, so an entry is reaped only
                             // once its callback has completed.
                             done->store(true);
                         }),
                         done});
    }

    // The callback ignores the notification's name and payload; it only reports that the telemetry
    // changed.
    std::unique_ptr<platform::NotificationSubscription> observeSuiteChanges(std::function<void()> changed) override {
        return platform::notifications().observe(
            std::string(QuilSuiteTelemetryBus::telemetryUpdatedNotification),
            [changed = std::move(changed)](const std::string&, const std::optional<std::string>&) { changed(); });
    }

private:
    struct Run {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    QuilSuiteCommandBus& bus_;
    std::mutex mutex_;
    std::vector<Run> runs_;
};

}  // namespace

QuilSuiteQuickActionsEnvironment& QuilSuiteQuickActionsEnvironment::system() {
    // Built on the first call and destroyed at program exit, which is when any runs still
    // outstanding are stopped and joined.
    static SystemEnvironment environment;
    return environment;
}

}  // namespace quil

/*
 * Carries the suite's commands between its programs and serves the receiving side. Each command
 * becomes an envelope with a fresh id and the bus clock's time. A headless command runs the
 * target's tool: `send` runs it on a thread of the bus and `execute` runs it inline. When no tool
 * runs, the command is written to the target's pending-command file and the target's notification
 * is posted, launching the target when that is allowed. Receivers read the file by peeking, which
 * leaves it, or by consuming, which removes it before decoding; `accept` filters both. Listener
 * jobs hold the shared Core only weakly, so once the bus is gone their queued jobs do nothing.
 */
#include "QuilKit/Suite/QuilSuiteCommandBus.h"

#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteCLIBridge.h"
#include "platform/files.h"
#include "platform/notifications.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "platform/uuid.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace quil {

using std::filesystem::path;
using TimePoint = std::chrono::system_clock::time_point;

namespace {
// A pending command was dropped by another program: only a private file of our own user is read.
std::optional<std::string> readPending(const path& file) {
    // Every status other than `read` (missing, oversized, or failing the private-file checks)
    // gives none, so callers treat all of them as "no command".
    auto read = QuilStateFile(file, platform::kPrivateFileMaxBytes).read();
    if (read.status != QuilStateFile::Status::read) return std::nullopt;
    return std::move(read.bytes);
}
}  // namespace

// Held through a shared_ptr so that main-actor jobs can hold it weakly and skip their work once
// the bus is destroyed.
struct QuilSuiteCommandBus::Core {
    path commandsDirectory;
    QuilSuiteCommandBus::Clock clock;
    QuilSuiteCommandBus::LogSink logSink;

    // Tool runs started by `send`; finished ones are joined on the next send.
    struct Run {
        std::jthread thread;
        // Shared with the thread's lambda, because a jthread cannot report that it finished
        // without being joined; it is set only after `work` returns.
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex runsMutex;
    std::vector<Run> runs;

    path fileFor(QuilSuiteApp app) const { return commandsDirectory / (suiteApp::lowercaseName(app) + "-cmd.json"); }

    // The envelope when it is for `app`, of a kind addressed to `app`, and fresh; else none.
    std::optional<QuilSuiteCommandEnvelope> accept(QuilSuiteApp app, const std::string& text, TimePoint now,
                                                   double maxAgeSeconds, bool log) const {
        auto envelope = QuilSuiteCommandEnvelope::decode(text);
        if (!envelope) return std::nullopt;
        // Negative when the timestamp lies in the future.
        double age = std::chrono::duration<double>(now - envelope->timestamp).count();
        // The window is symmetric. With maxAge 25, a timestamp 20 s old or 20 s ahead passes, and
        // one 26 s either way fails. The negated comparison also refuses a NaN age, and a negative
        // maxAge refuses everything.
        if (!(std::fabs(age) <= maxAgeSeconds)) return std::nullopt;
        // Both must match. A kind addressed to another application is refused even when the
        // envelope names `app` as its target.
        if (envelope->targetApp != app || suiteCommandKind::addressedApp(envelope->kind) != app) {
            if (log)
                logSink(app, QuilLogLevel::warn,
                        "Ignored suite command " + std::string(rawValue(envelope->kind)) + " from " +
                            std::string(rawValue(envelope->sourceApp)) + ": not addressed to " +
                            std::string(rawValue(app)));
            return std::nullopt;
        }
        // Only `consume` passes `log` as true, so peeking never writes to the log.
        if (log)
            logSink(app, QuilLogLevel::info,
                    "Accepted suite command " + std::string(rawValue(envelope->kind)) + " from " +
                        std::string(rawValue(envelope->sourceApp)));
        return envelope;
    }

    std::optional<QuilSuiteCommandEnvelope> consume(QuilSuiteApp app, TimePoint now, double maxAgeSeconds) {
        const path file = fileFor(app);
        auto text = readPending(file);
        if (!text) return std::nullopt;
        // Gone before decoding, so a bad or stale command is not looked at twice. A command of
        // ours in a folder this run must leave alone (root, another user's) stays there: it is
        // not taken either, so it cannot be taken again and again.
        try {
            platform::removeFile(file);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // The text was read before the file was removed, so a command that `accept` refuses is
        // gone all the same and will not be read again.
        return accept(app, *text, now, maxAgeSeconds, true);
    }

    void startRun(std::function<void(std::stop_token)> work) {
        std::lock_guard lock(runsMutex);
        // Destroying a finished Run joins its thread, which only waits for the lambda to return
        // after it set the flag. This happens under the lock, so runs that are still going are
        // kept.
        std::erase_if(runs, [](Run& run) { return run.finished->load(); });  // jthread joins
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // The lambda's first parameter is a stop_token, so the jthread passes its own token; that
        // lets `request_stop` in `stopRuns` reach `work`.
        runs.push_back({std::jthread([work = std::move(work), finished](std::stop_token stop) {
                            work(stop);
                            finished->store(true);
                        }),
                        finished});
    }

    void stopRuns() {
        std::vector<Run> stopping;
        {
            std::lock_guard lock(runsMutex);
            // Swapped under the lock so the joins below wait outside the mutex; a `startRun` that
            // comes later fills a fresh list.
            stopping.swap(runs);
        }
        // Every thread is asked to stop before any join waits, so the runs wind down together
        // instead of one after another.
        for (auto& run : stopping) run.thread.request_stop();
        stopping.clear();  // joins
    }
};

namespace {

path defaultCommandsDirectory() {
    auto support = platform::paths::applicationSupportDirectory();
    // Falls back to the private temporary directory when no application-support directory is
    // available.
    path base = support ? *support : platform::paths::privateTemporaryDirectory();
    return base / "Nivaro" / "SuiteTelemetry" / "Commands";
}

void defaultLog(QuilSuiteApp receiver, QuilLogLevel level, const std::string& message) {
    QuilAppLogger::shared(std::string(rawValue(receiver))).log(level, "suite", message);
}

QuilSuiteCommandResult makeResult(bool succeeded, std::int32_t exitCode, std::string stderr,
                                  QuilSuiteCommandTransport transport, std::string summary) {
    // The third member of the result is always left empty here; the error text goes in the fourth.
    return {succeeded, exitCode, "", std::move(stderr), std::move(transport), std::move(summary)};
}

QuilSuiteCommandResult invalidProcessResult() {
    // Exit code 2 marks a rejected process ID, which is caught before any envelope exists.
    return makeResult(false, 2, "Invalid target PID.", QuilSuiteCommandTransport::unavailable(),
                      quilText("Invalid target process ID.", "Geçersiz hedef süreç kimliği."));
}

QuilSuiteCommandResult sendFailedResult(const std::string& app, QuilSuiteCommandTransport transport) {
    return makeResult(false, 1, "Failed to enqueue silent IPC command.", std::move(transport),
                      quilText("Failed to send command to " + app + ".", app + " uygulamasına komut gönderilemedi."));
}

QuilSuiteCommandResult notInstalledResult(const std::string& app) {
    return makeResult(false, 1, app + " is not installed or unavailable.", QuilSuiteCommandTransport::unavailable(),
                      quilText(app + " is not installed.", app + " kurulu değil."));
}

QuilSuiteCommandResult dispatchedResult(const std::string& app, const std::string& kind,
                                        QuilSuiteCommandTransport transport) {
    return makeResult(true, 0, "", std::move(transport),
                      quilText("Dispatched " + kind + " to " + app + ".", app + " uygulamasına iletildi."));
}

// The route of an interface command, shared by send and execute.
enum class InterfaceRoute { dispatchedToRunning, dispatchedByLaunch, sendToRunningFailed, sendBeforeLaunchFailed, notInstalled };

}  // namespace

QuilSuiteObservation::~QuilSuiteObservation() {
    // Reset first so that no new notification queues a job; resetting `alive_` next makes the jobs
    // already queued find their weak pointer expired.
    subscription_.reset();  // no new notifications
    alive_.reset();         // jobs already queued on the main actor do nothing
}

QuilSuiteCommandBus::QuilSuiteCommandBus(std::optional<path> baseDirectory, Clock clock, LogSink logSink)
    : core_(std::make_shared<Core>()) {
    // "Commands" is added under a given folder; the default path is only computed here and nothing
    // is created.
    core_->commandsDirectory = baseDirectory ? *baseDirectory / "Commands" : defaultCommandsDirectory();
    // An injected clock fixes "now" both for new envelopes and for the listener's freshness
    // window.
    core_->clock = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    core_->logSink = logSink ? std::move(logSink) : LogSink(defaultLog);
}

QuilSuiteCommandBus::~QuilSuiteCommandBus() { core_->stopRuns(); }

QuilSuiteCommandBus& QuilSuiteCommandBus::shared() {
    // Built on first use with the defaults; its destructor, which stops the runs, runs during
    // static destruction.
    static QuilSuiteCommandBus bus;
    return bus;
}

const path& QuilSuiteCommandBus::commandsDirectory() const { return core_->commandsDirectory; }

path QuilSuiteCommandBus::pendingCommandFile(QuilSuiteApp app) const { return core_->fileFor(app); }

std::string QuilSuiteCommandBus::notificationName(QuilSuiteApp app) {
    return "com.nivaro.suite.command." + suiteApp::lowercaseName(app);
}

void QuilSuiteCommandBus::withdraw(QuilSuiteApp app) {
    try {
        platform::removeFile(core_->fileFor(app));
    } catch (const std::exception&) {
        // Left as it is: a foreign folder, or nothing that can be removed.
    }
}

bool QuilSuiteCommandBus::enqueue(const QuilSuiteCommandEnvelope& envelope) {
    try {
        // Ensured on every call, so a folder deleted since the last command is made again.
        platform::ensurePrivateDirectory(core_->commandsDirectory);
        // Overwrites the target's single file, so only the latest unconsumed command for each
        // target survives.
        QuilStateFile(core_->fileFor(envelope.targetApp)).write(envelope.encode());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

QuilSuiteCommandEnvelope makeEnvelope(TimePoint now, QuilSuiteCommandKind kind, QuilSuiteApp from,
                                      QuilSuiteApp to, std::optional<std::int32_t> targetPID,
                                      std::optional<std::string> targetName, std::optional<std::string> payload) {
    // Every envelope gets a new UUID; the timestamp comes from the bus clock, so tests can control
    // freshness.
    return {platform::newUUIDString(), now, from, to, kind, targetPID, std::move(targetName), std::move(payload)};
}

InterfaceRoute deliverWithInterface(QuilSuiteCommandBus& bus, const QuilSuiteCommandEnvelope& envelope,
                                    bool launchIfNeeded, bool bringToFront) {
    const QuilSuiteApp target = envelope.targetApp;
    // Overlays and mini panels never bring their application forward.
    const bool activate =
        suiteCommandKind::executionStyle(envelope.kind) == QuilSuiteCommandExecutionStyle::openUI && bringToFront;
    if (suiteApp::isRunning(target)) {
        if (!bus.enqueue(envelope)) return InterfaceRoute::sendToRunningFailed;
        platform::notifications().post(QuilSuiteCommandBus::notificationName(target));
        // Launching a target that is already running is how it is brought forward; the command
        // itself already went through the file and the notification.
        if (activate) suiteApp::launch(target);
        return InterfaceRoute::dispatchedToRunning;
    }
    // A target that is not running is never launched when `launchIfNeeded` is false, even if it is
    // installed; that case also reports notInstalled.
    if (!launchIfNeeded || !suiteApp::isInstalled(target)) return InterfaceRoute::notInstalled;
    // Looked up before writing, so no command is left behind for a target that cannot start.
    auto entry = suiteApp::installedURL(target);
    if (!entry) return InterfaceRoute::notInstalled;
    if (!bus.enqueue(envelope)) return InterfaceRoute::sendBeforeLaunchFailed;
    // No notification: the launched target finds the file by its delayed check or launch-time peek.
    if (!suiteAppLauncher().open(*entry, activate)) {
        // When the launch fails, the command just written is removed. Otherwise a later start of
        // the target would pick up a command the sender was told had failed.
        bus.withdraw(target);
        return InterfaceRoute::notInstalled;
    }
    return InterfaceRoute::dispatchedByLaunch;
}

}  // namespace

bool QuilSuiteCommandBus::send(QuilSuiteCommandKind kind, QuilSuiteApp from, QuilSuiteApp to,
                               std::optional<std::int32_t> targetPID, std::optional<std::string> targetName,
                               std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) {
    // Process IDs below 2, including 0 and negatives, are refused before any envelope is made.
    if (targetPID && *targetPID < 2) return false;
    auto envelope = makeEnvelope(core_->clock(), kind, from, to, targetPID, std::move(targetName), std::move(payload));

    if (suiteCommandKind::isHeadlessFeature(kind)) {
        auto call = QuilSuiteCLIBridge::invocation(envelope);
        // The tool is looked up without extra search directories, matching the empty list passed
        // to `runCLI` below.
        if (call && suiteApp::cliExecutableURL(call->targetApp)) {
            // The envelope is copied into the job because the local one ends when `send` returns.
            // True then means only that the run started; the tool's result is discarded.
            core_->startRun([envelope](std::stop_token stop) {
                QuilSuiteCLIBridge::runCLI(envelope, {}, kSendTimeoutSeconds, stop);
            });
            return true;
        }
        // A headless command never launches its target. Without a tool it is delivered only to a
        // target that is already running, and it reports false otherwise.
        if (suiteApp::isRunning(to) && enqueue(envelope)) {
            platform::notifications().post(notificationName(to));
            return true;
        }
        return false;
    }
    auto route = deliverWithInterface(*this, envelope, launchIfNeeded, bringToFront);
    // Only the two dispatched routes count as sent; every failure route gives false.
    return route == InterfaceRoute::dispatchedToRunning || route == InterfaceRoute::dispatchedByLaunch;
}

QuilSuiteCommandResult QuilSuiteCommandBus::execute(QuilSuiteCommandKind kind, QuilSuiteApp from, QuilSuiteApp to,
                                                    std::optional<std::int32_t> targetPID,
                                                    std::optional<std::string> targetName,
                                                    std::optional<std::string> payload, bool launchIfNeeded,
                                                    bool bringToFront, const std::vector<path>& extraCLISearchDirectories,
                                                    double timeoutSeconds, std::stop_token stop) {
    if (targetPID && *targetPID < 2) return invalidProcessResult();
    auto envelope = makeEnvelope(core_->clock(), kind, from, to, targetPID, std::move(targetName), std::move(payload));
    const std::string app(rawValue(to));
    const std::string kindName(rawValue(kind));

    if (suiteCommandKind::isHeadlessFeature(kind)) {
        // None only when there is no invocation or no tool. A tool that ran and failed returns its
        // own result, and no fallback to the file is tried.
        if (auto result = QuilSuiteCLIBridge::runCLI(envelope, extraCLISearchDirectories, timeoutSeconds, stop))
            return *result;
        // Exit code 127 is used when there is neither a tool nor a running target to hand the
        // command to.
        if (!suiteApp::isRunning(to))
            return makeResult(false, 127, app + " CLI is unavailable and " + app + " is not running.",
                              QuilSuiteCommandTransport::unavailable(),
                              quilText(app + " CLI not found and app is not running in background.",
                                       app + " CLI bulunamadı ve arka planda çalışmıyor."));
        if (!enqueue(envelope)) return sendFailedResult(app, QuilSuiteCommandTransport::liveDaemonSilentIPC());
        platform::notifications().post(notificationName(to));
        return makeResult(true, 0, "", QuilSuiteCommandTransport::liveDaemonSilentIPC(),
                          quilText("Sent " + kindName + " silently to running " + app + ".",
                                   app + " arka plan işlemine sessizce iletildi."));
    }

    switch (deliverWithInterface(*this, envelope, launchIfNeeded, bringToFront)) {
    case InterfaceRoute::dispatchedToRunning:
        return dispatchedResult(app, kindName, QuilSuiteCommandTransport::liveDaemonSilentIPC());
    case InterfaceRoute::dispatchedByLaunch:
        return dispatchedResult(app, kindName, QuilSuiteCommandTransport::guiLaunch());
    case InterfaceRoute::sendToRunningFailed:
        return sendFailedResult(app, QuilSuiteCommandTransport::liveDaemonSilentIPC());
    case InterfaceRoute::sendBeforeLaunchFailed: return sendFailedResult(app, QuilSuiteCommandTransport::unavailable());
    // Breaks out to the shared result below, so that the function returns on every path after the
    // switch.
    case InterfaceRoute::notInstalled: break;
    }
    return notInstalledResult(app);
}

std::optional<QuilSuiteCommandEnvelope> QuilSuiteCommandBus::peekPendingCommand(QuilSuiteApp app, TimePoint now,
                                                                                double maxAgeSeconds) const {
    // The same read and filters as consume, but nothing is removed or logged. Repeated peeks
    // return the same command until it is consumed or goes stale.
    auto text = readPending(core_->fileFor(app));
    if (!text) return std::nullopt;
    return core_->accept(app, *text, now, maxAgeSeconds, false);
}

std::optional<QuilSuiteCommandEnvelope> QuilSuiteCommandBus::consumePendingCommand(QuilSuiteApp app,
                                                                                   TimePoint now,
                                                                                   double maxAgeSeconds) {
    return core_->consume(app, now, maxAgeSeconds);
}

QuilSuiteObservationToken QuilSuiteCommandBus::startListening(QuilSuiteApp app, CommandHandler handler) {
    // Constructed with `new` because the constructor is private and reachable only through
    // friendship, which make_unique cannot use.
    QuilSuiteObservationToken token(new QuilSuiteObservation());
    token->alive_ = std::make_shared<bool>(true);
    // Kept in a shared_ptr so every copy of the job, whether from a notification or the delayed
    // check, calls the same handler.
    auto sharedHandler = std::make_shared<CommandHandler>(std::move(handler));
    std::weak_ptr<Core> weakCore = core_;
    std::weak_ptr<bool> alive = token->alive_;
    QuilMainActorJob consumeAndHandle = [weakCore, alive, app, sharedHandler] {
        auto core = weakCore.lock();
        // Stops when either the bus or the token is gone; the token check covers jobs that were
        // queued before the token was destroyed.
        if (!core || alive.expired()) return;
        // All jobs run on the main actor one after another, and consume removes the file. So a
        // notification and the delayed check arriving together hand one command to the handler
        // once; the second finds no file.
        if (auto envelope = core->consume(app, core->clock(), kListenerMaxAgeSeconds)) (*sharedHandler)(*envelope);
    };
    // The callback only queues the job, so the handler always runs on the main actor. When
    // observing fails, `subscription_` stays null and `isObserving` reports false.
    token->subscription_ = platform::notifications().observe(
        notificationName(app),
        [consumeAndHandle](const std::string&, const std::optional<std::string>&) { QuilMainActor::post(consumeAndHandle); },
        &token->failureReason_);
    // Serves a command written before we listened, such as the one that launched us.
    QuilMainActor::postAfter(kDelayedCheck, consumeAndHandle);
    return token;
}

QuilSuiteObservationToken QuilSuiteCommandBus::observeDataChanged(QuilSuiteApp app, std::function<void()> handler) {
    QuilSuiteObservationToken token(new QuilSuiteObservation());
    token->alive_ = std::make_shared<bool>(true);
    auto sharedHandler = std::make_shared<std::function<void()>>(std::move(handler));
    std::weak_ptr<bool> alive = token->alive_;
    // Holds no reference to Core: the handler stays gated only by the token's `alive_` flag,
    // regardless of the bus's lifetime.
    token->subscription_ = platform::notifications().observe(
        QuilSuiteCLIBridge::dataChangedNotificationName(app),
        [alive, sharedHandler](const std::string&, const std::optional<std::string>&) {
            QuilMainActor::post([alive, sharedHandler] {
                if (!alive.expired()) (*sharedHandler)();
            });
        },
        &token->failureReason_);
    return token;
}

}  // namespace quil

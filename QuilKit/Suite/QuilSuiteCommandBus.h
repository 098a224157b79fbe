#pragma once
// The channel through which the suite's programs command each other. A headless command goes
// through the target's tool when there is one, otherwise through the target's pending-command
// file and a notification to the running target; a command with an interface goes through the
// file and the notification, launching the target when it is not running and the sender allows
// it. A receiver listens for its own notification and consumes its file under a 25 s freshness
// rule; a check 0.35 s after listening starts serves the command that launched it.
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/Suite/QuilSuiteCommandKind.h"
#include "QuilKit/Suite/QuilSuiteCommandResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {
class NotificationSubscription;
}

namespace quil {

// Held by a caller for as long as it listens; destroying it stops the notifications, and no
// handler of it runs afterwards (on the main actor).
class QuilSuiteObservation {
public:
    ~QuilSuiteObservation();
    QuilSuiteObservation(const QuilSuiteObservation&) = delete;
    QuilSuiteObservation& operator=(const QuilSuiteObservation&) = delete;

    // False when the notifications could not start (no session bus); pending-command files
    // still reach a listener through its delayed check and the launch-time peek.
    bool isObserving() const { return subscription_ != nullptr; }
    const std::string& failureReason() const { return failureReason_; }

private:
    friend class QuilSuiteCommandBus;
    QuilSuiteObservation() = default;

    std::shared_ptr<bool> alive_;  // jobs on the main actor hold it weakly
    std::unique_ptr<platform::NotificationSubscription> subscription_;
    std::string failureReason_;
};

using QuilSuiteObservationToken = std::unique_ptr<QuilSuiteObservation>;

class QuilSuiteCommandBus {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using CommandHandler = std::function<void(const QuilSuiteCommandEnvelope&)>;
    // Where accepted and refused commands are logged; by default the receiving application's
    // shared logger, category "suite".
    using LogSink = std::function<void(QuilSuiteApp receiver, QuilLogLevel level, const std::string& message)>;

    static constexpr double kListenerMaxAgeSeconds = 25.0;
    static constexpr std::chrono::milliseconds kDelayedCheck{350};
    static constexpr double kSendTimeoutSeconds = 45.0;

    // With a folder, commands live in <folder>/Commands; without one in
    // <data home>/Nivaro/SuiteTelemetry/Commands. Nothing is created here. `clock` is the
    // current time for new envelopes and for the listener's freshness test.
    explicit QuilSuiteCommandBus(std::optional<std::filesystem::path> baseDirectory = std::nullopt,
                                 Clock clock = nullptr, LogSink logSink = nullptr);
    // Stops and joins the tool runs that `send` started.
    ~QuilSuiteCommandBus();
    QuilSuiteCommandBus(const QuilSuiteCommandBus&) = delete;
    QuilSuiteCommandBus& operator=(const QuilSuiteCommandBus&) = delete;

    static QuilSuiteCommandBus& shared();

    const std::filesystem::path& commandsDirectory() const;
    std::filesystem::path pendingCommandFile(QuilSuiteApp app) const;  // "<lower-case app>-cmd.json"

    // "com.nivaro.suite.command." + the lower-case name.
    static std::string notificationName(QuilSuiteApp app);

    // Writes the envelope atomically into its target's file (folders created 0700, file 0600),
    // replacing a command not yet consumed. False on any failure, also in a folder of another
    // user's that a run as root leaves alone (platform::foreignFolder).
    bool enqueue(const QuilSuiteCommandEnvelope& envelope);
    // Removes `app`'s pending command, one that could not be delivered; errors are ignored, and
    // nothing goes from a foreign folder.
    void withdraw(QuilSuiteApp app);

    // True when the command went out. Headless kinds with a tool return at once and run the tool
    // on a thread of this bus (time limit 45 s, result discarded).
    bool send(QuilSuiteCommandKind kind, QuilSuiteApp from, QuilSuiteApp to,
              std::optional<std::int32_t> targetPID = std::nullopt,
              std::optional<std::string> targetName = std::nullopt, std::optional<std::string> payload = std::nullopt,
              bool launchIfNeeded = true, bool bringToFront = true);

    // Blocking; callable from any thread. The outcome with a summary for the user.
    QuilSuiteCommandResult execute(QuilSuiteCommandKind kind, QuilSuiteApp from, QuilSuiteApp to,
                                   std::optional<std::int32_t> targetPID = std::nullopt,
                                   std::optional<std::string> targetName = std::nullopt,
                                   std::optional<std::string> payload = std::nullopt, bool launchIfNeeded = true,
                                   bool bringToFront = true,
                                   const std::vector<std::filesystem::path>& extraCLISearchDirectories = {},
                                   double timeoutSeconds = kSendTimeoutSeconds, std::stop_token stop = {});

    // The pending command for `app` when the file passes the private-file checks, decodes, is
    // addressed to `app` with a kind addressed to `app`, and its timestamp is within
    // `maxAgeSeconds` of `now` either way. Leaves the file in place.
    std::optional<QuilSuiteCommandEnvelope> peekPendingCommand(QuilSuiteApp app, std::chrono::system_clock::time_point now,
                                                               double maxAgeSeconds) const;
    // The same, but removes a file it could read before decoding it, whatever it held. An
    // accepted command is logged with its source and kind. One that cannot be removed (a foreign
    // folder, run as root) is not taken, so it cannot be taken twice.
    std::optional<QuilSuiteCommandEnvelope> consumePendingCommand(QuilSuiteApp app,
                                                                  std::chrono::system_clock::time_point now,
                                                                  double maxAgeSeconds);

    // Listens for `app`'s notification; each one, and once a check 0.35 s after this call,
    // consumes the pending command (25 s) on the main actor and hands it to `handler` there.
    QuilSuiteObservationToken startListening(QuilSuiteApp app, CommandHandler handler);

    // Calls `handler` on the main actor on each "com.nivaro.suite.datachanged.<app>".
    QuilSuiteObservationToken observeDataChanged(QuilSuiteApp app, std::function<void()> handler);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace quil

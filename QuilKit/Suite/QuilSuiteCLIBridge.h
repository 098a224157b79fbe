#pragma once
// Carries headless suite commands out through the target's own command-line tool: maps a
// command to the tool's arguments, finds and runs the tool with a time limit, and condenses
// its output into one line for the user. Also names and posts the suite's data-changed notice.
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/Suite/QuilSuiteCommandResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

struct QuilSuiteCLIInvocation {
    QuilSuiteApp targetApp = QuilSuiteApp::hivelo;  // whose tool runs
    std::vector<std::string> arguments;              // passed as they are, without a shell

    bool operator==(const QuilSuiteCLIInvocation&) const = default;
};

// Waits out a tool run's time limit. The real one sleeps on the monotonic clock; tests put
// their own in place with platform::ScopedOverride<quil::QuilSuiteCLIWatchdog>.
class QuilSuiteCLIWatchdog {
public:
    virtual ~QuilSuiteCLIWatchdog() = default;
    // True when `limit` passed; false when `stop` was requested first (the run ended).
    virtual bool wait(std::chrono::duration<double> limit, std::stop_token stop) = 0;
};

QuilSuiteCLIWatchdog& suiteCLIWatchdog();

class QuilSuiteCLIBridge {
public:
    // "com.nivaro.suite.datachanged." + the lower-case name.
    static std::string dataChangedNotificationName(QuilSuiteApp app);
    // Posted by a tool after it changed the application's shared state; nothing is reported.
    static void postDataChanged(QuilSuiteApp app);

    // The tool and arguments for a command; none when the kind has no tool row or the command
    // lacks what the row needs. The tool is fixed by the kind, whatever the envelope's target.
    // Free text that goes in as a positional argument follows "--" (after every option), so a
    // text that begins with "-" is never read as an option.
    static std::optional<QuilSuiteCLIInvocation> invocation(const QuilSuiteCommandEnvelope& envelope);

    // Blocking; callable from any thread. None when there is no invocation or no tool.
    static std::optional<QuilSuiteCommandResult> runCLI(const QuilSuiteCommandEnvelope& envelope,
                                                        const std::vector<std::filesystem::path>& extraSearchDirectories,
                                                        double timeoutSeconds, std::stop_token stop = {});

    // Blocking; a result in every case (exit code 127 when the tool is not found).
    static QuilSuiteCommandResult runRawCLI(QuilSuiteApp app, const std::vector<std::string>& arguments,
                                            const std::vector<std::filesystem::path>& extraSearchDirectories,
                                            double timeoutSeconds, std::stop_token stop = {});

    // The tool's JSON "summary", "message" or "error" (the first non-empty string), for a JSON
    // list "<tool>: <count> item(s)", else the first non-blank line of standard error (when the
    // status is not 0) or standard output, else "<tool> exited with code <status>." or
    // "<tool> completed.".
    static std::string extractSummary(std::string_view stdout, std::string_view stderr, std::string_view binaryName,
                                      std::int32_t exitCode);

private:
    static QuilSuiteCommandResult runExecutable(const std::filesystem::path& executable,
                                                const std::vector<std::string>& arguments, double timeoutSeconds,
                                                std::stop_token stop);
};

}  // namespace quil

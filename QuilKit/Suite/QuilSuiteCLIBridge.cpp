/*
 * Turns suite command envelopes into runs of the target member's command-line tool and reports
 * each outcome as a result record. invocation maps an envelope's kind to the target app and its
 * argument list. runCLI finds the tool through cliExecutableURL and hands it to runExecutable.
 * runExecutable runs the process under a watchdog thread and the caller's stop token, and either
 * one cancels the run through a shared token. extractSummary then picks a one-line summary from
 * the tool's JSON or text output. postDataChanged broadcasts a per-app notification name.
 */
#include "QuilKit/Suite/QuilSuiteCLIBridge.h"

#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json.h"
#include "platform/notifications.h"
#include "platform/provider.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fmt/format.h>
#include <mutex>
#include <thread>

namespace quil {
namespace {

using std::filesystem::path;
using K = QuilSuiteCommandKind;

// Waits the full limit on a private condition variable whose predicate is never true, so only the
// stop token can end the wait early. It returns true when the limit ran out and false when
// stopped.
class MonotonicWatchdog final : public QuilSuiteCLIWatchdog {
public:
    bool wait(std::chrono::duration<double> limit, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, limit, [] { return false; });
        return !stop.stop_requested();
    }
};

// One code point at `i` (invalid bytes count as one byte, code point U+FFFD).
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& length) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    length = 1;
    if (c < 0x80) return c;
    // The lead byte sets the length: 110xxxxx means two bytes, 1110xxxx three and 11110xxx four. A
    // stray continuation byte, or 0xF8 and above, gives 0 and is read as one invalid byte.
    std::size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (need == 0 || i + need > s.size()) return 0xFFFD;
    // Keeps the lead byte's payload bits. For need 3 the mask is 0xFF >> 4 = 0x0F.
    char32_t cp = c & (0xFF >> (need + 1));
    for (std::size_t k = 1; k < need; ++k) {
        // A bad continuation byte returns with length still 1, so scanning resumes at the very
        // next byte.
        if ((byte(i + k) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    length = need;
    return cp;
}

// Line feed through carriage return (U+000A–U+000D), next line, and the line and paragraph
// separators.
bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Lines at every line-break character, empty lines dropped.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        char32_t c = decodeAt(text, i, length);
        if (isNewline(c)) {
            // Example: "a\r\nb" yields "a" and "b". The CR ends "a", and the LF then meets an
            // empty stretch, which is dropped.
            if (i > start) lines.push_back(text.substr(start, i - start));
            start = i + length;
        }
        i += length;
    }
    // A last line without a break is kept.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Whitespace-only text counts as missing, so a blank name or payload makes any command that needs
// it give none.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto trimmed = unicode::trimmedWhitespaceAndNewlines(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

QuilSuiteCLIWatchdog& suiteCLIWatchdog() {
    static MonotonicWatchdog real;
    return platform::provide<QuilSuiteCLIWatchdog>(real);
}

std::string QuilSuiteCLIBridge::dataChangedNotificationName(QuilSuiteApp app) {
    // Example: hivelo gives com.nivaro.suite.datachanged.hivelo.
    return "com.nivaro.suite.datachanged." + suiteApp::lowercaseName(app);
}

void QuilSuiteCLIBridge::postDataChanged(QuilSuiteApp app) {
    platform::notifications().post(dataChangedNotificationName(app));
}

std::optional<QuilSuiteCLIInvocation> QuilSuiteCLIBridge::invocation(const QuilSuiteCommandEnvelope& envelope) {
    const auto name = trimmedOrNone(envelope.targetName);
    const auto payload = trimmedOrNone(envelope.payload);
    const auto pid = envelope.targetPID;
    // A missing PID and values below 2 are refused, so freeze and kill-tree never receive 0, 1 or
    // a negative number.
    const bool usablePID = pid && *pid >= 2;
    using Args = std::vector<std::string>;
    auto row = [](QuilSuiteApp app, Args arguments) { return QuilSuiteCLIInvocation{app, std::move(arguments)}; };
    // Positional free text goes last, after "--", so it is never taken for an option.
    auto withText = [](Args arguments, const std::string& text) {
        arguments.push_back("--");
        arguments.push_back(text);
        return arguments;
    };

    // Kinds not listed give none. So does a listed kind whose required PID or payload is missing.
    switch (envelope.kind) {
    case K::hiveloSmartOffload: return row(QuilSuiteApp::hivelo, {"offload", "--mode", "gentle", "--json"});
    case K::hiveloBalancedOffload: return row(QuilSuiteApp::hivelo, {"offload", "--mode", "balanced", "--json"});
    case K::hiveloThawAll: return row(QuilSuiteApp::hivelo, {"thaw", "--all", "--json"});
    case K::hiveloFreezePID: {
        if (!usablePID) return std::nullopt;
        Args arguments{"freeze", std::to_string(*pid)};
        // The name is added after --name only when present, and freeze gets no --json.
        if (name) {
            arguments.push_back("--name");
            arguments.push_back(*name);
        }
        return row(QuilSuiteApp::hivelo, std::move(arguments));
    }
    case K::varnokAllFrozen: return row(QuilSuiteApp::varnok, {"kill-frozen", "--json"});
    case K::varnokProcessTree:
        // kill-tree picks a usable PID first, then the trimmed name, then the trimmed payload.
        // Example: PID 1 with the name "Foo" runs kill-tree --json -- Foo.
        if (usablePID) return row(QuilSuiteApp::varnok, {"kill-tree", std::to_string(*pid), "--json"});
        if (name) return row(QuilSuiteApp::varnok, withText({"kill-tree", "--json"}, *name));
        if (payload) return row(QuilSuiteApp::varnok, withText({"kill-tree", "--json"}, *payload));
        return std::nullopt;
    case K::pemroseAskPrompt:
        if (!payload) return std::nullopt;
        return row(QuilSuiteApp::pemrose, withText({"ask", "--json"}, *payload));
    case K::pemroseIndexFolder:
        if (!payload) return std::nullopt;
        return row(QuilSuiteApp::pemrose, withText({"index", "--json"}, *payload));
    case K::hulvaneRefresh: return row(QuilSuiteApp::hulvane, {"status", "--json"});
    case K::hulvaneStartAll: return row(QuilSuiteApp::hulvane, {"start-all", "--json"});
    case K::hulvaneStopAll: return row(QuilSuiteApp::hulvane, {"stop-all", "--json"});
    case K::hulvanePruneDangling: return row(QuilSuiteApp::hulvane, {"prune", "--json"});
    case K::brevikCompleteTask:
        if (!payload) return std::nullopt;
        // done is the only text command here without --json.
        return row(QuilSuiteApp::brevik, withText({"done"}, *payload));
    case K::brevikRefreshFromLenwick: return row(QuilSuiteApp::brevik, {"status", "--json"});
    default: return std::nullopt;
    }
}

std::optional<QuilSuiteCommandResult> QuilSuiteCLIBridge::runCLI(const QuilSuiteCommandEnvelope& envelope,
                                                                 const std::vector<path>& extraSearchDirectories,
                                                                 double timeoutSeconds, std::stop_token stop) {
    // None means the envelope has no command-line form or no tool was found. This is different
    // from a run that failed, which still returns a result.
    auto call = invocation(envelope);
    if (!call) return std::nullopt;
    auto tool = suiteApp::cliExecutableURL(call->targetApp, extraSearchDirectories);
    if (!tool) return std::nullopt;
    return runExecutable(*tool, call->arguments, timeoutSeconds, std::move(stop));
}

QuilSuiteCommandResult QuilSuiteCLIBridge::runRawCLI(QuilSuiteApp app, const std::vector<std::string>& arguments,
                                                     const std::vector<path>& extraSearchDirectories,
                                                     double timeoutSeconds, std::stop_token stop) {
    auto tool = suiteApp::cliExecutableURL(app, extraSearchDirectories);
    // Reports 127, the code shells use for a command not found, with both an English and a Turkish
    // summary.
    if (!tool) {
        const std::string raw(rawValue(app));
        return {false,
                127,
                "",
                raw + " CLI binary not found.",
                QuilSuiteCommandTransport::unavailable(),
                quilText(raw + " CLI is not installed.", raw + " CLI aracı kurulu değil.")};
    }
    return runExecutable(*tool, arguments, timeoutSeconds, std::move(stop));
}

QuilSuiteCommandResult QuilSuiteCLIBridge::runExecutable(const path& executable, const std::vector<std::string>& arguments,
                                                         double timeoutSeconds, std::stop_token stop) {
    const std::string binaryName = executable.filename().string();
    // Never below 1 s; a limit that is not a finite number is taken as the shortest.
    double limit = std::isfinite(timeoutSeconds) ? std::clamp(timeoutSeconds, 1.0, 1.0e7) : 1.0;

    auto token = std::make_shared<QuilProcessCancellation>();
    std::stop_source watchdogStop;
    // The thread captures limit and token by reference; the join below waits for it before they
    // leave scope.
    std::thread watchdog([&, stopToken = watchdogStop.get_token()] {
        // Cancels only when the full limit has run out. A stop through watchdogStop makes wait
        // return false, and nothing is cancelled.
        if (suiteCLIWatchdog().wait(std::chrono::duration<double>(limit), stopToken)) token->cancel();
    });
    // A stop from the caller cancels the same token. If a stop is already requested, the callback
    // runs right here, before the process starts.
    std::stop_callback onCallerStop(stop, [&] { token->cancel(); });

    QuilSuiteCommandResult result;
    result.transport = QuilSuiteCommandTransport::cli(binaryName);
    try {
        // The runner gets the shared cancellation token, so a time limit or a caller stop ends the
        // process during this call.
        auto run = QuilProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true, token, nullptr);
        result.stdout = unicode::trimmedWhitespaceAndNewlines(run.stdoutString());
        result.stderr = unicode::trimmedWhitespaceAndNewlines(run.stderrString());
        result.exitCode = run.exitCode;
        result.succeeded = run.exitCode == 0;
        // The summary is taken from the trimmed texts, the same ones stored in the result.
        result.summary = extractSummary(result.stdout, result.stderr, binaryName, run.exitCode);
    } catch (const QuilProcessError& error) {
        result.succeeded = false;
        result.exitCode = -1;
        // A tool cut off by the time limit reports the runner's cancellation, like any other stop,
        // in the interface language: the sender shows either text to the user.
        result.stderr = error.localizedDescription();
        result.summary = result.stderr;
    } catch (const std::exception& error) {
        result.succeeded = false;
        result.exitCode = -1;
        result.stderr = error.what();
        result.summary = error.what();
    }
    // Ends the watchdog's wait early, so join does not sit out the full limit after a quick run.
    watchdogStop.request_stop();
    watchdog.join();
    return result;
}

std::string QuilSuiteCLIBridge::extractSummary(std::string_view stdout, std::string_view stderr,
                                               std::string_view binaryName, std::int32_t exitCode) {
    // JSON output wins. An object gives the first non-empty string among summary, message and
    // error. An array gives a count such as "hivelo-cli: 3 item(s)". Any other JSON falls through
    // to the text rules.
    if (auto json = platform::json::parse(stdout)) {
        if (json->is_object()) {
            for (const char* key : {"summary", "message", "error"}) {
                auto it = json->find(key);
                if (it != json->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                    return it->get<std::string>();
            }
        } else if (json->is_array()) {
            return fmt::format("{}: {} item(s)", binaryName, json->size());
        }
    }
    // A failed run prefers stderr when it has text; otherwise stdout is read, and its first
    // non-blank line becomes the summary.
    std::string_view text = (exitCode != 0 && !stderr.empty()) ? stderr : stdout;
    for (auto line : splitLines(text)) {
        auto trimmed = unicode::trimmedWhitespaceAndNewlines(line);
        if (!trimmed.empty()) return trimmed;
    }
    // With no text at all, exit 2 gives "hivelo-cli exited with code 2.", and exit 0 gives
    // "hivelo-cli completed.".
    if (exitCode != 0) return fmt::format("{} exited with code {}.", binaryName, exitCode);
    return fmt::format("{} completed.", binaryName);
}

}  // namespace quil

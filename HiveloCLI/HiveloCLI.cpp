/*
 * Implements the hivelo command-line tool. HiveloCLI::main hands the arguments to dispatch, which
 * lowercases the command word, looks for --json anywhere, and calls one runner with a Run holding
 * the two streams and that mode. Runners report through Run: emitError prints in the chosen form
 * and throws ExitRequest, and dispatch turns that, or any other std::exception, into the exit
 * status, so no path calls exit. Runners build a fresh ProcessFreezeService for each call and post
 * a data-changed notice after a freeze, a thaw, or an offload that froze applications. JSON goes
 * out as one line per payload with slashes escaped, and main then flushes standard output and
 * turns a failed write into a failure status.
 */
#include "HiveloCLI/HiveloCLI.h"

#include "HiveloCLI/CLIOffload.h"
#include "HiveloCore/Configuration/HiveloVersion.h"
#include "HiveloCore/Memory/MemoryPressureLevel.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilSuiteCLIBridge.h"
#include "platform/dates.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <fmt/format.h>
#include <limits>
#include <ostream>
#include <system_error>

namespace hivelo {

namespace {

using Json = nlohmann::json;
using quil::QuilByteFormatter;

// The suite's encoder writes "/" in strings as "\/"; the tool's JSON does the same.
void appendEscapingSlashes(std::string& out, std::string_view text) {
    std::size_t from = 0;
    // Each pass copies the text up to the next slash and then the escaped slash, and from moves
    // past it: "a/b/" gives a\/b\/, and the final append copies nothing.
    for (std::size_t slash; (slash = text.find('/', from)) != std::string_view::npos; from = slash + 1) {
        out.append(text.substr(from, slash - from));
        out += "\\/";
    }
    out.append(text.substr(from));
}

// Ends a run early with an exit status; caught by HiveloCLI::main, so the library never calls exit.
struct ExitRequest {
    // The status HiveloCLI::main returns for this run, such as kExitUsage or kExitFailed.
    int code;
};

// The output context for one invocation. It is built once in dispatch and handed to every runner
// by const reference.
struct Run {
    std::ostream& out;
    std::ostream& err;
    bool jsonMode;

    // `text` must be safe for a terminal already (HiveloCLI::terminalText for what users named).
    void printLine(const std::string& text) const { out << text << '\n'; }
    void printJSON(const Json& payload) const { out << HiveloCLI::jsonLine(payload) << '\n'; }

    // In JSON mode the message goes to standard output as both error and summary; otherwise it
    // goes to standard error through terminalText. The throw ends the runner either way, so code
    // after a failed check runs only when the check passed.
    [[noreturn]] void emitError(const std::string& message, int exitCode) const {
        if (jsonMode) {
            printJSON(Json{{"ok", false}, {"error", message}, {"summary", message}});
        } else {
            err << "Error: " << HiveloCLI::terminalText(message) << '\n';
        }
        throw ExitRequest{exitCode};
    }

    // What the freeze service set aside goes to standard error in every mode, so a JSON reader
    // of standard output is not disturbed.
    ProcessFreezeService::NoticeHandler noticeHandler() const {
        // Captures only the error stream's address, so the handler does not depend on the Run
        // object itself. That stream must outlive every call the freeze service makes.
        std::ostream* stream = &err;
        return [stream](const std::string& message) {
            *stream << "Warning: " << HiveloCLI::terminalText(message) << '\n';
        };
    }
};

// "-h", "--help" or "help" anywhere after the command word, but not as an option's value.
bool asksForHelp(const std::vector<std::string>& rest) {
    // Skipping the word after a value-taking option means freeze 42 --name help freezes a process
    // named help, while freeze 42 help prints usage. A trailing option just steps past the end.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& argument = rest[i];
        if (argument == "--name" || argument == "--mode" || argument == "--target-mb") {
            ++i;
            continue;
        }
        if (argument == "-h" || argument == "--help" || argument == "help") return true;
    }
    return false;
}

// Only ASCII letters change, so the bytes of multibyte UTF-8 text are left as they are.
std::string upperASCII(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

template <class Int>
std::optional<Int> parseDecimal(std::string_view text) {
    // Accepts one optional sign followed only by digits. Spaces, a bare sign or an empty string
    // give nullopt.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parse the magnitude unsigned so the most negative value fits too.
    std::uint64_t magnitude = 0;
    // A magnitude past the range of std::uint64_t makes from_chars fail, and that text is rejected
    // like any other bad input.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    const auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<Int>(magnitude);
    }
    // For int32, maxPositive is 2147483647. So "-2147483648" gives a magnitude of 2147483648 and
    // returns min directly, because negating it as an Int would overflow; "-2147483649" is
    // rejected.
    if (magnitude > maxPositive + 1) return std::nullopt;
    if (magnitude == maxPositive + 1) return std::numeric_limits<Int>::min();
    // Here magnitude is at most maxPositive, so the cast and the negation stay in range.
    return static_cast<Int>(-static_cast<Int>(magnitude));
}

// Posts this application's data-changed notice through the suite's command-line bridge.
void postDataChanged() { quil::QuilSuiteCLIBridge::postDataChanged(quil::QuilSuiteApp::hivelo); }

// status

void runStatus(const Run& run) {
    // Only what the report shows: no GPU, swap-area or disk figures.
    const VirtualMemorySnapshot snapshot = VirtualMemoryReader::currentFigures(std::chrono::system_clock::now());
    ProcessFreezeService freezeService(std::nullopt, run.noticeHandler(), ProcessFreezeService::Loading::onFirstUse);
    // The memory figures stand without the count: the records can be unusable from here (a run
    // as root with another user's home, a folder in the file's place) while the figures are true.
    std::optional<std::size_t> frozenCount;
    std::string countError;
    try {
        frozenCount = freezeService.frozenRecords().size();
    } catch (const ProcessFreezeError& error) {
        countError = error.description();
        run.err << "Warning: Frozen count unknown. " << HiveloCLI::terminalText(countError) << '\n';
    }
    if (run.jsonMode) {
        auto payload = HiveloCLI::statusPayload(snapshot, frozenCount);
        // frozenCount is empty only after the catch ran, so countError holds its description. The
        // payload still says ok true with the memory figures, and frozenCount is null.
        if (!frozenCount) payload["frozenCountError"] = countError;
        run.printJSON(payload);
    } else {
        run.printLine(HiveloCLI::statusLine(snapshot, frozenCount));
    }
}

// freeze, thaw, frozen

void runFreeze(const std::vector<std::string>& args, const Run& run) {
    const auto pid = HiveloCLI::pidArgument(args);
    // emitError throws, so *pid below always has a value. pidArgument has already turned 0, 1 and
    // negative numbers into nullopt.
    if (!pid) run.emitError("Usage: hivelo freeze <pid> [--name <app-name>] [--json]", HiveloCLI::kExitUsage);
    // Without --name the record is named after the identifier, for example PID 4242.
    const std::string name = HiveloCLI::optionValue("--name", args).value_or(fmt::format("PID {}", *pid));

    FrozenProcessRecord record;
    try {
        // The service records the process before it stops it, and refuses pids below 2, this
        // program and every process above it, other users' and the session's critical processes.
        ProcessFreezeService freezeService(std::nullopt, run.noticeHandler(), ProcessFreezeService::Loading::onFirstUse);
        // The group identifier is built from the pid, so pid 4242 gives pid:4242.
        record = freezeService.freezePID(*pid, name, fmt::format("pid:{}", *pid), std::nullopt, 0);
    } catch (const ProcessFreezeError& error) {
        run.emitError(error.description(), HiveloCLI::kExitFailed);
    }
    // Reached only after freezePID returned; a failure has already left through emitError.
    postDataChanged();
    const std::string summary = fmt::format("Froze {} (PID {}) via SIGSTOP.", record.appName, record.pid);
    if (run.jsonMode) {
        run.printJSON(Json{{"ok", true}, {"pid", record.pid}, {"appName", record.appName}, {"summary", summary}});
    } else {
        run.printLine(HiveloCLI::terminalText(summary));
    }
}

void runThaw(const std::vector<std::string>& args, const Run& run) {
    ProcessFreezeService freezeService(std::nullopt, run.noticeHandler(), ProcessFreezeService::Loading::onFirstUse);
    std::vector<KeptRecord> kept;  // records of stopped processes this run could not resume
    const auto pid = HiveloCLI::pidArgument(args);
    bool resumed = false;
    int resumedCount = 0;
    try {
        // With a pid only that process is tried. Without one, including thaw --all (skipped as an
        // option word), every recorded process is tried.
        if (pid) resumed = freezeService.thawPID(*pid, &kept);
        else resumedCount = freezeService.thawAll(&kept);
    } catch (const ProcessFreezeError& error) {
        // A thaw that failed may have resumed, and written, others first.
        postDataChanged();
        run.emitError(error.description(), HiveloCLI::kExitFailed);
    }
    postDataChanged();
    // For a single pid the first true case wins: resumed, nothing kept, or the text of the kept
    // records.
    if (pid) {
        const std::string summary =
            resumed        ? fmt::format("Resumed PID {} (SIGCONT).", *pid)
            : kept.empty() ? fmt::format("PID {} could not be resumed (not running or permission denied).", *pid)
                           : keptRecordsText(kept).en + ".";
        if (run.jsonMode) {
            run.printJSON(Json{{"ok", resumed}, {"pid", *pid}, {"summary", summary}});
        } else {
            run.printLine(summary);
        }
        // The report is printed before the failure status so a script sees the reason with it.
        if (!resumed) throw ExitRequest{HiveloCLI::kExitFailed};
        return;
    }
    std::string summary;
    if (kept.empty()) {
        // resumedCount below 1 covers zero. With records kept, the text becomes, for example,
        // Thawed 2 frozen process(es) via Hivelo CLI; followed by the kept text.
        summary = resumedCount < 1 ? std::string("No frozen processes needed thawing.")
                                   : fmt::format("Thawed {} frozen process(es) via Hivelo CLI.", resumedCount);
    } else {
        // Not "needed thawing": a stopped process is left, and a script must be told which.
        const std::string keptText = keptRecordsText(kept).en;
        summary = resumedCount < 1
                      ? fmt::format("No frozen process was resumed; {}.", keptText)
                      : fmt::format("Thawed {} frozen process(es) via Hivelo CLI; {}.", resumedCount, keptText);
    }
    if (run.jsonMode) {
        Json payload{{"ok", true}, {"resumedCount", resumedCount}, {"summary", summary}};
        // ok stays true even when records are kept. stillRecordedPIDs appears only then, so a
        // reader tests for the key.
        if (!kept.empty()) payload["stillRecordedPIDs"] = keptPIDs(kept);
        run.printJSON(payload);
    } else {
        run.printLine(summary);
    }
}

void runFrozen(const Run& run) {
    ProcessFreezeService freezeService(std::nullopt, run.noticeHandler(), ProcessFreezeService::Loading::onFirstUse);
    const auto records = freezeService.frozenRecords();
    if (run.jsonMode) {
        // JSON mode has no empty case of its own: frozenListLine writes count 0 and an empty
        // records array.
        run.printLine(HiveloCLI::frozenListLine(records));
        return;
    }
    if (records.empty()) {
        run.printLine("No frozen processes tracked by Hivelo.");
        return;
    }
    // Tab-separated rows under a header, one per record, with names passed through terminalText.
    run.printLine("PID\tAPP\tMEMORY");
    for (const auto& record : records)
        run.printLine(fmt::format("{}\t{}\t{}", record.pid, HiveloCLI::terminalText(record.appName),
                                  QuilByteFormatter::format(record.memoryAtFreezeBytes)));
}

// offload

void runOffload(const std::vector<std::string>& args, const Run& run) {
    // A missing or unknown mode word selects gentleFreeze, which then gets the 1024 MB default
    // target.
    const auto options = HiveloCLI::parseOffloadOptions(args);
    // Freezing idle applications is on when asked for, or when the application is running.
    const bool freezeIdle = options.freezeIdleRequested || quil::suiteApp::isRunning(quil::QuilSuiteApp::hivelo);
    const OffloadResult result = runCLIOffload(options.mode, options.targetMB, freezeIdle, run.noticeHandler());
    // The notice is posted only when at least one application was frozen.
    if (!result.frozenAppNames.empty()) postDataChanged();
    if (run.jsonMode) {
        run.printJSON(HiveloCLI::offloadPayload(options, result));
    } else {
        run.printLine(HiveloCLI::terminalText(HiveloCLI::offloadSummary(options.modeWord, result)));
    }
}

}  // namespace

// Built on the first call and kept for the rest of the program. The dash is a universal character
// name in a narrow literal.
const std::string& HiveloCLI::usageText() {
    static const std::string text =
        "Hivelo CLI (hivelo) \u2014 Headless Memory Offload & Process Freeze Tool\n"
        "\n"
        "USAGE:\n"
        "  hivelo status [--json]\n"
        "  hivelo offload [--mode gentle|balanced|deep] [--target-mb <MB>] [--freeze-idle] [--json]\n"
        "  hivelo freeze <pid> [--name <app>] [--json]\n"
        "  hivelo thaw [--all | <pid>] [--json]\n"
        "  hivelo frozen [--json]\n"
        "  hivelo --version";
    return text;
}

std::string HiveloCLI::versionLine() {
    return "hivelo " + HiveloVersion::displayString() + " (Nivaro Headless Memory CLI)";
}

namespace {

// With no arguments the usage text is printed and the status is success. The command word matches
// in any case, and smart-offload and unfreeze are aliases.
int dispatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        out << HiveloCLI::usageText() << '\n';
        return HiveloCLI::kExitOK;
    }
    const std::string command = quil::unicode::lowercased(arguments.front());
    // Every argument is searched, so --json works at any position after the command word.
    const bool jsonMode = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    const Run run{out, err, jsonMode};
    // Only these commands check their remaining words for a help request. version and unknown
    // commands ignore extra words.
    const bool isRunner = command == "status" || command == "offload" || command == "smart-offload" ||
                          command == "freeze" || command == "thaw" || command == "unfreeze" || command == "frozen";

    try {
        if (command == "-h" || command == "--help" || command == "help" || (isRunner && asksForHelp(rest))) {
            // Asking how a command works never runs it.
            out << HiveloCLI::usageText() << '\n';
        } else if (command == "-v" || command == "--version" || command == "version") {
            out << HiveloCLI::versionLine() << '\n';
        } else if (command == "status") {
            runStatus(run);
        } else if (command == "offload" || command == "smart-offload") {
            runOffload(rest, run);
        } else if (command == "freeze") {
            runFreeze(rest, run);
        } else if (command == "thaw" || command == "unfreeze") {
            runThaw(rest, run);
        } else if (command == "frozen") {
            runFrozen(run);
        } else {
            err << "Unknown command '" << HiveloCLI::terminalText(command) << "'. Run `hivelo --help` for usage.\n";
            return HiveloCLI::kExitUsage;
        }
    } catch (const ExitRequest& exit) {
        // Both emitError and runThaw's failed single thaw end here with the status they chose.
        return exit.code;
    } catch (const std::exception& error) {
        // No input may crash the tool: an unexpected failure is reported like any other.
        try {
            // emitError always throws ExitRequest, so the inner catch returns kExitFailed after
            // the message is printed in the chosen mode.
            run.emitError(error.what(), HiveloCLI::kExitFailed);
        } catch (const ExitRequest& exit) {
            return exit.code;
        }
    }
    return HiveloCLI::kExitOK;
}

}  // namespace

int HiveloCLI::main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const int status = dispatch(arguments, out, err);
    // A report that did not arrive (a full disk, a closed pipe) must not pass for one that did.
    errno = 0;
    out.flush();
    if (out.good()) return status;
    // Zero when the stream failed without setting errno; the message then ends without a reason.
    const int code = errno;
    err << "Error: The output could not be written" << (code ? ": " + std::generic_category().message(code) : "")
        << ".\n";
    err.flush();
    // A failed write turns success into kExitFailed but keeps a failure status already chosen,
    // such as kExitUsage.
    return status == kExitOK ? kExitFailed : status;
}

std::string HiveloCLI::terminalText(std::string_view text) {
    const std::string valid = quil::decodeUTF8Lossy(text);
    std::string safe;
    safe.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const auto lead = static_cast<unsigned char>(valid[i]);
        // After decodeUTF8Lossy the text is valid UTF-8, so the lead byte alone gives the sequence
        // length: below 0x80 one byte, below 0xE0 two, below 0xF0 three, otherwise four.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The lead keeps only its payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
        // Each continuation byte adds six bits, so E2 80 A8 gives 0x2028, which is replaced.
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < valid.size(); ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
        // C0 and C1 controls, DEL and the line and paragraph separators each become U+FFFD. Tabs
        // and newlines are replaced too, so printed text stays on one line.
        const bool control = codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F) ||
                             codePoint == 0x2028 || codePoint == 0x2029;
        if (control) safe += "\uFFFD";
        else safe.append(valid, i, length);
        i += length;
    }
    return safe;
}

// Only the first occurrence counts, and a flag with nothing after it gives nullopt. The next word
// is taken even if it starts with a dash, so --name --json names the record --json.
std::optional<std::string> HiveloCLI::optionValue(std::string_view name, const std::vector<std::string>& arguments) {
    auto it = std::find(arguments.begin(), arguments.end(), name);
    if (it == arguments.end() || it + 1 == arguments.end()) return std::nullopt;
    return *(it + 1);
}

std::string HiveloCLI::jsonLine(const nlohmann::json& payload) {
    // Compact output that keeps non-ASCII as UTF-8 (ensure_ascii off) and replaces invalid UTF-8
    // instead of throwing.
    const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A "/" can only stand inside a string here.
    std::string escaped;
    escaped.reserve(text.size());
    appendEscapingSlashes(escaped, text);
    return escaped;
}

std::optional<std::int32_t> HiveloCLI::parseInt32(std::string_view text) { return parseDecimal<std::int32_t>(text); }
std::optional<std::int64_t> HiveloCLI::parseInt64(std::string_view text) { return parseDecimal<std::int64_t>(text); }

std::optional<std::int32_t> HiveloCLI::pidArgument(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--name") {
            ++i;  // an option's value is never the process identifier
            continue;
        }
        // Option words are skipped one at a time, so --json or --all never count as the
        // identifier.
        if (argument.starts_with("-")) continue;
        auto pid = parseInt32(argument);
        // Only the first non-option word is looked at. A non-number, 0, 1 or a negative gives
        // nullopt without checking later words.
        if (!pid || *pid <= 1) return std::nullopt;
        return pid;
    }
    return std::nullopt;
}

double HiveloCLI::usedPercent(std::int64_t usedBytes, std::int64_t totalPhysicalBytes) {
    // A zero or negative total gives 0 instead of dividing. The clamp makes used above total read
    // 100; 6 GB of 8 GB gives 75.
    if (totalPhysicalBytes < 1) return 0;
    const double percent = static_cast<double>(usedBytes) / static_cast<double>(totalPhysicalBytes) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

std::string HiveloCLI::statusLine(const VirtualMemorySnapshot& snapshot, std::optional<std::size_t> frozenCount) {
    const double percent = usedPercent(snapshot.usedBytes, snapshot.totalPhysicalBytes);
    // The percent is rounded to the nearest whole number, so 74.6 shows as 75, and an unknown
    // frozen count shows as ?.
    return fmt::format("RAM {}/{} ({}%) \u00b7 Swap {} \u00b7 Pressure {} \u00b7 Frozen {}",
                       QuilByteFormatter::format(snapshot.usedBytes),
                       QuilByteFormatter::format(snapshot.totalPhysicalBytes), std::llround(percent),
                       QuilByteFormatter::format(snapshot.swapUsedBytes),
                       upperASCII(rawValue(snapshot.pressureLevel)),
                       frozenCount ? std::to_string(*frozenCount) : std::string("?"));
}

nlohmann::json HiveloCLI::statusPayload(const VirtualMemorySnapshot& snapshot,
                                        std::optional<std::size_t> frozenCount) {
    // usedPercent here is the unrounded value, while summary carries the rounded one.
    return Json{{"ok", true},
                {"summary", statusLine(snapshot, frozenCount)},
                {"physicalTotalBytes", snapshot.totalPhysicalBytes},
                {"physicalUsedBytes", snapshot.usedBytes},
                {"physicalFreeBytes", snapshot.freeBytes},
                {"compressedBytes", snapshot.compressedBytes},
                {"swapUsedBytes", snapshot.swapUsedBytes},
                {"swapTotalBytes", snapshot.swapTotalBytes},
                {"usedPercent", usedPercent(snapshot.usedBytes, snapshot.totalPhysicalBytes)},
                {"pressure", rawValue(snapshot.pressureLevel)},
                {"frozenCount", frozenCount ? Json(*frozenCount) : Json(nullptr)}};
}

HiveloCLI::OffloadOptions HiveloCLI::parseOffloadOptions(const std::vector<std::string>& arguments) {
    OffloadOptions options;
    if (auto word = optionValue("--mode", arguments)) options.modeWord = quil::unicode::lowercased(*word);
    // Short and full mode words are accepted after lowercasing, so DeepSwap selects
    // deepSwapOffload. Any other word selects gentleFreeze.
    if (options.modeWord == "balanced" || options.modeWord == "balancedpulse") {
        options.mode = OffloadMode::balancedPulse;
    } else if (options.modeWord == "deep" || options.modeWord == "deepswap") {
        options.mode = OffloadMode::deepSwapOffload;
    } else {
        options.mode = OffloadMode::gentleFreeze;
    }
    // gentle defaults to 1024 MB and the other modes to 2048. A --target-mb that does not parse
    // falls back to that default instead of failing.
    const std::int64_t modeDefault = options.mode == OffloadMode::gentleFreeze ? 1024 : 2048;
    const auto target = optionValue("--target-mb", arguments);
    options.targetMB = target ? parseInt64(*target).value_or(modeDefault) : modeDefault;
    options.freezeIdleRequested = std::find(arguments.begin(), arguments.end(), "--freeze-idle") != arguments.end();
    return options;
}

std::string HiveloCLI::offloadSummary(const std::string& modeWord, const OffloadResult& result) {
    // One of three forms, in order: frozen apps named, nothing freed with the time and free RAM,
    // or the freed amount with compressed and swap changes. 1.234 s shows as 1.2s.
    const std::int64_t freed = result.reclaimedFreeBytes();
    if (!result.frozenAppNames.empty()) {
        std::string names;
        // Names are joined with a comma and a space, giving A, B for two apps.
        for (const auto& name : result.frozenAppNames) names += (names.empty() ? "" : ", ") + name;
        return fmt::format("Hivelo offload ({}): freed {}, froze {} app(s) ({})", modeWord,
                           QuilByteFormatter::format(freed), result.frozenAppNames.size(), names);
    }
    if (freed < 1) {
        return fmt::format("Hivelo offload ({}) completed in {:.1f}s (RAM free: {})", modeWord,
                           result.durationSeconds, QuilByteFormatter::format(result.afterFreeBytes));
    }
    return fmt::format("Hivelo offload ({}): freed {} RAM (compressed +{}, swap +{})", modeWord,
                       QuilByteFormatter::format(freed), QuilByteFormatter::format(result.compressedDeltaBytes()),
                       QuilByteFormatter::format(result.swapDeltaBytes()));
}

nlohmann::json HiveloCLI::offloadPayload(const OffloadOptions& options, const OffloadResult& result) {
    // ok is false only when the run was cancelled; stoppedEarlyByPressureGuard is reported as its
    // own key.
    return Json{{"ok", !result.wasCancelled},
                {"mode", rawValue(options.mode)},
                {"summary", offloadSummary(options.modeWord, result)},
                {"durationSeconds", result.durationSeconds},
                {"reclaimedFreeBytes", result.reclaimedFreeBytes()},
                {"usedReductionBytes", result.usedReductionBytes()},
                {"compressedDeltaBytes", result.compressedDeltaBytes()},
                {"swapDeltaBytes", result.swapDeltaBytes()},
                {"afterFreeBytes", result.afterFreeBytes},
                {"frozenApps", result.frozenAppNames},
                {"stoppedEarlyByPressureGuard", result.stoppedEarlyByPressureGuard}};
}

namespace {

// Written text rather than a built document: a listing of many records would spend most of its
// time making and dumping one. The keys go in the order jsonLine sorts them into.
class JsonLineWriter {
public:
    // Appends to the caller's string, which must outlive the writer.
    explicit JsonLineWriter(std::string& out) : out_(out) {}

    // The name is written without escaping, so only plain key literals may be passed. first_ is
    // reset so the value after the colon gets no comma.
    void key(std::string_view name) {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        first_ = true;  // the value follows without a comma
    }
    void string(std::string_view text) {
        separate();
        // Printable ASCII stands as it is; anything that needs escaping or checking as UTF-8 goes
        // through the library, as in jsonLine.
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });
        if (!plain) {
            // jsonLine of a single string gives that string quoted and escaped, ready to append as
            // a value; a tab, for example, becomes \t.
            out_ += HiveloCLI::jsonLine(Json(std::string(text)));
            return;
        }
        out_ += '"';
        appendEscapingSlashes(out_, text);
        out_ += '"';
    }
    template <class Int>
    void integer(Int value) {
        separate();
        // 24 bytes hold any 64-bit integer with its sign, which takes at most 20 characters.
        char digits[24];
        out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    void boolean(bool value) {
        separate();
        out_ += value ? "true" : "false";
    }
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_ = true;
    }
    // first_ is left false, so the next key or element after the closed container gets a comma.
    void close(char bracket) {
        out_ += bracket;
        first_ = false;
    }

private:
    // Writes a comma before every element except the first in a container and the value right
    // after a key.
    void separate() {
        if (!first_) out_ += ',';
        first_ = false;
    }
    std::string& out_;
    // True right after an opening bracket or a key; false once anything has been written.
    bool first_ = true;
};

}  // namespace

std::string HiveloCLI::frozenListLine(const std::vector<FrozenProcessRecord>& records) {
    std::string line;
    // Reserves about 200 bytes per record; the string still grows if the records are longer.
    line.reserve(64 + records.size() * 200);
    JsonLineWriter json(line);
    json.open('{');
    json.key("count");
    json.integer(records.size());
    json.key("ok");
    json.boolean(true);
    json.key("records");
    json.open('[');
    for (const auto& record : records) {
        json.open('{');
        json.key("appName");
        json.string(record.appName);
        // An absent bundle identifier is left out entirely, not written as null.
        if (record.bundleIdentifier) {
            json.key("bundleIdentifier");
            json.string(*record.bundleIdentifier);
        }
        json.key("frozenAt");
        json.string(platform::dates::iso8601(record.frozenAt, false));
        json.key("groupID");
        json.string(record.groupID);
        json.key("id");
        json.integer(record.id);
        json.key("memoryAtFreezeBytes");
        json.integer(record.memoryAtFreezeBytes);
        json.key("pid");
        json.integer(record.pid);
        json.close('}');
    }
    json.close(']');
    json.key("summary");
    // Two records give the summary 2 frozen process(es).
    json.string(fmt::format("{} frozen process(es).", records.size()));
    json.close('}');
    return line;
}

}  // namespace hivelo

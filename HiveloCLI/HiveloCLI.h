#pragma once
// hivelo-cli: the headless tool. Every run builds fresh engine objects for one command, works on
// the application's own state files, prints one text report or one JSON line and ends.
//
// The entry takes its output streams so tests can drive it in-process; the pieces that decide
// texts, options and payloads are public for the same reason.
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Offload/OffloadMode.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

class HiveloCLI {
public:
    HiveloCLI() = delete;

    static constexpr int kExitOK = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;

    static const std::string& usageText();  // without the final line break
    static std::string versionLine();        // without the line break

    // One command line (the arguments after the program path); returns the exit status. "-h",
    // "--help" or "help" after a command word prints the usage instead of running the command.
    // When `out` could not be written, says so on `err` and returns 1 (or the failure status).
    static int main(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    // A text as it may reach a terminal: invalid UTF-8, the control characters (C0, DEL, C1)
    // and the line and paragraph separators each become U+FFFD, so a process name can neither
    // start a row of its own nor send escape sequences. JSON output escapes them instead.
    static std::string terminalText(std::string_view text);

    // The element after the first exact occurrence of `name`; none when absent or last.
    static std::optional<std::string> optionValue(std::string_view name, const std::vector<std::string>& arguments);

    // One compact line: keys sorted at every level, "/" written as "\/", invalid UTF-8
    // replaced. No line break.
    static std::string jsonLine(const nlohmann::json& payload);

    // Whole-text decimal parses: an optional "+" or "-", then digits only, within range.
    static std::optional<std::int32_t> parseInt32(std::string_view text);
    static std::optional<std::int64_t> parseInt64(std::string_view text);

    // The process identifier of freeze and thaw: the first argument that does not begin with
    // "-" and is not the value of "--name". Present only when it parses and is above 1.
    static std::optional<std::int32_t> pidArgument(const std::vector<std::string>& arguments);

    // status; a frozen count that could not be read shows as "?" and null
    static double usedPercent(std::int64_t usedBytes, std::int64_t totalPhysicalBytes);
    static std::string statusLine(const VirtualMemorySnapshot& snapshot, std::optional<std::size_t> frozenCount);
    static nlohmann::json statusPayload(const VirtualMemorySnapshot& snapshot, std::optional<std::size_t> frozenCount);

    // offload
    struct OffloadOptions {
        std::string modeWord = "gentle";  // the lower-cased "--mode" value, shown in the text
        OffloadMode mode = OffloadMode::gentleFreeze;
        std::int64_t targetMB = 1024;      // passed on as given; the engine applies its limits
        bool freezeIdleRequested = false;  // "--freeze-idle" present

        bool operator==(const OffloadOptions&) const = default;
    };
    static OffloadOptions parseOffloadOptions(const std::vector<std::string>& arguments);
    static std::string offloadSummary(const std::string& modeWord, const OffloadResult& result);
    static nlohmann::json offloadPayload(const OffloadOptions& options, const OffloadResult& result);

    // frozen: the JSON line of a listing, written as jsonLine would write the payload
    // {"ok", "count", "summary", "records"} (each record: "id", "pid", "groupID", "appName",
    // "frozenAt" as ISO 8601, "memoryAtFreezeBytes", "bundleIdentifier" when known).
    static std::string frozenListLine(const std::vector<FrozenProcessRecord>& records);
};

}  // namespace hivelo

#pragma once
// How a suite command travelled and how it ended. Commands report their outcome in these
// records, never by throwing: exit code 0 for success, 1 for "not installed" or a failed write,
// 2 for an invalid process identifier, 127 for a missing tool, -1 for a tool run that failed or
// timed out, otherwise the tool's own status.
#include <cstdint>
#include <string>

namespace quil {

struct QuilSuiteCommandTransport {
    enum class Kind { cli, liveDaemonSilentIPC, guiLaunch, unavailable };

    Kind kind = Kind::unavailable;
    std::string binaryName;  // cli only: the tool's file name, as in "hivelo-cli"

    static QuilSuiteCommandTransport cli(std::string binaryName) { return {Kind::cli, std::move(binaryName)}; }
    static QuilSuiteCommandTransport liveDaemonSilentIPC() { return {Kind::liveDaemonSilentIPC, {}}; }
    static QuilSuiteCommandTransport guiLaunch() { return {Kind::guiLaunch, {}}; }
    static QuilSuiteCommandTransport unavailable() { return {Kind::unavailable, {}}; }

    bool operator==(const QuilSuiteCommandTransport&) const = default;
};

struct QuilSuiteCommandResult {
    bool succeeded = false;
    std::int32_t exitCode = 0;
    std::string stdout;  // trimmed; empty when no tool ran
    std::string stderr;  // trimmed, or the bus or bridge's diagnostic (a time-out in the interface language)
    QuilSuiteCommandTransport transport;
    std::string summary;  // one line for the user, in the current interface language

    bool operator==(const QuilSuiteCommandResult&) const = default;
};

}  // namespace quil

// The built hivelo-cli against the real kernel: its figures, and freezing, listing and thawing
// child processes it did not start, with the state files in a temporary home.
#include "CLITestSupport.h"

#include "Platform/testing/test_support.h"
#include "platform/dates.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

using clitest::Child;
using clitest::runCLI;
using clitest::waitForState;
using nlohmann::json;

std::map<std::string, std::int64_t> readMeminfoKiB() {
    std::map<std::string, std::int64_t> values;
    std::istringstream in(clitest::readAll("/proc/meminfo"));
    std::string key;
    std::int64_t value = 0;
    std::string unit;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (fields >> key >> value) values[key.substr(0, key.size() - 1)] = value;
    }
    return values;
}

// One JSON object on exactly one line.
json parseLine(const std::string& out) {
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    return json::parse(out, nullptr, false);
}

class HiveloCLIEndToEnd : public ::testing::Test {
protected:
    platform::testing::ScopedHome home;
    platform::testing::TempDir work;

    clitest::CLIOutcome cli(const std::vector<std::string>& arguments) { return runCLI(work.path(), arguments); }

    // "freeze <pid> --json" fails as protected and leaves the process running.
    void expectFreezeRefusedAsProtected(pid_t pid) {
        const std::string text = std::to_string(pid);
        const auto run = cli({"freeze", text, "--json"});
        EXPECT_EQ(run.status, 1);
        const std::string message = "Protected system or self process cannot be frozen: PID " + text;
        EXPECT_EQ(parseLine(run.out), (json{{"ok", false}, {"error", message}, {"summary", message}}));
        EXPECT_EQ(clitest::stateOnceStopShows(pid), 'S');
    }
};

TEST_F(HiveloCLIEndToEnd, StatusJsonCarriesTheKernelFigures) {
    const auto before = readMeminfoKiB();
    const auto run = cli({"status", "--json"});
    const auto after = readMeminfoKiB();
    ASSERT_EQ(run.status, 0) << run.err;
    const json payload = parseLine(run.out);
    ASSERT_TRUE(payload.is_object()) << run.out;

    EXPECT_EQ(payload["ok"], true);
    EXPECT_EQ(payload["physicalTotalBytes"].get<std::int64_t>(), before.at("MemTotal") * 1024);
    EXPECT_EQ(payload["swapTotalBytes"].get<std::int64_t>(), before.at("SwapTotal") * 1024);
    // Swap in use moves on a busy machine: it must lie between the readings around the run.
    const auto swapUsedBefore = (before.at("SwapTotal") - before.at("SwapFree")) * 1024;
    const auto swapUsedAfter = (after.at("SwapTotal") - after.at("SwapFree")) * 1024;
    const auto swapUsed = payload["swapUsedBytes"].get<std::int64_t>();
    EXPECT_GE(swapUsed, std::min(swapUsedBefore, swapUsedAfter) - 16 * 1024 * 1024);
    EXPECT_LE(swapUsed, std::max(swapUsedBefore, swapUsedAfter) + 16 * 1024 * 1024);
    EXPECT_EQ(payload["physicalUsedBytes"].get<std::int64_t>() + payload["physicalFreeBytes"].get<std::int64_t>(),
              before.at("MemTotal") * 1024);
    EXPECT_EQ(payload["frozenCount"], 0);
    EXPECT_TRUE(payload["pressure"] == "normal" || payload["pressure"] == "warning" ||
                payload["pressure"] == "critical");
    // The summary's slash is written escaped; after parsing it is a plain one.
    EXPECT_NE(run.out.find("\\/"), std::string::npos);
    EXPECT_EQ(payload["summary"].get<std::string>().rfind("RAM ", 0), 0u);

    const auto text = cli({"STATUS"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.rfind("RAM ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find(" \u00b7 Frozen 0\n"), std::string::npos) << text.out;
}

// What the dynamic loader maps for the tool (it lists them and stops before main): libraries a
// status never calls into stay out, so a quick command does not pay for loading them. The
// journal, the session bus, windows, text handling (ICU) and OpenSSL's random fallback open
// theirs on first use.
TEST_F(HiveloCLIEndToEnd, StartsWithoutLibrariesAStatusNeverUses) {
    std::string listing;
    {
        platform::testing::ScopedEnv trace("LD_TRACE_LOADED_OBJECTS", "1");
        const auto run = cli({"status", "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        listing = run.out;
    }
    ASSERT_NE(listing.find("libc.so"), std::string::npos) << listing;
    for (const char* library : {"libsystemd", "libxcb", "libX11", "libcrypto", "libgcrypt", "libicu", "libcurl",
                                "libsecret", "libtesseract", "libgio", "libQt"})
        EXPECT_EQ(listing.find(library), std::string::npos) << library << " is loaded:\n" << listing;
}

// The tool carries the C++ runtime and fmt itself: binding the shared ones cost the loader more
// than a whole status. What the loader says the tool asks for names none of them (a sanitizer
// runtime may still bring in the shared C++ runtime for itself).
TEST_F(HiveloCLIEndToEnd, AsksTheLoaderForNoSharedCppRuntimeNorFmt) {
    std::string trace;
    {
        platform::testing::ScopedEnv debug("LD_DEBUG", "files");
        const auto run = cli({"status", "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        trace = run.err;
    }
    const std::string byTool = std::string("needed by ") + HIVELO_CLI_PATH + " ";
    std::vector<std::string> asked;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(byTool) != std::string::npos) asked.push_back(line);
    ASSERT_FALSE(asked.empty()) << "no loader trace:\n" << trace;
    for (const auto& line : asked) {
        SCOPED_TRACE(line);
        EXPECT_NE(line.find("file=lib"), std::string::npos);
        for (const char* library : {"libstdc++", "libgcc_s", "libfmt"}) EXPECT_EQ(line.find(library), std::string::npos);
    }
}

// Reporting changes nothing on disk: no state folder, file or lock is made for it.
TEST_F(HiveloCLIEndToEnd, ReadOnlyCommandsCreateNothing) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"status", "--json"}, {"status"}, {"frozen", "--json"}, {"frozen"}}) {
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
        const auto run = cli(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "Hivelo"));
        EXPECT_FALSE(std::filesystem::exists(home.path() / ".local"));
    }
}

TEST_F(HiveloCLIEndToEnd, FreezesListsAndThawsAChild) {
    Child child = Child::sleeper(clitest::sleeperPath());
    const std::string pid = std::to_string(child.pid());

    const auto freeze = cli({"freeze", pid, "--name", "Sleeper", "--json"});
    ASSERT_EQ(freeze.status, 0) << freeze.out << freeze.err;
    EXPECT_EQ(parseLine(freeze.out), (json{{"ok", true}, {"pid", child.pid()}, {"appName", "Sleeper"},
                                           {"summary", "Froze Sleeper (PID " + pid + ") via SIGSTOP."}}));
    EXPECT_EQ(waitForState(child.pid(), 'T'), 'T');
    EXPECT_TRUE(std::filesystem::exists(home.dataHome() / "Hivelo" / "frozen_pids.json"));

    const auto frozen = cli({"frozen", "--json"});
    ASSERT_EQ(frozen.status, 0);
    const json list = parseLine(frozen.out);
    EXPECT_EQ(list["count"], 1);
    EXPECT_EQ(list["summary"], "1 frozen process(es).");
    ASSERT_EQ(list["records"].size(), 1u);
    const json& record = list["records"][0];
    EXPECT_EQ(record["pid"], child.pid());
    EXPECT_EQ(record["id"], child.pid());
    EXPECT_EQ(record["groupID"], "pid:" + pid);
    EXPECT_EQ(record["appName"], "Sleeper");
    EXPECT_EQ(record["memoryAtFreezeBytes"], 0);
    EXPECT_FALSE(record.contains("bundleIdentifier"));
    ASSERT_TRUE(record["frozenAt"].is_string());
    EXPECT_TRUE(platform::dates::parseIso8601WholeSeconds(record["frozenAt"].get<std::string>()).has_value())
        << record["frozenAt"];

    const auto table = cli({"frozen"});
    EXPECT_EQ(table.out, "PID\tAPP\tMEMORY\n" + pid + "\tSleeper\t0 B\n");

    const auto thaw = cli({"thaw", pid});
    EXPECT_EQ(thaw.status, 0);
    EXPECT_EQ(thaw.out, "Resumed PID " + pid + " (SIGCONT).\n");
    EXPECT_EQ(waitForState(child.pid(), 'S'), 'S');
    EXPECT_EQ(cli({"frozen"}).out, "No frozen processes tracked by Hivelo.\n");
}

TEST_F(HiveloCLIEndToEnd, ThawAllResumesEveryRecordedProcess) {
    Child first = Child::sleeper(clitest::sleeperPath());
    Child second = Child::sleeper(clitest::sleeperPath());
    // The name comes first, and is a number (the other child's pid): the option's value is never
    // taken as the process identifier, so the process named after the option is the one stopped.
    const std::string secondPid = std::to_string(second.pid());
    const auto named = cli({"freeze", "--name", secondPid, std::to_string(first.pid())});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "Froze " + secondPid + " (PID " + std::to_string(first.pid()) + ") via SIGSTOP.\n");
    ASSERT_EQ(waitForState(first.pid(), 'T'), 'T');
    const json only = parseLine(cli({"frozen", "--json"}).out);
    ASSERT_EQ(only["count"], 1);
    EXPECT_EQ(only["records"][0]["pid"], first.pid());
    EXPECT_EQ(clitest::stateOnceStopShows(second.pid()), 'S');
    ASSERT_EQ(cli({"freeze", "+" + secondPid}).status, 0);
    ASSERT_EQ(waitForState(second.pid(), 'T'), 'T');
    EXPECT_EQ(parseLine(cli({"frozen", "--json"}).out)["count"], 2);

    const auto thaw = cli({"unfreeze", "--all", "--json"});
    EXPECT_EQ(thaw.status, 0);
    EXPECT_EQ(parseLine(thaw.out), (json{{"ok", true}, {"resumedCount", 2},
                                         {"summary", "Thawed 2 frozen process(es) via Hivelo CLI."}}));
    EXPECT_EQ(waitForState(first.pid(), 'S'), 'S');
    EXPECT_EQ(waitForState(second.pid(), 'S'), 'S');

    const auto again = cli({"thaw"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "No frozen processes needed thawing.\n");
}

struct BadInputCase {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    std::string out;  // exact
    std::string err;  // exact
};

TEST_F(HiveloCLIEndToEnd, BadInputGivesTheDocumentedMessageAndStatus) {
    const std::string usageError = "Usage: hivelo freeze <pid> [--name <app-name>] [--json]";
    const std::vector<BadInputCase> cases{
        {"unknown command", {"FOO"}, 2, "", "Unknown command 'foo'. Run `hivelo --help` for usage.\n"},
        {"json alone is a command word", {"--json"}, 2, "",
         "Unknown command '--json'. Run `hivelo --help` for usage.\n"},
        {"missing pid", {"freeze"}, 2, "", "Error: " + usageError + "\n"},
        {"pid 1", {"freeze", "1"}, 2, "", "Error: " + usageError + "\n"},
        {"pid 0", {"freeze", "0"}, 2, "", "Error: " + usageError + "\n"},
        {"negative pid", {"freeze", "-5"}, 2, "", "Error: " + usageError + "\n"},
        {"non-numeric pid", {"freeze", "--name", "Mail", "abc"}, 2, "", "Error: " + usageError + "\n"},
        {"pid out of range", {"freeze", "99999999999"}, 2, "", "Error: " + usageError + "\n"},
        {"missing pid in json", {"freeze", "--json"}, 2,
         "{\"error\":\"" + usageError + "\",\"ok\":false,\"summary\":\"" + usageError + "\"}\n", ""},
        {"no such process", {"freeze", "2147483647"}, 1, "",
         "Error: Signal failed for PID 2147483647: No such process\n"},
        {"thaw of no such process", {"thaw", "2147483647"}, 1,
         "PID 2147483647 could not be resumed (not running or permission denied).\n", ""},
    };
    // None of these changes anything, so they run side by side.
    std::vector<std::unique_ptr<clitest::CLIRun>> runs;
    for (std::size_t i = 0; i < cases.size(); ++i)
        runs.push_back(std::make_unique<clitest::CLIRun>(work.path(), cases[i].arguments, static_cast<int>(i)));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        const auto run = runs[i]->wait();
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(parseLine(cli({"frozen", "--json"}).out)["count"], 0);
}

TEST_F(HiveloCLIEndToEnd, RefusesAnotherUsersProcesses) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    Child foreign = Child::asUser(65534);
    ASSERT_EQ(waitForState(foreign.pid(), 'S'), 'S');
    expectFreezeRefusedAsProtected(foreign.pid());
    EXPECT_EQ(parseLine(cli({"frozen", "--json"}).out)["count"], 0);
}

TEST_F(HiveloCLIEndToEnd, RefusesSessionCriticalProcesses) {
    // A copy of the sleeper under a session-critical name.
    const auto critical = work.path() / "dbus-daemon";
    std::filesystem::copy_file(clitest::sleeperPath(), critical);
    Child bus = Child::sleeper(critical);
    ASSERT_EQ(waitForState(bus.pid(), 'S'), 'S');
    expectFreezeRefusedAsProtected(bus.pid());

    // Also under a harmless name: the process itself is looked at, not the name given.
    const auto renamed = cli({"freeze", std::to_string(bus.pid()), "--name", "Harmless"});
    EXPECT_EQ(renamed.status, 1);
    EXPECT_EQ(renamed.err, "Error: Protected system or self process cannot be frozen: Harmless\n");
    EXPECT_EQ(parseLine(cli({"frozen", "--json"}).out)["count"], 0);
}

}  // namespace

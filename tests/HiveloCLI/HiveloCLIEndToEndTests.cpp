// The built hivelo-cli against the real kernel: its figures, and freezing, listing and thawing
// child processes it did not start, with the state files in a temporary home.
#include "CLITestSupport.h"

#include "Platform/testing/test_support.h"
#include "platform/dates.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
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

// Every entry in `folder` and below, with its owner, mode, inode and contents: what a run that
// must change nothing there has to leave as it was.
std::map<std::string, std::string> listing(const fs::path& folder) {
    const auto entry = [](const fs::path& path) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) return std::string("unreadable");
        return fmt::format("{}:{} {:o} {} {}", st.st_uid, st.st_gid, st.st_mode, st.st_ino,
                           S_ISREG(st.st_mode) ? clitest::readAll(path) : std::string());
    };
    std::map<std::string, std::string> entries{{".", entry(folder)}};
    for (const auto& item : fs::recursive_directory_iterator(folder))
        entries[fs::relative(item.path(), folder).string()] = entry(item.path());
    return entries;
}

// Root with a user's home (sudo -E; a cron job or a service with the user's HOME) leaves that
// home as it was: no folder, file, lock or renamed file of root's there, whether the user ran
// Hivelo before or not, and no process is stopped or resumed for it. Each command that needs the
// records says whose folder it is and what to do; status still gives its figures. The user's own
// runs go on as if root had never looked.
TEST_F(HiveloCLIEndToEnd, ARunAsRootWithAUsersHomeChangesNothingThere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t kUser = 65534;
    const struct passwd* account = ::getpwuid(kUser);
    ASSERT_NE(account, nullptr);
    const std::string user = account->pw_name;
    platform::testing::ScopedEnv noSessionBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    ASSERT_EQ(::chown(home.path().c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    Child sleeper = Child::asUser(kUser);
    Child roots = Child::sleeper(clitest::sleeperPath());
    const std::string pid = std::to_string(sleeper.pid());
    const fs::path file = home.dataHome() / "Hivelo" / "frozen_pids.json";

    const auto rootRunsEveryCommand = [&](const fs::path& foreignFolder) {
        const std::string why = fmt::format(
            "The frozen-process file {} cannot be used: {} belongs to {} (uid {}), and this program runs as root: "
            "run it as {}, or give root a home of its own (sudo -H)",
            file.string(), foreignFolder.string(), user, kUser, user);
        const auto before = listing(home.path());
        const struct Case {
            std::vector<std::string> arguments;
            int status;
            std::string outEnd;
            std::string err;
        } cases[] = {
            {{"status"}, 0, " \u00b7 Frozen ?\n", "Warning: Frozen count unknown. " + why + "\n"},
            {{"frozen"}, 1, "", "Error: " + why + "\n"},
            {{"freeze", std::to_string(roots.pid())}, 1, "", "Error: " + why + "\n"},
            {{"freeze", pid}, 1, "", "Error: " + why + "\n"},
            {{"thaw", "--all"}, 1, "", "Error: " + why + "\n"},
            {{"thaw", pid}, 1, "", "Error: " + why + "\n"},
            {{"offload", "--freeze-idle", "--target-mb", "16"}, 1, "", "Error: " + why + "\n"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}", fmt::join(c.arguments, " ")));
            const auto run = cli(c.arguments);
            EXPECT_EQ(run.status, c.status) << run.out << run.err;
            EXPECT_TRUE(run.out.ends_with(c.outEnd)) << run.out;
            EXPECT_EQ(run.err, c.err);
        }
        const auto status = cli({"status", "--json"});
        EXPECT_EQ(status.status, 0) << status.err;
        const json payload = parseLine(status.out);
        EXPECT_EQ(payload["ok"], true);
        EXPECT_TRUE(payload["frozenCount"].is_null()) << payload;
        EXPECT_EQ(payload["frozenCountError"], why);
        EXPECT_GT(payload["physicalTotalBytes"].get<std::int64_t>(), 0);
        EXPECT_EQ(listing(home.path()), before) << "root changed the user's home";
        EXPECT_EQ(clitest::processState(roots.pid()), 'S') << "a freeze that cannot be recorded stopped a process";
    };

    {
        SCOPED_TRACE("a home where the user never ran Hivelo");
        rootRunsEveryCommand(home.path());
        EXPECT_EQ(clitest::processState(sleeper.pid()), 'S');
    }
    const auto frozen = clitest::runCLIAs(kUser, work.path(), {"freeze", pid});
    ASSERT_EQ(frozen.status, 0) << frozen.err;
    ASSERT_EQ(waitForState(sleeper.pid(), 'T'), 'T');
    {
        SCOPED_TRACE("the user's records");
        rootRunsEveryCommand(home.dataHome() / "Hivelo");
        EXPECT_EQ(clitest::processState(sleeper.pid()), 'T');
    }
    const auto listed = clitest::runCLIAs(kUser, work.path(), {"frozen", "--json"});
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(parseLine(listed.out)["count"], 1);
    const auto thawed = clitest::runCLIAs(kUser, work.path(), {"thaw", "--all"});
    EXPECT_EQ(thawed.status, 0) << thawed.err;
    EXPECT_EQ(thawed.out, "Thawed 1 frozen process(es) via Hivelo CLI.\n");
    EXPECT_EQ(waitForState(sleeper.pid(), 'S'), 'S');
}

// The memory figures do not depend on the records: with a folder in the file's place, status
// gives them and says the frozen count is unknown; a command that needs the records fails.
TEST_F(HiveloCLIEndToEnd, StatusGivesItsFiguresWhenTheRecordsCannotBeRead) {
    const fs::path file = home.dataHome() / "Hivelo" / "frozen_pids.json";
    fs::create_directories(file);
    const std::string why = "The frozen-process file " + file.string() + " cannot be used: it is not a regular file";
    const auto text = cli({"status"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(text.out.starts_with("RAM ") && text.out.ends_with(" \u00b7 Frozen ?\n")) << text.out;
    EXPECT_EQ(text.err, "Warning: Frozen count unknown. " + why + "\n");
    const auto payload = cli({"status", "--json"});
    EXPECT_EQ(payload.status, 0);
    const json status = parseLine(payload.out);
    EXPECT_TRUE(status["frozenCount"].is_null());
    EXPECT_EQ(status["frozenCountError"], why);
    EXPECT_TRUE(status["summary"].get<std::string>().ends_with("Frozen ?"));
    const auto frozen = cli({"frozen"});
    EXPECT_EQ(frozen.status, 1);
    EXPECT_EQ(frozen.err, "Error: " + why + "\n");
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

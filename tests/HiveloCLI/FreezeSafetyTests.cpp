// The built hivelo-cli as a user can break it: killed with SIGKILL at random moments while it
// freezes and thaws real children, many copies at once, broken state files, output that cannot
// be written, names with control characters, and pids of the processes above it. The kernel
// (/proc) is the judge: a stopped child must always be recorded, and `thaw --all` must resume
// every child it stopped.
//
// HIVELO_CLI_UNDER_TEST=/path/to/hivelo-cli runs these against another build of the tool (a
// Release one, for its timing). The build's test-helpers/hivelo-cli-without-kernel-parents is the
// tool as on a kernel that cannot name a process's parent; run the tests themselves under
// test-helpers/without_kernel_parents with it, so that their look at the kernel sees the same
// (the HardenedProcWithoutKernelParents entry of CTest does).
#include "CLITestSupport.h"
#include "helpers/FreezeStateFaults.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"

#include "Platform/testing/test_support.h"
#include "support/KernelParents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <numeric>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using clitest::Child;
using nlohmann::json;
using namespace std::chrono_literals;

std::string cliUnderTest() {
    const char* other = std::getenv("HIVELO_CLI_UNDER_TEST");
    return other && *other ? other : HIVELO_CLI_PATH;
}

// One run of the tool, with its output in files of the work folder.
class Tool {
public:
    // `stdoutFile` (a device such as /dev/full) takes the output in place of a file that is read.
    Tool(const fs::path& work, const std::vector<std::string>& arguments, int index,
         std::optional<fs::path> stdoutFile = std::nullopt)
        : out_(stdoutFile ? *stdoutFile : work / ("tool-" + std::to_string(index) + ".out")),
          err_(work / ("tool-" + std::to_string(index) + ".err")),
          readOut_(!stdoutFile),
          pid_(clitest::spawnProgram(cliUnderTest(), arguments, &out_, &err_)) {
        EXPECT_GT(pid_, 0) << "cannot start " << cliUnderTest();
    }
    Tool(const Tool&) = delete;
    ~Tool() { finish(); }

    // Only a run that has not been reaped yet is signalled.
    void kill() {
        if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
    }
    bool hasEnded() {
        if (pid_ <= 0 || status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }
    clitest::CLIOutcome finish() {
        clitest::CLIOutcome outcome;
        if (pid_ <= 0) return outcome;
        int status = status_.value_or(0);
        if (!status_)
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        pid_ = -1;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (readOut_) outcome.out = clitest::readAll(out_);
        outcome.err = clitest::readAll(err_);
        return outcome;
    }

private:
    fs::path out_, err_;
    bool readOut_;
    pid_t pid_;
    std::optional<int> status_;  // once reaped by hasEnded()
};

class FreezeSafety : public ::testing::Test {
protected:
    // Without a session bus the tool's data-changed post fails at once instead of waiting for
    // the bus to take it; nothing here listens, and every run is that much shorter.
    platform::testing::ScopedEnv noSessionBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    platform::testing::ScopedHome home;
    platform::testing::TempDir work;
    int runs = 0;

    fs::path stateFile() const { return home.dataHome() / "Hivelo" / "frozen_pids.json"; }

    clitest::CLIOutcome tool(const std::vector<std::string>& arguments) {
        return Tool(work.path(), arguments, runs++).finish();
    }

    // The pids the state file holds (none when it is missing or unreadable).
    std::set<pid_t> recorded() const {
        std::set<pid_t> pids;
        auto parsed = json::parse(freezefaults::readBytes(stateFile()), nullptr, false);
        if (parsed.is_array())
            for (const auto& element : parsed)
                if (element.contains("pid") && element["pid"].is_number_integer())
                    pids.insert(element["pid"].get<pid_t>());
        return pids;
    }

    std::set<pid_t> listed() {
        const auto run = tool({"frozen", "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::set<pid_t> pids;
        auto payload = json::parse(run.out, nullptr, false);
        if (payload.is_object() && payload["records"].is_array())
            for (const auto& record : payload["records"]) pids.insert(record["pid"].get<pid_t>());
        return pids;
    }

    // Once things settle: the listing names exactly the stopped children, `thaw --all` resumes
    // them all, and no temporary file is left.
    void expectListingMatchesKernelAndThawAllResumes(const std::vector<Child>& children) {
        const auto frozen = listed();
        for (const auto& child : children) {
            // A SIGSTOP sent just before a kill shows in a moment.
            const auto state = clitest::stateOnceStopShows(child.pid());
            EXPECT_EQ(state == 'T', frozen.contains(child.pid())) << "child " << child.pid() << " state "
                                                                   << state.value_or('?');
        }
        const auto thaw = tool({"thaw", "--all"});
        EXPECT_EQ(thaw.status, 0) << thaw.err;
        for (const auto& child : children) EXPECT_EQ(clitest::waitForState(child.pid(), 'S'), 'S') << child.pid();
        EXPECT_TRUE(freezefaults::temporaryFiles(stateFile()).empty());
    }
};

std::vector<Child> sleepers(int count) {
    std::vector<Child> children;
    for (int i = 0; i < count; ++i) children.push_back(Child::sleeper(clitest::sleeperPath()));
    return children;
}

bool isStopped(pid_t pid) { return clitest::stateOnceStopShows(pid) == 'T'; }

// Stopped children must be recorded, and so must those sent a SIGSTOP that has not shown yet:
// the record was on disk before the signal. The others are not looked at.
void expectEveryStoppedChildRecorded(const std::vector<Child>& children, const std::set<pid_t>& recorded,
                                     const std::string& after) {
    for (const auto& child : children)
        EXPECT_FALSE(isStopped(child.pid()) && !recorded.contains(child.pid()))
            << "child " << child.pid() << " is stopped without a record, after " << after;
}

std::mt19937 seededRandom() {
    const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::cout << "[   SEED   ] " << seed << "\n";
    return std::mt19937(seed);
}

// How long a whole run takes here (startup included), so the kills spread over all of it.
std::chrono::microseconds timed(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// When a run is killed: at a random moment of its whole run, or a random moment (up to 3 ms)
// after its child changed state or the state file changed, which is where a run takes the lock,
// writes and signals, and where a wrong order of the two shows.
enum class Trigger { time, childChanged, fileChanged };

struct Planned {
    std::vector<std::string> arguments;
    pid_t child = 0;  // the child the run acts on; 0 for "thaw --all"
    Trigger trigger = Trigger::time;
    std::chrono::microseconds delay{};  // from the start (time), else from the trigger
};

// What tells one version of a file from the next (every write renames a new file into place).
std::optional<std::tuple<ino_t, std::int64_t, off_t>> fileStamp(const fs::path& file) {
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return std::tuple{st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, st.st_size};
}

std::string describe(const Planned& plan) {
    static const char* const triggers[] = {"at", "after the child changed +", "after the file changed +"};
    return plan.arguments[0] + " " + plan.arguments[1] + " killed " + triggers[static_cast<int>(plan.trigger)] + " " +
           std::to_string(plan.delay.count()) + " us";
}

// A plan of `count` runs at once on distinct children (a third of them thaws), each killed at
// its own moment.
std::vector<Planned> planRuns(std::mt19937& random, const std::vector<Child>& children, std::size_t count,
                              std::chrono::microseconds whole) {
    std::vector<std::size_t> picked(children.size());
    std::iota(picked.begin(), picked.end(), 0);
    std::shuffle(picked.begin(), picked.end(), random);
    std::vector<Planned> plans;
    for (std::size_t i = 0; i < count && i < picked.size(); ++i) {
        Planned plan;
        plan.child = children[picked[i]].pid();
        plan.arguments = {"freeze", std::to_string(plan.child)};
        if (random() % 3 == 0) {
            plan.arguments[0] = "thaw";
            if (random() % 4 == 0) {
                plan.arguments[1] = "--all";
                plan.child = 0;
            }
        }
        plan.trigger = static_cast<Trigger>(random() % 3);
        if (plan.trigger == Trigger::childChanged && plan.child == 0) plan.trigger = Trigger::fileChanged;
        plan.delay = plan.trigger == Trigger::time
                         ? std::chrono::microseconds(random() % (whole.count() * 5 / 4 + 1))
                         : std::chrono::microseconds(random() % 3000);
        plans.push_back(std::move(plan));
    }
    return plans;
}

class FreezeSafetyKills : public FreezeSafety {
protected:
    // Starts every planned run at once and kills each at its moment; a run whose trigger never
    // comes (its child did not change) ends by itself. Returns what was done, for messages.
    std::string runAndKill(const std::vector<Planned>& plans) {
        struct Live {
            std::unique_ptr<Tool> tool;
            std::optional<char> childBefore;
            std::optional<std::chrono::steady_clock::time_point> killAt;
            bool done = false;
        };
        const auto fileBefore = fileStamp(stateFile());
        std::vector<Live> live;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& plan : plans) {
            Live entry;
            if (plan.child) entry.childBefore = clitest::processState(plan.child);
            if (plan.trigger == Trigger::time) entry.killAt = start + plan.delay;
            entry.tool = std::make_unique<Tool>(work.path(), plan.arguments, runs++);
            live.push_back(std::move(entry));
        }
        for (std::size_t left = live.size(); left > 0;) {
            const auto now = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < live.size(); ++i) {
                auto& entry = live[i];
                if (entry.done) continue;
                if (!entry.killAt) {
                    const bool fired = plans[i].trigger == Trigger::childChanged
                                           ? clitest::processState(plans[i].child) != entry.childBefore
                                           : fileStamp(stateFile()) != fileBefore;
                    if (fired) entry.killAt = now + plans[i].delay;
                }
                if (entry.killAt && now >= *entry.killAt) entry.tool->kill();
                if ((entry.killAt && now >= *entry.killAt) || entry.tool->hasEnded()) {
                    entry.tool->finish();
                    entry.done = true;
                    --left;
                }
            }
            std::this_thread::sleep_for(20us);
        }
        std::string what;
        for (const auto& plan : plans) what += describe(plan) + "; ";
        return what;
    }
};

TEST_F(FreezeSafetyKills, KilledAtRandomMomentsNeverLeavesAStoppedProcessUnrecorded) {
    auto children = sleepers(8);
    const auto whole = timed([&] { ASSERT_EQ(tool({"freeze", std::to_string(children[0].pid())}).status, 0); });
    std::cout << "[   TIME   ] a freeze takes " << whole.count() << " us\n";

    // Rounds of four runs at once on different children, each killed at its own moment.
    auto random = seededRandom();
    for (int round = 0; round < 20; ++round) {
        const std::string what = runAndKill(planRuns(random, children, 4, whole));
        expectEveryStoppedChildRecorded(children, recorded(), what);
    }
    expectListingMatchesKernelAndThawAllResumes(children);
}

TEST_F(FreezeSafetyKills, ParallelWritersKilledAtRandomMomentsLoseNoRecord) {
    auto children = sleepers(8);
    auto random = seededRandom();
    const auto whole = timed([&] { ASSERT_EQ(tool({"freeze", std::to_string(children[0].pid())}).status, 0); });

    // All at once, none killed: every one is recorded.
    {
        std::vector<std::unique_ptr<Tool>> runs;
        for (const auto& child : children)
            runs.push_back(std::make_unique<Tool>(
                work.path(), std::vector<std::string>{"freeze", std::to_string(child.pid())}, this->runs++));
        for (auto& run : runs) EXPECT_EQ(run->finish().status, 0);
        std::set<pid_t> all;
        for (const auto& child : children) all.insert(child.pid());
        EXPECT_EQ(recorded(), all);
    }
    // Then rounds of a run for every child at once, each killed at its own moment.
    for (int round = 0; round < 5; ++round) {
        const std::string what = runAndKill(planRuns(random, children, children.size(), whole));
        expectEveryStoppedChildRecorded(children, recorded(), what);
    }
    expectListingMatchesKernelAndThawAllResumes(children);
}

// ---------------------------------------------------------------------------------------------
// Broken state files (the cases every user of the freeze service is tested with)

// What identifies a child in a record: its start time and this boot.
std::string recordOf(pid_t pid, const std::string& name) {
    const std::string stat = clitest::readAll("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    std::string boot = clitest::readAll("/proc/sys/kernel/random/boot_id");
    while (!boot.empty() && boot.back() == '\n') boot.pop_back();
    return json{{"id", pid}, {"pid", pid}, {"groupID", "pid:" + std::to_string(pid)}, {"appName", name},
                {"frozenAt", 700000000.0}, {"memoryAtFreezeBytes", 0}, {"startTime", std::stoull(field)},
                {"bootID", boot}}
        .dump();
}

TEST_F(FreezeSafety, BrokenStateFilesAreNeverOverwrittenNorSkipped) {
    for (const auto& fault : freezefaults::stateFileFaults()) {
        SCOPED_TRACE(fault.name);
        platform::testing::ScopedHome caseHome;
        const fs::path file = caseHome.dataHome() / "Hivelo" / "frozen_pids.json";
        Child earlier = Child::sleeper(clitest::sleeperPath());  // stopped by an earlier run
        Child next = Child::sleeper(clitest::sleeperPath());
        ASSERT_EQ(::kill(earlier.pid(), SIGSTOP), 0);
        ASSERT_EQ(clitest::waitForState(earlier.pid(), 'T'), 'T');
        if (auto skip = fault.plant(file, "[" + recordOf(earlier.pid(), "Earlier") + "]")) {
            std::cout << "[ SKIPPED  ] " << fault.name << ": " << *skip << "\n";
            continue;
        }
        const bool plantedFile = fs::exists(fs::symlink_status(file));
        const std::string planted = plantedFile ? freezefaults::plantedIdentity(file) : "";
        const std::string pid = std::to_string(next.pid());

        if (fault.outcome == freezefaults::Outcome::fails || fault.outcome == freezefaults::Outcome::failsAfterThawing) {
            const std::string cannot = "The frozen-process file " + file.string() + " cannot be used: ";
            const auto freeze = tool({"freeze", pid});
            EXPECT_EQ(freeze.status, 1);
            EXPECT_EQ(freeze.err.rfind("Error: " + cannot, 0), 0u) << freeze.err;
            const auto list = tool({"frozen", "--json"});  // nor does a listing pass for an empty one
            EXPECT_EQ(list.status, 1);
            EXPECT_EQ(json::parse(list.out, nullptr, false).value("ok", true), false) << list.out;
            EXPECT_EQ(clitest::stateOnceStopShows(next.pid()), 'S') << "nothing is stopped without a record";

            // A thaw of all never passes for one that found nothing to do; where only the lock is
            // broken it resumes the recorded child first.
            const bool thaws = fault.outcome == freezefaults::Outcome::failsAfterThawing;
            const auto thaw = tool({"thaw", "--all"});
            EXPECT_EQ(thaw.status, 1);
            EXPECT_EQ(thaw.out, "");
            EXPECT_EQ(thaw.err.rfind("Error: " + cannot, 0), 0u) << thaw.err;
            EXPECT_EQ(clitest::waitForState(earlier.pid(), thaws ? 'S' : 'T'), thaws ? 'S' : 'T');
            const auto thawJSON = tool({"thaw", "--all", "--json"});
            EXPECT_EQ(thawJSON.status, 1);
            EXPECT_EQ(thawJSON.err, "");
            const auto payload = json::parse(thawJSON.out, nullptr, false);
            EXPECT_EQ(payload.value("ok", true), false) << thawJSON.out;
            EXPECT_EQ(payload.value("summary", "").rfind(cannot, 0), 0u) << thawJSON.out;
            EXPECT_EQ(payload.value("error", ""), payload.value("summary", "")) << thawJSON.out;
            if (plantedFile) {
                EXPECT_EQ(freezefaults::plantedIdentity(file), planted);
            }
            continue;
        }

        const auto freeze = tool({"freeze", pid, "--name", "Next"});
        EXPECT_EQ(freeze.status, 0) << freeze.err;
        EXPECT_EQ(freeze.out, "Froze Next (PID " + pid + ") via SIGSTOP.\n");
        const auto aside = freezefaults::asideFiles(file, fault.asideTag);
        if (aside.size() != 1) {
            ADD_FAILURE() << aside.size() << " files set aside, not one";
            continue;
        }
        EXPECT_EQ(freezefaults::plantedIdentity(aside[0]), planted);
        // One line on standard error says where the file went and why.
        EXPECT_EQ(freeze.err.rfind("Warning: The frozen-process file " + file.string() + " was set aside as " +
                                       aside[0].string() + " because ",
                                   0),
                  0u)
            << freeze.err;
        EXPECT_EQ(std::count(freeze.err.begin(), freeze.err.end(), '\n'), 1) << freeze.err;
        const bool keepsGood = fault.outcome == freezefaults::Outcome::setAsideKeepingGoodRecords;

        const auto records = json::parse(freezefaults::readBytes(file), nullptr, false);
        EXPECT_EQ(records.size(), keepsGood ? 2u : 1u) << records;

        // Said once: the next run finds a file of its own.
        const auto thaw = tool({"thaw", "--all"});
        EXPECT_EQ(thaw.status, 0);
        EXPECT_EQ(thaw.err, "");
        EXPECT_EQ(clitest::waitForState(next.pid(), 'S'), 'S');
        // Records from a file that was refused unread are not acted on; those of a file that
        // only held a bad element are.
        EXPECT_EQ(clitest::waitForState(earlier.pid(), keepsGood ? 'S' : 'T'), keepsGood ? 'S' : 'T');
    }
}

TEST_F(FreezeSafety, AReadOnlyHomeFailsTheFreezeBeforeAnythingStops) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a read-only mount in a mount namespace of its own";
    if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "needs unshare(1) for a mount namespace of its own";
    Child child = Child::sleeper(clitest::sleeperPath());
    // The mount exists only in the namespace of the shell that runs the tool and ends with it.
    const fs::path out = work / "ro.out", err = work / "ro.err";
    const std::string script = R"(mount --bind -o ro "$1" "$1" || exit 97; exec "$2" freeze "$3")";
    const pid_t shell = clitest::spawnProgram(
        "/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                             home.path().string(), cliUnderTest(), std::to_string(child.pid())},
        &out, &err);
    ASSERT_GT(shell, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 97 || (code == 1 && clitest::readAll(err).find("unshare") == 0))
        GTEST_SKIP() << "no private read-only mount here: " << clitest::readAll(err);
    EXPECT_EQ(code, 1) << clitest::readAll(out) << clitest::readAll(err);
    const std::string expected = "Error: The frozen-process file " + stateFile().string() + " cannot be used: ";
    EXPECT_EQ(clitest::readAll(err).rfind(expected, 0), 0u) << clitest::readAll(err);
    EXPECT_EQ(clitest::stateOnceStopShows(child.pid()), 'S');
}

// ---------------------------------------------------------------------------------------------
// A low limit on open files

// The tool with at most `files` descriptors: a child forked here puts its output in files, closes
// every other descriptor, lowers RLIMIT_NOFILE and starts the tool.
clitest::CLIOutcome runWithFileLimit(const fs::path& work, const std::vector<std::string>& arguments, rlim_t files) {
    const fs::path out = work / "limited.out", err = work / "limited.err";
    const std::string program = cliUnderTest();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = outFd >= 0 && errFd >= 0 ? ::fork() : -1;
    if (pid == 0) {
        const rlimit limit{files, files};
        if (::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0 || ::close_range(3, ~0U, 0) != 0 ||
            ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(125);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    if (outFd >= 0) ::close(outFd);
    if (errFd >= 0) ::close(errFd);
    clitest::CLIOutcome outcome;
    EXPECT_GT(pid, 0) << "cannot start " << program;
    if (pid <= 0) return outcome;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = clitest::readAll(out);
    outcome.err = clitest::readAll(err);
    return outcome;
}

// A child of this test, resumed, killed and reaped when the guard goes.
struct Reaped {
    explicit Reaped(pid_t child) : pid(child) {}
    Reaped(const Reaped&) = delete;
    pid_t pid;
    ~Reaped() {
        if (pid <= 0) return;
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
};

std::optional<char> threadState(pid_t pid, pid_t tid) {
    const std::string stat =
        clitest::readAll("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
    return stat[close + 2];
}

template <class Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 500; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

// Run out of descriptors, the tool looks at a frozen process and cannot tell what it is: at every
// limit from the lowest the tool starts with up to where it works normally, a listing either
// lists the record or fails with a reason, and a thaw either resumes the child and empties the
// file or fails with a reason; a run that fails leaves the file as it was, so the record is never
// lost (the file never rewritten as "[]") while the child stays stopped. Two children: a sleeper
// the tool froze, and one whose stop is held by a thread other than its main one (its main
// thread waits in vfork), whose look walks its threads and so opens the most.
TEST_F(FreezeSafety, ALowLimitOnOpenFilesNeverCostsARecord) {
    rlim_t lowest = 0;
    for (rlim_t files = 1; files < 64 && !lowest; ++files) {
        const auto version = runWithFileLimit(work.path(), {"--version"}, files);
        if (version.status == 0 && version.out.rfind("hivelo ", 0) == 0) lowest = files;
    }
    ASSERT_GT(lowest, 0u) << "the tool starts under no limit below 64";

    for (const bool halfStopped : {false, true}) {
        SCOPED_TRACE(halfStopped ? "a stop held by another thread" : "a sleeper");
        platform::testing::ScopedHome caseHome;
        const fs::path file = caseHome.dataHome() / "Hivelo" / "frozen_pids.json";
        const fs::path threadsOut = work / "threads.out";
        const std::string parent = std::to_string(::getpid());
        const std::string threads = TEST_HELPERS_DIR "/freeze_threads";
        Reaped child{halfStopped ? clitest::spawnProgram(threads, {parent, "1", "vfork"}, &threadsOut)
                                 : clitest::spawnProgram(clitest::sleeperPath().string(), {parent})};
        ASSERT_GT(child.pid, 0);
        pid_t stopping = child.pid;  // the thread whose state shows the stop
        if (halfStopped) {
            ASSERT_TRUE(eventually([&] { return clitest::readAll(threadsOut).find('\n') != std::string::npos; }));
            stopping = std::atoi(clitest::readAll(threadsOut).c_str());
            ASSERT_GT(stopping, 0);
            ASSERT_TRUE(eventually([&] { return clitest::processState(child.pid) == 'D'; }));
        } else {
            ASSERT_EQ(clitest::waitForState(child.pid, 'S'), 'S');
        }
        const auto isStopped = [&] { return threadState(child.pid, stopping) == 'T'; };
        const auto freeze = [&] {
            if (!halfStopped) {
                const auto run = tool({"freeze", std::to_string(child.pid)});
                EXPECT_EQ(run.status, 0) << run.err;
            } else {
                // As the tool would record it, then stopped on that thread alone.
                platform::testing::writeTextFile(file, "[" + recordOf(child.pid, "threads") + "]");
                EXPECT_EQ(::syscall(SYS_tgkill, child.pid, stopping, SIGSTOP), 0);
            }
            EXPECT_TRUE(eventually(isStopped));
        };
        freeze();

        int normalInARow = 0;
        for (rlim_t files = lowest; normalInARow < 3; ++files) {
            ASSERT_LT(files, lowest + 60) << "the tool never worked normally";
            SCOPED_TRACE(fmt::format("at most {} open files", files));
            const std::string before = freezefaults::readBytes(file);

            const auto list = runWithFileLimit(work.path(), {"frozen", "--json"}, files);
            if (list.status == 0) {
                const auto payload = json::parse(list.out, nullptr, false);
                EXPECT_EQ(payload.value("count", -1), 1) << list.out;
                EXPECT_EQ(payload.value("ok", false), true) << list.out;
            } else {
                EXPECT_NE(list.out + list.err, "") << "failed without a reason";
            }
            EXPECT_EQ(freezefaults::readBytes(file), before) << "a listing rewrote the file";
            EXPECT_TRUE(isStopped());

            const auto thaw = runWithFileLimit(work.path(), {"thaw", "--all", "--json"}, files);
            if (thaw.status == 0) {
                EXPECT_EQ(json::parse(thaw.out, nullptr, false).value("resumedCount", -1), 1) << thaw.out;
                EXPECT_TRUE(eventually([&] { return !isStopped(); })) << "resumed";
                EXPECT_EQ(freezefaults::readBytes(file), "[]");
            } else {
                EXPECT_NE(thaw.out + thaw.err, "") << "failed without a reason";
                // Resumed or not, the record stays: a record of a running child is dropped by
                // the next run, a stopped child without one would stay stopped.
                EXPECT_EQ(freezefaults::readBytes(file), before) << "a thaw that failed rewrote the file";
            }
            normalInARow = list.status == 0 && thaw.status == 0 ? normalInARow + 1 : 0;
            if (!isStopped()) freeze();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Output, names and the processes above the tool

TEST_F(FreezeSafety, OutputThatCannotBeWrittenFailsTheCommand) {
    const std::vector<std::vector<std::string>> commands{
        {"status"}, {"status", "--json"}, {"frozen"}, {"frozen", "--json"}, {"thaw", "--all", "--json"},
        {"--version"}, {"help"}, {"freeze", "--json"}};
    for (const auto& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto run = Tool(work.path(), arguments, runs++, fs::path("/dev/full")).finish();
        EXPECT_EQ(run.status, arguments[0] == "freeze" ? 2 : 1);
        EXPECT_EQ(run.err, "Error: The output could not be written: No space left on device.\n");
    }
}

TEST_F(FreezeSafety, ControlCharactersInANameNeverReachTheTerminal) {
    Child child = Child::sleeper(clitest::sleeperPath());
    const std::string pid = std::to_string(child.pid());
    const std::string name = "evil\n" + pid + "\tFake\x1b[2J\x07\xc2\x9b" + "end";
    const std::string shown = "evil\uFFFD" + pid + "\uFFFDFake\uFFFD[2J\uFFFD\uFFFDend";

    const auto freeze = tool({"freeze", pid, "--name", name});
    ASSERT_EQ(freeze.status, 0) << freeze.err;
    EXPECT_EQ(freeze.out, "Froze " + shown + " (PID " + pid + ") via SIGSTOP.\n");
    EXPECT_EQ(tool({"frozen"}).out, "PID\tAPP\tMEMORY\n" + pid + "\t" + shown + "\t0 B\n");

    const auto list = tool({"frozen", "--json"});
    EXPECT_EQ(list.out.find('\n'), list.out.size() - 1);
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    EXPECT_NE(list.out.find(R"(evil\n)"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(R"(\u001b[2J\u0007)"), std::string::npos) << list.out;
    EXPECT_EQ(json::parse(list.out)["records"][0]["appName"], name);

    // Error messages carry the name too (this test is the tool's parent: always refused).
    const auto refused = tool({"freeze", std::to_string(::getpid()), "--name", "x\x1b]0;owned\x07"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: Protected system or self process cannot be frozen: x\uFFFD]0;owned\uFFFD\n");
    EXPECT_EQ(tool({"thaw", pid}).status, 0);
}

// A frozen process that something else resumes and whose threads then leave, one every 2 ms,
// keeps its thread count falling while thousands remain, so a look at whether it is stopped
// cannot tell within its bound. `frozen` and `status`, run all the while, never fail for it: the
// process is there, and its record stays until a look can tell. A look that can tell drops the
// record of a running process at once, so the record listed while the threads leave shows that
// the looks could not tell; once they have stopped leaving, the record goes.
TEST_F(FreezeSafety, AProcessWhoseThreadsKeepLeavingFailsNoCommand) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    const std::string program = TEST_HELPERS_DIR "/freeze_leaving_threads";
    std::vector<std::string> args{program, std::to_string(::getpid()), "2000", "2"};
    std::vector<char*> argv;
    for (auto& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ASSERT_EQ(spawned, 0);
    const Child child(pid);  // resumed, killed and reaped on the way out
    std::string line;
    char c = 0;
    while (::read(fromChild[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fromChild[0]);
    ASSERT_EQ(line, "ready");

    const auto freeze = tool({"freeze", std::to_string(pid)});
    ASSERT_EQ(freeze.status, 0) << freeze.err;
    ASSERT_EQ(clitest::waitForState(pid, 'T'), 'T');
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    ::close(toChild[1]);

    const auto end = std::chrono::steady_clock::now() + 4s;
    int commands = 0;
    std::vector<bool> listings;  // whether each `frozen` listed the record, in order
    while (std::chrono::steady_clock::now() < end && !HasFailure()) {
        const auto frozen = tool({"frozen", "--json"});
        EXPECT_EQ(frozen.status, 0) << "frozen after " << commands << " commands: " << frozen.err;
        const auto payload = json::parse(frozen.out, nullptr, false);
        const bool listedNow = payload.is_object() && payload.contains("records") && payload["records"].is_array() &&
                               payload["records"].size() == 1 && payload["records"][0].value("pid", 0) == pid;
        listings.push_back(listedNow);
        const auto status = tool({"status"});
        EXPECT_EQ(status.status, 0) << "status after " << commands << " commands: " << status.err;
        commands += 2;
    }
    std::cout << "[   INFO   ] " << commands << " commands while the threads left; the record was listed by "
              << std::count(listings.begin(), listings.end(), true) << " of " << listings.size() << "\n";
    ASSERT_FALSE(listings.empty());
    EXPECT_TRUE(listings.front()) << "dropped while the threads were leaving";
    EXPECT_TRUE(std::is_sorted(listings.begin(), listings.end(), std::greater<>())) << "listed again once dropped";

    const auto threads = [&] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with("Threads:")) return std::atoi(line.c_str() + 8);
        return 0;
    };
    const auto settled = std::chrono::steady_clock::now() + 30s;
    while (threads() > 1 && std::chrono::steady_clock::now() < settled) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(threads(), 1);
    EXPECT_FALSE(listed().contains(pid)) << "kept once a look could tell that it runs";
}

// ---------------------------------------------------------------------------------------------
// A hardened /proc (hidepid)
//
// Each runs a script as init of a PID and mount namespace of its own, with /proc mounted anew
// there, so the hardened /proc and the processes the users start stay inside it. The user is
// uid 65534; its home is in the work folder.

// What every script begins with: $1 the work folder, $2 the tool, $3 the step helper, the rest
// the case's own. `asUser GID SCRIPT ARGS...` runs a script of the work folder as the user under
// the group GID; `hidepid N` mounts /proc so.
constexpr const char* kHardenedProcPrelude = R"sh(W=$1 CLI=$2 STEP=$3
shift 3
asUser() {
    gid=$1 script=$2
    shift 2
    setpriv --reuid=65534 --regid="$gid" --clear-groups env -i HOME="$W/home" \
        XDG_DATA_HOME="$W/home/data" XDG_CONFIG_HOME="$W/home/config" XDG_CACHE_HOME="$W/home/cache" \
        PATH=/usr/bin:/bin ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
        sh "$W/$script" "$W" "$CLI" "$STEP" "$@"
    true
}
hidepid() {
    mount -o remount,hidepid="$1" /proc || { echo unavailable > "$W/result"; exit 0; }
}
# The state letter of a process once a stop sent to it before has shown: 'T' once it is stopped,
# and while a SIGSTOP is pending (sent, not yet taken) it is waited for, up to 5 s. The pending
# signals are read before the state: a stop taken in between shows in the state. A file, so the
# scripts the user runs can run it too: sh "$W/stop-shown.sh" PID.
cat > "$W/stop-shown.sh" <<'END'
for i in $(seq 250); do
    pending=$(sed -n 's/^\(Sig\|Shd\)Pnd:[[:space:]]*[0-9a-f]*\([0-9a-f]\)[0-9a-f]\{4\}$/\2/p' /proc/$1/status)
    state=$(cut -d' ' -f3 /proc/$1/stat)
    [ "$state" = T ] && break
    case $pending in *[4567cdef]*) sleep 0.02 ;; *) break ;; esac
done
echo "$state"
END
stopShown() {
    sh "$W/stop-shown.sh" "$1"
}
# The state letter of a process once it is not 'T' (a resume takes a moment to show), or 'T'.
settledState() {
    for i in $(seq 100); do
        state=$(cut -d' ' -f3 /proc/$1/stat)
        [ "$state" != T ] && break
        sleep 0.02
    done
    echo "$state"
}
)sh";

// Whether this kernel names a process's parent through its pidfd (PIDFD_GET_INFO, Linux 6.13 and
// later), asked as the tool asks: about a child of this test. Where it does, the tool's walk up
// goes past a step /proc hides; where not, the walk is cut there and what runs below a process
// decides. Under without_kernel_parents this look, like the tool's, gets the older kernels' answer.
bool kernelNamesParents() {
    static const bool names = [] {
        Child child = Child::sleeper(clitest::sleeperPath());
        const auto answer = kernelparents::ask(child.pid());
        const bool named = answer.kind == kernelparents::Answer::Kind::named;
        if (named) {
            EXPECT_EQ(answer.parent, ::getpid());
        }
        EXPECT_NE(answer.kind, kernelparents::Answer::Kind::failed) << std::strerror(answer.error);
        std::cout << "[   INFO   ] this kernel " << (named ? "names" : "does not name") << " a process's parent\n";
        return named;
    }();
    return names;
}

class HardenedProc : public FreezeSafety {
protected:
    // Runs the prelude and `script` with `arguments`; false when this machine has no such
    // namespace or /proc (then the reason is in `skipReason`).
    bool run(const std::string& script, const std::vector<std::string>& arguments) {
        const fs::path file = work / "hardened-proc.sh";
        platform::testing::writeTextFile(file, std::string(kHardenedProcPrelude) + script);
        fs::create_directories(work / "home" / "data");
        EXPECT_EQ(::chmod(work.path().c_str(), 0755), 0);
        for (const auto& folder : {work / "home", work / "home" / "data"})
            EXPECT_EQ(::chown(folder.c_str(), 65534, 65534), 0) << folder;
        std::vector<std::string> argv{"--pid",         "--fork",         "--kill-child",
                                      "--mount",       "--mount-proc",   "/bin/sh",
                                      file.string(),   work.path().string(), cliUnderTest(),
                                      TEST_HELPERS_DIR "/freeze_step"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const fs::path err = work / "hardened-proc.err";
        const pid_t namespaces = clitest::spawnProgram("/usr/bin/unshare", argv, nullptr, &err);
        EXPECT_GT(namespaces, 0);
        int status = 0;
        while (::waitpid(namespaces, &status, 0) < 0 && errno == EINTR) {
        }
        if (status != 0 || read("result") == "unavailable") {
            skipReason = read("hardened-proc.err");
            return false;
        }
        EXPECT_EQ(read("result"), "done") << read("hardened-proc.err");
        return true;
    }

    // One case of a test that runs its script for hidepid=mode and a kind of process: a home of
    // its own, the mode and kind, then `more`.
    struct Case {
        const char* mode;
        const char* kind;
        std::string describe() const { return fmt::format("hidepid={}, {}", mode, kind); }
    };
    bool runCase(const std::string& script, const Case& c, std::vector<std::string> more = {}) {
        fs::remove_all(work / "home");
        more.insert(more.begin(), {c.mode, c.kind});
        return run(script, more);
    }

    // A file the script wrote, without its last line breaks.
    std::string read(const std::string& name) const {
        std::string text = clitest::readAll(work / name);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    std::string skipReason;
};

// hidepid=1 ("noaccess") shows every pid but refuses another user's processes. The user's shell
// runs below a root shell that is not init, as below su, sudo, runuser or a login: the tool
// freezes the user's sleeper there. The sleeper then ends and a process of root's, stopped by
// root, takes its pid; every command the user runs, each meeting the record left behind, goes on
// as for a pid another process took over, and none signals root's process.
constexpr const char* kTakenOverScript = R"sh(
hidepid 1
cat > "$W/freeze.sh" <<'END'
W=$1 CLI=$2 U=$1/home
sleep 600 &
S=$!
echo $S > "$U/sleeper"
"$CLI" freeze $S --json > "$U/freeze.out" 2> "$U/freeze.err"; echo $? > "$U/freeze.rc"
sh "$W/stop-shown.sh" $S > "$U/sleeper.state"
cp -p "$U/data/Hivelo/frozen_pids.json" "$U/recorded.json"
kill -KILL $S; wait $S
END
cat > "$W/commands.sh" <<'END'
W=$1 CLI=$2 U=$1/home
run() {
    name=$1; shift
    cp -p "$U/recorded.json" "$U/data/Hivelo/frozen_pids.json"
    "$CLI" "$@" > "$U/$name.out" 2> "$U/$name.err"; echo $? > "$U/$name.rc"
}
run frozen frozen --json
run status status
run thaw-pid thaw "$(cat "$W/taker")"
run thaw-all thaw --all
END
asUser 65534 freeze.sh
S=$(cat "$W/home/sleeper")
echo $((S - 1)) > /proc/sys/kernel/ns_last_pid
sleep 600 &
R=$!
kill -STOP $R
echo $R > "$W/taker"
asUser 65534 commands.sh
stopShown $R > "$W/taker.state"
kill -KILL $R
echo done > "$W/result"
)sh";

TEST_F(HardenedProc, AHardenedProcHidesNoAncestorAndNoRecordBlocksACommand) {
    if (!run(kTakenOverScript, {})) GTEST_SKIP() << "no PID and mount namespace with a hardened /proc here: " << skipReason;

    EXPECT_EQ(read("home/freeze.rc"), "0") << read("home/freeze.out") << read("home/freeze.err");
    EXPECT_EQ(read("home/sleeper.state"), "T");
    ASSERT_EQ(read("taker"), read("home/sleeper")) << "root's process did not get the sleeper's pid";
    const std::string taker = read("taker");

    struct Expected {
        const char* name;
        const char* rc;
        std::string out;  // what stdout holds
    };
    const Expected commands[] = {
        {"frozen", "0", "\"count\":0"},
        {"status", "0", "Frozen 0"},
        {"thaw-pid", "1", "PID " + taker + " could not be resumed (not running or permission denied)."},
        {"thaw-all", "0", "No frozen processes needed thawing."},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        const std::string output = "home/" + std::string(command.name);
        EXPECT_EQ(read(output + ".rc"), command.rc);
        EXPECT_NE(read(output + ".out").find(command.out), std::string::npos) << read(output + ".out");
        EXPECT_EQ(read(output + ".err"), "");
    }
    EXPECT_EQ(read("taker.state"), "T") << "root's process was resumed";
    EXPECT_EQ(read("home/data/Hivelo/frozen_pids.json"), "[]");
}

// A process the user froze, which /proc then will not show the user's commands: run under
// another group (as after newgrp or sg) with hidepid=1 or 2, or a process that is not dumpable
// (frozen while /proc showed it). Every command goes on; the record stays and nothing signals the
// process, each thaw says so in one line (and in its summary and JSON), a freeze says why it is
// refused, a thaw of all still resumes the others; from where /proc shows it, the usual thaw
// resumes it.
constexpr const char* kHiddenRecordScript = R"sh(MODE=$1 KIND=$2
cat > "$W/freeze.sh" <<'END'
W=$1 CLI=$2 STEP=$3 KIND=$4 U=$1/home
if [ "$KIND" = nondumpable ]; then "$STEP" nondumpable & else sleep 600 & fi
S=$!
echo $S > "$U/sleeper"
"$CLI" freeze $S > "$U/freeze.out" 2> "$U/freeze.err"; echo $? > "$U/freeze.rc"
END
cat > "$W/commands.sh" <<'END'
W=$1 CLI=$2 U=$1/home
S=$(cat "$U/sleeper")
run() {
    name=$1; shift
    "$CLI" "$@" > "$U/$name.out" 2> "$U/$name.err"; echo $? > "$U/$name.rc"
}
run frozen frozen --json
run status status
run thaw-pid thaw $S
run thaw-pid-json thaw $S --json
run thaw-all thaw --all
run thaw-all-json thaw --all --json
run freeze-again freeze $S
sleep 600 &
V=$!
echo $V > "$U/visible"
run freeze-visible freeze $V
run thaw-some thaw --all
kill -KILL $V
cp "$U/data/Hivelo/frozen_pids.json" "$U/kept.json"
END
cat > "$W/thaw.sh" <<'END'
W=$1 CLI=$2 U=$1/home
"$CLI" thaw --all > "$U/thaw-home.out" 2> "$U/thaw-home.err"; echo $? > "$U/thaw-home.rc"
END
if [ "$KIND" = nondumpable ]; then hidepid 0; else hidepid "$MODE"; fi
asUser 65534 freeze.sh "$KIND"
S=$(cat "$W/home/sleeper")
hidepid "$MODE"
if [ "$KIND" = nondumpable ]; then asUser 65534 commands.sh; else asUser 65533 commands.sh; fi
stopShown $S > "$W/held.state"
if [ "$KIND" = nondumpable ]; then hidepid 0; fi
asUser 65534 thaw.sh
settledState $S > "$W/thawed.state"
kill -KILL $S
echo done > "$W/result"
)sh";

TEST_F(HardenedProc, AProcessOfOursThatProcHidesKeepsItsRecordAndStaysStoppedUntilThawedFromWhereItIsSeen) {
    const Case cases[] = {{"1", "group"}, {"2", "group"}, {"1", "nondumpable"}, {"2", "nondumpable"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.describe());
        if (!runCase(kHiddenRecordScript, c))
            GTEST_SKIP() << "no PID and mount namespace with a hardened /proc here: " << skipReason;
        ASSERT_EQ(read("home/freeze.rc"), "0") << read("home/freeze.err");
        const std::string pid = read("home/sleeper");
        const std::string visible = read("home/visible");
        const std::string kept =
            "Warning: " + hivelo::ProcessFreezeService::keptNotice({{std::stoi(pid), hivelo::KeptRecord::Reason::hidden}});
        const std::string keptText = "PID " + pid + " cannot be checked from here and is still recorded";
        const std::string notResumed = keptText + ".";
        const std::string noneResumed = "No frozen process was resumed; " + keptText + ".";
        struct Expected {
            const char* name;
            const char* rc;
            std::string out;  // what stdout holds
            std::string err;  // all of stderr
        };
        const Expected commands[] = {
            {"frozen", "0", "\"count\":1", ""},
            {"status", "0", "Frozen 1", ""},
            {"thaw-pid", "1", notResumed, kept},
            {"thaw-all", "0", noneResumed, kept},
            {"freeze-again", "1", "",
             "Error: PID " + pid +
                 " cannot be frozen from here: /proc does not show it to this user and group, so what it is cannot "
                 "be checked"},
            {"freeze-visible", "0", "Froze PID " + visible + " (PID " + visible + ") via SIGSTOP.", ""},
            {"thaw-some", "0", "Thawed 1 frozen process(es) via Hivelo CLI; " + keptText + ".", kept},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(command.name);
            const std::string output = "home/" + std::string(command.name);
            EXPECT_EQ(read(output + ".rc"), command.rc);
            EXPECT_NE(read(output + ".out").find(command.out), std::string::npos) << read(output + ".out");
            EXPECT_EQ(read(output + ".err"), command.err);
        }
        const int recordedPid = std::stoi(pid);
        const std::pair<const char*, json> payloads[] = {
            {"thaw-pid-json", {{"ok", false}, {"pid", recordedPid}, {"summary", notResumed}}},
            {"thaw-all-json",
             {{"ok", true},
              {"resumedCount", 0},
              {"stillRecordedPIDs", json::array({recordedPid})},
              {"summary", noneResumed}}},
        };
        for (const auto& [name, payload] : payloads) {
            SCOPED_TRACE(name);
            const std::string output = "home/" + std::string(name);
            EXPECT_EQ(read(output + ".rc"), payload.at("ok").get<bool>() ? "0" : "1");
            EXPECT_EQ(json::parse(read(output + ".out"), nullptr, false), payload) << read(output + ".out");
            EXPECT_EQ(read(output + ".err"), kept);
        }
        EXPECT_EQ(read("held.state"), "T") << "resumed, or never stopped";
        EXPECT_NE(read("home/kept.json").find("\"pid\":" + pid), std::string::npos) << read("home/kept.json");
        EXPECT_EQ(read("home/kept.json").find("\"pid\":" + visible), std::string::npos) << read("home/kept.json");
        EXPECT_EQ(read("home/thaw-home.rc"), "0") << read("home/thaw-home.err");
        EXPECT_EQ(read("home/thaw-home.out"), "Thawed 1 frozen process(es) via Hivelo CLI.");
        EXPECT_EQ(read("thawed.state"), "S");
    }
}

// The user's shell runs a step that /proc will not show the user (a process that is not
// dumpable, or one that became root, as sudo and su do), and below it the tool, which is asked to
// freeze that shell: refused, and the shell is not stopped. A sleeper started below the step is
// frozen and thawed as ever. Where the kernel names the step's parent, the walk up goes past the
// step: the shell is an ancestor as any other, and a shell beside it that runs a step of its own is
// frozen as ever.
//
// Where the kernel cannot (before Linux 6.13; always so through freeze_cut_walk) the walk up is cut
// at the step, and what runs below a process decides. The user's shell has the step below it,
// which is above the tool; the shell beside has a step that cannot be read below it, so the tool
// may run below it too; the sleeper has nothing below it and is frozen.
constexpr const char* kStepScript = R"sh(MODE=$1 KIND=$2
echo "$3" > "$W/cut-walk"
hidepid "$MODE"
cat > "$W/outer.sh" <<'END'
W=$1 CLI=$2 STEP=$3 KIND=$4 U=$1/home
echo $$ > "$U/outer"
if [ "$KIND" = root ]; then
    "$W/step-root" root 65534 65534 sh "$W/inner.sh" "$W" "$CLI"
else
    "$STEP" nondumpable sh "$W/inner.sh" "$W" "$CLI"
fi
echo $? > "$U/step.rc"
END
cat > "$W/inner.sh" <<'END'
W=$1 CLI=$2 U=$1/home
O=$(cat "$U/outer")
"$CLI" freeze $O > "$U/outer.out" 2> "$U/outer.err"; echo $? > "$U/outer.rc"
sh "$W/stop-shown.sh" $O > "$U/outer.state"
kill -CONT $O
sleep 600 &
P=$!
echo $P > "$U/sleeper"
"$CLI" freeze $P > "$U/sleeper.out" 2> "$U/sleeper.err"; echo $? > "$U/sleeper.rc"
"$CLI" frozen > "$U/frozen.out" 2> "$U/frozen.err"
"$CLI" thaw --all > "$U/thaw.out" 2> "$U/thaw.err"; echo $? > "$U/thaw.rc"
sh -c '"$0" nondumpable sleep 600; true' "$(cat "$W/step")" &
B=$!
echo $B > "$U/beside"
sleep 0.2
cat /proc/$B/task/$B/children > "$U/beside-step"
"$CLI" freeze $B > "$U/beside.out" 2> "$U/beside.err"; echo $? > "$U/beside.rc"
"$CLI" thaw $B > /dev/null
CUT=$(cat "$W/cut-walk")
"$CUT" $O > "$U/cut-outer.out" 2>&1
"$CUT" $B > "$U/cut-beside.out" 2>&1
"$CUT" $P > "$U/cut-sleeper.out" 2>&1
sh "$W/stop-shown.sh" $O > "$U/cut-outer.state"
kill -CONT $O
kill -KILL $P $B
END
echo "$STEP" > "$W/step"
if [ "$KIND" = root ]; then
    cp "$STEP" "$W/step-root" && chown 0:0 "$W/step-root" && chmod 4755 "$W/step-root"
fi
asUser 65534 outer.sh "$KIND"
echo done > "$W/result"
)sh";

TEST_F(HardenedProc, TheShellAboveAStepThatProcHidesIsNeverFrozen) {
    const Case cases[] = {{"1", "nondumpable"}, {"2", "nondumpable"}, {"1", "root"}, {"2", "root"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.describe());
        if (!runCase(kStepScript, c, {TEST_HELPERS_DIR "/freeze_cut_walk"}))
            GTEST_SKIP() << "no PID and mount namespace with a hardened /proc here: " << skipReason;
        ASSERT_EQ(read("home/step.rc"), "0") << "the step did not run its shell";
        const std::string outer = read("home/outer");
        const std::string beside = read("home/beside");
        std::string besideStep = read("home/beside-step");
        besideStep.erase(besideStep.find_last_not_of(' ') + 1);
        const std::string besideRefused = "PID " + beside + " cannot be frozen: PID " + besideStep +
                                          " below it cannot be read, and this program may run below that";
        const std::string outerRefused = "PID " + outer + " cannot be frozen: this program runs below it";
        const bool walksPastTheStep = kernelNamesParents();

        EXPECT_EQ(read("home/outer.rc"), "1") << read("home/outer.out");
        EXPECT_EQ(read("home/outer.err"), walksPastTheStep
                                              ? "Error: Protected system or self process cannot be frozen: PID " + outer
                                              : "Error: " + outerRefused);
        EXPECT_EQ(read("home/outer.state"), "S");
        EXPECT_EQ(read("home/sleeper.rc"), "0") << read("home/sleeper.err");
        EXPECT_NE(read("home/frozen.out").find("\n" + read("home/sleeper") + "\t"), std::string::npos)
            << read("home/frozen.out");
        EXPECT_EQ(read("home/thaw.rc"), "0");
        EXPECT_EQ(read("home/thaw.out"), "Thawed 1 frozen process(es) via Hivelo CLI.") << read("home/thaw.err");
        EXPECT_EQ(read("home/beside.rc"), walksPastTheStep ? "0" : "1");
        EXPECT_EQ(read("home/beside.err"), walksPastTheStep ? "" : "Error: " + besideRefused);

        // With the walk cut at the step.
        const std::string cut = read("home/cut-outer.out");
        ASSERT_TRUE(cut.starts_with("cut ") && cut != "cut 0") << cut;
        const std::string step = cut.substr(4, cut.find('\n') - 4);
        EXPECT_EQ(cut, "cut " + step + "\n" + outerRefused);
        EXPECT_EQ(read("home/cut-outer.state"), "S");
        EXPECT_EQ(read("home/cut-beside.out"), "cut " + step + "\n" + besideRefused);
        EXPECT_EQ(read("home/cut-sleeper.out"), "cut " + step + "\nfrozen");
    }
}

// The user's shell has well over a page of children: a thousand jobs, then the step that runs the
// tool, which is asked to freeze that shell. Where the walk up is cut at the step, only the
// shell's whole list of children shows the step, and so the tool, below it: a list read no
// further than its first page passes for one without it. The jobs come first, so the step is
// listed past that page. Refused, and the shell is not stopped.
constexpr const char* kCrowdedShellScript = R"sh(MODE=$1 KIND=$2 JOBS=$3
echo "$4" > "$W/cut-walk"
hidepid "$MODE"
# Longer pids make a longer list for as many jobs.
echo 10000 > /proc/sys/kernel/ns_last_pid
cat > "$W/outer.sh" <<'END'
W=$1 CLI=$2 STEP=$3 KIND=$4 JOBS=$5 U=$1/home
echo $$ > "$U/outer"
i=0
while [ $i -lt "$JOBS" ]; do
    sleep 600 &
    PIDS="$PIDS $!"
    i=$((i + 1))
done
if [ "$KIND" = root ]; then
    "$W/step-root" root 65534 65534 sh "$W/inner.sh" "$W" "$CLI"
else
    "$STEP" nondumpable sh "$W/inner.sh" "$W" "$CLI"
fi
echo $? > "$U/step.rc"
kill -KILL $PIDS
wait
END
cat > "$W/inner.sh" <<'END'
W=$1 CLI=$2 U=$1/home
O=$(cat "$U/outer")
cat /proc/$O/task/$O/children > "$U/children"
"$CLI" freeze $O > "$U/outer.out" 2> "$U/outer.err"; echo $? > "$U/outer.rc"
sh "$W/stop-shown.sh" $O > "$U/outer.state"
kill -CONT $O
"$(cat "$W/cut-walk")" $O > "$U/cut-outer.out" 2>&1
END
if [ "$KIND" = root ]; then
    cp "$STEP" "$W/step-root" && chown 0:0 "$W/step-root" && chmod 4755 "$W/step-root"
fi
asUser 65534 outer.sh "$KIND" "$JOBS"
echo done > "$W/result"
)sh";

TEST_F(HardenedProc, AShellWithMoreChildrenThanAPageHoldsIsNeverFrozenFromBelowItsStep) {
    const Case cases[] = {{"2", "nondumpable"}, {"1", "root"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.describe());
        if (!runCase(kCrowdedShellScript, c, {"1000", TEST_HELPERS_DIR "/freeze_cut_walk"}))
            GTEST_SKIP() << "no PID and mount namespace with a hardened /proc here: " << skipReason;
        ASSERT_EQ(read("home/step.rc"), "0") << "the step did not run its shell";
        const std::string outer = read("home/outer");
        const std::string cut = read("home/cut-outer.out");
        ASSERT_TRUE(cut.starts_with("cut ") && cut != "cut 0") << cut;
        const std::string step = cut.substr(4, cut.find('\n') - 4);
        // What the case rests on: the step is the shell's last child, listed past the first page.
        const std::string children = read("home/children");
        ASSERT_TRUE(children.ends_with(" " + step + " ")) << "the step is not the last child: " << step;
        ASSERT_GE(children.size() - step.size() - 1, 4096u) << "the list of children is too short";

        const std::string refused = "PID " + outer + " cannot be frozen: this program runs below it";
        EXPECT_EQ(read("home/outer.rc"), "1") << read("home/outer.out");
        EXPECT_EQ(read("home/outer.err"), kernelNamesParents()
                                              ? "Error: Protected system or self process cannot be frozen: PID " + outer
                                              : "Error: " + refused);
        EXPECT_EQ(read("home/outer.state"), "S");
        EXPECT_EQ(cut, "cut " + step + "\n" + refused);
    }
}

// A process of the user's that Hivelo froze from outside, which a thaw the user runs below it
// (the tool's parent, a process further up, or its session leader only) resumes, dropping its
// record. The record's identity is checked as for any resume: naming another start time, it
// resumes nothing and goes.
constexpr const char* kThawBelowScript = R"sh(MODE=$1 RELATION=$2 WHAT=$3 IDENTITY=$4
hidepid "$MODE"
# The thaw, once the go is given; `exec` makes it the tool itself. Its parent and session first.
cat > "$W/thaw.sh" <<'END'
U=$1 CLI=$2 WHAT=$3
echo $$ > "$U/job"
for i in $(seq 3000); do [ -e "$U/go" ] && break; sleep 0.02; done
cut -d' ' -f4,6 /proc/$$/stat > "$U/job.links"
if [ "$4" = exec ]; then exec "$CLI" thaw $WHAT > "$U/thaw.out" 2> "$U/thaw.err"; fi
"$CLI" thaw $WHAT > "$U/thaw.out" 2> "$U/thaw.err"
echo $? > "$U/thaw.rc"
END
# The shell that is frozen; it starts the thaw as its child, below a child of its own, or (as
# the leader of a session of its own) left to init at once.
cat > "$W/shell.sh" <<'END'
W=$1 CLI=$2 RELATION=$4 WHAT=$5 U=$1/home
if [ "$RELATION" = leader ] && [ -z "$LEADING" ]; then
    export LEADING=1
    exec setsid -w sh "$0" "$@"
fi
echo $$ > "$U/shell"
if [ "$WHAT" = pid ]; then WHAT=$$; else WHAT=--all; fi
case $RELATION in
parent) sh "$W/thaw.sh" "$U" "$CLI" "$WHAT" exec & wait $!; echo $? > "$U/thaw.rc" ;;
ancestor) sh "$W/thaw.sh" "$U" "$CLI" "$WHAT" & wait $! ;;
leader) ( sh "$W/thaw.sh" "$U" "$CLI" "$WHAT" & ) ;;
esac
sleep 600
END
cat > "$W/freeze.sh" <<'END'
W=$1 CLI=$2 IDENTITY=$4 U=$1/home
F="$U/data/Hivelo/frozen_pids.json"
"$CLI" freeze "$(cat "$U/shell")" > "$U/freeze.out" 2> "$U/freeze.err"; echo $? > "$U/freeze.rc"
cp "$F" "$U/recorded.json"
# Written over in place, so the file keeps its owner and mode.
if [ "$IDENTITY" = other ]; then sed 's/"startTime":[0-9]*/"startTime":1/' "$U/recorded.json" > "$F"; fi
cp "$F" "$U/planted.json"
END
waitFor() {
    for i in $(seq 500); do [ -e "$1" ] && return 0; sleep 0.02; done
    return 1
}
# The state of a process once it rests (neither stopped nor running), or the last one seen.
restingState() {
    for i in $(seq 100); do
        state=$(cut -d' ' -f3 /proc/$1/stat)
        case $state in T|R) sleep 0.02 ;; *) break ;; esac
    done
    echo "$state"
}
U=$W/home
asUser 65534 shell.sh "$RELATION" "$WHAT" &
waitFor "$U/shell" && waitFor "$U/job" || { echo "the shell did not start its thaw" > "$W/result"; exit 0; }
B=$(cat "$U/shell") J=$(cat "$U/job")
asUser 65534 freeze.sh "$IDENTITY"
stopShown $B > "$U/frozen.state"
touch "$U/go"
for i in $(seq 3000); do
    state=$(cut -d' ' -f3 /proc/$J/stat 2> /dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then break; fi
    sleep 0.02
done
restingState $B > "$U/thawed.state"
cp "$U/data/Hivelo/frozen_pids.json" "$U/after.json"
kill -CONT $B
waitFor "$U/thaw.rc"
echo done > "$W/result"
)sh";

TEST_F(HardenedProc, AThawRunBelowAFrozenProcessOfOursResumesIt) {
    struct ThawCase {
        const char* mode;
        const char* relation;  // what the frozen shell is to the tool
        const char* what;      // "all" or "pid" (the shell's)
        const char* identity;  // "same", or "other": the record names another start time
    };
    const ThawCase cases[] = {
        {"0", "parent", "all", "same"},   {"2", "parent", "pid", "same"},  {"1", "ancestor", "all", "same"},
        {"0", "ancestor", "pid", "same"}, {"2", "leader", "all", "same"},  {"0", "leader", "pid", "same"},
        {"0", "ancestor", "all", "other"}, {"2", "parent", "pid", "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("hidepid={}, the tool's {}, thaw {}, {} identity", c.mode, c.relation, c.what,
                                 c.identity));
        fs::remove_all(work / "home");
        fs::remove(work / "result");
        if (!run(kThawBelowScript, {c.mode, c.relation, c.what, c.identity}))
            GTEST_SKIP() << "no PID and mount namespace with a hardened /proc here: " << skipReason;
        const std::string shell = read("home/shell");
        ASSERT_EQ(read("home/freeze.rc"), "0") << read("home/freeze.err");
        EXPECT_EQ(read("home/freeze.out"), "Froze PID " + shell + " (PID " + shell + ") via SIGSTOP.");
        ASSERT_EQ(read("home/frozen.state"), "T");
        const bool same = std::string_view(c.identity) == "same", all = std::string_view(c.what) == "all";
        // Where the tool ran: the shell is its parent's parent (or its parent) but does not lead
        // its session, or leads its session only.
        const bool leader = std::string_view(c.relation) == "leader";
        const std::string links = read("home/job.links");
        const std::string jobParent = links.substr(0, links.find(' ')), jobSession = links.substr(links.find(' ') + 1);
        ASSERT_EQ(jobParent == shell, !leader) << links;
        ASSERT_EQ(jobSession == shell, leader) << links;
        if (!same) {
            ASSERT_NE(read("home/planted.json"), read("home/recorded.json")) << "no other start time";
        }

        EXPECT_EQ(read("home/thaw.rc"), all || same ? "0" : "1");
        EXPECT_EQ(read("home/thaw.out"),
                  same ? (all ? "Thawed 1 frozen process(es) via Hivelo CLI." : "Resumed PID " + shell + " (SIGCONT).")
                       : (all ? "No frozen processes needed thawing."
                              : "PID " + shell + " could not be resumed (not running or permission denied)."));
        EXPECT_EQ(read("home/thaw.err"), "");
        EXPECT_EQ(read("home/thawed.state"), same ? "S" : "T");
        EXPECT_EQ(json::parse(read("home/after.json"), nullptr, false), json::array()) << read("home/after.json");
    }
}

TEST_F(FreezeSafety, RefusesEveryProcessAboveTheToolAndItsSessionLeader) {
    const fs::path lines = work / "ancestors.out";
    const pid_t top = clitest::spawnProgram(
        TEST_HELPERS_DIR "/freeze_ancestors",
        {std::to_string(::getpid()), "-", TEST_HELPERS_DIR "/freeze_ancestors", cliUnderTest()}, &lines);
    ASSERT_GT(top, 0);
    struct Ender {  // the helper's processes all die with it
        pid_t pid;
        ~Ender() {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ender{top};
    std::string text;
    for (int i = 0; i < 600 && text.find("done\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        text = clitest::readAll(lines);
    }
    ASSERT_NE(text.find("done\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("frozen"), std::string::npos) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
    EXPECT_NE(text.find("ancestor " + std::to_string(top) + " protected\n"), std::string::npos) << text;
    EXPECT_NE(text.find("leader "), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
}

}  // namespace

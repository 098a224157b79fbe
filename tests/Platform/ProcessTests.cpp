#include "Platform/testing/test_support.h"
#include "platform/child_process.h"
#include "platform/paths.h"
#include "platform/tool_locator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace platform;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// The probe runs the steps given as arguments, such as `out`, `err`, `exit`, `signal`, `sleep`,
// `touch`, `fds` and `grandchild`.
const fs::path kProbe = fs::path(TEST_HELPERS_DIR) / "process_probe";

struct Captured {
    std::string out, err, outAfterExit, errAfterExit;
    ChildExitStatus status;
};

Captured runProbe(std::vector<std::string> steps,
                  const std::function<void(ChildProcess&, const Captured&)>& onProgress = nullptr) {
    // The `SpawnOptions` fields are, in order: the program, its arguments, an optional working
    // folder and an optional environment map, as the error cases below show.
    ChildProcess child(SpawnOptions{kProbe, std::move(steps), std::nullopt, std::nullopt});
    EXPECT_TRUE(child.launch());
    Captured c;
    // Every chunk is appended to its stream's total. Chunks flagged as arriving after the child
    // exited are also copied into the after-exit strings.
    c.status = child.readUntilExit([&](OutputStream stream, std::string_view bytes, bool afterExit) {
        bool out = stream == OutputStream::standardOutput;
        (out ? c.out : c.err).append(bytes);
        if (afterExit) (out ? c.outAfterExit : c.errAfterExit).append(bytes);
        if (onProgress) onProgress(child, c);
    });
    return c;
}

void writeExecutable(const fs::path& file, const std::string& content, fs::perms perms = fs::perms(0755)) {
    writeTextFile(file, content);
    fs::permissions(file, perms);
}

// Signal 0 only probes for the process. `EPERM` means it exists but belongs to someone else, so it
// still counts as existing.
bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

TEST(ChildProcess, SeparatesStreamsAndReportsExitCodeOrSignal) {
    auto c = runProbe({"out", "to-out", "err", "to-err", "exit", "7"});
    EXPECT_EQ(c.out, "to-out");
    EXPECT_EQ(c.err, "to-err");
    // `ChildExitStatus` holds the exited flag, the exit code and the signal. For a signal,
    // `terminationStatus` reports 128 plus the signal, so SIGKILL (9) gives 137.
    EXPECT_EQ(c.status, (ChildExitStatus{true, 7, 0}));
    EXPECT_EQ(c.status.terminationStatus(), 7);

    auto killed = runProbe({"signal", "9"});
    EXPECT_EQ(killed.status, (ChildExitStatus{false, 0, 9}));
    EXPECT_EQ(killed.status.terminationStatus(), 137);
}

TEST(ChildProcess, ChildSeesNullStdinTwoPipesAndNoOtherDescriptor) {
    // A descriptor opened without close-on-exec, as careless code elsewhere might.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    auto c = runProbe({"fds"});
    ::close(leaked);
    std::istringstream lines(c.out);
    std::vector<std::string> fds;
    for (std::string line; std::getline(lines, line);) fds.push_back(line);
    // The probe prints one line per open descriptor, so anything beyond 0, 1 and 2 would appear
    // here.
    EXPECT_EQ(fds, (std::vector<std::string>{"0 /dev/null", "1 pipe", "2 pipe"})) << c.out;
}

TEST(ChildProcess, LaunchErrorsCarryTheirErrno) {
    TempDir dir;
    writeExecutable(dir / "plain", "#!/bin/sh\n", fs::perms(0644));
    struct Case {
        const char* what;
        SpawnOptions options;
        int expected;
    } cases[] = {
        {"missing program", {dir / "absent", {}, std::nullopt, std::nullopt}, ENOENT},
        {"not executable", {dir / "plain", {}, std::nullopt, std::nullopt}, EACCES},
        {"a folder", {dir.path(), {}, std::nullopt, std::nullopt}, EACCES},
        {"missing working folder", {kProbe, {}, dir / "nowhere", std::nullopt}, ENOENT},
        {"NUL in an argument", {kProbe, {std::string("a\0b", 3)}, std::nullopt, std::nullopt}, EINVAL},
        {"'=' in a variable name", {kProbe, {}, std::nullopt, std::map<std::string, std::string>{{"A=B", "x"}}}, EINVAL},
        {"empty variable name", {kProbe, {}, std::nullopt, std::map<std::string, std::string>{{"", "x"}}}, EINVAL},
    };
    // Each bad option must make `launch` throw `std::system_error` carrying the errno, and must
    // leave no running child.
    for (auto& c : cases) {
        ChildProcess child(c.options);
        try {
            child.launch();
            ADD_FAILURE() << c.what << ": launched";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.expected) << c.what << ": " << e.what();
        }
        EXPECT_FALSE(child.isRunning()) << c.what;
    }
}

TEST(ChildProcess, TerminateBeforeLaunchStartsNothing) {
    TempDir dir;
    ChildProcess child(SpawnOptions{kProbe, {"touch", (dir / "ran").string()}, std::nullopt, std::nullopt});
    // A child terminated before launch refuses to launch afterwards. It has no pid, and reading it
    // is a logic error. The missing `ran` file shows the probe never started.
    EXPECT_FALSE(child.terminate());
    EXPECT_FALSE(child.launch());
    EXPECT_FALSE(child.pid());
    EXPECT_FALSE(child.isRunning());
    EXPECT_THROW(child.readUntilExit([](OutputStream, std::string_view, bool) {}), std::logic_error);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST(ChildProcess, TerminateEndsARunningChildWithSigterm) {
    TempDir dir;
    bool sent = false;
    // The probe prints `ready`, sleeps 5 s, then touches `finished`. The first progress call that
    // sees `ready` sends the terminate, and `sent` keeps it from being sent twice.
    auto c = runProbe({"out", "ready", "sleep", "5000", "touch", (dir / "finished").string()},
                      [&](ChildProcess& child, const Captured& so_far) {
                          if (!sent && so_far.out == "ready") {
                              EXPECT_TRUE(child.isRunning());
                              sent = child.terminate();
                          }
                      });
    EXPECT_TRUE(sent);
    // A SIGTERM ending with no `finished` file shows the sleep was cut short.
    EXPECT_EQ(c.status, (ChildExitStatus{false, 0, SIGTERM}));
    EXPECT_FALSE(fs::exists(dir / "finished"));
}

TEST(ChildProcess, ReturnsWhenTheChildExitsEvenIfAGrandchildHoldsThePipes) {
    // The grandchild keeps both write ends open for 10 s and then leaves its marker; only waiting
    // for end-of-file would take that long.
    TempDir dir;
    // The grandchild keeps both pipe write ends for 10 s. `readUntilExit` must still return once
    // the probe itself exits, before the marker file appears.
    auto c = runProbe({"grandchild", "10000", (dir / "grandchild-done").string(), "out", "done", "err", "bye"});
    EXPECT_EQ(c.status, (ChildExitStatus{true, 0, 0}));
    ASSERT_EQ(c.out.rfind("grandchild ", 0), 0u) << c.out;
    // The output starts with `grandchild ` (11 characters), then the pid. `stoi` reads the digits
    // that follow, and the pid is used to kill the grandchild at the end.
    pid_t grandchild = std::stoi(c.out.substr(11));
    EXPECT_FALSE(fs::exists(dir / "grandchild-done"));
    EXPECT_NE(c.out.find("done"), std::string::npos);
    EXPECT_EQ(c.err, "bye");
    ::kill(grandchild, SIGKILL);
}

TEST(ChildProcess, DestroyingARunningChildKillsAndReapsIt) {
    pid_t pid = -1;
    {
        ChildProcess child(SpawnOptions{kProbe, {"out", "ready", "sleep", "5000"}, std::nullopt, std::nullopt});
        ASSERT_TRUE(child.launch());
        pid = *child.pid();
        // The exception thrown from the callback passes out of `readUntilExit` and leaves the
        // child running. Leaving the block destroys it while it is still alive.
        EXPECT_THROW(child.readUntilExit([](OutputStream, std::string_view, bool) { throw std::runtime_error("stop"); }),
                     std::runtime_error);
        EXPECT_TRUE(child.isRunning());
    }
    // Reaped: not even a zombie is left under this pid.
    EXPECT_FALSE(processExists(pid));
}

// ---- tool locator

TEST(ToolLocator, MapsMacToolPathsToStandInsAndOpenToXdgOpen) {
    // `a/xdg-open` lacks execute bits, and the empty `PATH` entry between the two folders adds
    // nothing, so `open` must map to `b/xdg-open`.
    TempDir tools, bin;
    for (const char* name : {"hdiutil", "diskutil", "launchctl"}) writeExecutable(tools / name, "#!/bin/sh\n");
    writeExecutable(bin / "a" / "xdg-open", "#!/bin/sh\n", fs::perms(0644));  // not executable: skipped
    writeExecutable(bin / "b" / "xdg-open", "#!/bin/sh\n");
    ScopedEnv toolsDir("NIVARO_TOOLS_DIR", tools.path().string());
    ScopedEnv path("PATH", (bin / "a").string() + "::" + (bin / "b").string());

    struct Case {
        fs::path in, out;
    } cases[] = {
        {"/usr/bin/hdiutil", tools / "hdiutil"},
        {"/usr/sbin/diskutil", tools / "diskutil"},
        {"/bin/launchctl", tools / "launchctl"},
        {"/usr/bin/open", bin / "b" / "xdg-open"},
        {"/usr/bin/env", "/usr/bin/env"},
        {"/usr/bin/hdiutil2", "/usr/bin/hdiutil2"},
        {"/usr/local/bin/hdiutil", "/usr/local/bin/hdiutil"},
        {"hdiutil", "hdiutil"},
    };
    // Only the exact known locations map. A similar name, `/usr/local/bin` or a bare name comes
    // back unchanged.
    for (const auto& c : cases) EXPECT_EQ(tools::resolve(c.in), c.out) << c.in;
}

TEST(ToolLocator, OverrideFolderIsTheOnlyOneAndMissingToolsStayUnmapped) {
    TempDir tools;
    writeExecutable(tools / "hdiutil", "#!/bin/sh\n", fs::perms(0644));
    ScopedEnv toolsDir("NIVARO_TOOLS_DIR", tools.path().string());
    ScopedEnv path("PATH", tools.path().string());
    EXPECT_EQ(tools::standInDirectories(), std::vector<fs::path>{tools.path()});
    EXPECT_EQ(tools::resolve("/usr/bin/hdiutil"), fs::path("/usr/bin/hdiutil"));   // not executable
    EXPECT_EQ(tools::resolve("/usr/sbin/diskutil"), fs::path("/usr/sbin/diskutil"));  // absent
    EXPECT_EQ(tools::resolve("/usr/bin/open"), fs::path("/usr/bin/open"));  // no xdg-open on PATH
}

TEST(ToolLocator, StandInFoldersWithoutOverride) {
    const fs::path besideExecutable = (paths::executableDirectory().parent_path() / "libexec" / "hivelo").lexically_normal();
    const fs::path buildTree = (fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo").lexically_normal();
    // An unset or relative override falls back to the default folders. The `libexec/hivelo` folder
    // beside the executable's parent comes first.
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("relative/tools")}) {
        ScopedEnv toolsDir("NIVARO_TOOLS_DIR", value);
        auto folders = tools::standInDirectories();
        ASSERT_FALSE(folders.empty());
        EXPECT_EQ(folders.front(), besideExecutable);
        // These tests run from the build tree, so its libexec folder is searched too.
        EXPECT_NE(std::find(folders.begin(), folders.end(), buildTree), folders.end());
    }
}

TEST(ToolLocator, SearchPathTakesAbsoluteEntriesAndExecutableRegularFilesOnly) {
    TempDir dir;
    writeExecutable(dir / "rel" / "tool", "#!/bin/sh\n");
    writeExecutable(dir / "abs" / "plain", "#!/bin/sh\n", fs::perms(0644));
    fs::create_directories(dir / "abs" / "folder");  // has execute bits, but is no file
    writeExecutable(dir / "abs" / "sub" / "tool", "#!/bin/sh\n");
    writeExecutable(dir / "abs" / "good", "#!/bin/sh\n");

    fs::path previous = fs::current_path();
    // The working folder moves into `dir` so that `rel` and `.` would resolve if they were used.
    // It is restored at the end.
    fs::current_path(dir.path());
    ScopedEnv path("PATH", "rel:.:" + (dir / "abs").string() + ":");
    // Relative and empty entries are dropped, leaving only the absolute one.
    EXPECT_EQ(tools::searchPathDirectories(), std::vector<fs::path>{dir / "abs"});
    EXPECT_EQ(tools::findOnSearchPath("good"), dir / "abs" / "good");
    // Names with a slash, empty names, `.` and `..`, non-executable files and folders are never
    // found.
    for (const char* name : {"tool", "plain", "folder", "sub/tool", "", "/bin/sh", "..", "."})
        EXPECT_FALSE(tools::findOnSearchPath(name)) << name;
    fs::current_path(previous);
}

TEST(DetachedLaunch, StartsTheProgramApartFromUsAndReturnsAtOnce) {
    TempDir dir;
    const fs::path script = dir / "opener";
    // Reports where it runs, then waits until the test lets it go (bounded, in case it never does).
    writeTextFile(script, "#!/bin/sh\n"
                          "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                          "{ echo $$; echo $PPID; awk '{print $6}' /proc/$$/stat; echo \"$fds\"; pwd;\n"
                          "  printf '%s\\n' \"$@\"; } > \"$OUT.tmp\"\n"
                          "mv \"$OUT.tmp\" \"$OUT\"\n"
                          "i=0; while [ ! -e \"$OUT.release\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n");
    fs::permissions(script, fs::perms(0755));
    const fs::path out = dir / "report";
    // The first argument holds spaces and `$(...)`. It must reach the script unchanged, and no
    // `injected` file may appear.
    launchDetached(SpawnOptions{script, {"https://example.org/a b?x=1&y=$(touch injected)", "second"}, std::nullopt,
                                std::map<std::string, std::string>{{"OUT", out.string()}}});

    // The test polls up to 500 × 10 ms for the report.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) usleep(10000);
    std::istringstream report(platform::testing::readTextFile(out));
    std::vector<std::string> lines;
    for (std::string line; std::getline(report, line);) lines.push_back(line);
    // There are nine lines: pid, parent, session, the three descriptor targets, the working folder
    // and the two arguments.
    ASSERT_EQ(lines.size(), 9u);
    const pid_t pid = std::stoi(lines[0]);
    EXPECT_NE(std::stoi(lines[1]), getpid());           // not our child
    EXPECT_NE(std::stoi(lines[2]), getsid(0));          // a session of its own
    EXPECT_EQ(lines[3], "/dev/null");
    EXPECT_EQ(lines[4], "/dev/null");
    EXPECT_EQ(lines[5], "/dev/null");
    EXPECT_EQ(lines[6], "/");                           // keeps none of our folders busy
    EXPECT_EQ(lines[7], "https://example.org/a b?x=1&y=$(touch injected)");  // no shell between
    EXPECT_EQ(lines[8], "second");
    EXPECT_FALSE(fs::exists(dir / "injected"));
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(pid)));  // still running after we returned

    // The release file lets the script end, and the test then waits up to 5 s for its `/proc`
    // entry to vanish.
    writeTextFile(fs::path(out.string() + ".release"), "");
    for (int i = 0; i < 500 && fs::exists("/proc/" + std::to_string(pid)); ++i) usleep(10000);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
}

TEST(DetachedLaunch, AProgramThatCannotStartIsReportedWithItsErrno) {
    TempDir dir;
    writeTextFile(dir / "plain", "not a program");
    struct Case {
        fs::path executable;
        int error;
    };
    // A missing program gives `ENOENT` and a file without execute bits gives `EACCES`. Both are
    // thrown by `launchDetached` itself rather than lost in the detached process.
    for (const auto& c : {Case{dir / "missing", ENOENT}, Case{dir / "plain", EACCES}}) {
        SCOPED_TRACE(c.executable);
        try {
            launchDetached(SpawnOptions{c.executable, {}, std::nullopt, std::nullopt});
            ADD_FAILURE() << "started";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
        }
    }
}

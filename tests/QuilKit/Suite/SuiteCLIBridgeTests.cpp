/*
 * Tests the suite's CLI bridge: how command envelopes map to tool invocations, how tool output is
 * condensed into one summary line, and how real shell scripts written into a temporary folder are
 * run and cut off by a watchdog, a time limit or the caller. Each run gets a scoped home and a
 * temporary tools folder, passed as the extra folder searched for the tool. The watchdog and the
 * notification bus are swapped through scoped overrides that last only for the test. The scripted
 * watchdog records the limits it is given, so the one-second floor can be checked without waiting.
 */
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteCLIBridge.h"
#include "QuilKit/Suite/SuiteTestSupport.h"
#include "platform/provider.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quil;
using platform::ScopedOverride;
using platform::testing::FakeNotifications;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using suite_test::writeExecutable;
using K = QuilSuiteCommandKind;
using A = QuilSuiteApp;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Builds an envelope with a fixed identifier, the current time and varnok as sender, so each table
// row sets only what it tests; the thaw row passes varnok as target and still expects hivelo,
// showing the invocation's app follows the kind, not this field.
QuilSuiteCommandEnvelope command(K kind, std::optional<std::int32_t> pid = std::nullopt,
                                 std::optional<std::string> name = std::nullopt,
                                 std::optional<std::string> payload = std::nullopt, A target = A::hivelo) {
    return {"0F8FAD5B-D9CB-469F-A165-70867728950E", std::chrono::system_clock::now(), A::varnok, target, kind, pid,
            std::move(name), std::move(payload)};
}

// Expires at once (or once `before` returns), recording the limits it was given.
class ScriptedWatchdog final : public QuilSuiteCLIWatchdog {
public:
    // Runs inside wait, on the caller's thread, before it returns; the cut-off test uses it to
    // block until the script has written its marker file.
    std::function<void()> before;
    // Limits in seconds, in call order; the floor test expects {1, 1, 1} after three runs.
    std::vector<double> limits;
    // The limit is recorded before the hook runs, so there is one entry per run even if the hook
    // blocks; the stop token is ignored, so only the hook can delay expiry.
    bool wait(std::chrono::duration<double> limit, std::stop_token) override {
        limits.push_back(limit.count());
        if (before) before();
        return true;
    }
};

}  // namespace

// Each row pairs an envelope with the expected app and arguments, or nullopt when no invocation is
// built. The rows show that names and payloads are trimmed, that freeze rejects pid 1 and a
// missing pid, that kill-tree prefers pid over name over payload, and that free text follows "--"
// so a leading dash is not taken as an option.
TEST(SuiteCLIBridge, InvocationTable) {
    struct Case {
        const char* what;
        QuilSuiteCommandEnvelope envelope;
        std::optional<QuilSuiteCLIInvocation> expected;
    } cases[] = {
        {"smart offload", command(K::hiveloSmartOffload), QuilSuiteCLIInvocation{A::hivelo, {"offload", "--mode", "gentle", "--json"}}},
        {"balanced offload", command(K::hiveloBalancedOffload),
         QuilSuiteCLIInvocation{A::hivelo, {"offload", "--mode", "balanced", "--json"}}},
        {"thaw, whatever the envelope's target", command(K::hiveloThawAll, {}, {}, {}, A::varnok),
         QuilSuiteCLIInvocation{A::hivelo, {"thaw", "--all", "--json"}}},
        {"freeze with a trimmed name", command(K::hiveloFreezePID, 4242, " Safari \n"),
         QuilSuiteCLIInvocation{A::hivelo, {"freeze", "4242", "--name", "Safari"}}},
        {"freeze without a name", command(K::hiveloFreezePID, 4242, "  "), QuilSuiteCLIInvocation{A::hivelo, {"freeze", "4242"}}},
        {"freeze pid 1", command(K::hiveloFreezePID, 1, "Safari"), std::nullopt},
        {"freeze without pid", command(K::hiveloFreezePID), std::nullopt},
        {"kill frozen", command(K::varnokAllFrozen), QuilSuiteCLIInvocation{A::varnok, {"kill-frozen", "--json"}}},
        {"kill tree by pid, name ignored", command(K::varnokProcessTree, 812, "Xcode"),
         QuilSuiteCLIInvocation{A::varnok, {"kill-tree", "812", "--json"}}},
        {"kill tree by payload when pid and name are unusable", command(K::varnokProcessTree, 1, "", "Xcode"),
         QuilSuiteCLIInvocation{A::varnok, {"kill-tree", "--json", "--", "Xcode"}}},
        {"kill tree by name before payload", command(K::varnokProcessTree, {}, "Xcode", "Other"),
         QuilSuiteCLIInvocation{A::varnok, {"kill-tree", "--json", "--", "Xcode"}}},
        {"kill tree with nothing", command(K::varnokProcessTree, 0, " ", "\n"), std::nullopt},
        {"ask", command(K::pemroseAskPrompt, {}, {}, " What is swap? "),
         QuilSuiteCLIInvocation{A::pemrose, {"ask", "--json", "--", "What is swap?"}}},
        {"ask with an option-like prompt", command(K::pemroseAskPrompt, {}, {}, "--delete-all"),
         QuilSuiteCLIInvocation{A::pemrose, {"ask", "--json", "--", "--delete-all"}}},
        {"ask with blank prompt", command(K::pemroseAskPrompt, {}, {}, "   "), std::nullopt},
        {"index", command(K::pemroseIndexFolder, {}, {}, "/home/u/Notes"),
         QuilSuiteCLIInvocation{A::pemrose, {"index", "--json", "--", "/home/u/Notes"}}},
        {"index without folder", command(K::pemroseIndexFolder), std::nullopt},
        {"hulvane status", command(K::hulvaneRefresh), QuilSuiteCLIInvocation{A::hulvane, {"status", "--json"}}},
        {"hulvane start", command(K::hulvaneStartAll), QuilSuiteCLIInvocation{A::hulvane, {"start-all", "--json"}}},
        {"hulvane stop", command(K::hulvaneStopAll), QuilSuiteCLIInvocation{A::hulvane, {"stop-all", "--json"}}},
        {"hulvane prune", command(K::hulvanePruneDangling), QuilSuiteCLIInvocation{A::hulvane, {"prune", "--json"}}},
        {"brevik done", command(K::brevikCompleteTask, {}, {}, "-x Write report"),
         QuilSuiteCLIInvocation{A::brevik, {"done", "--", "-x Write report"}}},
        {"brevik done without task", command(K::brevikCompleteTask), std::nullopt},
        {"brevik status", command(K::brevikRefreshFromLenwick), QuilSuiteCLIInvocation{A::brevik, {"status", "--json"}}},
        {"no row for cadrel", command(K::cadrelNextTrack, {}, {}, "x"), std::nullopt},
        {"no row for lenwick", command(K::lenwickTogglePause), std::nullopt},
        {"no row for interface kinds", command(K::hiveloOpenDiskLab), std::nullopt},
    };
    // The row's label is streamed into the failure message, so a mismatch names its case.
    for (const auto& c : cases) EXPECT_EQ(QuilSuiteCLIBridge::invocation(c.envelope), c.expected) << c.what;
}

// Precedence traced by the rows: JSON "summary", then "message", then "error", each used only as a
// non-empty string, with error kept untrimmed; a top-level array gives "<binary>: N item(s)";
// otherwise the first non-blank trimmed line, from stderr on a non-zero exit when it has one, else
// stdout; failing that, the exit code or "completed".
TEST(SuiteCLIBridge, SummaryExtraction) {
    struct Case {
        const char* what;
        std::string stdout, stderr, binary;
        std::int32_t exitCode;
        std::string summary;
    } cases[] = {
        {"summary first", R"({"summary":"Froze 2 apps","message":"m","error":"e"})", "", "hivelo-cli", 0, "Froze 2 apps"},
        {"empty summary passes to message", R"({"summary":"","message":"Thawed 3 apps"})", "", "hivelo-cli", 0,
         "Thawed 3 apps"},
        {"non-string passes to error", R"({"summary":5,"message":null,"error":"  No such pid "})", "", "varnok-cli", 1,
         "  No such pid "},
        {"list", "[1,2,3]", "", "hulvane-cli", 0, "hulvane-cli: 3 item(s)"},
        {"empty list", "[]", "", "hulvane-cli", 0, "hulvane-cli: 0 item(s)"},
        {"object without keys falls to the lines", R"({"ok":true})", "", "hivelo-cli", 0, R"({"ok":true})"},
        {"stderr when failed", "not json", "\n   text between spaces  \nmore", "x", 3, "text between spaces"},
        {"stdout when stderr empty", "one line", "", "x", 3, "one line"},
        {"stdout when succeeded", "first\r\nsecond", "ignored", "x", 0, "first"},
        {"unicode line breaks and spaces", "\u2028\u00a0 ok\u3000\u2029next", "", "x", 0, "ok"},
        {"nothing, failed", "", "", "brevik-cli", 3, "brevik-cli exited with code 3."},
        {"blank only, failed", " \n\t", "", "brevik-cli", -1, "brevik-cli exited with code -1."},
        {"nothing, succeeded", "", "", "brevik-cli", 0, "brevik-cli completed."},
    };
    // The binary name is passed separately because it only appears in the list and fallback texts.
    for (const auto& c : cases)
        EXPECT_EQ(QuilSuiteCLIBridge::extractSummary(c.stdout, c.stderr, c.binary, c.exitCode), c.summary) << c.what;
}

// The script writes over 200,000 bytes before the summary key, so a truncated or partial read
// would miss it; it echoes "$*", so the summary also proves the arguments "thaw --all --json"
// reached the tool.
TEST(SuiteCLIBridge, RunsTheToolAndCondensesItsOutput) {
    ScopedHome home;
    TempDir tools;
    // 200,000 bytes of JSON: the whole output is kept, so the summary at its end is found.
    writeExecutable(tools / "hivelo-cli",
                    "#!/bin/sh\n"
                    "printf '{\"items\":\"'\n"
                    "head -c 200000 /dev/zero | tr '\\0' 'a'\n"
                    "printf '\",\"summary\":\"Thawed %s\"}\\n' \"$*\"\n");
    // The second argument is a folder searched before the usual places; 45 is the time limit in
    // seconds.
    auto result = QuilSuiteCLIBridge::runCLI(command(K::hiveloThawAll), {tools.path()}, 45);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded);
    EXPECT_EQ(result->exitCode, 0);
    // The transport names the binary actually run; "hivelo-cli" is the first of the app's two
    // candidate names.
    EXPECT_EQ(result->transport, QuilSuiteCommandTransport::cli("hivelo-cli"));
    EXPECT_EQ(result->summary, "Thawed thaw --all --json");
    EXPECT_GT(result->stdout.size(), 200000u);

    // Only the bare name exists, so the second candidate is used; with exit code 4, both streams
    // come back trimmed and the summary is taken from stderr.
    writeExecutable(tools / "varnok",
                    "#!/bin/sh\necho '  partial output  '\necho '\n  kill-tree: permission denied  ' >&2\nexit 4\n");
    result = QuilSuiteCLIBridge::runCLI(command(K::varnokAllFrozen), {tools.path()}, 45);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (QuilSuiteCommandResult{false, 4, "partial output", "kill-tree: permission denied",
                                               QuilSuiteCommandTransport::cli("varnok"),
                                               "kill-tree: permission denied"}));

    // No row, or no tool: none, so the bus falls back to the pending-command file.
    EXPECT_FALSE(QuilSuiteCLIBridge::runCLI(command(K::cadrelNextTrack), {tools.path()}, 45));
    // hulvaneRefresh has an invocation row, but no hulvane tool is in the folder, so runCLI
    // returns nothing instead of a failed result.
    EXPECT_FALSE(QuilSuiteCLIBridge::runCLI(command(K::hulvaneRefresh), {tools.path()}, 45));
}

// Unlike runCLI, runRawCLI returns a result here. A missing tool gives 127 and an unavailable
// transport. A script whose interpreter does not exist gives -1 and a non-empty stderr, and its
// transport still names the binary found.
TEST(SuiteCLIBridge, RawRunsReportAMissingOrBrokenTool) {
    ScopedHome home;
    TempDir tools;
    auto missing = QuilSuiteCLIBridge::runRawCLI(A::hulvane, {"status"}, {tools.path()}, 45);
    // The summary is compared with quilText called the same way, so it holds in any current
    // language, while stderr stays English.
    EXPECT_EQ(missing, (QuilSuiteCommandResult{false, 127, "", "Hulvane CLI binary not found.",
                                               QuilSuiteCommandTransport::unavailable(),
                                               quilText("Hulvane CLI is not installed.", "Hulvane CLI aracı kurulu değil.")}));
    // Passing tr explicitly selects the second text, confirming the order of the pair.
    EXPECT_EQ(quilText("Hulvane CLI is not installed.", "Hulvane CLI aracı kurulu değil.", std::nullopt, QuilLanguage::tr),
              "Hulvane CLI aracı kurulu değil.");

    // The file exists and is executable, so lookup finds it, but starting it fails.
    writeExecutable(tools / "hulvane-cli", "#!/nonexistent/interpreter\n");
    auto broken = QuilSuiteCLIBridge::runRawCLI(A::hulvane, {"status"}, {tools.path()}, 45);
    EXPECT_FALSE(broken.succeeded);
    EXPECT_EQ(broken.exitCode, -1);
    EXPECT_FALSE(broken.stderr.empty());
    EXPECT_EQ(broken.transport, QuilSuiteCommandTransport::cli("hulvane-cli"));
}

TEST(SuiteCLIBridge, TheWatchdogCutsOffARunningTool) {
    ScopedHome home;
    TempDir tools;
    const auto started = tools / "started";
    // The script marks that it started and then execs sleep, so the sleeping process is the one
    // launched and must be ended for the run to return.
    writeExecutable(tools / "hivelo-cli", "#!/bin/sh\ntouch '" + started.string() + "'\nexec sleep 30\n");

    ScriptedWatchdog watchdog;
    // Polls up to 500 times at 10 ms, about 5 s, then lets expiry happen anyway; a script that
    // never started then fails the assert below.
    watchdog.before = [&] {
        // Expire only once the tool really runs, so the cut-off ends a live process.
        for (int i = 0; i < 500 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    // The override lasts only while this object lives, so later tests get the real watchdog.
    ScopedOverride<QuilSuiteCLIWatchdog> watchdogOverride(watchdog);
    auto result = QuilSuiteCLIBridge::runRawCLI(A::hivelo, {"offload"}, {tools.path()}, 45);
    ASSERT_TRUE(fs::exists(started));
    // The runner's cancellation, in both texts.
    EXPECT_EQ(result, (QuilSuiteCommandResult{false, -1, "", "Operation cancelled.",
                                              QuilSuiteCommandTransport::cli("hivelo-cli"),
                                              quilText("Operation cancelled.", "İşlem iptal edildi.")}));
    // A limit of at least one second reaches the watchdog unchanged.
    EXPECT_EQ(watchdog.limits, std::vector<double>{45});
}

// Zero, negative and sub-second limits all reach the watchdog as 1; the scripted watchdog expires
// at once, so none of these runs waits.
TEST(SuiteCLIBridge, TheTimeLimitIsNeverBelowOneSecond) {
    ScopedHome home;
    TempDir tools;
    writeExecutable(tools / "hivelo-cli", "#!/bin/sh\nexec sleep 30\n");
    ScriptedWatchdog watchdog;
    ScopedOverride<QuilSuiteCLIWatchdog> watchdogOverride(watchdog);
    for (double limit : {0.0, -4.0, 0.5}) {
        auto result = QuilSuiteCLIBridge::runRawCLI(A::hivelo, {}, {tools.path()}, limit);
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_EQ(result.stderr, "Operation cancelled.");
    }
    EXPECT_EQ(watchdog.limits, (std::vector<double>{1, 1, 1}));
}

// With no override the real watchdog is used; a limit of 0 is raised to 1 s, so the 30 s sleep
// ends well under kPromptSeconds.
TEST(SuiteCLIBridge, TheRealWatchdogEndsAHangingTool) {
    ScopedHome home;
    TempDir tools;
    writeExecutable(tools / "hivelo-cli", "#!/bin/sh\nexec sleep 30\n");
    QuilSuiteCommandResult result;
    EXPECT_LT(elapsed::secondsTaken([&] {
                  result = QuilSuiteCLIBridge::runRawCLI(A::hivelo, {}, {tools.path()}, 0);  // cut off after 1 s
              }),
              elapsed::kPromptSeconds);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.stderr, "Operation cancelled.");

    // A tool that ends in time leaves no watchdog behind: this returns long before 45 s.
    writeExecutable(tools / "hivelo-cli", "#!/bin/sh\necho done\n");
    // A watchdog still waiting out its 45 s after the tool exited would push this call past
    // kPromptSeconds.
    EXPECT_LT(elapsed::secondsTaken([&] { result = QuilSuiteCLIBridge::runRawCLI(A::hivelo, {}, {tools.path()}, 45); }),
              elapsed::kPromptSeconds);
    EXPECT_EQ(result.summary, "done");
}

// The cut-off is reported to the user in the interface language, in both texts; the English
// ones above would be wrong on a Turkish desktop.
TEST(SuiteCLIBridge, ATimeOutSpeaksTheCurrentLanguage) {
    ScopedHome home;
    TempDir tools;
    writeExecutable(tools / "hivelo-cli", "#!/bin/sh\nexec sleep 30\n");
    // The cancellation texts follow the language current during the run, so it is set first.
    language::setCurrent(QuilLanguage::tr);
    QuilSuiteCommandResult result;
    EXPECT_LT(elapsed::secondsTaken([&] {
                  result = QuilSuiteCLIBridge::runRawCLI(A::hivelo, {"offload"}, {tools.path()}, 0);  // after 1 s
              }),
              elapsed::kPromptSeconds);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.stdout, "");
    EXPECT_EQ(result.stderr, "İşlem iptal edildi.");
    EXPECT_EQ(result.summary, "İşlem iptal edildi.");
    EXPECT_EQ(result.transport, QuilSuiteCommandTransport::cli("hivelo-cli"));
    // Reached even when an expectation above fails, because EXPECT_ does not return early; an
    // ASSERT_ could leave tr in place for later tests.
    language::setCurrent(QuilLanguage::en);
}

// A stop requested through the token passed as the fifth argument ends the run and is reported
// exactly like a watchdog cut-off.
TEST(SuiteCLIBridge, TheCallerCanStopARunningTool) {
    ScopedHome home;
    TempDir tools;
    writeExecutable(tools / "hivelo-cli", "#!/bin/sh\nexec sleep 30\n");
    std::stop_source stop;
    // Requests stop after 100 ms, while the tool is expected to be sleeping.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    QuilSuiteCommandResult result;
    // Neither the tool's 30 s nor the 45 s limit is waited out.
    EXPECT_LT(elapsed::secondsTaken([&] {
                  result = QuilSuiteCLIBridge::runRawCLI(A::hivelo, {}, {tools.path()}, 45, stop.get_token());
              }),
              elapsed::kPromptSeconds);
    // Joined after the run, so the thread never outlives the stop source it captures by reference.
    canceller.join();
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.stderr, "Operation cancelled.");
}

TEST(SuiteCLIBridge, PostsTheDataChangedNotice) {
    FakeNotifications bus;
    ScopedOverride<platform::Notifications> busOverride(bus);
    // The name is a fixed prefix plus the lowercase app name, and the post carries no object.
    EXPECT_EQ(QuilSuiteCLIBridge::dataChangedNotificationName(A::hivelo), "com.nivaro.suite.datachanged.hivelo");
    QuilSuiteCLIBridge::postDataChanged(A::hivelo);
    EXPECT_EQ(bus.posts(), (std::vector<FakeNotifications::Post>{{"com.nivaro.suite.datachanged.hivelo", std::nullopt}}));
}

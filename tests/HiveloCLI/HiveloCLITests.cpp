// The tool in-process: dispatch, options, texts and payloads, and the notifications it posts.
#include "CLITestSupport.h"

#include "HiveloCLI/HiveloCLI.h"
#include "HiveloCore/Offload/OffloadMemoryMapper.h"
#include "HiveloCore/Offload/OffloadSleeper.h"
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "platform/dates.h"
#include "platform/provider.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using hivelo::HiveloCLI;
using nlohmann::json;

// Result of one in-process run: the exit status and everything written to each of the two streams,
// so a case can compare all three at once.
struct Captured {
    int status;
    std::string out;
    std::string err;
};

// Fresh string streams on each call mean a case sees only its own output; nothing reaches the
// process's real standard output or error.
Captured run(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    int status = HiveloCLI::main(arguments, out, err);
    return {status, out.str(), err.str()};
}

// The notification name the tests count on the fake bus; postsNamed filters by it, so posts under
// any other name do not affect these counts.
const std::string kDataChanged = "com.nivaro.suite.datachanged.hivelo";

// Members are built in declaration order and destroyed in reverse. busGuard refers to bus, so bus
// must be declared before it, and the override is dropped before bus goes away. The scoped home
// keeps any files a command writes out of the real home directory.
class HiveloCLIInProcess : public ::testing::Test {
protected:
    platform::testing::ScopedHome home;
    platform::testing::FakeNotifications bus;
    platform::ScopedOverride<platform::Notifications> busGuard{bus};
};

TEST_F(HiveloCLIInProcess, DispatchesCommandWordsAfterLowerCasing) {
    const std::string usage = HiveloCLI::usageText() + "\n";
    // Counting the appended newline, nine newlines means the usage text itself spans nine lines.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 9);
    EXPECT_EQ(usage.substr(0, usage.find('\n')),
              "Hivelo CLI (hivelo) \u2014 Headless Memory Offload & Process Freeze Tool");
    EXPECT_NE(usage.find("\n  hivelo --version\n"), std::string::npos);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const std::string version = HiveloCLI::versionLine() + "\n";
    // Command words are lower-cased before dispatch: FOO is reported as 'foo', and HELP and Frozen
    // still dispatch. An unknown word exits 2 and writes only to the error stream. A lone --json
    // is taken as the command word, and help and version ignore --json.
    const std::vector<Case> cases{
        {{}, 0, usage, ""},
        {{"help"}, 0, usage, ""},
        {{"-H"}, 0, usage, ""},
        {{"HELP", "--json"}, 0, usage, ""},
        {{"--version"}, 0, version, ""},
        {{"version", "--json"}, 0, version, ""},
        {{"FOO", "--json"}, 2, "", "Unknown command 'foo'. Run `hivelo --help` for usage.\n"},
        {{"--json"}, 2, "", "Unknown command '--json'. Run `hivelo --help` for usage.\n"},
        // Options keep their case: --Json is not JSON mode.
        {{"Frozen", "--Json"}, 0, "No frozen processes tracked by Hivelo.\n", ""},
        {{"frozen", "--json"}, 0,
         R"({"count":0,"ok":true,"records":[],"summary":"0 frozen process(es)."})"
         "\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    // An rfind starting at position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(HiveloCLI::versionLine().rfind("hivelo v", 0), 0u);
    // None of the commands in the table changes state, so none of them posts a notification.
    EXPECT_TRUE(bus.posts().empty());
}

TEST(HiveloCLIOptions, OptionValueTakesTheFirstOccurrence) {
    using V = std::vector<std::string>;
    // An option given as the last argument has no value and yields nullopt. With repeats, the
    // first value wins. The option name must match exactly, including case.
    EXPECT_EQ(HiveloCLI::optionValue("--name", V{"1234", "--name"}), std::nullopt);
    EXPECT_EQ(HiveloCLI::optionValue("--name", V{"--name", "a", "--name", "b"}), "a");
    EXPECT_EQ(HiveloCLI::optionValue("--name", V{"--NAME", "a"}), std::nullopt);
    EXPECT_EQ(HiveloCLI::optionValue("--name", V{}), std::nullopt);
}

// The parser accepts an optional sign and then digits only. Leading spaces, trailing letters,
// decimals and a bare sign are rejected. A value that overflows gives nullopt rather than
// wrapping; for example, 2147483648 fails as int32 but fits int64.
TEST(HiveloCLIOptions, ParsesWholeDecimalNumbersOnly) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> int32;
        std::optional<std::int64_t> int64;
    };
    const std::vector<Case> cases{
        {"1234", 1234, 1234},
        {"+1234", 1234, 1234},
        {"-5", -5, -5},
        {"0", 0, 0},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, 2147483648},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), -2147483648},
        {"9223372036854775807", std::nullopt, std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HiveloCLI::parseInt32(c.text), c.int32);
        EXPECT_EQ(HiveloCLI::parseInt64(c.text), c.int64);
    }
}

// The pid is the first argument that is neither an option nor an option's value. In
// {"--name","4321","1234"}, 4321 belongs to --name, so the result is 1234. --all takes no value.
// Values below 2 are refused. A non-numeric first positional ("abc") gives nullopt even when a
// later one is numeric.
TEST(HiveloCLIOptions, PidArgumentSkipsOptionsAndTheirValues) {
    using V = std::vector<std::string>;
    const std::vector<std::pair<V, std::optional<std::int32_t>>> cases{
        {{"1234"}, 1234},
        {{"+1234", "--json"}, 1234},
        {{"--json", "1234", "--name", "Mail"}, 1234},
        {{"--name", "Mail", "1234"}, 1234},
        {{"--name", "4321", "1234"}, 1234},
        {{"--name", "Mail"}, std::nullopt},
        {{"--all", "1234"}, 1234},
        {{"1"}, std::nullopt},
        {{"0"}, std::nullopt},
        {{"-5"}, std::nullopt},
        {{"abc", "1234"}, std::nullopt},
        {{"2"}, 2},
        {{}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        EXPECT_EQ(HiveloCLI::pidArgument(arguments), expected);
    }
}

hivelo::VirtualMemorySnapshot snapshotWith(std::int64_t used, std::int64_t total) {
    hivelo::VirtualMemorySnapshot snapshot;
    snapshot.usedBytes = used;
    snapshot.totalPhysicalBytes = total;
    // Free bytes are clamped at zero when used exceeds total; 300 used of 100 gives 0, not -200.
    snapshot.freeBytes = total > used ? total - used : 0;
    return snapshot;
}

TEST(HiveloCLIStatus, TextLineAndPayload) {
    // Sizes here are shown in 1000-based units: 1'000'000'000 bytes prints as 1.00 GB and 1'500 as
    // 1.5 KB. The text line leaves out the compressed bytes and the swap total, while the payload
    // keeps them.
    auto snapshot = snapshotWith(1'000'000'000, 2'000'000'000);
    snapshot.swapUsedBytes = 1'500;
    snapshot.swapTotalBytes = 4'000;
    snapshot.compressedBytes = 7;
    snapshot.pressureLevel = hivelo::MemoryPressureLevel::warning;
    EXPECT_EQ(HiveloCLI::statusLine(snapshot, 3),
              "RAM 1.00 GB/2.00 GB (50%) \u00b7 Swap 1.5 KB \u00b7 Pressure WARNING \u00b7 Frozen 3");
    // The payload keys come out sorted, the slash in the summary is escaped as \/, and usedPercent
    // is written as the double 50.0.
    EXPECT_EQ(HiveloCLI::jsonLine(HiveloCLI::statusPayload(snapshot, 3)),
              R"({"compressedBytes":7,"frozenCount":3,"ok":true,"physicalFreeBytes":1000000000,)"
              R"("physicalTotalBytes":2000000000,"physicalUsedBytes":1000000000,"pressure":"warning",)"
              R"j("summary":"RAM 1.00 GB\/2.00 GB (50%) · Swap 1.5 KB · Pressure WARNING · Frozen 3",)j"
              R"("swapTotalBytes":4000,"swapUsedBytes":1500,"usedPercent":50.0})");
}

// The payload keeps the exact percentage, such as 72.49, while the text rounds it, so 50.5 shows
// as 51%. A zero total or negative usage gives 0, and usage above the total is capped at 100.
TEST(HiveloCLIStatus, UsedPercentRoundsHalfAwayFromZeroInTheTextOnly) {
    struct Case {
        std::int64_t used, total;
        double percent;
        const char* shown;
    };
    const std::vector<Case> cases{
        {505, 1000, 50.5, "(51%)"},
        {7249, 10000, 72.49, "(72%)"},
        {5, 0, 0, "(0%)"},
        {-5, 100, 0, "(0%)"},
        {300, 100, 100, "(100%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto snapshot = snapshotWith(c.used, c.total);
        EXPECT_DOUBLE_EQ(HiveloCLI::usedPercent(c.used, c.total), c.percent);
        EXPECT_DOUBLE_EQ(HiveloCLI::statusPayload(snapshot, 0)["usedPercent"].get<double>(), c.percent);
        EXPECT_NE(HiveloCLI::statusLine(snapshot, 0).find(c.shown), std::string::npos)
            << HiveloCLI::statusLine(snapshot, 0);
    }
}

TEST(HiveloCLIJson, OneSortedLineWithEscapedSlashes) {
    // Keys are sorted at every depth: alpha, bad and zeta at the top, then a before b inside zeta.
    // The newline becomes \n and the slash becomes \/, all on one line.
    const json payload{{"zeta", {{"b", 1}, {"a", "x/y"}}}, {"alpha", "line\nbreak"}, {"bad", std::string("\xff")}};
    // Invalid UTF-8 comes out as U+FFFD rather than failing the whole line.
    EXPECT_EQ(HiveloCLI::jsonLine(payload),
              "{\"alpha\":\"line\\nbreak\",\"bad\":\"\xef\xbf\xbd\",\"zeta\":{\"a\":\"x\\/y\",\"b\":1}}");
}

// The listing writes its line without building a document; it must read exactly as the
// document would through jsonLine, whatever the names hold.
TEST(HiveloCLIJson, FrozenListingReadsAsItsDocumentWould) {
    using hivelo::FrozenProcessRecord;
    // Every record shares this one timestamp, which has a fractional part. Both the reference and
    // frozenListLine must format it identically through iso8601 with the false flag.
    const auto at = platform::dates::fromReferenceSeconds(818912179.5775425);
    auto record = [&](std::int32_t pid, std::string group, std::string name, std::optional<std::string> bundle,
                      std::int64_t memory) {
        return FrozenProcessRecord(pid, std::move(group), std::move(name), std::move(bundle), at, memory, 5717073);
    };
    // The reference builds the whole document and serializes it through jsonLine. bundleIdentifier
    // is added only when the optional is set, so an empty-string bundle still appears as a key.
    auto reference = [](const std::vector<FrozenProcessRecord>& records) {
        json list = json::array();
        for (const auto& r : records) {
            json one{{"id", r.id},
                     {"pid", r.pid},
                     {"groupID", r.groupID},
                     {"appName", r.appName},
                     {"frozenAt", platform::dates::iso8601(r.frozenAt, false)},
                     {"memoryAtFreezeBytes", r.memoryAtFreezeBytes}};
            if (r.bundleIdentifier) one["bundleIdentifier"] = *r.bundleIdentifier;
            list.push_back(std::move(one));
        }
        return HiveloCLI::jsonLine(json{{"ok", true},
                                        {"count", records.size()},
                                        {"summary", std::to_string(records.size()) + " frozen process(es)."},
                                        {"records", std::move(list)}});
    };
    // Replaces the id after construction so the listing can be checked with the int32 minimum as
    // the id.
    auto withID = [](FrozenProcessRecord r, std::int32_t id) {
        r.id = id;
        return r;
    };
    // The cases cover an empty list and a plain record. They also cover names holding quotes,
    // backslashes, slashes, tabs, newlines, control bytes and DEL, plus U+2028, invalid UTF-8 and
    // surrogate bytes, and int64 and int32 extremes.
    const std::vector<std::vector<FrozenProcessRecord>> cases{
        {},
        {record(2, "pid:2", "bench sleeper", std::nullopt, 0)},
        {record(31337, "app:/usr/bin/x", "a/b \"quoted\" \\ back", "org.example/x", 1 << 20),
         record(7, "pid:7", "tab\tnew\nline\x01\x7f", std::nullopt, -1),
         record(8, "g\xc3\xbc", "T\xc3\xbcrk\xc3\xa7" "e \xe2\x80\xa8 sep", "", std::numeric_limits<std::int64_t>::max()),
         record(9, "bad", std::string("\xff\xfe half \xc3"), "\xed\xa0\x80", std::numeric_limits<std::int64_t>::min()),
         withID(record(2147483647, "", "", std::nullopt, 0), -2147483647 - 1)},
    };
    for (const auto& records : cases) {
        const std::string line = HiveloCLI::frozenListLine(records);
        EXPECT_EQ(line, reference(records));
        // Parsing with exceptions disabled returns a discarded value on failure, so this checks
        // that every line is valid JSON.
        EXPECT_EQ(json::parse(line, nullptr, false).is_discarded(), false) << line;
    }
}

TEST(HiveloCLIOffload, OptionsFollowTheModeTable) {
    using Mode = hivelo::OffloadMode;
    using V = std::vector<std::string>;
    struct Case {
        V arguments;
        std::string word;
        Mode mode;
        std::int64_t target;
        bool freezeIdle;
    };
    // The mode word is lower-cased and kept even when unknown: turbo stays in the word, but its
    // mode falls back to gentleFreeze. The target defaults by mode, 1024 for gentle and 2048 for
    // deep and balanced. An unparsable, empty or overflowing target keeps that default, while zero
    // and negative values are taken as given.
    const std::vector<Case> cases{
        {{}, "gentle", Mode::gentleFreeze, 1024, false},
        {{"--mode", "DEEP"}, "deep", Mode::deepSwapOffload, 2048, false},
        {{"--mode", "deepswap"}, "deepswap", Mode::deepSwapOffload, 2048, false},
        {{"--mode", "Balanced", "--freeze-idle"}, "balanced", Mode::balancedPulse, 2048, true},
        {{"--mode", "balancedpulse"}, "balancedpulse", Mode::balancedPulse, 2048, false},
        {{"--mode", "turbo"}, "turbo", Mode::gentleFreeze, 1024, false},
        {{"--json", "--mode"}, "gentle", Mode::gentleFreeze, 1024, false},
        {{"--MODE", "deep"}, "gentle", Mode::gentleFreeze, 1024, false},
        {{"--target-mb", "12abc"}, "gentle", Mode::gentleFreeze, 1024, false},
        {{"--mode", "deep", "--target-mb", ""}, "deep", Mode::deepSwapOffload, 2048, false},
        {{"--target-mb", "-5"}, "gentle", Mode::gentleFreeze, -5, false},
        {{"--target-mb", "0"}, "gentle", Mode::gentleFreeze, 0, false},
        {{"--target-mb", "+64"}, "gentle", Mode::gentleFreeze, 64, false},
        {{"--target-mb", "99999999999999"}, "gentle", Mode::gentleFreeze, 99'999'999'999'999, false},
        {{"--target-mb", "9223372036854775808"}, "gentle", Mode::gentleFreeze, 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto options = HiveloCLI::parseOffloadOptions(c.arguments);
        EXPECT_EQ(options, (HiveloCLI::OffloadOptions{c.word, c.mode, c.target, c.freezeIdle}));
    }
}

TEST(HiveloCLIOffload, SummaryTakesTheFirstFormThatApplies) {
    hivelo::OffloadResult result;
    result.durationSeconds = 12.345;
    result.beforeFreeBytes = 5'000'000'000;
    result.afterFreeBytes = 4'000'000'000;  // less free than before
    result.beforeCompressedBytes = 100;
    result.afterCompressedBytes = 50;
    result.beforeSwapUsedBytes = 0;
    result.afterSwapUsedBytes = 2'500'000;
    result.beforeUsedBytes = 10;
    result.afterUsedBytes = 20;

    result.frozenAppNames = {"Mail", "Notes"};
    // When apps were frozen, the freed form is used. Free memory fell from 5 GB to 4 GB here, so
    // the amount freed shows as 0 B, never a negative.
    EXPECT_EQ(HiveloCLI::offloadSummary("deep", result), "Hivelo offload (deep): freed 0 B, froze 2 app(s) (Mail, Notes)");

    result.frozenAppNames.clear();
    // With no frozen apps and nothing reclaimed, the completion form is used. It shows the
    // duration to one decimal (12.345 as 12.3s) and the free RAM afterwards.
    EXPECT_EQ(HiveloCLI::offloadSummary("turbo", result),
              "Hivelo offload (turbo) completed in 12.3s (RAM free: 4.00 GB)");

    result.afterFreeBytes = 5'300'000'000;
    // Free memory rose by 300'000'000 bytes. The compressed change of -50 is shown as +0 B, and
    // the swap change of 2'500'000 as +2.5 MB.
    EXPECT_EQ(HiveloCLI::offloadSummary("gentle", result),
              "Hivelo offload (gentle): freed 300.0 MB RAM (compressed +0 B, swap +2.5 MB)");

    result.wasCancelled = true;
    result.stoppedEarlyByPressureGuard = true;
    const auto options = HiveloCLI::parseOffloadOptions({"--mode", "turbo"});
    // Both flags are set, and ok is false. The payload names the mode enum, gentleFreeze, while
    // the summary keeps the typed word turbo. The deltas stay raw: compressed 50-100 = -50, and
    // used reduction 10-20 = -10.
    EXPECT_EQ(HiveloCLI::jsonLine(HiveloCLI::offloadPayload(options, result)),
              R"({"afterFreeBytes":5300000000,"compressedDeltaBytes":-50,"durationSeconds":12.345,"frozenApps":[],)"
              R"("mode":"gentleFreeze","ok":false,"reclaimedFreeBytes":300000000,"stoppedEarlyByPressureGuard":true,)"
              R"j("summary":"Hivelo offload (turbo): freed 300.0 MB RAM (compressed +0 B, swap +2.5 MB)",)j"
              R"("swapDeltaBytes":2500000,"usedReductionBytes":-10})");
}

// Freeze and thaw in-process against a real child, to see what they post.
TEST_F(HiveloCLIInProcess, PostsDataChangedAfterEveryChange) {
    // A real sleeping child process, so freeze and thaw act on an actual pid through signals.
    clitest::Child child = clitest::Child::sleeper(clitest::sleeperPath());
    const std::string pid = std::to_string(child.pid());

    auto freeze = run({"freeze", pid, "--json"});
    ASSERT_EQ(freeze.status, 0) << freeze.out << freeze.err;
    // No --name is given, so the app name falls back to "PID " followed by the number.
    EXPECT_EQ(json::parse(freeze.out)["appName"], "PID " + pid);
    EXPECT_EQ(bus.postsNamed(kDataChanged).size(), 1u);
    // Process state T means the stop signal took effect, not just that a record was written.
    EXPECT_EQ(clitest::waitForState(child.pid(), 'T'), 'T');

    const auto list = json::parse(run({"frozen", "--json"}).out);
    EXPECT_EQ(list["records"][0]["groupID"], "pid:" + pid);

    // A refused freeze posts nothing.
    EXPECT_EQ(run({"freeze", "2147483647"}).status, 1);
    EXPECT_EQ(bus.postsNamed(kDataChanged).size(), 1u);

    EXPECT_EQ(run({"thaw", pid}).status, 0);
    EXPECT_EQ(clitest::waitForState(child.pid(), 'S'), 'S');
    EXPECT_EQ(bus.postsNamed(kDataChanged).size(), 2u);

    // A thaw that resumed nothing posts all the same.
    const auto missing = run({"thaw", "2147483647", "--json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(json::parse(missing.out)["ok"], false);
    EXPECT_EQ(run({"thaw", "--all"}).out, "No frozen processes needed thawing.\n");
    EXPECT_EQ(bus.postsNamed(kDataChanged).size(), 4u);

    // Status and frozen change nothing and post nothing.
    EXPECT_EQ(run({"status"}).status, 0);
    EXPECT_EQ(run({"frozen"}).status, 0);
    EXPECT_EQ(bus.postsNamed(kDataChanged).size(), 4u);
}

// Should a broken build run the offload after all, it maps nothing and waits for nothing.
class RefusingMapper final : public hivelo::OffloadMemoryMapper {
public:
    // map always returns nullptr, unmap does nothing, and sleep returns at once, ignoring both the
    // duration and the stop token.
    void* map(std::int64_t) override { return nullptr; }
    void unmap(void*, std::int64_t) override {}
};
class NoWaitSleeper final : public hivelo::OffloadSleeper {
public:
    void sleep(std::chrono::milliseconds, std::stop_token) override {}
};

TEST_F(HiveloCLIInProcess, HelpAfterACommandWordPrintsTheUsageAndNeverActs) {
    RefusingMapper mapper;
    // The overrides are installed before any run, so an offload that did run would map no memory
    // and never block.
    platform::ScopedOverride<hivelo::OffloadMemoryMapper> mapperGuard(mapper);
    NoWaitSleeper sleeper;
    platform::ScopedOverride<hivelo::OffloadSleeper> sleeperGuard(sleeper);
    clitest::Child child = clitest::Child::sleeper(clitest::sleeperPath());
    const std::string pid = std::to_string(child.pid());
    const std::string usage = HiveloCLI::usageText() + "\n";

    // Help is requested with --help, -h or help, in any position after the command word and next
    // to other options.
    const std::vector<std::vector<std::string>> cases{
        {"offload", "--help"},          {"smart-offload", "--mode", "deep", "-h"}, {"offload", "--freeze-idle", "help"},
        {"freeze", pid, "--help"},      {"freeze", "-h", pid, "--json"},          {"thaw", "--all", "help"},
        {"unfreeze", pid, "-h"},        {"frozen", "--help"},                      {"status", "--json", "help"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, usage);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(bus.posts().empty());
    // State S shows the child is still running, so none of the freeze cases sent a stop.
    EXPECT_EQ(clitest::stateOnceStopShows(child.pid()), 'S');
    // No Hivelo directory is created under the scoped data home.
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "Hivelo")) << "no command touched its files";

    // An option's value is not a request for help.
    const auto named = run({"freeze", pid, "--name", "help"});
    EXPECT_EQ(named.out, "Froze help (PID " + pid + ") via SIGSTOP.\n");
    EXPECT_EQ(clitest::waitForState(child.pid(), 'T'), 'T');
    // Thaws the child so it is left running again after the freeze above.
    EXPECT_EQ(run({"thaw", pid}).status, 0);
}

TEST(HiveloCLIText, TerminalTextReplacesControlCharacters) {
    const std::string replacement = "\uFFFD";
    struct Case {
        std::string in;
        std::string out;
    };
    // Each C0 control, DEL, C1 control, U+2028 or invalid byte becomes one U+FFFD, and ordinary
    // accented text passes through unchanged. For an escape sequence only the ESC byte is
    // replaced, so "[31m" stays visible as plain text.
    const std::vector<Case> cases{
        {"Editor", "Editor"},
        {"Çalışma Alanı — 2", "Çalışma Alanı — 2"},
        {"a\nb\tc\rd", "a" + replacement + "b" + replacement + "c" + replacement + "d"},
        {std::string("nul\0x", 5), "nul" + replacement + "x"},
        {"\x1b[31mred", replacement + "[31mred"},
        {"del\x7f", "del" + replacement},
        {"c1\xc2\x9b" "2J", "c1" + replacement + "2J"},         // U+009B, the one-byte CSI
        {"line\xe2\x80\xa8sep", "line" + replacement + "sep"},  // U+2028
        {"bad\xff", "bad" + replacement},                         // not UTF-8
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HiveloCLI::terminalText(c.in), c.out) << ::testing::PrintToString(c.in);
}

// A stream whose every write fails, as standard output does on a full disk.
class FailingBuffer final : public std::streambuf {
protected:
    // Returning eof from overflow and 0 from xsputn reports each write as failed, which sets
    // badbit on the owning ostream.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(HiveloCLIInProcess, OutputThatCannotBeWrittenIsAFailure) {
    // Every case must report the unwritable output on the error stream. Most exit 1. freeze --json
    // with no pid exits 2, and the write error is still reported.
    const std::vector<std::pair<std::vector<std::string>, int>> cases{
        {{"frozen"}, 1}, {{"frozen", "--json"}, 1}, {{"status"}, 1},     {{"thaw", "--all"}, 1},
        {{"help"}, 1},   {{"--version"}, 1},        {{"freeze", "--json"}, 2},
    };
    for (const auto& [arguments, status] : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        // A new buffer and stream per case, so a failed state from one case never carries into the
        // next.
        FailingBuffer failing;
        std::ostream out(&failing);
        std::ostringstream err;
        EXPECT_EQ(HiveloCLI::main(arguments, out, err), status);
        EXPECT_NE(err.str().find("Error: The output could not be written"), std::string::npos) << err.str();
    }
}

}  // namespace

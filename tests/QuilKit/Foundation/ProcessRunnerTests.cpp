/*
 * Runs QuilProcessRunner against a helper executable that follows a list of step words such as
 * fill, exit, signal, env, cwd, outhex, sleep, touch and grandchild to produce known output,
 * statuses and side effects. The tests cover tail capture, exit statuses, environment and working
 * folder, launch errors, lossy UTF-8 decoding and streaming, cancellation through a shared
 * QuilProcessCancellation token, bilingual error descriptions, and QuilBinaryLocator's search
 * order. Several tests use marker files in a temporary folder to tell whether the tool got past a
 * step. A missing marker means the tool was stopped or never started.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilBinaryLocator.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "helpers/process_probe_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <random>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

// Declared here so ourEnvironment can walk this process's environment directly.
extern char** environ;

namespace {

// TEST_HELPERS_DIR must be defined at compile time to the folder holding the helper executable.
const fs::path kProbe = fs::path(TEST_HELPERS_DIR) / "process_probe";

// probe passes no working folder and no environment pairs, so the child runs in our folder with
// our environment; the remaining arguments follow run's order of full-capture flag, token, then
// handler.
QuilProcessResult probe(std::vector<std::string> steps, bool captureFullStdout = false,
                        const QuilProcessRunner::OutputHandler& onOutput = nullptr,
                        const std::shared_ptr<QuilProcessCancellation>& token = nullptr) {
    return QuilProcessRunner::run(kProbe, steps, std::nullopt, std::nullopt, captureFullStdout, token, onOutput);
}

void writeExecutable(const fs::path& file, const std::string& content, fs::perms perms = fs::perms(0755)) {
    writeTextFile(file, content);
    fs::permissions(file, perms);
}

// The probe's env step separates entries with NUL bytes; sorting makes the comparison independent
// of the order entries were printed in.
std::vector<std::string> sortedEnvironment(const std::string& nulSeparated) {
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < nulSeparated.size();) {
        auto end = nulSeparated.find('\0', start);
        entries.push_back(nulSeparated.substr(start, end - start));
        start = end + 1;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Builds the environment a child should see: every entry of ours whose name, the text before the
// first '=', is not overridden, plus the overlay pairs, sorted to match sortedEnvironment.
std::vector<std::string> ourEnvironment(const std::map<std::string, std::string>& overlay = {}) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        if (!overlay.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
    }
    for (const auto& [name, value] : overlay) entries.push_back(name + "=" + value);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Passes only if f throws a QuilProcessError equal to cancelled(); returning normally is reported
// as a failure, and any other exception type propagates out of the test.
template <class F>
void expectCancelled(F&& f, const char* what = "") {
    try {
        f();
        ADD_FAILURE() << what << ": not cancelled";
    } catch (const QuilProcessError& e) {
        EXPECT_EQ(e, QuilProcessError::cancelled()) << what;
    }
}

}  // namespace

// ---- capture and results

TEST(QuilProcessRunner, KeepsTheLastBytesOfEachStreamUnlessFullStdoutIsAsked) {
    const std::string all = processProbePattern(100000);
    // tail is the last tailLimit bytes of the 100000-byte pattern, the part kept when full capture
    // is off.
    const std::string tail = all.substr(all.size() - QuilProcessRunner::tailLimit);
    struct Case {
        const char* stream;
        bool full;
        std::string expectedOut, expectedErr;
    } cases[] = {
        {"err", false, "", tail},
        {"out", false, tail, ""},
        {"out", true, all, ""},
        {"err", true, "", tail},  // full capture is for standard output only
    };
    // The last case shows standard error is cut to its tail even when full capture is requested.
    for (const auto& c : cases) {
        auto r = probe({"fill", c.stream, "100000"}, c.full);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.stdout == c.expectedOut) << c.stream << " full=" << c.full << " got " << r.stdout.size();
        EXPECT_TRUE(r.stderr == c.expectedErr) << c.stream << " full=" << c.full << " got " << r.stderr.size();
    }
}

// A child killed by signal n is reported as exit code 128 + n, so signal 9 gives 137; no exception
// is thrown and both streams stay empty.
TEST(QuilProcessRunner, ReturnsExitStatusesInsteadOfThrowing) {
    struct Case {
        std::vector<std::string> steps;
        std::int32_t exitCode;
    } cases[] = {
        {{"exit", "0"}, 0},
        {{"exit", "3"}, 3},
        {{"exit", "255"}, 255},
        {{"signal", "9"}, 128 + 9},
        {{"signal", "15"}, 128 + 15},
    };
    for (const auto& c : cases) {
        auto r = probe(c.steps);
        EXPECT_EQ(r, (QuilProcessResult{c.exitCode, "", ""})) << c.steps[0] << " " << c.steps[1];
    }
}

TEST(QuilProcessRunner, EnvironmentIsOursWithTheGivenPairsOnTop) {
    ScopedEnv inherited("HIVELO_PROBE_INHERITED", "parent");
    // With no overlay, the child's environment should equal ours exactly, including the variable
    // set just above.
    auto unchanged = probe({"env"});
    EXPECT_EQ(sortedEnvironment(unchanged.stdout), ourEnvironment());

    std::map<std::string, std::string> overlay{{"HIVELO_PROBE_INHERITED", "child"}, {"HIVELO_PROBE_ADDED", "a=b c"}};
    // Full capture keeps the environment listing from being cut to its tail; the overlay value
    // replaces the inherited one of the same name, leaving exactly one entry, and a value holding
    // '=' and a space passes through intact.
    auto r = QuilProcessRunner::run(kProbe, {"env"}, std::nullopt, overlay, true);
    EXPECT_EQ(sortedEnvironment(r.stdout), ourEnvironment(overlay));
    auto entries = sortedEnvironment(r.stdout);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "HIVELO_PROBE_INHERITED=child"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "HIVELO_PROBE_INHERITED=parent"), 0);
}

TEST(QuilProcessRunner, WorkingFolderIsTheGivenOneElseOurs) {
    TempDir dir;
    auto there = QuilProcessRunner::run(kProbe, {"cwd"}, dir.path());
    // The expected folder is the canonical path, because the child reports its folder in resolved
    // form.
    EXPECT_EQ(fs::path(there.stdout), fs::canonical(dir.path()));
    auto here = probe({"cwd"});
    EXPECT_EQ(fs::path(here.stdout), fs::current_path());
}

// A missing file gives ENOENT and a file without execute permission gives EACCES, both as
// std::system_error whose message names the path; passing a token shows these errors are not
// turned into cancellation.
TEST(QuilProcessRunner, LaunchFailuresThrowThePlatformError) {
    TempDir dir;
    writeExecutable(dir / "plain", "#!/bin/sh\n", fs::perms(0644));
    struct Case {
        fs::path executable;
        int error;
    } cases[] = {{dir / "absent", ENOENT}, {dir / "plain", EACCES}};
    for (const auto& c : cases) {
        auto token = std::make_shared<QuilProcessCancellation>();
        try {
            QuilProcessRunner::run(c.executable, {}, std::nullopt, std::nullopt, false, token);
            ADD_FAILURE() << c.executable;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.executable.string()), std::string::npos) << e.what();
        }
    }
}

TEST(QuilProcessRunner, MacToolPathsReachTheirStandIns) {
    TempDir tools;
    writeExecutable(tools / "hdiutil", "#!/bin/sh\necho \"stand-in $*\"\n");
    ScopedEnv toolsDir("NIVARO_TOOLS_DIR", tools.path().string());
    auto r = QuilProcessRunner::run("/usr/bin/hdiutil", {"info", "-plist"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutString(), "stand-in info -plist\n");
}

TEST(QuilProcessRunner, ReturnsOnceTheToolExitsThoughAGrandchildKeepsThePipesOpen) {
    // Waiting for end-of-file would take the grandchild's 10 s, after which it leaves its marker.
    TempDir dir;
    // The grandchild inherits the pipes and sleeps 10000 ms before touching its marker, so the
    // marker being absent shows run returned at the tool's exit rather than waiting for
    // end-of-file.
    auto r = probe({"grandchild", "10000", (dir / "grandchild-done").string(), "out", "done", "err", "bye"});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.stdout.rfind("grandchild ", 0), 0u) << r.stdout;
    // The grandchild's pid follows the 11-character prefix "grandchild "; it is killed at the end
    // so it does not outlive the test.
    pid_t grandchild = std::stoi(r.stdout.substr(11));
    EXPECT_FALSE(fs::exists(dir / "grandchild-done")) << "the run waited for the grandchild";
    EXPECT_NE(r.stdout.find("done"), std::string::npos);
    EXPECT_EQ(r.stderr, "bye");
    ::kill(grandchild, SIGKILL);
}

// ---- text

TEST(QuilProcessRunner, DecodesInvalidUtf8WithReplacementCharacters) {
    // Valid input decodes unchanged, which lets the check below tie isValidUTF8 to whether a
    // case's bytes equal its text; a truncated sequence gives one replacement, while forms whose
    // second byte is already out of range give one per byte.
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"plain ascii\n", "plain ascii\n"},
        {"\xC4\xB0\xC5\x9Flem \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC4\xB0\xC5\x9Flem \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xC3", "\uFFFD"},                                  // cut off at the end
        {"\xE2\x82", "\uFFFD"},                              // one maximal subpart, one replacement
        {"\xE2\x82" "A", "\uFFFD" "A"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},                        // overlong
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},              // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},    // beyond U+10FFFF
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\x80\xBF", "\uFFFD\uFFFD"},                        // stray continuation bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUTF8Lossy(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(unicode::isValidUTF8(c.bytes), c.bytes == c.text) << c.bytes;
    }
    // stdout keeps the raw bytes, while stdoutString applies the lossy decode.
    auto r = probe({"outhex", "41ff42e2820a"});
    EXPECT_EQ(r.stdout, "A\xFF" "B\xE2\x82\n");  // bytes kept as they came
    EXPECT_EQ(r.stdoutString(), "A\uFFFD" "B\uFFFD\n");
}

// ---- streaming

TEST(QuilProcessRunner, StreamsEveryStdoutByteWhileKeepingOnlyTheTail) {
    std::string streamed;
    // The handler receives every byte of the 100000-byte pattern, though the result keeps only
    // tailLimit bytes.
    auto r = probe({"fill", "out", "100000"}, false, [&](const std::string& text) { streamed += text; });
    EXPECT_TRUE(streamed == processProbePattern(100000)) << streamed.size();
    EXPECT_EQ(r.stdout.size(), QuilProcessRunner::tailLimit);
}

TEST(QuilProcessRunner, StreamsCharactersSplitBetweenReadsWhole) {
    // "aç€\n" and "İş" written in pieces that end inside a character.
    std::vector<std::string> pieces;
    // Each piece ends part-way through a multi-byte character, and the 60 ms sleeps make the
    // pieces arrive as separate reads; each piece handed to the handler must be whole, valid text.
    auto r = probe({"outhex", "61c3", "sleep", "60", "outhex", "a7e282", "sleep", "60", "outhex", "ac0ac4", "sleep", "60",
                    "outhex", "b0c59f"},
                   false, [&](const std::string& text) { pieces.push_back(text); });
    std::string joined;
    for (const auto& p : pieces) {
        EXPECT_TRUE(unicode::isValidUTF8(p)) << p;
        joined += p;
    }
    EXPECT_EQ(joined, "a\xC3\xA7\xE2\x82\xAC\n\xC4\xB0\xC5\x9F");
    EXPECT_EQ(r.stdout, joined);

    // Bytes that are not text at all are captured but not streamed.
    std::string streamed;
    // Here even the newline after the invalid byte is not streamed, while capture keeps both
    // bytes.
    auto bad = probe({"outhex", "ff0a"}, false, [&](const std::string& text) { streamed += text; });
    EXPECT_EQ(streamed, "");
    EXPECT_EQ(bad.stdout, "\xFF\n");
}

TEST(QuilProcessRunner, StreamsBothStreamsWhileTheToolRunsAndCancelsIt) {
    TempDir dir;
    auto token = std::make_shared<QuilProcessCancellation>();
    std::string streamed;
    // The tool only gets past its sleep if nothing reached us before it exits.
    expectCancelled([&] {
        probe({"out", "[out]", "err", "[err]", "sleep", "5000", "touch", (dir / "finished").string()}, false,
              [&](const std::string& text) {
                  streamed += text;
                  if (streamed.find("[out]") != std::string::npos && streamed.find("[err]") != std::string::npos)
                      token->cancel();
              },
              token);
    });
    EXPECT_TRUE(token->isCancelled());
    EXPECT_FALSE(fs::exists(dir / "finished"));
}

// ---- cancellation

TEST(QuilProcessCancellation, CancelledBeforeRunStartsNothing) {
    TempDir dir;
    auto token = std::make_shared<QuilProcessCancellation>();
    // A token cancelled before run makes it throw without launching, and the second call shows
    // cancellation is never reset.
    token->cancel();
    expectCancelled([&] { probe({"touch", (dir / "ran").string()}, false, nullptr, token); });
    EXPECT_FALSE(fs::exists(dir / "ran"));
    // A token stays cancelled.
    expectCancelled([&] { probe({"touch", (dir / "ran").string()}, false, nullptr, token); });
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST(QuilProcessCancellation, CancelBetweenAttachAndLaunchKeepsTheToolFromStarting) {
    TempDir dir;
    auto options = [&](const char* marker) {
        return platform::SpawnOptions{kProbe, {"touch", (dir / marker).string()}, std::nullopt, std::nullopt};
    };
    // attach, then cancel, then the runner's launch
    auto token = std::make_shared<QuilProcessCancellation>();
    // Attaching and then cancelling makes the child's own launch return false, so nothing runs
    // even though the cancel came before any launch.
    auto child = std::make_shared<platform::ChildProcess>(options("first"));
    token->attach(child);
    token->cancel();
    EXPECT_FALSE(child->launch());

    // an earlier process attached to the token is no longer its concern
    auto token2 = std::make_shared<QuilProcessCancellation>();
    auto earlier = std::make_shared<platform::ChildProcess>(options("earlier"));
    auto later = std::make_shared<platform::ChildProcess>(options("later"));
    // Attaching a second process makes it the one the token stops; the earlier one still launches,
    // exits with status 0 and leaves its marker.
    token2->attach(earlier);
    token2->attach(later);
    token2->cancel();
    EXPECT_FALSE(later->launch());
    ASSERT_TRUE(earlier->launch());
    EXPECT_EQ(earlier->readUntilExit([](auto, auto, auto) {}).terminationStatus(), 0);

    // attached to an already cancelled token
    auto child3 = std::make_shared<platform::ChildProcess>(options("third"));
    // Attaching to a token that is already cancelled also keeps the child from launching.
    token->attach(child3);
    EXPECT_FALSE(child3->launch());

    EXPECT_FALSE(fs::exists(dir / "first"));
    EXPECT_FALSE(fs::exists(dir / "later"));
    EXPECT_FALSE(fs::exists(dir / "third"));
    EXPECT_TRUE(fs::exists(dir / "earlier"));
}

TEST(QuilProcessCancellation, CancelFromAnotherThreadAtAnyMomentStopsTheTool) {
    // Cancels land before the run, between attach and launch, during launch and while the tool
    // sleeps; in every case the run throws and the tool never reaches its end.
    TempDir dir;
    // A fixed seed makes the 30 delays of 0 to 3000 microseconds the same on every run, and the
    // tool's 2000 ms sleep means every cancel lands long before it could touch its marker.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(0, 3000);
    for (int i = 0; i < 30; ++i) {
        auto token = std::make_shared<QuilProcessCancellation>();
        // The token is captured by value so the thread shares ownership of it.
        std::thread canceller([token, delay = delayMicros(random)] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            token->cancel();
        });
        fs::path marker = dir / ("finished-" + std::to_string(i));
        expectCancelled([&] { probe({"sleep", "2000", "touch", marker.string()}, false, nullptr, token); });
        canceller.join();
        EXPECT_FALSE(fs::exists(marker)) << i;
    }
}

// ---- errors

TEST(QuilProcessError, DescribesItselfInEnglishAndTurkish) {
    // nonZeroExit describes itself by its standard error text trimmed of whitespace, including
    // U+00A0 and U+2028, and falls back to the exit-code sentence when nothing is left; those
    // texts stay English in Turkish, while binaryNotFound and cancelled are translated, and what()
    // always matches English.
    struct Case {
        QuilProcessError error;
        const char* en;
        const char* tr;
    } cases[] = {
        {QuilProcessError::binaryNotFound("hdiutil"), "Required executable 'hdiutil' was not found.",
         "Gerekli 'hdiutil' aracı bulunamadı."},
        {QuilProcessError::cancelled(), "Operation cancelled.", "İşlem iptal edildi."},
        {QuilProcessError::nonZeroExit(3, ""), "Process exited with code 3.", "Process exited with code 3."},
        {QuilProcessError::nonZeroExit(3, " \n\t\r\n"), "Process exited with code 3.", "Process exited with code 3."},
        {QuilProcessError::nonZeroExit(-1, "\u00A0\u2028"), "Process exited with code -1.",
         "Process exited with code -1."},
        {QuilProcessError::nonZeroExit(1, "\n  hdiutil: attach failed - no such file\n\n"),
         "hdiutil: attach failed - no such file", "hdiutil: attach failed - no such file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.localizedDescription(QuilLanguage::en), c.en);
        EXPECT_EQ(c.error.localizedDescription(QuilLanguage::tr), c.tr);
        EXPECT_STREQ(c.error.what(), c.en);
    }
}

// ---- locating tools

TEST(QuilBinaryLocator, SearchesResourcesThenExtraFoldersThenToolFoldersThenPath) {
    TempDir dir;
    const std::string name = "hivelo-locator-probe";
    // Candidate order is the resource folder's bin subfolder, the resource folder, each extra
    // folder in turn, then PATH; deleting each winner shows the next.
    const std::vector<fs::path> order{dir / "res" / "bin" / name, dir / "res" / name, dir / "extra1" / name,
                                      dir / "extra2" / name, dir / "path" / name};
    for (const auto& p : order) writeExecutable(p, "#!/bin/sh\n");
    // The relative PATH entry comes first but never wins, since the last candidate found is the
    // absolute PATH folder.
    ScopedEnv path("PATH", "relative:" + (dir / "path").string());
    // Each candidate in turn wins once the ones before it are gone.
    for (const auto& expected : order) {
        EXPECT_EQ(QuilBinaryLocator::locate(name, dir / "res", {dir / "extra1", dir / "extra2"}), expected);
        fs::remove(expected);
    }
    EXPECT_FALSE(QuilBinaryLocator::locate(name, dir / "res", {dir / "extra1", dir / "extra2"}));
}

TEST(QuilBinaryLocator, UsualToolFoldersWinOverTheSearchPath) {
    TempDir dir;
    writeExecutable(dir / "sh", "#!/bin/sh\n");
    ScopedEnv path("PATH", dir.path().string());
    auto found = QuilBinaryLocator::locate("sh", std::nullopt, {});
    ASSERT_TRUE(found);
    const std::vector<fs::path> usual{"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"};
    EXPECT_NE(std::find(usual.begin(), usual.end(), found->parent_path()), usual.end()) << *found;
}

TEST(QuilBinaryLocator, RefusesBadNamesAndFilesThatCannotRun) {
    TempDir dir;
    writeExecutable(dir / "extra" / "plain", "#!/bin/sh\n", fs::perms(0644));
    fs::create_directories(dir / "extra" / "folder");
    writeExecutable(dir / "extra" / "sub" / "tool", "#!/bin/sh\n");
    writeExecutable(dir / "rel" / "reltool", "#!/bin/sh\n");
    fs::path previous = fs::current_path();
    // The working folder moves into the temporary folder so the relative PATH entries would reach
    // reltool if they were used.
    fs::current_path(dir.path());
    ScopedEnv path("PATH", "rel:.");
    // Each name is refused: a file that cannot run, a folder, a name with a slash, an empty name,
    // "..", a tool reachable only through relative PATH entries, and an absolute path.
    for (const char* name : {"plain", "folder", "sub/tool", "", "..", "reltool", "/bin/sh"})
        EXPECT_FALSE(QuilBinaryLocator::locate(name, dir.path(), {dir / "extra"})) << name;
    fs::current_path(previous);
}

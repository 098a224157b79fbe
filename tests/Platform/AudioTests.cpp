/*
 * Tests how the processes that play or record sound are read through pactl. parsePactlStreamOwners
 * turns the text of one listing into a set of owner pids. PactlAudioProcesses runs a given pactl,
 * here a shell script that prints fixture files, once for sink-inputs and once for source-outputs,
 * filling outputPIDs and inputPIDs respectively. A failing server, a hanging run and a missing
 * pactl must each come back as an empty AudioActivity. FakeAudio is installed with ScopedOverride
 * so that audio() answers from it.
 */
#include "Platform/src/linux/audio.h"
#include "Platform/testing/fake_audio.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace platform;
using platform::testing::readTextFile;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TEST_FIXTURES_DIR) / "pactl";

// Writes an executable shell script named pactl into the temp folder and returns its path.
// owner_all sets the permissions to exactly read, write and execute for the owner, so the reader
// can run it.
std::filesystem::path writeScript(const TempDir& dir, const std::string& body) {
    auto file = dir / "pactl";
    writeTextFile(file, "#!/bin/sh\n" + body);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}

}  // namespace

TEST(PactlStreams, ParsesOwnersOfStreamsThatAreNotCorked) {
    struct Case {
        const char* name;
        std::string text;
        std::set<std::int32_t> owners;
    } cases[] = {
        // Corked, without an id, with pid 1, a malformed or negative id: skipped; a number id and a
        // missing "corked" are taken.
        {"sink-inputs", readTextFile(kFixtures / "sink-inputs.json"), {2312, 4100}},
        {"source-outputs", readTextFile(kFixtures / "source-outputs.json"), {5120}},
        // Not valid JSON as a whole: read stream by stream, braces inside strings ignored.
        {"locale numbers", readTextFile(kFixtures / "locale-numbers.json"), {7001, 7003}},
        {"empty list", "[]\n", {}},
        {"no server", "Connection failure: Connection refused\n", {}},
        {"object, not list", R"({"corked":false,"properties":{"application.process.id":"9"}})", {}},
        {"empty", "", {}},
    };
    // The shown reasons tell why each fixture yields its set. Text that is not a list, or that is
    // empty, yields no owners rather than an error.
    for (const auto& c : cases) EXPECT_EQ(parsePactlStreamOwners(c.text), c.owners) << c.name;
}

TEST(PactlAudioProcesses, RunsPactlForBothLists) {
    TempDir dir;
    // The script exits 3 unless it is called as LC_ALL=C pactl --format=json list <kind>, and
    // exits 4 for any other kind. The expected sets can only appear if the reader passes those
    // arguments and that locale itself.
    auto pactl = writeScript(dir, "[ \"$LC_ALL\" = C ] && [ \"$1\" = --format=json ] && [ \"$2\" = list ] || exit 3\n"
                                  "case \"$3\" in\n"
                                  "  sink-inputs) cat '" + (kFixtures / "sink-inputs.json").string() + "' ;;\n"
                                  "  source-outputs) cat '" + (kFixtures / "source-outputs.json").string() + "' ;;\n"
                                  "  *) exit 4 ;;\n"
                                  "esac\n");
    // A Turkish locale in the environment checks that the reader replaces LC_ALL with C rather
    // than inheriting it.
    ScopedEnv locale("LC_ALL", "tr_TR.UTF-8");
    auto activity = PactlAudioProcesses(pactl).activeProcesses();
    EXPECT_EQ(activity.outputPIDs, (std::set<std::int32_t>{2312, 4100}));
    EXPECT_EQ(activity.inputPIDs, (std::set<std::int32_t>{5120}));
}

TEST(PactlAudioProcesses, NoSoundServerGivesEmptySets) {
    TempDir dir;
    // pactl present, server absent.
    auto failing = writeScript(dir, "echo 'Connection failure: Connection refused' >&2\nexit 1\n");
    EXPECT_EQ(PactlAudioProcesses(failing).activeProcesses(), AudioActivity{});

    // A server that never answers: the run is ended.
    auto hanging = writeScript(dir, "exec sleep 30\n");
    auto started = std::chrono::steady_clock::now();
    // The timeout is 100 ms against a 30 s sleep. Finishing well under 25 s shows that the hanging
    // child was ended rather than waited out.
    EXPECT_EQ(PactlAudioProcesses(hanging, std::chrono::milliseconds(100)).activeProcesses(), AudioActivity{});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));

    // No pactl at all.
    TempDir emptyPath;
    // PATH points at an empty folder, so the default constructor finds no pactl. An explicit path
    // to a file that does not exist must behave the same way.
    ScopedEnv path("PATH", emptyPath.path().string());
    EXPECT_EQ(PactlAudioProcesses().activeProcesses(), AudioActivity{});
    EXPECT_EQ(PactlAudioProcesses(dir / "missing").activeProcesses(), AudioActivity{});
}

TEST(FakeAudio, StandsInForTheReader) {
    platform::testing::FakeAudio fake;
    ScopedOverride<AudioProcesses> guard(fake);
    fake.setPlaying({300});
    fake.setRecording({300, 301});
    EXPECT_EQ(audio().activeProcesses(), (AudioActivity{{300}, {300, 301}}));
    // A single activeProcesses call must count as exactly one read of the fake.
    EXPECT_EQ(fake.readCount(), 1);
}

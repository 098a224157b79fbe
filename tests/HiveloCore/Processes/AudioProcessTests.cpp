/*
 * Tests for the active-audio lookups and for the reader that builds them. `ActiveAudioProcessSet`
 * holds the process IDs that play sound, the IDs that record, and the mixer bundle IDs that count
 * as playing. `ActiveAudioProcessReader::sample` fills that set from the overridden audio platform
 * and, when asked, from the latest mixer status on a telemetry bus that lives in a temporary
 * folder.
 */
#include "HiveloCore/Processes/ActiveAudioProcessReader.h"
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"
#include "Platform/testing/fake_audio.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

using namespace hivelo;
using platform::testing::FakeAudio;
using platform::testing::TempDir;

TEST(ActiveAudioProcessSet, Lookups) {
    // Arguments are the playing IDs, the recording IDs and the mixer bundle IDs, which the
    // "records only" case for 20 confirms.
    const ActiveAudioProcessSet set({10, 11}, {11, 20}, {"org.music"});
    struct Case {
        const char* what;
        std::vector<std::int32_t> pids;
        std::optional<std::string> bundleID;
        bool playing, microphone;
    } cases[] = {
        {"records only", {20}, std::nullopt, false, true},
        {"plays and records", {11}, std::nullopt, true, true},
        {"any member plays", {99, 10}, std::nullopt, true, false},
        {"bundle only", {}, "org.music", true, false},
        {"empty bundle looks at pids only", {99}, "", false, false},
        {"unknown bundle", {99}, "org.other", false, false},
        {"nothing", {}, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        // A list counts as playing when any of its IDs plays or its bundle ID is in the mixer set;
        // an empty bundle string matches nothing, so only the IDs decide.
        EXPECT_EQ(set.isPlayingAudio(c.pids, c.bundleID), c.playing) << c.what;
        EXPECT_EQ(set.isUsingMicrophone(c.pids), c.microphone) << c.what;
    }
    EXPECT_TRUE(set.isAudioOrMicActive(10));
    EXPECT_TRUE(set.isAudioOrMicActive(20));
    EXPECT_FALSE(set.isAudioOrMicActive(30));

    // The shared empty set answers false to everything and equals a default-constructed one.
    const auto& none = ActiveAudioProcessSet::empty();
    const std::vector<std::int32_t> some{10, 11, 20};
    EXPECT_FALSE(none.isPlayingAudio(some, "org.music"));
    EXPECT_FALSE(none.isUsingMicrophone(some));
    EXPECT_FALSE(none.isAudioOrMicActive(10));
    EXPECT_EQ(none, ActiveAudioProcessSet());
}

namespace {

// Members are built in declaration order, so the fake is installed before anything samples, and
// the bus exists before the reader that holds it.
class AudioReader : public ::testing::Test {
protected:
    FakeAudio audio;
    platform::ScopedOverride<platform::AudioProcesses> useAudio{audio};
    TempDir folder;
    quil::QuilSuiteTelemetryBus bus{folder.path()};
    ActiveAudioProcessReader reader{bus};

    void publishMixer(double secondsAgo) {
        using namespace quil;
        // The cast drops fractions, so 19.9 seconds ago becomes 19.
        const auto when = std::chrono::system_clock::now() - std::chrono::seconds(static_cast<int>(secondsAgo));
        // Only channel "a" is expected to count: "b" differs in its fifth flag, "c" has an empty
        // bundle ID, and "d" has its fourth flag false and a zero level.
        SondrelLiveStatus status(when, static_cast<std::int32_t>(::getpid()), 1, "Speakers",
                                 {SondrelAudioAppItem("a", "org.music", "Music", true, false, 1, 0.2f),
                                  SondrelAudioAppItem("b", "org.video", "Video", true, true, 1, 0.2f),
                                  SondrelAudioAppItem("c", "", "Nameless", true, false, 1, 0.2f),
                                  SondrelAudioAppItem("d", "org.chat", "Chat", false, false, 1, 0.0f)});
        bus.publishSondrelStatus(status, false);
    }
};

}  // namespace

TEST_F(AudioReader, SoundServerStreamsWithoutPidsZeroAndOne) {
    // The first list is the playing streams and the second the recording streams; IDs 0 and 1 are
    // dropped, so {0, 1, 5, 7} yields {5, 7}.
    audio.set({{0, 1, 5, 7}, {1, 7, 9}});
    const auto set = reader.sample(false);
    EXPECT_EQ(set.outputPIDs, (std::set<std::int32_t>{5, 7}));
    EXPECT_EQ(set.inputPIDs, (std::set<std::int32_t>{7, 9}));
    EXPECT_TRUE(set.sondrelActiveBundleIDs.empty());
}

TEST_F(AudioReader, MixerChannelsThatPlayUnmuted) {
    publishMixer(0);
    EXPECT_TRUE(reader.sample(false).sondrelActiveBundleIDs.empty());  // not asked for
    EXPECT_EQ(reader.sample(true).sondrelActiveBundleIDs, (std::set<std::string>{"org.music"}));
}

TEST_F(AudioReader, StaleOrMissingMixerStatusAddsNothing) {
    EXPECT_TRUE(reader.sample(true).sondrelActiveBundleIDs.empty());
    // A status 19 seconds old is treated as stale, just as a missing one is.
    publishMixer(19);
    EXPECT_TRUE(reader.sample(true).sondrelActiveBundleIDs.empty());
}

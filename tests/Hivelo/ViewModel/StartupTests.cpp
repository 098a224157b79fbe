// Construction: what is loaded, what is chosen, that nothing is saved while bootstrapping, and
// how kernel pressure transitions reach the tick.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Storage/PersistedRAMDiskSpec.h"
#include "HiveloCore/Storage/PersistedSparseDiskRecord.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/foreign_tree.h"
#include "platform/files.h"
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <filesystem>

using hivelo::HiveloConfiguration;
using hivelo::OffloadMode;
using viewmodeltest::ViewModelEnvironment;
namespace fs = std::filesystem;

namespace {

// A home with no stored file starts on the default configuration and the system language, and
// neither construction nor the launch tick writes the file.
TEST(ViewModelStartup, FreshHomeStartsOnDefaultsAndWritesNoConfiguration) {
    ViewModelEnvironment env;
    auto& vm = env.start();

    EXPECT_EQ(vm.config(), HiveloConfiguration{});
    EXPECT_EQ(vm.language(), quil::language::current());
    EXPECT_EQ(vm.selectedOffloadMode(), OffloadMode::balancedPulse);
    // With no stored target, the property shows the dynamic limits' balanced default, while the
    // configuration's own target stays empty, as the last check confirms.
    EXPECT_EQ(vm.customOffloadTargetMB(), static_cast<double>(vm.dynamicLimits().balancedOffloadDefaultMB));
    // The initial point and the launch tick's point.
    EXPECT_EQ(vm.history().size(), 2u);
    EXPECT_EQ(vm.selectedTab(), hivelo::RAMStudioTab::overview);
    EXPECT_TRUE(vm.isStudioWindowVisible());
    EXPECT_FALSE(fs::exists(env.configFile())) << "bootstrapping saved the configuration";
    EXPECT_FALSE(vm.config().customOffloadTargetMB.has_value());
}

// Stored values are used unchanged: the file's bytes are identical after start and no update is
// reported.
TEST(ViewModelStartup, StoredTargetAndModeAreTakenAsTheyStand) {
    ViewModelEnvironment env;
    HiveloConfiguration stored;
    stored.selectedOffloadMode = OffloadMode::deepSwapOffload;
    stored.customOffloadTargetMB = 3000;
    env.writeConfig(stored);
    const auto bytesBefore = platform::testing::readTextFile(env.configFile());

    auto& vm = env.start();
    EXPECT_EQ(vm.selectedOffloadMode(), OffloadMode::deepSwapOffload);
    EXPECT_EQ(vm.customOffloadTargetMB(), 3000.0);
    EXPECT_EQ(platform::testing::readTextFile(env.configFile()), bytesBefore);
    EXPECT_TRUE(env.configUpdates.empty());
}

TEST(ViewModelStartup, StoredLanguageCountsOnlyWhileTheKitDoesNotFollowTheSystem) {
    struct Case {
        const char* kitPreference;  // "system": follow the system
        std::optional<quil::QuilLanguage> stored;
        quil::QuilLanguage expected;
    };
    // LANGUAGE makes the system language de. While the kit follows the system, the stored tr is
    // ignored; otherwise a stored language wins, and without one the result is de.
    const Case cases[] = {
        {"system", quil::QuilLanguage::tr, quil::QuilLanguage::de},
        {"de", quil::QuilLanguage::tr, quil::QuilLanguage::tr},
        {"de", std::nullopt, quil::QuilLanguage::de},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        platform::testing::ScopedEnv language("LANGUAGE", "de");
        // The kit's own preference lives in the user defaults, apart from the stored
        // configuration.
        platform::UserDefaults::standard().set(quil::language::defaultsKey, c.kitPreference);
        HiveloConfiguration stored;
        stored.preferredLanguage = c.stored;
        env.writeConfig(stored);
        EXPECT_EQ(env.start().language(), c.expected) << c.kitPreference;
    }
}

TEST(ViewModelStartup, LoginItemIsRegisteredWhenWantedButNeverRemoved) {
    struct Case {
        bool wanted;
        platform::MainAppLoginStatus status;
        bool expectedEnabled;
        int expectedRegistrations;
    };
    // The login item is registered only when it is wanted and not yet registered. An item that is
    // already enabled but not wanted stays enabled, and the configuration's flag is turned to true
    // to match it. Nothing is ever unregistered.
    const Case cases[] = {
        {true, platform::MainAppLoginStatus::notRegistered, true, 1},
        {false, platform::MainAppLoginStatus::enabled, true, 0},
        {false, platform::MainAppLoginStatus::notRegistered, false, 0},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        env.loginItems.setRunningApplicationPath("/opt/hivelo/bin/Hivelo");
        env.loginItems.setStatus(c.status);
        HiveloConfiguration stored;
        stored.launchAtLogin = c.wanted;
        env.writeConfig(stored);
        const auto bytesBefore = platform::testing::readTextFile(env.configFile());

        auto& vm = env.start();
        EXPECT_EQ(vm.isLaunchAtLoginEnabled(), c.expectedEnabled);
        EXPECT_EQ(vm.config().launchAtLogin, c.expectedEnabled);
        EXPECT_EQ(env.loginItems.calls().registerMainApp, c.expectedRegistrations);
        EXPECT_EQ(env.loginItems.calls().unregisterMainApp, 0);
        // The corrected flag reaches the file only with the next save.
        EXPECT_EQ(platform::testing::readTextFile(env.configFile()), bytesBefore);
    }
}

TEST(ViewModelStartup, PersistedDiskRecordsGiveTheAutoRestoreSets) {
    ViewModelEnvironment env;
    const fs::path bundles = env.home.path() / "bundles";
    fs::create_directories(bundles / "Real.sparsebundle");
    fs::create_directory_symlink(bundles, env.home.path() / "link");

    hivelo::RAMConfigStore store(env.stateFolder());
    // Two records name the same bundle, one of them through the linked folder; the third is
    // switched off and has no folder on disk.
    store.saveVirtualSparseDisks({
        {"Real", (bundles / "Real.sparsebundle").string(), true, {}},
        {"Real", (env.home.path() / "link" / "Real.sparsebundle").string(), true, {}},
        {"Off", (bundles / "Off.sparsebundle").string(), false, {}},
    });
    store.saveRAMDiskSpecs({{"Scratch", 256, {}}, {"SCRATCH", 512, {}}, {"Build", 128, {}}});

    auto& vm = env.start();
    const std::string canonical = hivelo::RAMStudioViewModel::canonicalPath((bundles / "Real.sparsebundle").string());
    // The linked duplicate collapses into one canonical path, and the switched-off record is
    // absent.
    EXPECT_EQ(vm.autoMountSparseDiskPaths(), std::set<std::string>{canonical});
    // RAM disk names are lower-cased, so Scratch and SCRATCH become one entry, yet all three specs
    // are kept as persisted.
    EXPECT_EQ(vm.autoRestoreRAMDiskNames(), (std::set<std::string>{"build", "scratch"}));
    EXPECT_EQ(vm.persistedRAMDiskSpecs().size(), 3u);
}

// A pressure transition is ignored entirely while paused; once resumed, it logs the level and
// forces a tick that scans.
TEST(ViewModelStartup, PressureTransitionLogsAndScansUnlessPaused) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    ASSERT_EQ(env.ticks().size(), 1u);

    vm.setIsPaused(true);
    env.pressure.emitLevel(2);
    env.scheduler->runReady();
    EXPECT_EQ(env.ticks().size(), 1u);
    EXPECT_TRUE(env.logMessages("kernel").empty());

    vm.setIsPaused(false);
    env.pressure.emitLevel(4);
    env.scheduler->runReady();
    ASSERT_EQ(env.ticks().size(), 2u);
    EXPECT_TRUE(env.ticks().back().scanned);
    // Level 4 is logged as critical.
    EXPECT_EQ(env.logMessages("kernel"),
              std::vector<std::string>{"Linux kernel memory pressure interrupt: critical"});
}

TEST(ViewModelStartup, PressureTransitionDuringATickOnlyLogs) {
    ViewModelEnvironment env;
    env.start();
    env.scheduler->holdDetachedWork(true);
    env.scheduler->advanceSeconds(2);  // the loop's tick is now reading
    ASSERT_EQ(env.scheduler->heldDetachedWorkCount(), 1u);

    // The transition arrives while the held read is in flight: it is logged but starts no second
    // read.
    env.pressure.emitLevel(2);
    env.scheduler->runReady();
    EXPECT_EQ(env.scheduler->heldDetachedWorkCount(), 1u);
    EXPECT_EQ(env.logMessages("kernel").size(), 1u);

    env.scheduler->holdDetachedWork(false);
    env.scheduler->runReady();
    // Only the launch tick and the released loop tick are counted, none for the transition.
    EXPECT_EQ(env.ticks().size(), 2u);
}

}  // namespace

// Root with the user's home (sudo -E): nothing of theirs changes however long it runs and
// whatever it is asked to keep, and the one error toast at start says whose folder it is.
TEST(ViewModelStartup, RunAsRootInAnotherUsersHomeChangesNothingThereAndSaysSoOnce) {
    if (!platform::testing::runsAsRoot()) GTEST_SKIP() << "the rule is root's: an ordinary user is kept out by the kernel";
    const struct {
        const char* language;
        const char* opening;
    } cases[] = {
        {"en", "Hivelo cannot save anything: "},
        {"tr", "Hivelo hiçbir şeyi kaydedemiyor: "},
    };
    // Each language checks the opening of the one error toast; a later toast containing that
    // opening would mean the warning was repeated.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ViewModelEnvironment env;
        platform::testing::ScopedEnv language("LANGUAGE", c.language);
        platform::UserDefaults::standard().set(quil::language::defaultsKey, "system");
        HiveloConfiguration stored;
        stored.selectedOffloadMode = OffloadMode::deepSwapOffload;
        env.writeConfig(stored);
        // The configuration and this log line are written before the home is given away, so the
        // listing taken next includes them and must come out unchanged.
        env.logger->info("their line", "lifecycle");
        platform::testing::giveAway(env.home.path());
        const auto before = platform::testing::treeListing(env.home.path());
        // The foreign folder found for the state folder is what the opening toast must describe.
        const auto foreign = platform::foreignFolder(env.stateFolder());
        ASSERT_TRUE(foreign.has_value());

        // create rather than start, so the toast is checked before the launch tick runs.
        auto& vm = env.create();
        EXPECT_EQ(vm.toastMessage(), c.opening + platform::describe(*foreign));
        EXPECT_TRUE(vm.toastIsError());
        std::vector<std::string> laterToasts;
        QObject::connect(&vm, &hivelo::RAMStudioViewModel::toastMessageChanged, [&] {
            if (vm.toastMessage()) laterToasts.push_back(*vm.toastMessage());
        });
        // The launch tick, 30 s of loop ticks, a mode change and a pause and resume each give the
        // run a chance to write into their home.
        env.scheduler->runReady();
        env.scheduler->advanceSeconds(30);
        vm.setSelectedOffloadMode(OffloadMode::gentleFreeze);
        vm.togglePause();
        vm.togglePause();
        env.scheduler->advanceSeconds(30);

        EXPECT_EQ(platform::testing::treeListing(env.home.path()), before) << "their home changed";
        // Their configuration belongs to them: the run starts on the defaults and keeps its
        // changes in memory.
        EXPECT_EQ(vm.selectedOffloadMode(), OffloadMode::gentleFreeze);
        for (const auto& toast : laterToasts) EXPECT_EQ(toast.find(c.opening), std::string::npos) << toast;
        // Exactly the pause and resume toasts appear: neither the ticks nor the mode change raised
        // a new error.
        EXPECT_EQ(laterToasts.size(), 2u) << "only the pause and the resume";
    }
}

// Run as root with another user's home: the engine's state files, the login item's unit, pool,
// benchmark and sparse-disk folders and the cache rescue leave that home as it is, and the errors
// say whose folder it is. A save in their folder is dropped, and logged once.
#include "HiveloCore/Insights/SwapHeadroomCacheScanner.h"
#include "HiveloCore/Insights/SwapHeadroomError.h"
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/DiskMemoryPoolService.h"
#include "HiveloCore/Storage/HiveloLoginItemService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "HiveloCore/Storage/SparseBundleDiskService.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/foreign_tree.h"
#include "Platform/testing/test_support.h"
#include "platform/files.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::testing::giveAway;
using platform::testing::TempDir;
using platform::testing::treeListing;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

// Fixture whose SetUp writes engine state files, a login unit, an old sparse bundle, a cache entry
// and an empty pools folder into a home below a temporary base, then gives that whole home away.
// Every test therefore runs as root against a home root does not own.
class ForeignHomeEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::testing::runsAsRoot()) GTEST_SKIP() << "the rule is root's: an ordinary user is kept out by the kernel";
        writeTextFile(state() / "config.json", "{\"launchAtLogin\":true}");
        writeTextFile(state() / "offload_history.json", "not json");
        writeTextFile(home() / "units" / "com.nivaro.hivelo.login.service", "[Unit]\n");
        writeTextFile(home() / "disks" / "Old.sparsebundle" / "Info.plist", "<plist/>");
        writeTextFile(home() / "cache" / "pip" / "wheel.whl", "wheel");
        fs::create_directories(home() / "pools");
        // Must come after every write above: files written later, such as the pool file in the
        // second test, stay root's own inside the other user's tree.
        giveAway(home());
    }

    fs::path home() const { return base_.path() / "home"; }
    fs::path state() const { return home() / "Hivelo"; }
    // Lists the whole base tree; each test compares a listing taken before a change with one taken
    // after, so any file created, removed or altered shows up as a difference.
    std::vector<std::string> listing() const { return treeListing(base_.path()); }

    // The text of what `change` threw; empty when it threw nothing.
    static std::string failureOf(const std::function<void()>& change) {
        // Runs the change and turns what it threw into text. A SwapHeadroomError is caught first
        // so its English localized description is used; any other std::exception gives what().
        // Anything not derived from std::exception is not caught here.
        try {
            change();
        } catch (const hivelo::SwapHeadroomError& error) {
            return error.localizedDescription(quil::QuilLanguage::en);
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    TempDir base_;
};

// Runs every kind of save three times over. Their tree must not change, and the journal must hold
// exactly one "was not saved" entry for all eighteen refused saves, naming the state folder
// followed by " belongs to".
TEST_F(ForeignHomeEngineTest, StateSavesAreDroppedAndLoggedOnce) {
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
    const auto before = listing();
    hivelo::RAMConfigStore store(state());
    hivelo::HiveloConfiguration changed;
    changed.launchAtLogin = false;
    for (int save = 0; save < 3; ++save) {
        store.saveConfig(changed);
        store.saveOffloadHistory({});
        store.saveDiskPools({});
        store.saveVirtualSparseDisks({});
        store.saveRAMDiskSpecs({});
        store.saveLatestBenchmark({});
    }
    EXPECT_EQ(listing(), before) << "their state changed";
    // Their file belongs to them: root falls back to the defaults, in memory only.
    EXPECT_EQ(store.loadConfig(), hivelo::HiveloConfiguration{});
    std::vector<std::string> warnings;
    for (const auto& entry : journal.entries())
        if (entry.message.find("was not saved") != std::string::npos) warnings.push_back(entry.message);
    // ASSERT rather than EXPECT, so warnings[0] below is never read from an empty vector.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(state().string() + " belongs to"), std::string::npos) << warnings[0];
}

// Each case tries one kind of change in their home and expects error text naming the folder as
// belonging to someone, no raw "Operation not permitted", and an unchanged tree. No tool runner
// call and no disk tool call may happen across all cases.
TEST_F(ForeignHomeEngineTest, DiskLabLoginItemAndCacheRescueLeaveTheirFoldersAsTheyAre) {
    std::vector<std::string> toolRuns;
    // The runner only records which tool it was asked to run and reports an empty result; toolRuns
    // must still be empty at the end.
    hivelo::HiveloLoginItemService loginItem(home() / "units", fs::path("/usr/bin/Hivelo"), false,
                                             [&](const fs::path& tool, const std::vector<std::string>&) {
                                                 toolRuns.push_back(tool.string());
                                                 return quil::QuilProcessResult{};
                                             });
    hivelo::DiskMemoryPoolService pools;
    // A pool of root's, left in their folder by an earlier run: not mapped again, since its
    // pages would be written through the mapping.
    const fs::path rootsPool = home() / "pools" / "Old-0a1b2c3d.hivelo-pool";
    // Written after SetUp gave the home away, so this 16 MiB file is root's own while its folder
    // is not.
    writeTextFile(rootsPool, std::string(16 * 1024 * 1024, 'p'));
    hivelo::SparseBundleDiskService disks;
    hivelo::VirtualSparseDisk oldDisk;
    oldDisk.bundlePath = (home() / "disks" / "Old.sparsebundle").string();
    oldDisk.isMounted = true;
    // The disk tools, as a script that notes every call: a disk in their folder is not even
    // looked up to be detached.
    TempDir tools;
    // The fake hdiutil appends its arguments to a file named calls beside itself and exits 1; if
    // that file exists at the end, some disk call was made, and its content is printed.
    writeTextFile(tools / "hdiutil", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\nexit 1\n");
    // owner_all gives the owner execute permission, without which the script could not run.
    fs::permissions(tools / "hdiutil", fs::perms::owner_all);
    // NIVARO_TOOLS_DIR points at the script's folder only while this object lives.
    platform::testing::ScopedEnv toolsFolder("NIVARO_TOOLS_DIR", tools.path().string());
    // Its unit folder does not exist yet, so that case expects the message to name the home itself
    // rather than the units folder.
    hivelo::HiveloLoginItemService freshLoginItem(home() / "fresh-units", fs::path("/usr/bin/Hivelo"), false,
                                                  [&](const fs::path& tool, const std::vector<std::string>&) {
                                                      toolRuns.push_back(tool.string());
                                                      return quil::QuilProcessResult{};
                                                  });
    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
    // Restores with no saved records and a scan of their pools folder: nothing may be mapped, and
    // the text checked is every journal entry naming root's pool file, concatenated.
    auto restored = [&] {
        EXPECT_TRUE(pools.restorePools({}, {home() / "pools"}).active.empty());
        std::string logged;
        for (const auto& entry : journal.entries())
            if (entry.message.find(rootsPool.string()) != std::string::npos) logged += entry.message;
        return logged;
    };
    // Each case has a label for SCOPED_TRACE, an action returning the error text (empty when
    // none), and the folder the text must name before " belongs to".
    const struct {
        const char* name;
        std::function<std::string()> change;
        fs::path named;
    } cases[] = {
        {"launch at login on", [&] { return loginItem.setEnabled(true).errorMessage.value_or(""); }, home() / "units"},
        {"launch at login on, no unit folder yet",
         [&] { return freshLoginItem.setEnabled(true).errorMessage.value_or(""); }, home()},
        {"launch at login off", [&] { return loginItem.setEnabled(false).errorMessage.value_or(""); }, home() / "units"},
        {"a pool", [&] { return failureOf([&] { pools.createDiskBackedPool(home() / "pools", "p", 64, {}, false); }); },
         home() / "pools"},
        {"a benchmark", [&] {
             return failureOf([&] { hivelo::DiskBenchmarkAndRAMDiskService::runMemoryVsDiskBenchmark(home() / "bench", 16); });
         }, home()},
        {"restoring root's pool in their folder", restored, home() / "pools"},
        {"a sparse disk", [&] { return failureOf([&] { disks.createAndMountVirtualDisk(home() / "disks", "New", 2); }); },
         home() / "disks"},
        {"deleting their sparse disk", [&] { return failureOf([&] { disks.deleteVirtualDisk(oldDisk); }); }, home() / "disks"},
        {"the cache rescue", [&] {
             return failureOf([&] { hivelo::SwapHeadroomCacheScanner{}.moveContentsToTrash("pip-cache", home(), home() / "cache"); });
         }, home() / "cache" / "pip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = listing();
        const std::string text = c.change();
        EXPECT_NE(text.find(c.named.string() + " belongs to"), std::string::npos) << text;
        EXPECT_EQ(text.find("Operation not permitted"), std::string::npos) << text;
        EXPECT_EQ(listing(), before);
    }
    // The "off" case was refused, so the unit written in SetUp is still there and the item still
    // reads as enabled.
    EXPECT_TRUE(loginItem.isEnabled()) << "their unit is still there";
    EXPECT_TRUE(toolRuns.empty());
    EXPECT_FALSE(fs::exists(tools / "calls")) << platform::testing::readTextFile(tools / "calls");
}

}  // namespace

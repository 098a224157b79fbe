// The disk lab on fakes in virtual time: the records that bring disks back at launch, the launch
// restore, the storage listing and its debounce, the volume choice, and the busy flags and
// texts of the pool, benchmark, RAM-disk and virtual-disk operations.
#include "ViewModelEnvironment.h"

#include "HiveloCore/Storage/DiskMemoryPoolService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/faulty_data_files.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/property_list.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using hivelo::DiskPoolAllocation;
using hivelo::HiveloConfiguration;
using hivelo::MountedRAMDisk;
using hivelo::PersistedRAMDiskSpec;
using hivelo::PersistedSparseDiskRecord;
using hivelo::RAMConfigStore;
using hivelo::RAMStudioViewModel;
using hivelo::VirtualSparseDisk;
using viewmodeltest::FakeImage;
using viewmodeltest::ViewModelEnvironment;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An id for a second record made from a copy of the Kept pool, so the restore test can find that
// record by id after the launch has rewritten the store.
const char* const kAwayID = "0AAAAAAA-0000-4000-8000-000000000001";
// A fixed base time; records take second offsets from it, so the newest-first order and the stored
// timestamps compare exactly.
const auto kT0 = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

// A bundle folder the listing accepts: an Info.plist with its size.
fs::path makeBundle(const fs::path& folder, const std::string& name, std::int64_t sizeBytes = 2LL << 30) {
    // The bundle is the folder "<name>.sparsebundle" under `folder`; create_directories makes
    // `folder` too, so callers may pass folders that do not exist yet. The default size is 2 << 30
    // = 2,147,483,648 bytes.
    const fs::path bundle = folder / (name + ".sparsebundle");
    fs::create_directories(bundle);
    // The plist holds one "size" key with the given byte count.
    platform::testing::writeTextFile(bundle / "Info.plist",
                                     platform::plist::toXML(platform::plist::Dictionary{{"size", sizeBytes}}));
    return bundle;
}

// A pool file as the engine makes it, left on disk unmapped; its record.
DiskPoolAllocation makePoolFile(const fs::path& folder, const std::string& name) {
    // A service of its own, so the pool it maps is not one the view model under test holds.
    hivelo::DiskMemoryPoolService service;
    // 16 here gives the 16 MiB (16,777,216-byte) file that the toasts elsewhere show as 16.8 MB.
    auto pool = service.createDiskBackedPool(folder, name, 16, hivelo::PoolAllocationMode::sparse, true);
    // Unmapping while keeping the file leaves only the file and the returned record, the state a
    // launch restore starts from.
    service.detachAllPoolsKeepingFiles();
    return pool;
}

// Exit status 0, the given standard output and no error text; the optional lets a handler return
// nullopt for a command line it does not answer.
std::optional<quil::QuilProcessResult> ok(std::string out = "") { return quil::QuilProcessResult{0, std::move(out), ""}; }

// RAM disks that attach and erase as the tool would, mounted under `mountRoot`.
void answerRAMDisks(ViewModelEnvironment& env, const fs::path& mountRoot) {
    // Shared so every copy of the handler draws from one counter: the first device is /dev/loop20,
    // the next /dev/loop21.
    auto next = std::make_shared<int>(20);
    env.diskTools.setHandler([&env, mountRoot, next](const std::vector<std::string>& w) -> std::optional<quil::QuilProcessResult> {
        if (w.size() == 4 && w[0] == "hdiutil" && w[1] == "attach" && w[2] == "-nomount")
            return ok("/dev/loop" + std::to_string((*next)++) + "\n");
        // Matches "diskutil erasevolume APFS <name> <device>": w[3] is the volume name and w[4]
        // the device.
        if (w.size() == 5 && w[0] == "diskutil" && w[1] == "erasevolume") {
            // The mount folder is made and the image attached to the fake, so the next image
            // listing shows the disk mounted at mountRoot/<name>.
            fs::create_directories(mountRoot / w[3]);
            env.diskTools.attach(FakeImage{"ram://131072", w[4], {(mountRoot / w[3]).string()}});
            return ok();
        }
        // Any other command line gets no answer from this handler.
        return std::nullopt;
    });
}

TEST(DiskLabRecords, ReconcileKeepsOneRecordPerBundleNewestFirst) {
    ViewModelEnvironment env;
    const fs::path disks = env.home.path() / "Disks";
    const fs::path alpha = makeBundle(disks, "Alpha");
    const fs::path beta = makeBundle(disks, "Beta");
    // DiskLink points at Disks, so the AlphaByLink path below names Alpha's bundle only once the
    // link and the "x/.." step are resolved.
    fs::create_symlink(disks, env.home.path() / "DiskLink");
    // A bundle under the volumes root, on a drive no volume is mounted at.
    const std::string away = (env.volumesRoot() / "Travel" / "Gamma.sparsebundle").string();
    // A path on the home disk, which is mounted, whose bundle is never made.
    const std::string gone = (disks / "Gone.sparsebundle").string();

    // Timestamps: Gone +50, AlphaByLink +20, Alpha +10, Gamma +5; Gone would lead the list if it
    // were kept.
    const std::vector<PersistedSparseDiskRecord> existing{
        {"Alpha", alpha.string(), false, kT0 + 10s},
        {"Gone", gone, true, kT0 + 50s},
        {"Gamma", away, true, kT0 + 5s},
        {"AlphaByLink", (env.home.path() / "DiskLink" / "x" / ".." / "Alpha.sparsebundle").string(), true, kT0 + 20s},
    };
    VirtualSparseDisk alphaMounted;
    alphaMounted.name = "Alpha";
    alphaMounted.bundlePath = alpha.string();
    alphaMounted.isMounted = false;  // an entry from a record stays as the record says
    VirtualSparseDisk betaFound;
    betaFound.name = "Beta";
    betaFound.bundlePath = beta.string();
    betaFound.isMounted = true;
    betaFound.createdAt = kT0 + 30s;

    // Beta, found mounted with no record, gains one with the flag set and its own createdAt; the
    // expected order +30, +20, +5 is newest first.
    const auto reconciled = RAMStudioViewModel::reconcilePersistedSparseRecords(existing, {alphaMounted, betaFound});
    const std::vector<PersistedSparseDiskRecord> expected{
        {"Beta", RAMStudioViewModel::canonicalPath(beta.string()), true, kT0 + 30s},
        // The later of the two records of one bundle wins, under the canonical path.
        {"AlphaByLink", RAMStudioViewModel::canonicalPath(alpha.string()), true, kT0 + 20s},
        // Kept while its volume is not mounted; the bundle gone from a mounted disk is dropped.
        {"Gamma", away, true, kT0 + 5s},
    };
    // Alpha's own record at +10 is gone: the two records of that bundle collapse into the one at
    // +20, whose name and flag are kept.
    EXPECT_EQ(reconciled, expected);
}

TEST(DiskLabRecords, SparseToggleUpsertsOneRecordAndFollowsTheIndicator) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    const fs::path bundle = makeBundle(env.home.path() / "Disks", "Work");
    // The saved list is emptied after launch, so the last check shows the toggles themselves wrote
    // the file.
    RAMConfigStore(env.stateFolder()).saveVirtualSparseDisks({});
    VirtualSparseDisk disk;
    disk.name = "Work";
    // The "." makes this path differ from `bundle` only in spelling; the stored record must carry
    // the canonical form.
    disk.bundlePath = (env.home.path() / "Disks" / "." / "Work.sparsebundle").string();
    disk.createdAt = kT0;
    const std::string canonical = RAMStudioViewModel::canonicalPath(bundle.string());

    // The first toggle adds a record with the flag set, the disk's name and its createdAt.
    vm.toggleSparseDiskAutoRestore(disk);
    ASSERT_EQ(vm.persistedSparseDisks().size(), 1u);
    EXPECT_EQ(vm.persistedSparseDisks()[0], (PersistedSparseDiskRecord{"Work", canonical, true, kT0}));
    EXPECT_TRUE(vm.isSparseDiskAutoRestoreEnabled(disk));
    EXPECT_EQ(vm.toastMessage(), "Work will auto-mount on launch");

    // A second toggle flips the same record's flag to false instead of removing it, so the bundle
    // still has one record.
    vm.toggleSparseDiskAutoRestore(disk);
    EXPECT_EQ(vm.persistedSparseDisks(), (std::vector<PersistedSparseDiskRecord>{{"Work", canonical, false, kT0}}));
    // Only records with the flag set feed the auto-mount set.
    EXPECT_TRUE(vm.autoMountSparseDiskPaths().empty());
    EXPECT_EQ(vm.toastMessage(), "Work removed from auto-mount");
    EXPECT_EQ(RAMConfigStore(env.stateFolder()).loadVirtualSparseDisks(), vm.persistedSparseDisks());
}

TEST(DiskLabRecords, PinningARAMDiskStoresItsRoundedSize) {
    struct Case {
        std::int64_t sizeBytes;
        std::int64_t storedMB;
        const char* toast;
    };
    // Worked sizes: 100,000,000 / 1,048,576 ≈ 95.4 is stored as 95; 50 MiB is stored as 64, so a
    // smaller size is raised; 2 << 30 bytes is 2048 MB, shown as "2 GB"; 3 << 29 bytes is 1536 MB,
    // shown as "1.5 GB".
    const Case cases[] = {
        {100'000'000, 95, "Scratch (95 MB) pinned for launch restore"},
        {50LL << 20, 64, "Scratch (64 MB) pinned for launch restore"},
        {2LL << 30, 2048, "Scratch (2 GB) pinned for launch restore"},
        {3LL << 29, 1536, "Scratch (1.5 GB) pinned for launch restore"},
    };
    for (const auto& c : cases) {
        // A fresh environment per case, so each toggle pins onto an empty list.
        ViewModelEnvironment env;
        auto& vm = env.start();
        // The disk exists only as this value; nothing is attached, and the toggle works from its
        // name and size.
        const MountedRAMDisk disk("/dev/loop7", "Scratch", "/x/Scratch", c.sizeBytes, kT0);
        vm.toggleRAMDiskAutoRestore(disk);
        ASSERT_EQ(vm.persistedRAMDiskSpecs().size(), 1u) << c.sizeBytes;
        EXPECT_EQ(vm.persistedRAMDiskSpecs()[0].sizeMB, c.storedMB) << c.sizeBytes;
        EXPECT_EQ(vm.toastMessage(), c.toast);
        // The set holds names lowercased.
        EXPECT_EQ(vm.autoRestoreRAMDiskNames(), std::set<std::string>{"scratch"});
    }
}

TEST(DiskLabRecords, AnyCaseOfTheNameIsTheDisksPinAndUnpinningRemovesIt) {
    ViewModelEnvironment env;
    // The pin is saved before launch, in another case than the mounted volume's name.
    RAMConfigStore(env.stateFolder()).saveRAMDiskSpecs({PersistedRAMDiskSpec("SCRATCH", 512, kT0),
                                                        PersistedRAMDiskSpec("Other", 256, kT0)});
    auto& vm = env.start();
    const MountedRAMDisk disk("/dev/loop7", "Scratch", "/x/Scratch", 512LL << 20, kT0);
    // "SCRATCH" and "Scratch" compare equal, so the mounted disk reads as pinned.
    EXPECT_TRUE(vm.isRAMDiskAutoRestoreEnabled(disk));

    // Unpinning removes the spec whose name matches in any case, leaves "Other", and writes the
    // store.
    vm.toggleRAMDiskAutoRestore(disk);
    EXPECT_EQ(vm.persistedRAMDiskSpecs(), std::vector<PersistedRAMDiskSpec>{PersistedRAMDiskSpec("Other", 256, kT0)});
    EXPECT_EQ(vm.autoRestoreRAMDiskNames(), std::set<std::string>{"other"});
    EXPECT_EQ(vm.toastMessage(), "Scratch will not auto-recreate after reboot");
    EXPECT_EQ(RAMConfigStore(env.stateFolder()).loadRAMDiskSpecs(), vm.persistedRAMDiskSpecs());

    // Pinning again stores a new spec under the mounted name "Scratch", ahead of "Other".
    vm.toggleRAMDiskAutoRestore(disk);
    ASSERT_EQ(vm.persistedRAMDiskSpecs().size(), 2u);
    EXPECT_EQ(vm.persistedRAMDiskSpecs()[0].volumeName, "Scratch") << "a new pin goes first";
}

TEST(DiskLabRecords, APinnedNameCountsAsPresentOnlyForItselfOrANumberedCopy) {
    struct Case {
        const char* key;
        std::set<std::string> present;
        bool expected;
    };
    // The key and the set entries are lowercased names. A match is the key itself or the key, a
    // space and a number; "scratch1" lacks the space, "scratchpad" and "scr" only share a prefix,
    // and "scratch 1" as a key does not match plain "scratch".
    const Case cases[] = {
        {"scratch", {"scratch"}, true},     {"scratch", {"scratch 1"}, true}, {"scratch", {"scratch1"}, false},
        {"scratch", {"scratchpad"}, false}, {"scratch", {"scr"}, false},      {"scratch", {}, false},
        {"scratch 1", {"scratch"}, false},
    };
    // The set's size labels the case, since a set of strings does not stream directly.
    for (const auto& c : cases)
        EXPECT_EQ(RAMStudioViewModel::isRAMDiskSpecPresent(c.key, c.present), c.expected)
            << c.key << " among " << c.present.size();
}

// MARK: Launch restore

TEST(DiskLabRestore, PoolRecordsAreKeptOrDroppedByWhereTheirFileIs) {
    ViewModelEnvironment env;
    // The restore scans this folder, which is how a file with no record is found.
    const fs::path poolDir = HiveloConfiguration::defaultPoolDirectoryURL();
    DiskPoolAllocation kept = makePoolFile(poolDir, "Kept");
    DiskPoolAllocation deleted = makePoolFile(poolDir, "Deleted");
    // Record saved, file gone, on the internal disk: the restore drops this record.
    fs::remove(deleted.filePath);
    // A copy of Kept moved by path to a drive that is not mounted, with its own id so it stays a
    // separate record.
    DiskPoolAllocation away = kept;
    away.id = kAwayID;
    away.filePath = (env.volumesRoot() / "Travel" / ".Hivelo-Pools" / "Away-1.hivelo-pool").string();
    // Made but left out of the saved records.
    const DiskPoolAllocation stray = makePoolFile(poolDir, "Stray");
    RAMConfigStore(env.stateFolder()).saveDiskPools({kept, deleted, away});

    auto& vm = env.start();
    std::vector<std::string> active;
    // Sorted because only membership is checked, not the order the pools are mapped in.
    for (const auto& pool : vm.activeDiskPools()) active.push_back(pool.name);
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, (std::vector<std::string>{"Kept", "Stray"}));

    std::vector<std::string> ids;
    for (const auto& record : RAMConfigStore(env.stateFolder()).loadDiskPools()) ids.push_back(record.id);
    // Kept and Stray are mapped; Away is kept as a record only.
    EXPECT_NE(std::find(ids.begin(), ids.end(), kept.id), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), kAwayID), ids.end()) << "its drive is not connected";
    EXPECT_EQ(std::find(ids.begin(), ids.end(), deleted.id), ids.end()) << "deleted from the internal disk";
    // 3 = Kept + Away + Stray; Deleted is the one record dropped.
    EXPECT_EQ(ids.size(), 3u) << "the stray file gains a record";
    std::vector<std::string> inMemory;
    for (const auto& record : vm.persistedDiskPools()) inMemory.push_back(record.id);
    // The in-memory records match the store in content and in order.
    EXPECT_EQ(inMemory, ids);
}

TEST(DiskLabRestore, AutoMountAndRAMDiskRecreationFollowTheRecords) {
    ViewModelEnvironment env;
    const fs::path poolDir = HiveloConfiguration::defaultPoolDirectoryURL();
    const fs::path marked = makeBundle(poolDir, "Marked");
    const fs::path mounted = makeBundle(poolDir, "Mounted");
    const fs::path unmarked = makeBundle(poolDir, "Unmarked");
    RAMConfigStore store(env.stateFolder());
    // Marked wants mounting and is not mounted; Mounted wants it but the image list already shows
    // it mounted; Unmarked does not want it.
    store.saveVirtualSparseDisks({{"Marked", marked.string(), true, kT0},
                                  {"Mounted", mounted.string(), true, kT0},
                                  {"Unmarked", unmarked.string(), false, kT0}});
    // "scratch" is there as "Scratch 1"; "huge" is over any cap of a 16 GiB machine; "fresh" is made.
    store.saveRAMDiskSpecs({PersistedRAMDiskSpec("scratch", 256, kT0), PersistedRAMDiskSpec("Huge", 1'000'000, kT0),
                            PersistedRAMDiskSpec("Fresh", 256, kT0)});
    const fs::path elsewhere = env.home.path() / "mnt";
    // The mount folders exist so the fake image list can point at them.
    fs::create_directories(elsewhere / "Scratch 1");
    fs::create_directories(elsewhere / "MountedVol");
    env.diskTools.setImages({FakeImage{"ram://524288", "/dev/loop3", {(elsewhere / "Scratch 1").string()}},
                             FakeImage{mounted.string(), "/dev/loop4", {(elsewhere / "MountedVol").string()}}});
    env.diskTools.setHandler([&env, elsewhere, marked](const std::vector<std::string>& w) -> std::optional<quil::QuilProcessResult> {
        // The restore attaches the marked bundle under its canonical path; the answer is
        // "<device>\t<mount path>".
        if (w.size() == 3 && w[1] == "attach" && w[2] == RAMStudioViewModel::canonicalPath(marked.string())) {
            fs::create_directories(elsewhere / "Marked");
            env.diskTools.attach(FakeImage{w[2], "/dev/loop5", {(elsewhere / "Marked").string()}});
            return ok("/dev/loop5\t" + (elsewhere / "Marked").string() + "\n");
        }
        // The attach of the new RAM disk's device, without a mount.
        if (w.size() == 4 && w[1] == "attach" && w[2] == "-nomount") return ok("/dev/loop6\n");
        // The erase names the volume and the device from the attach; attaching the image lets the
        // closing listing show it.
        if (w.size() == 5 && w[1] == "erasevolume") {
            fs::create_directories(elsewhere / w[3]);
            env.diskTools.attach(FakeImage{"ram://524288", w[4], {(elsewhere / w[3]).string()}});
            return ok();
        }
        return std::nullopt;
    });

    auto& vm = env.start();
    EXPECT_EQ(env.diskTools.callsStartingWith("hdiutil attach"),
              (std::vector<std::string>{"hdiutil attach " + RAMStudioViewModel::canonicalPath(marked.string()),
                                        "hdiutil attach -nomount ram://524288"}));
    // One erase, on the device /dev/loop6 that the attach answered.
    EXPECT_EQ(env.diskTools.callsStartingWith("diskutil"),
              std::vector<std::string>{"diskutil erasevolume APFS Fresh /dev/loop6"});
    EXPECT_EQ(vm.persistedRAMDiskSpecs().size(), 3u) << "the restore never drops a pin";
    // Something was mounted and created: the closing refresh lists them.
    std::vector<std::string> ramNames;
    for (const auto& disk : vm.mountedRAMDisks()) ramNames.push_back(disk.volumeName);
    // Fresh from the erase and "Scratch 1" from the fake image list.
    EXPECT_EQ(ramNames, (std::vector<std::string>{"Fresh", "Scratch 1"}));
    // Both flagged records count, mounted or not; Unmarked does not.
    EXPECT_EQ(vm.autoMountSparseDiskPaths(),
              (std::set<std::string>{RAMStudioViewModel::canonicalPath(marked.string()),
                                     RAMStudioViewModel::canonicalPath(mounted.string())}));
}

TEST(DiskLabRestore, WithAutoRestoreOffNothingIsMappedMountedOrCreated) {
    ViewModelEnvironment env;
    HiveloConfiguration config;
    // Written before start, so the launch reads it.
    config.autoRestoreVirtualDisksOnLaunch = false;
    env.writeConfig(config);
    const fs::path poolDir = HiveloConfiguration::defaultPoolDirectoryURL();
    const DiskPoolAllocation pool = makePoolFile(poolDir, "Kept");
    const fs::path marked = makeBundle(poolDir, "Marked");
    RAMConfigStore store(env.stateFolder());
    store.saveDiskPools({pool});
    store.saveVirtualSparseDisks({{"Marked", marked.string(), true, kT0}});
    store.saveRAMDiskSpecs({PersistedRAMDiskSpec("Fresh", 256, kT0)});
    // Read back so the store can be compared after launch: it must be untouched.
    const auto recordsBefore = store.loadDiskPools();
    ASSERT_EQ(recordsBefore.size(), 1u);

    auto& vm = env.start();
    // The pool file is in the folder and has a record, yet nothing is mapped.
    EXPECT_TRUE(vm.activeDiskPools().empty());
    EXPECT_EQ(store.loadDiskPools(), recordsBefore);
    // Neither the marked bundle nor the Fresh RAM disk is attached.
    EXPECT_TRUE(env.diskTools.callsStartingWith("hdiutil attach").empty());
    EXPECT_EQ(vm.virtualSparseDisks().size(), 1u) << "listed all the same";
}

TEST(DiskLabRestore, AFailedImageQueryKeepsTheListsAndAttemptsNothing) {
    ViewModelEnvironment env;
    const fs::path poolDir = HiveloConfiguration::defaultPoolDirectoryURL();
    const fs::path marked = makeBundle(poolDir, "Marked");
    RAMConfigStore store(env.stateFolder());
    const std::vector<PersistedSparseDiskRecord> records{{"Marked", marked.string(), true, kT0}};
    store.saveVirtualSparseDisks(records);
    store.saveRAMDiskSpecs({PersistedRAMDiskSpec("Fresh", 256, kT0)});
    // Every "hdiutil info" now fails, so the launch cannot tell which images are mounted.
    env.diskTools.setInfoFails(true);

    auto& vm = env.start();
    // With the image state unknown, no attach is tried for the bundle or for the RAM pin.
    EXPECT_TRUE(env.diskTools.callsStartingWith("hdiutil attach").empty());
    EXPECT_TRUE(vm.virtualSparseDisks().empty());
    EXPECT_EQ(store.loadVirtualSparseDisks(), records) << "unknown is not gone";
    // The pins are still loaded and named.
    EXPECT_EQ(vm.autoRestoreRAMDiskNames(), std::set<std::string>{"fresh"});

    // A later listing that can see the images applies them.
    env.diskTools.setInfoFails(false);
    // The refresh is queued work; runReady lets it finish.
    vm.refreshAllStorageAndVirtualDisks();
    env.scheduler->runReady();
    EXPECT_EQ(vm.virtualSparseDisks().size(), 1u);
}

TEST(DiskLabRestore, AToggleMadeWhileTheDisksAreListedIsNotUndone) {
    ViewModelEnvironment env;
    const fs::path marked = makeBundle(HiveloConfiguration::defaultPoolDirectoryURL(), "Marked");
    RAMConfigStore(env.stateFolder()).saveVirtualSparseDisks({{"Marked", marked.string(), true, kT0}});
    // create builds the view model without running the launch, so the restore's listing is still
    // to come when work is held.
    auto& vm = env.create();
    env.scheduler->holdDetachedWork(true);
    env.scheduler->runReady();  // the restore's listing waits

    VirtualSparseDisk disk;
    disk.name = "Marked";
    disk.bundlePath = marked.string();
    disk.createdAt = kT0;
    // Auto-mount is turned off while the restore's listing is held.
    vm.toggleSparseDiskAutoRestore(disk);
    env.scheduler->holdDetachedWork(false);
    // Releasing lets the restore finish with the listing it asked for before the toggle.
    env.scheduler->runReady();

    // Had the restore used the flag it read first, Marked would be attached and its record set
    // true again.
    EXPECT_TRUE(env.diskTools.callsStartingWith("hdiutil attach").empty());
    const auto saved = RAMConfigStore(env.stateFolder()).loadVirtualSparseDisks();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].shouldAutoMount);
    EXPECT_TRUE(vm.autoMountSparseDiskPaths().empty());
}

// MARK: Refresh and volume choice

TEST(DiskLabRefresh, SwitchingToTheDiskLabRelistsTheStorage) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // Drop the launch's own calls so only the tab switch's are counted.
    env.diskTools.clearCalls();
    vm.setSelectedTab(hivelo::RAMStudioTab::diskLab);
    env.scheduler->runReady();
    // Exactly one image listing.
    EXPECT_EQ(env.diskTools.calls(), std::vector<std::string>{"hdiutil info -plist"});
}

TEST(DiskLabRefresh, ABurstOfVolumeEventsGivesOneRefreshAfterTheLast) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    env.diskTools.clearCalls();
    // Three requests 0.1 s apart: the last is made at 0.2 s and the loop ends at 0.3 s, 0.1 s
    // after it.
    for (int i = 0; i < 3; ++i) {
        vm.scheduleStorageAndVirtualDisksRefresh();
        env.scheduler->advanceSeconds(0.1);
    }
    // Each request restarts the wait, so neither of the first two has fired.
    EXPECT_TRUE(env.diskTools.calls().empty());
    env.scheduler->advanceSeconds(0.34);
    EXPECT_TRUE(env.diskTools.calls().empty()) << "0.44 s after the third";
    // Now 0.46 s after the third: the one listing lands between 0.44 and 0.46 s after the last
    // request.
    env.scheduler->advanceSeconds(0.02);
    EXPECT_EQ(env.diskTools.calls(), std::vector<std::string>{"hdiutil info -plist"});
    // Five more seconds bring no other listing; the earlier requests left nothing pending.
    env.scheduler->advanceSeconds(5);
    EXPECT_EQ(env.diskTools.calls().size(), 1u);
}

TEST(DiskLabRefresh, OnlyTheNewestListingIsApplied) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    const fs::path poolDir = HiveloConfiguration::defaultPoolDirectoryURL();
    // Both refreshes are queued as held work and finish together on release.
    env.scheduler->holdDetachedWork(true);
    vm.refreshAllStorageAndVirtualDisks();  // lists nothing
    makeBundle(poolDir, "Late");
    vm.refreshAllStorageAndVirtualDisks();  // lists the bundle
    env.scheduler->holdDetachedWork(false);
    env.scheduler->runReady();
    // The bundle is listed, so the later request's result is the one kept.
    ASSERT_EQ(vm.virtualSparseDisks().size(), 1u);
    EXPECT_EQ(vm.virtualSparseDisks()[0].name, "Late");
}

TEST(DiskLabRefresh, MountedDiskImagesAreNoStorageTargets) {
    ViewModelEnvironment env;
    platform::MountedVolume ram;
    ram.mountPath = "/mnt/ram";
    ram.name = "ram";
    // Both volumes have equal sizes, so only the image link tells them apart.
    ram.totalBytes = ram.availableBytes = 1'000'000'000;
    platform::MountedVolume usb;
    usb.mountPath = "/mnt/usb";
    usb.name = "USB";
    usb.totalBytes = usb.availableBytes = 1'000'000'000;
    env.volumes.setMountedVolumes({ram, usb});
    // A RAM disk image mounted at /mnt/ram marks that volume as a disk image.
    env.diskTools.setImages({FakeImage{"ram://1024", "/dev/loop3", {"/mnt/ram"}}});
    auto& vm = env.start();
    // /mnt/ram is left out; the USB volume may still be a target.
    for (const auto& volume : vm.mountedVolumes()) EXPECT_NE(volume.mountPath, "/mnt/ram");
}

TEST(DiskLabRefresh, ChoosingAVolumeStoresItsPoolFolder) {
    struct Case {
        hivelo::MountedStorageVolume volume;
        std::string expectedDirectory;
        const char* toast;
    };
    const std::string defaultDir = HiveloConfiguration::defaultPoolDirectoryURL().string();
    // The third field is the pool folder that gets stored. Free bytes are shown in decimal units:
    // 512,000,000,000 as "512.00 GB" and 5,000,000 as "5.0 MB".
    const Case cases[] = {
        {{"Root", "/", defaultDir, 1'000'000'000'000, 512'000'000'000, true}, defaultDir,
         "Target drive set to Root (512.00 GB free)"},
        {{"Fast", "/Volumes/Fast", "/Volumes/Fast/.Hivelo-Pools", 1'000'000'000, 5'000'000, false},
         "/Volumes/Fast/.Hivelo-Pools", "Target drive set to Fast (5.0 MB free)"},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        auto& vm = env.start();
        // Drop the launch's calls so the one relist after the choice is counted alone.
        env.diskTools.clearCalls();
        vm.selectStorageVolume(c.volume);
        // The choice is in the live config and in the saved one.
        EXPECT_EQ(vm.config().customPoolDirectory, c.expectedDirectory);
        EXPECT_EQ(env.savedConfig()->customPoolDirectory, c.expectedDirectory);
        EXPECT_EQ(vm.toastMessage(), c.toast);
        // The relist is queued; it runs here.
        env.scheduler->runReady();
        EXPECT_EQ(env.diskTools.calls(), std::vector<std::string>{"hdiutil info -plist"}) << "one refresh";
    }
}

TEST(DiskLabRefresh, AChosenFolderIsStoredAndACancelledDialogChangesNothing) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // No folder chosen: nothing is stored and no toast is shown.
    vm.choosePoolDirectory(std::nullopt);
    EXPECT_TRUE(vm.config().customPoolDirectory.empty());
    EXPECT_FALSE(vm.toastMessage().has_value());
    // The toast language follows this setting.
    vm.setLanguage(quil::QuilLanguage::tr);
    // The trailing slash is stored as given; the toast names the last folder, "pools".
    vm.choosePoolDirectory("/srv/fast/pools/");
    EXPECT_EQ(vm.config().customPoolDirectory, "/srv/fast/pools/");
    EXPECT_EQ(vm.toastMessage(), "Havuz klasörü güncellendi: pools");
}

// MARK: Operations

TEST(DiskLabOperations, EachFlowIgnoresASecondRequestWhileItsFlagIsSet) {
    struct Case {
        const char* name;
        std::function<void(RAMStudioViewModel&)> start;
        std::function<bool(const RAMStudioViewModel&)> busy;
    };
    DiskPoolAllocation pool;
    pool.id = "POOL-A";
    pool.name = "A";
    VirtualSparseDisk disk;
    disk.name = "V";
    disk.bundlePath = "/nowhere/V.sparsebundle";
    const MountedRAMDisk ram("/dev/loop9", "R", "/nowhere/R", 64LL << 20, kT0);
    // Names start with a family word: pool, stress, benchmark, ram, sparse. Pairs are tried only
    // within a family.
    const Case cases[] = {
        {"pool", [](auto& vm) { vm.createDiskPool("P", 16, hivelo::PoolAllocationMode::sparse); },
         [](const auto& vm) { return vm.isCreatingPool(); }},
        {"stress", [pool](auto& vm) { vm.stressWriteDiskPool(pool, 16); },
         [](const auto& vm) { return vm.isStressTestingPoolID().has_value(); }},
        {"benchmark", [](auto& vm) { vm.runRAMvsDiskBenchmark(8); }, [](const auto& vm) { return vm.isBenchmarking(); }},
        {"ram create", [](auto& vm) { vm.createRAMDisk("R2", 64); }, [](const auto& vm) { return vm.isManagingRAMDisk(); }},
        {"ram eject", [ram](auto& vm) { vm.ejectRAMDisk(ram); }, [](const auto& vm) { return vm.isManagingRAMDisk(); }},
        {"sparse create", [](auto& vm) { vm.createVirtualSparseDisk("V2", 4); },
         [](const auto& vm) { return vm.isManagingSparseDisk(); }},
        {"sparse toggle", [disk](auto& vm) { vm.toggleMountSparseDisk(disk); },
         [](const auto& vm) { return vm.isManagingSparseDisk(); }},
        {"sparse compact", [disk](auto& vm) { vm.compactVirtualSparseDisk(disk); },
         [](const auto& vm) { return vm.isManagingSparseDisk(); }},
        {"sparse delete", [disk](auto& vm) { vm.deleteVirtualSparseDisk(disk); },
         [](const auto& vm) { return vm.isManagingSparseDisk(); }},
    };
    // The second request of each family: the same operation, or another of the family.
    for (const auto& first : cases) {
        for (const auto& second : cases) {
            const std::string a = first.name, b = second.name;
            // find returns npos for a one-word name, and substr then keeps the whole word: "ram
            // eject" gives "ram", "benchmark" gives "benchmark".
            if (a.substr(0, a.find(' ')) != b.substr(0, b.find(' '))) continue;
            ViewModelEnvironment env;
            auto& vm = env.start();
            // Work stays queued, so the first request's flag is still set when the second arrives.
            env.scheduler->holdDetachedWork(true);
            first.start(vm);
            ASSERT_TRUE(first.busy(vm)) << a;
            // The count of queued work after the first request; a second request that was taken up
            // would add to it.
            const auto held = env.scheduler->heldDetachedWorkCount();
            second.start(vm);
            EXPECT_EQ(env.scheduler->heldDetachedWorkCount(), held) << a << " then " << b;
            // Ignored without a toast.
            EXPECT_FALSE(vm.toastMessage().has_value()) << a << " then " << b;
            env.scheduler->holdDetachedWork(false);
            // The first request's work runs, and whatever its outcome, the flag must clear.
            env.scheduler->runReady();
            EXPECT_FALSE(first.busy(vm)) << a << ": the flag is cleared by the outcome";
        }
    }
}

TEST(DiskLabOperations, RAMDiskNamesAreFilteredBeforeTheyReachTheTools) {
    struct Case {
        const char* typed;
        const char* volume;
    };
    // " !!! ..." keeps nothing and becomes "HiveloDisk"; the space in "Scratch Disk" goes; letters
    // outside ASCII, "_" and "-" are kept; the 30 characters are cut to the first 24.
    const Case cases[] = {
        {" !!! ...", "HiveloDisk"},
        {"Scratch Disk", "ScratchDisk"},
        {"Çalışma_Ğ1-x", "Çalışma_Ğ1-x"},
        {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx"},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        auto& vm = env.start();
        // The first attach answers /dev/loop20, so each case's erase names that device.
        answerRAMDisks(env, env.home.path() / "mnt");
        vm.createRAMDisk(c.typed, 64);
        env.scheduler->runReady();
        EXPECT_EQ(env.diskTools.callsStartingWith("diskutil"),
                  std::vector<std::string>{std::string("diskutil erasevolume APFS ") + c.volume + " /dev/loop20"})
            << c.typed;
        ASSERT_EQ(vm.persistedRAMDiskSpecs().size(), 1u) << c.typed;
        EXPECT_EQ(vm.persistedRAMDiskSpecs()[0].volumeName, c.volume);
        EXPECT_EQ(vm.persistedRAMDiskSpecs()[0].sizeMB, 64);
        // The pin's name joins the set lowercased with Unicode case rules, so names such as
        // "Çalışma" match too.
        EXPECT_EQ(vm.autoRestoreRAMDiskNames().count(quil::unicode::lowercased(c.volume)), 1u);
        // The mount path uses the filtered name.
        EXPECT_EQ(vm.toastMessage(), "Mounted RAM-Disk at " + (env.home.path() / "mnt" / c.volume).string());
        ASSERT_EQ(vm.mountedRAMDisks().size(), 1u) << "the refresh lists it";
    }
}

TEST(DiskLabOperations, ARAMDiskNameThatIsMountedInAnyCaseIsRefused) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // A lowercase "scratch" is listed as mounted; the request below is for "Scratch".
    vm.setMountedRAMDisks({MountedRAMDisk("/dev/loop3", "scratch", "/x/scratch", 64LL << 20, kT0)});
    env.diskTools.clearCalls();
    // Refused at once: the name check runs before any work is queued.
    vm.createRAMDisk("Scratch", 128);
    EXPECT_FALSE(vm.isManagingRAMDisk());
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "RAM-Disk 'Scratch' is already mounted — eject it first or choose a different name.");
    env.scheduler->runReady();
    // Even after queued work runs, no tool was called.
    EXPECT_TRUE(env.diskTools.calls().empty());
}

TEST(DiskLabOperations, AnEjectDropsEveryPinOfTheNameAndAFailedOneKeepsThem) {
    ViewModelEnvironment env;
    // The pin is saved in upper case; the mounted volume's name is "Scratch".
    RAMConfigStore(env.stateFolder()).saveRAMDiskSpecs({PersistedRAMDiskSpec("SCRATCH", 64, kT0)});
    const fs::path mount = env.home.path() / "mnt" / "Scratch";
    fs::create_directories(mount);
    // 131072 sectors of 512 bytes is 64 MB, the pinned size.
    env.diskTools.setImages({FakeImage{"ram://131072", "/dev/loop3", {mount.string()}}});
    auto& vm = env.start();
    ASSERT_EQ(vm.mountedRAMDisks().size(), 1u);
    const MountedRAMDisk disk = vm.mountedRAMDisks()[0];

    // Every command now fails with exit status 1 and this error text, the detach included.
    env.diskTools.setHandler([](const std::vector<std::string>&) {
        return std::optional<quil::QuilProcessResult>(quil::QuilProcessResult{1, "", "hdiutil: couldn't eject"});
    });
    vm.ejectRAMDisk(disk);
    env.scheduler->runReady();
    EXPECT_TRUE(vm.toastIsError());
    // The toast carries the tool's error text.
    EXPECT_EQ(vm.toastMessage(), "RAM-Disk tool failed: hdiutil: couldn't eject");
    // A failed eject keeps the disk listed and its pin saved.
    EXPECT_EQ(vm.mountedRAMDisks().size(), 1u);
    EXPECT_EQ(vm.persistedRAMDiskSpecs().size(), 1u);

    // The detach here has three words, "hdiutil detach <device>"; answering it empties the image
    // list so the relist shows no disk.
    env.diskTools.setHandler([&env](const std::vector<std::string>& w) -> std::optional<quil::QuilProcessResult> {
        if (w.size() == 3 && w[1] == "detach") {
            env.diskTools.setImages({});
            return ok();
        }
        return std::nullopt;
    });
    vm.ejectRAMDisk(disk);
    env.scheduler->runReady();
    EXPECT_FALSE(vm.toastIsError());
    // The pin "SCRATCH" is dropped for the ejected "Scratch": names compare in any case.
    EXPECT_EQ(vm.toastMessage(), "Ejected RAM-Disk Scratch — RAM reclaimed");
    EXPECT_TRUE(vm.mountedRAMDisks().empty());
    EXPECT_TRUE(vm.persistedRAMDiskSpecs().empty());
    EXPECT_TRUE(RAMConfigStore(env.stateFolder()).loadRAMDiskSpecs().empty());
    EXPECT_TRUE(vm.autoRestoreRAMDiskNames().empty());
}

TEST(DiskLabOperations, AVirtualDiskOfAnInvalidSizeWritesNoRecord) {
    // 1 GB is below the 2 GB floor and 9000 GB is above 8 TB.
    for (const std::int64_t sizeGB : {1, 9000}) {
        ViewModelEnvironment env;
        auto& vm = env.start();
        vm.createVirtualSparseDisk("Work", sizeGB);
        // Anything queued runs, and still no record appears: the size is refused before a record
        // is written.
        env.scheduler->runReady();
        EXPECT_TRUE(vm.toastIsError());
        EXPECT_EQ(vm.toastMessage(), "Virtual ext4 disk size must be between 2 GB and 8 TB.");
        EXPECT_TRUE(vm.persistedSparseDisks().empty());
        // The refusal leaves the busy flag clear.
        EXPECT_FALSE(vm.isManagingSparseDisk());
    }
}

TEST(DiskLabOperations, PoolsAreCreatedVerifiedAndReleasedWithTheirRecords) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    // 16 MiB is 16,777,216 bytes, shown as "16.8 MB".
    vm.createDiskPool("Lab", 16, hivelo::PoolAllocationMode::sparse);
    env.scheduler->runReady();
    // On failure, the toast says why.
    ASSERT_EQ(vm.activeDiskPools().size(), 1u) << vm.toastMessage().value_or("");
    const DiskPoolAllocation pool = vm.activeDiskPools()[0];
    EXPECT_EQ(vm.toastMessage(), "Mapped 16.8 MB Sparse (On-Demand) pool (disk used: " +
                                     quil::QuilByteFormatter::format(pool.actualDiskBytes) + ")");
    // The record is saved when the pool is mapped.
    EXPECT_EQ(RAMConfigStore(env.stateFolder()).loadDiskPools().front().id, pool.id);

    // A release while the pool is verified waits for the verification.
    env.scheduler->holdDetachedWork(true);
    // Both are queued: the release waits behind the verification.
    vm.verifyDiskPool(pool);
    vm.releaseDiskPool(pool);
    // While the verification is held, the pool is still mapped and its file still there.
    EXPECT_EQ(vm.activeDiskPools().size(), 1u);
    EXPECT_TRUE(fs::exists(pool.filePath));
    env.scheduler->holdDetachedWork(false);
    env.scheduler->runReady();
    // After the held work runs, there is one verification for the pool id.
    ASSERT_EQ(vm.poolVerifications().count(pool.id), 1u);
    const auto& verified = vm.poolVerifications().at(pool.id);
    // Throughput rounded to whole MB/s, and the checksum taken at creation.
    EXPECT_EQ(vm.toastMessage(), fmt::format("Lab verified: {:.0f} MB/s · SHA {} (OK)", verified.readThroughputMBps,
                                             *pool.checksumHex));

    // A stress write clears its flag, keeps its report, relists the pools (the sparse file is
    // now backed in full) and says what it wrote.
    vm.stressWriteDiskPool(pool, 16);
    // The flag is the id of the pool being written, so one pool shows as busy.
    EXPECT_EQ(vm.isStressTestingPoolID(), pool.id);
    env.scheduler->runReady();
    EXPECT_FALSE(vm.isStressTestingPoolID().has_value());
    ASSERT_EQ(vm.poolStressReports().count(pool.id), 1u);
    const auto& stressed = vm.poolStressReports().at(pool.id);
    // 16 << 20 bytes, the whole 16 MiB pool.
    EXPECT_EQ(stressed.writtenBytes, 16LL << 20);
    ASSERT_EQ(vm.activeDiskPools().size(), 1u);
    // A sparse file gets its blocks as it is written, so its disk use grows.
    EXPECT_GT(vm.activeDiskPools()[0].actualDiskBytes, pool.actualDiskBytes);
    EXPECT_EQ(vm.activeDiskPools()[0].actualDiskBytes, stressed.actualDiskBytesAfter);
    EXPECT_FALSE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), fmt::format("Lab wrote 16.8 MB: {:.0f} MB/s write · {:.0f} MB/s read",
                                             stressed.writeThroughputMBps, stressed.readThroughputMBps));

    // Ticks counted before the release, to show that it forces exactly one.
    const auto ticksBefore = env.ticks().size();
    // Runs without queued work: the pool is gone at once.
    vm.releaseDiskPool(pool);
    EXPECT_TRUE(vm.activeDiskPools().empty());
    EXPECT_FALSE(fs::exists(pool.filePath));
    // Verifications of a released pool are dropped with it.
    EXPECT_TRUE(vm.poolVerifications().empty());
    EXPECT_TRUE(RAMConfigStore(env.stateFolder()).loadDiskPools().empty());
    EXPECT_EQ(vm.toastMessage(), "Unmapped & deleted Lab (16.8 MB freed on disk)");
    env.scheduler->runReady();
    // The forced tick is queued work.
    EXPECT_EQ(env.ticks().size(), ticksBefore + 1) << "one forced tick";

    // Releasing what is no longer held drops the record silently.
    vm.showToast("before", false);
    // The pool is no longer mapped and its record is already gone.
    vm.releaseDiskPool(pool);
    env.scheduler->runReady();
    EXPECT_EQ(vm.toastMessage(), "before");
    // No second forced tick.
    EXPECT_EQ(env.ticks().size(), ticksBefore + 1);
}

// What the tools were asked to do, the image list left out.
std::vector<std::string> toolActions(const ViewModelEnvironment& env) {
    std::vector<std::string> actions;
    // rfind(prefix, 0) == 0 is a prefix test; every "hdiutil info" call is left out, so tests
    // count only actions.
    for (const auto& call : env.diskTools.calls())
        if (call.rfind("hdiutil info", 0) != 0) actions.push_back(call);
    return actions;
}

std::vector<std::string> poolFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // The error_code overload yields an empty list for a missing folder instead of throwing.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".hivelo-pool") names.push_back(entry.path().filename().string());
    return names;
}

TEST(DiskLabCancellation, EveryBlockingOperationCancelledBeforeItRunsMakesNothingAndSaysNothing) {
    struct Case {
        const char* name;
        std::function<void(RAMStudioViewModel&, const DiskPoolAllocation&)> start;
    };
    VirtualSparseDisk mounted;
    mounted.name = "V";
    mounted.bundlePath = "/nowhere/V.sparsebundle";
    mounted.isMounted = true;
    VirtualSparseDisk detached = mounted;
    detached.isMounted = false;
    const MountedRAMDisk ram("/dev/loop9", "R", "/nowhere/R", 64LL << 20, kT0);
    // Each case queues one blocking operation; mount uses a detached disk and compact a mounted
    // one.
    const Case cases[] = {
        {"pool", [](auto& vm, auto&) { vm.createDiskPool("P", 16, hivelo::PoolAllocationMode::sparse); }},
        {"stress", [](auto& vm, const auto& pool) { vm.stressWriteDiskPool(pool, 8); }},
        {"benchmark", [](auto& vm, auto&) { vm.runRAMvsDiskBenchmark(8); }},
        {"ram create", [](auto& vm, auto&) { vm.createRAMDisk("R2", 64); }},
        {"ram eject", [ram](auto& vm, auto&) { vm.ejectRAMDisk(ram); }},
        {"sparse create", [](auto& vm, auto&) { vm.createVirtualSparseDisk("V2", 4); }},
        {"sparse mount", [detached](auto& vm, auto&) { vm.toggleMountSparseDisk(detached); }},
        {"sparse compact", [mounted](auto& vm, auto&) { vm.compactVirtualSparseDisk(mounted); }},
    };
    for (const auto& c : cases) {
        ViewModelEnvironment env;
        auto& vm = env.start();
        // Answers ready for a RAM disk, so without the cancel the create would succeed.
        answerRAMDisks(env, env.home.path() / "mnt");
        // One pool is made first, so the checks below can tell that nothing was added to it or
        // taken from it.
        vm.createDiskPool("Kept", 16, hivelo::PoolAllocationMode::sparse);
        env.scheduler->runReady();
        ASSERT_EQ(vm.activeDiskPools().size(), 1u) << c.name;
        const DiskPoolAllocation pool = vm.activeDiskPools()[0];
        // Clear the pool's toast so any later toast would come from the cancelled work.
        vm.setToastMessage(std::nullopt);
        // Only calls made after this point are counted.
        env.diskTools.clearCalls();

        env.scheduler->holdDetachedWork(true);
        c.start(vm, pool);
        // The request set a flag while its work is held.
        ASSERT_TRUE(vm.hasActiveBlockingWork()) << c.name;
        // Cancelled before the held work has run.
        vm.cancelAllBlockingWork();
        env.scheduler->holdDetachedWork(false);
        env.scheduler->runReady();

        EXPECT_FALSE(vm.hasActiveBlockingWork()) << c.name << ": the outcome clears the flag";
        EXPECT_EQ(vm.toastMessage(), std::nullopt) << c.name;
        EXPECT_EQ(toolActions(env), std::vector<std::string>{}) << c.name;
        // Still the one pool file in its folder: the pool create made none.
        EXPECT_EQ(poolFilesIn(fs::path(pool.filePath).parent_path()).size(), 1u) << c.name;
        EXPECT_EQ(vm.persistedDiskPools().size(), 1u) << c.name;
        EXPECT_TRUE(vm.persistedRAMDiskSpecs().empty()) << c.name;
        EXPECT_TRUE(vm.persistedSparseDisks().empty()) << c.name;
        EXPECT_TRUE(vm.poolStressReports().empty()) << c.name;
        EXPECT_FALSE(vm.latestBenchmark().has_value()) << c.name;
        // The pool's content still matches its checksum: the stress write did not run.
        EXPECT_TRUE(vm.services().diskPoolService->verifyActivePool(pool.id).matchedOriginalChecksum) << c.name;
    }
}

TEST(DiskLabCancellation, WorkCancelledHalfwayUndoesWhatItMade) {
    // A RAM disk whose device was attached when the quit cancelled it: detached, never erased.
    {
        ViewModelEnvironment env;
        auto& vm = env.start();
        // The handler cancels from inside the attach, so the create learns of it after the device
        // exists.
        env.diskTools.setHandler([&](const std::vector<std::string>& w) -> std::optional<quil::QuilProcessResult> {
            if (w.size() == 4 && w[1] == "attach") {
                vm.cancelAllBlockingWork();
                return ok("/dev/loop20\n");
            }
            // The cleanup detach has four words: "hdiutil detach <device> -force".
            if (w.size() == 4 && w[1] == "detach") return ok();
            return std::nullopt;
        });
        vm.createRAMDisk("Scratch", 64);
        env.scheduler->runReady();
        // 64 MB is 131072 sectors (64 × 2048); the attached device is detached and no erase
        // follows.
        EXPECT_EQ(toolActions(env), (std::vector<std::string>{"hdiutil attach -nomount ram://131072",
                                                               "hdiutil detach /dev/loop20 -force"}));
        EXPECT_FALSE(vm.isManagingRAMDisk());
        EXPECT_TRUE(vm.persistedRAMDiskSpecs().empty());
        EXPECT_EQ(vm.toastMessage(), std::nullopt);
        // The cancel is logged, not shown as a toast.
        EXPECT_EQ(env.logMessages("disk-lab"), std::vector<std::string>{"Cancelled: RAM disk creation"});
    }
    // A virtual disk whose bundle was made when the quit cancelled it: the bundle goes.
    {
        ViewModelEnvironment env;
        auto& vm = env.start();
        // The folder the view model creates bundles in.
        const fs::path folder = vm.config().effectivePoolDirectoryURL();
        env.diskTools.setHandler([&](const std::vector<std::string>& w) -> std::optional<quil::QuilProcessResult> {
            // The create command: the bundle is made first, then the cancel arrives.
            if (w.size() > 1 && w[1] == "create") {
                makeBundle(folder, "Work");
                vm.cancelAllBlockingWork();
                return ok();
            }
            return std::nullopt;
        });
        vm.createVirtualSparseDisk("Work", 4);
        env.scheduler->runReady();
        // Only the create ran: no attach after the cancel.
        EXPECT_EQ(toolActions(env).size(), 1u) << "no attach";
        // The bundle the create made is deleted.
        EXPECT_FALSE(fs::exists(folder / "Work.sparsebundle"));
        EXPECT_FALSE(vm.isManagingSparseDisk());
        EXPECT_TRUE(vm.persistedSparseDisks().empty());
        EXPECT_EQ(vm.toastMessage(), std::nullopt);
    }
}

TEST(DiskLabOperations, APoolWhoseFileCannotBeDeletedKeepsItsRecordAndSaysSo) {
    ViewModelEnvironment env;
    auto& vm = env.start();
    vm.createDiskPool("Lab", 16, hivelo::PoolAllocationMode::sparse);
    env.scheduler->runReady();
    ASSERT_EQ(vm.activeDiskPools().size(), 1u);
    const DiskPoolAllocation pool = vm.activeDiskPools()[0];

    // Deleting by removeIfSame fails with EACCES.
    platform::testing::FaultyDataFiles files;
    files.failStep(platform::testing::DataFileStep::removeIfSame, EACCES);
    // The faulty files apply while guard lives, here to the end of the test.
    platform::ScopedOverride<platform::DataFiles> guard(files);
    vm.releaseDiskPool(pool);
    // The unmap does not depend on the delete.
    EXPECT_TRUE(vm.activeDiskPools().empty()) << "unmapped all the same";
    EXPECT_TRUE(fs::exists(pool.filePath));
    EXPECT_TRUE(vm.toastIsError());
    // The toast carries the text of EACCES.
    EXPECT_EQ(vm.toastMessage(), "Unmapped Lab, but its file could not be deleted: unlink failed: Permission denied");
    // The file is still there, so its record is kept in memory and in the store.
    ASSERT_EQ(vm.persistedDiskPools().size(), 1u);
    EXPECT_EQ(vm.persistedDiskPools()[0].id, pool.id);
    ASSERT_EQ(RAMConfigStore(env.stateFolder()).loadDiskPools().size(), 1u);
}

TEST(DiskLabRestore, PoolsThatCannotBeMappedAreListedWithTheirReasonAndReleasedOneByOne) {
    ViewModelEnvironment env;
    const fs::path poolDir = HiveloConfiguration::defaultPoolDirectoryURL();
    const auto tooSmall = [](DiskPoolAllocation pool) {
        // 8 MiB, half the 16 MiB the pools were made with.
        fs::resize_file(pool.filePath, 8LL << 20);
        return pool;
    };
    const DiskPoolAllocation tiny = tooSmall(makePoolFile(poolDir, "Tiny"));
    const DiskPoolAllocation stuck = tooSmall(makePoolFile(poolDir, "Stuck"));
    // Named as a pool but outside every pool folder: not ours to delete.
    const DiskPoolAllocation outside = tooSmall(makePoolFile(env.home.path() / "Elsewhere", "Outside"));
    const DiskPoolAllocation gone = tooSmall(makePoolFile(poolDir, "Gone"));
    // Four records whose files are all too small.
    RAMConfigStore(env.stateFolder()).saveDiskPools({tiny, stuck, outside, gone});

    auto& vm = env.start();
    EXPECT_TRUE(vm.activeDiskPools().empty());
    // Each entry as name:reason number:detail.
    const auto reasons = [&] {
        std::vector<std::string> shown;
        for (const auto& pool : vm.unmappedDiskPools())
            shown.push_back(pool.record.name + ":" + std::to_string(static_cast<int>(pool.reason)) + ":" + pool.detail);
        return shown;
    };
    const std::string tooSmallText = "Backing pool file size is outside supported bounds.";
    const std::vector<std::string> all{"Tiny:1:" + tooSmallText, "Stuck:1:" + tooSmallText, "Outside:1:" + tooSmallText,
                                       "Gone:1:" + tooSmallText};
    // All four are listed unmapped for one reason, in the saved order.
    EXPECT_EQ(reasons(), all);
    vm.refreshAllStorageAndVirtualDisks();
    env.scheduler->runReady();
    EXPECT_EQ(reasons(), all) << "a refresh lists them again";

    // Releases the listed entry of that name, or records a test failure when none is listed.
    const auto release = [&](const std::string& name) {
        for (const auto& pool : vm.unmappedDiskPools())
            if (pool.record.name == name) return vm.releaseUnmappedDiskPool(pool);
        ADD_FAILURE() << name << " is not listed";
    };
    const auto savedNames = [&] {
        std::vector<std::string> names;
        for (const auto& record : RAMConfigStore(env.stateFolder()).loadDiskPools()) names.push_back(record.name);
        return names;
    };

    // Inside a pool folder: the file is deleted and the record dropped.
    release("Tiny");
    EXPECT_FALSE(fs::exists(tiny.filePath));
    EXPECT_FALSE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "Forgot Tiny and deleted its pool file");
    // Outside every pool folder: the record is forgotten but the file is left.
    release("Outside");
    EXPECT_TRUE(fs::exists(outside.filePath));
    EXPECT_EQ(vm.toastMessage(), "Forgot Outside; its file was left in place: " + outside.filePath);
    fs::remove(gone.filePath);  // removed from its mounted volume since the restore
    // The file is already gone; only the record goes.
    release("Gone");
    EXPECT_EQ(vm.toastMessage(), "Forgot Gone (no file to delete)");
    // Stuck is the only record left in the store.
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Stuck"}));

    {
        platform::testing::FaultyDataFiles files;
        // The delete fails only inside this block.
        files.failStep(platform::testing::DataFileStep::removeIfSame, EACCES);
        platform::ScopedOverride<platform::DataFiles> guard(files);
        release("Stuck");
    }
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(), "Could not delete the pool file of Stuck: unlink failed: Permission denied");
    EXPECT_TRUE(fs::exists(stuck.filePath));
    // The record stays while the file remains, and Stuck stays listed.
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Stuck"})) << "the file is there, so is its record";
    EXPECT_EQ(reasons(), (std::vector<std::string>{"Stuck:1:" + tooSmallText}));

    // With the default file operations back, the file and the record both go.
    release("Stuck");
    EXPECT_FALSE(fs::exists(stuck.filePath));
    EXPECT_TRUE(vm.unmappedDiskPools().empty());
    EXPECT_TRUE(savedNames().empty());
    // A refresh brings nothing back.
    vm.refreshAllStorageAndVirtualDisks();
    env.scheduler->runReady();
    EXPECT_TRUE(vm.unmappedDiskPools().empty());
    EXPECT_TRUE(vm.activeDiskPools().empty());
}

// Releasing a pool whose drive is unplugged would leave its file on the drive, to come back as a
// new pool with it. The release is refused and the record kept; once the drive is back the pool
// is mapped under that record and "Unmap & Delete" deletes the file.
TEST(DiskLabRestore, APoolOnAnUnpluggedDriveIsKeptUntilTheDriveIsBackAndThenDeleted) {
    ViewModelEnvironment env;
    // Made in the internal pool folder so the file has a real pool's size and checksum.
    const DiskPoolAllocation made = makePoolFile(HiveloConfiguration::defaultPoolDirectoryURL(), "Away");
    const fs::path drive = env.volumesRoot() / "Travel";
    DiskPoolAllocation away = made;
    // The record points at the pool folder on the Travel drive, with the same file name.
    away.filePath = (drive / ".Hivelo-Pools" / fs::path(made.filePath).filename()).string();
    // The drive's contents while it is unplugged.
    const fs::path unplugged = env.home.path() / "Unplugged" / fs::path(made.filePath).filename();
    fs::create_directories(unplugged.parent_path());
    // The file is moved aside: the drive's folder does not exist while it is unplugged.
    fs::rename(made.filePath, unplugged);
    // Only this record is saved.
    RAMConfigStore(env.stateFolder()).saveDiskPools({away});
    const auto savedIDs = [&] {
        std::vector<std::string> ids;
        for (const auto& record : RAMConfigStore(env.stateFolder()).loadDiskPools()) ids.push_back(record.id);
        return ids;
    };

    auto& vm = env.start();
    ASSERT_EQ(vm.unmappedDiskPools().size(), 1u);
    // The drive holding the file is not mounted.
    EXPECT_EQ(vm.unmappedDiskPools()[0].reason, hivelo::UnmappedDiskPool::Reason::volumeNotMounted);
    // The release is refused with an error toast; the entry and its record stay.
    vm.releaseUnmappedDiskPool(vm.unmappedDiskPools()[0]);
    EXPECT_TRUE(vm.toastIsError());
    EXPECT_EQ(vm.toastMessage(),
              "Away is kept: its file stays on a drive that is not mounted. Release it once the drive is back.");
    EXPECT_EQ(vm.unmappedDiskPools().size(), 1u);
    EXPECT_EQ(savedIDs(), std::vector<std::string>{away.id});

    // Plugged in again, and listed as a volume whose pool folder the refresh scans.
    fs::create_directories(drive / ".Hivelo-Pools");
    // The file returns to the path its record names.
    fs::rename(unplugged, away.filePath);
    platform::MountedVolume travel;
    travel.mountPath = drive.string();
    travel.name = "Travel";
    travel.totalBytes = travel.availableBytes = 100'000'000'000;
    // The mounted volume list now has the drive, so the refresh looks in its pool folder.
    env.volumes.setMountedVolumes({travel});
    vm.refreshAllStorageAndVirtualDisks();
    env.scheduler->runReady();
    EXPECT_TRUE(vm.unmappedDiskPools().empty());
    ASSERT_EQ(vm.activeDiskPools().size(), 1u);
    EXPECT_EQ(vm.activeDiskPools()[0].id, away.id) << "mapped under its own record, not adopted anew";
    // The store still holds that one record: no second record for the same file.
    EXPECT_EQ(savedIDs(), std::vector<std::string>{away.id});

    vm.releaseDiskPool(vm.activeDiskPools()[0]);  // an element of the list the release replaces
    // The file is deleted from the drive.
    EXPECT_FALSE(fs::exists(away.filePath));
    // 16.8 MB freed, the 16 MiB the file was made with.
    EXPECT_EQ(vm.toastMessage(), "Unmapped & deleted Away (16.8 MB freed on disk)");
    EXPECT_TRUE(savedIDs().empty());
}

}  // namespace

/*
 * Builds the disk lab tab's gallery screenshots and the fixtures behind them. Each scene comes
 * from tabScene, which sets the default locale for the language, fills a fresh fake model with
 * fillDiskLabFixture, lets an optional adjust function change it, and renders the whole tab at a
 * given width through a factory that builds a DiskMemoryLabView over that model. The fixture
 * functions are public and are also used by the tests, so their values are what those tests
 * expect. diskLabScenes makes seven scenes per language and leaves the default locale on English.
 */
#include "DiskLabGalleryScenes.h"

#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"

#include <QLocale>

namespace screensgallery {
namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;
// Bytes in a binary gigabyte (2^30); 32 * GiB is 34,359,738,368, which is why the constant is
// 64-bit.
constexpr std::int64_t GiB = 1'073'741'824;

// Any language other than tr gets the en suffix, so scene names end in either -tr or -en.
const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// QLocale::setDefault is process-wide, so it must run before the view is built for the view's
// formatted numbers to follow the language, and it stays in force for everything made afterwards.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

QImage tabScene(quil::QuilLanguage language, int width, void (*adjust)(FakeStudioScreenModel&)) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillDiskLabFixture(model, language);
    // A null adjust renders the plain fixture.
    if (adjust) adjust(model);
    // The factory captures the stack-local model by reference, so it has to be used before
    // renderWholeTab returns; it hands back the view as the scroll area and its column as the
    // content widget.
    return renderWholeTab(width, [&model](QWidget* ground) -> std::pair<QScrollArea*, QWidget*> {
        auto* view = new DiskMemoryLabView(model, ground);
        return {view, view->column()};
    });
}

// One scene with every in-progress state at once: pool-a stressing, pool-b verifying, a creation
// running, and preallocated mode picked.
void busy(FakeStudioScreenModel& model) {
    model.stressingPoolValue = "pool-a";
    model.verifyingPoolsValue = {"pool-b"};
    model.creatingPoolValue = true;
    model.configValue.diskLab.poolAllocationMode = PoolAllocationMode::preallocated;
}

// A pool folder that is not one of the fixture volumes' folders, no pools, and a 600 MB ceiling
// with 100 MB chosen.
void customFolder(FakeStudioScreenModel& model) {
    model.configValue.customPoolDirectory = "/srv/scratch/hivelo-pools";
    model.poolsValue.clear();
    model.limitsValue.maxDiskPoolMB = 600;
    model.configValue.diskLab.poolSizeMB = 100;
}

void benchmarkTab(FakeStudioScreenModel& model) { model.configValue.diskLab.selectedSubTabRaw = "benchmark"; }
void rescueTab(FakeStudioScreenModel& model) { model.configValue.diskLab.selectedSubTabRaw = "swapRescue"; }
// Saved pools that could not be mapped: one that failed, one whose drive is away (no Release).
void unmappedPools(FakeStudioScreenModel& model) { model.unmappedPoolsValue = fixtureUnmappedPools(); }

}  // namespace

// Sizes are in the unit each field name carries; 24'576 MB is 24 GiB.
DynamicLimitsProfile fixtureDiskLabLimits() {
    DynamicLimitsProfile limits;
    limits.maxSparseDiskGB = 1536;
    limits.sparseDiskPresetsGB = {16, 32, 64, 128, 256};
    limits.maxDiskPoolMB = 24'576;
    limits.diskPoolPresetsGB = {1, 2, 4, 8, 16, 32};
    limits.maxStressWriteMB = 4096;
    limits.stressWritePresetsMB = {512, 1024, 2048, 4096};
    limits.maxRAMDiskMB = 8192;
    limits.ramDiskPresetsMB = {512, 1024, 2048, 4096};
    return limits;
}

std::vector<MountedStorageVolume> fixtureVolumes() {
    return {
        MountedStorageVolume("Root", "/", "/home/ada/.cache/Hivelo/Pools", 512 * GiB, 187'400'000'000, true),
        MountedStorageVolume("Samsung T7", "/media/ada/Samsung T7", "/media/ada/Samsung T7/.Hivelo-Pools",
                             1'000 * GiB, 642'800'000'000, false),
    };
}

// pool-a is sparse, so only 12,582,912 bytes (12 MiB) of its 32 GiB are on disk; pool-b is
// preallocated, so its on-disk bytes equal its size.
std::vector<DiskPoolAllocation> fixturePools() {
    DiskPoolAllocation a;
    a.id = "pool-a";
    a.name = "QuilPool";
    a.filePath = "/home/ada/.cache/Hivelo/Pools/QuilPool-5E1F0C7A-2B4D-4C71-9A0E-7D3B51F2C8A6.hivelo-pool";
    a.sizeBytes = 32 * GiB;
    a.actualDiskBytes = 12'582'912;
    a.allocationMode = PoolAllocationMode::sparse;
    a.isMappedActive = true;
    DiskPoolAllocation b;
    b.id = "pool-b";
    b.name = "Scratch";
    b.filePath = "/home/ada/.cache/Hivelo/Pools/Scratch-0B9D.hivelo-pool";
    b.sizeBytes = 8 * GiB;
    b.actualDiskBytes = 8 * GiB;
    b.allocationMode = PoolAllocationMode::preallocated;
    b.isMappedActive = true;
    return {a, b};
}

// Only id, name, path and size are set on these records; the first carries an error message, the
// second an empty one.
std::vector<UnmappedDiskPool> fixtureUnmappedPools() {
    DiskPoolAllocation cut;
    cut.id = "pool-cut";
    cut.name = "Archive";
    cut.filePath = "/home/ada/.cache/Hivelo/Pools/Archive-3C0FFEE1.hivelo-pool";
    cut.sizeBytes = 16 * GiB;
    DiskPoolAllocation away;
    away.id = "pool-away";
    away.name = "Travel";
    away.filePath = "/media/ada/Travel/.Hivelo-Pools/Travel-7A11BEEF.hivelo-pool";
    away.sizeBytes = 4 * GiB;
    return {{cut, UnmappedDiskPool::Reason::mapFailed, "Backing pool file size is outside supported bounds."},
            {away, UnmappedDiskPool::Reason::volumeNotMounted, ""}};
}

// The base fixture goes first so the disk lab values below override it; indexing volume 0 relies
// on fixtureVolumes returning at least one volume.
void fillDiskLabFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFixture(model, language);
    model.limitsValue = fixtureDiskLabLimits();
    model.volumesValue = fixtureVolumes();
    model.configValue.customPoolDirectory = model.volumesValue[0].poolDirectoryPath;
    model.configValue.diskLab.poolSizeMB = 8192;
    model.poolsValue = fixturePools();
    PoolStressReport stress;
    stress.poolID = "pool-a";
    stress.writtenBytes = 1 * GiB;
    stress.writeThroughputMBps = 1843.4;
    stress.readThroughputMBps = 5120.6;
    // The pool's earlier 12,582,912 bytes plus the 1 GiB written: 1,086,324,736.
    stress.actualDiskBytesAfter = 1 * GiB + 12'582'912;
    model.stressReportsValue = {{"pool-a", stress}};
    PoolVerificationReport ok;
    ok.poolID = "pool-a";
    ok.verifiedPages = 64;
    ok.readThroughputMBps = 812.2;
    ok.checksumHex = "9f2c41d07ab3";
    ok.matchedOriginalChecksum = true;
    // A copy, so only the id, checksum and match flag differ from pool-a's report.
    PoolVerificationReport changed = ok;
    changed.poolID = "pool-b";
    changed.checksumHex = "04e77c1a9d5b";
    changed.matchedOriginalChecksum = false;
    model.verificationsValue = {{"pool-a", ok}, {"pool-b", changed}};
}

std::vector<Scene> diskLabScenes() {
    std::vector<Scene> scenes;
    for (auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        scenes.push_back({"disklab-virtual-disks-" + s, tabScene(language, 1000, nullptr)});
        scenes.push_back({"disklab-virtual-disks-narrow-" + s, tabScene(language, 560, nullptr)});
        scenes.push_back({"disklab-busy-" + s, tabScene(language, 1000, busy)});
        scenes.push_back({"disklab-custom-folder-" + s, tabScene(language, 820, customFolder)});
        scenes.push_back({"disklab-benchmark-" + s, tabScene(language, 1000, benchmarkTab)});
        scenes.push_back({"disklab-swap-rescue-" + s, tabScene(language, 1000, rescueTab)});
        scenes.push_back({"disklab-unmapped-pools-" + s, tabScene(language, 1000, unmappedPools)});
    }
    // Restores English so the last Turkish scene's locale does not leak into whatever runs next.
    useLocale(quil::QuilLanguage::en);
    return scenes;
}

}  // namespace screensgallery

/*
 * Builds the gallery's Disk Lab card scenes. For English and then Turkish, each scene sets the
 * default locale, fills a fake studio model with the shared fixture and applies one small adjuster
 * that adds rows, a result or a busy flag. It then builds one card on that model and renders it at
 * the scene's width. The fixture functions supply the limits, disks, benchmark result and cache
 * list the adjusters use; each image is named by card, state, an optional "narrow" and the
 * language suffix.
 */
#include "DiskLabCardsGalleryScenes.h"

#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"
#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"
#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"
#include "Hivelo/Screens/DiskLab/VirtualSparseDiskCard.h"

#include <QLocale>

namespace screensgallery {

using screenstest::FakeStudioScreenModel;
using namespace hivelo;

namespace {

// 2^30 bytes, so 64 * GiB is 68,719,476,736 bytes.
constexpr std::int64_t GiB = 1LL << 30;

const char* suffix(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

// QLocale::setDefault is process-wide and stays in force after the scene, so every scene sets it
// before building its card rather than relying on the previous one.
void useLocale(quil::QuilLanguage language) {
    QLocale::setDefault(language == quil::QuilLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
}

using Adjust = void (*)(FakeStudioScreenModel&);

// The steps run in order: locale, base fixture, then the adjuster, so an adjuster can override any
// fixture value. A null adjust leaves the card's empty state.
template <typename Make>
QImage scene(quil::QuilLanguage language, int width, Adjust adjust, Make make) {
    useLocale(language);
    FakeStudioScreenModel model;
    fillDiskLabCardsFixture(model, language);
    if (adjust) adjust(model);
    return renderOnGround(make(model), width);
}

void withSparseDisks(FakeStudioScreenModel& m) { m.sparseDisksValue = fixtureSparseDisks(); }
// Builds on withSparseDisks so the busy state is shown over existing rows rather than an empty
// list.
void sparseBusy(FakeStudioScreenModel& m) {
    withSparseDisks(m);
    m.managingSparseValue = true;
}
void withRAMDisks(FakeStudioScreenModel& m) { m.ramDisksValue = fixtureRAMDisks(); }
void withResult(FakeStudioScreenModel& m) { m.benchmarkValue = fixtureBenchmark(); }
// A stored result is kept while benchmarking, so the running scene shows both.
void benchmarkRunning(FakeStudioScreenModel& m) {
    withResult(m);
    m.benchmarkingValue = true;
}
void withCaches(FakeStudioScreenModel& m) { m.cachesValue = fixtureCaches(); }
// Scanning with no caches listed, unlike withCaches.
void scanningEmpty(FakeStudioScreenModel& m) { m.scanningCachesValue = true; }

QWidget* ramCard(FakeStudioScreenModel& m) {
    // The size shown is the configured RAM disk size clamped to the limits' maximum (6144 MB in
    // this fixture) and rounded to whole megabytes.
    const auto maxMB = ramDiskMaxMB(m.limitsValue);
    return new RAMDiskCard(m, maxMB, std::llround(ramDiskClampedMB(maxMB, m.configValue.diskLab.ramDiskSizeMB)));
}

}  // namespace

DynamicLimitsProfile fixtureDiskLabCardsLimits() {
    DynamicLimitsProfile limits;
    limits.maxSparseDiskGB = 512;
    // Every preset lies within its maximum: 512 GB sparse, 6144 MB RAM disk, 1024 MB benchmark.
    limits.sparseDiskPresetsGB = {2, 16, 64, 128, 256, 512};
    limits.maxRAMDiskMB = 6144;
    limits.ramDiskPresetsMB = {512, 1024, 2048, 4096};
    limits.maxBenchmarkMB = 1024;
    limits.benchmarkPresetsMB = {64, 128, 256, 512, 1024};
    return limits;
}

std::vector<VirtualSparseDisk> fixtureSparseDisks() {
    VirtualSparseDisk mounted;
    // The id and bundle path are one string, the same one fillDiskLabCardsFixture lists for
    // auto-restore, so Workspace is the disk marked for it.
    mounted.id = mounted.bundlePath = "/srv/fast/.Hivelo-Pools/Workspace.sparsebundle";
    mounted.name = "Workspace";
    mounted.mountPath = "/media/dev/Workspace";
    mounted.virtualSizeBytes = 64 * GiB;
    mounted.actualDiskBytes = 3'210'000'000;
    mounted.isMounted = true;
    // Archive gets no mount path and keeps the default isMounted, giving an unmounted row beside
    // the mounted one.
    VirtualSparseDisk archive;
    archive.id = archive.bundlePath = "/srv/fast/.Hivelo-Pools/Archive.sparsebundle";
    archive.name = "Archive";
    archive.virtualSizeBytes = 16 * GiB;
    archive.actualDiskBytes = 180'400'000;
    return {mounted, archive};
}

std::vector<MountedRAMDisk> fixtureRAMDisks() {
    // 2 GiB and 512 MiB (512 << 20 = 536,870,912 bytes); the second mount path is long enough to
    // overflow a row, most visibly in the 460-wide scene.
    return {MountedRAMDisk("/dev/loop7", "QuilScratch", "/media/dev/QuilScratch", 2 * GiB, {}),
            MountedRAMDisk("/dev/loop9", "BuildTmp",
                           "/media/dev/BuildTmp/with/a/very/long/mount/path/that/cannot/fit/on/one/line/of/the/row",
                           512LL << 20, {})};
}

MmapBenchmarkResult fixtureBenchmark() {
    MmapBenchmarkResult result;
    // A fixed id and fixed figures keep the rendered result the same on every run.
    result.id = "B3A1C2D4-0000-4000-8000-000000000001";
    result.ramSequentialReadMBps = 14'500;
    result.ramRandomLatencyNs = 92;
    result.mmapCachedReadMBps = 9'800;
    result.mmapCachedRandomLatencyNs = 180;
    result.coldDiskReadMBps = 1'650;
    result.coldDiskRandomLatencyUs = 95.4;
    return result;
}

std::vector<ReclaimableCacheCategory> fixtureCaches() {
    // Each entry carries an id, English and Turkish names, a folder, a size and a count, and
    // English and Turkish descriptions; the pip folder is long enough to overrun a row at 520
    // wide.
    return {
        {"homebrew-cache", "Homebrew Downloads Cache", "Homebrew \u0130ndirme \u00d6nbelle\u011fi",
         "/home/dev/.cache/Homebrew", 2'500'000'000, 1'284, "Downloaded bottles and source archives.",
         "\u0130ndirilmi\u015f paketler ve kaynak ar\u015fivleri."},
        {"pip-cache", "Python pip Cache", "Python pip \u00d6nbelle\u011fi",
         "/home/dev/.cache/pip/with/a/rather/long/folder/name/that/keeps/going/far/beyond/the/width/of/the/row",
         400'000'000, 23'456, "Cached Python wheels and HTTP downloads.",
         "\u00d6nbelle\u011fe al\u0131nm\u0131\u015f Python paketleri ve HTTP indirmeleri."},
        {"npm-cache", "npm Package Cache", "npm Paket \u00d6nbelle\u011fi", "/home/dev/.npm/_cacache", 50'000'000, 310,
         "Cached npm tarballs safe to clear.", "Silinmesi g\u00fcvenli npm paket ar\u015fivleri."},
    };
}

void fillDiskLabCardsFixture(FakeStudioScreenModel& model, quil::QuilLanguage language) {
    fillFixture(model, language);
    model.limitsValue = fixtureDiskLabCardsLimits();
    model.sparseAutoRestoreIDs = {"/srv/fast/.Hivelo-Pools/Workspace.sparsebundle"};
    // "quilscratch" is the lowercased name of the first fixture RAM disk.
    model.ramAutoRestoreNames = {"quilscratch"};
}

std::vector<Scene> diskLabCardScenes() {
    std::vector<Scene> scenes;
    // Fourteen scenes per language, 28 in all, with names ending in "-en" or "-tr".
    for (const auto language : {quil::QuilLanguage::en, quil::QuilLanguage::tr}) {
        const std::string s = suffix(language);
        // Captureless lambdas, passed to scene as its Make argument; ramCard is a plain function
        // used the same way.
        const auto sparse = [](FakeStudioScreenModel& m) -> QWidget* { return new VirtualSparseDiskCard(m); };
        const auto banner = [](FakeStudioScreenModel& m) -> QWidget* { return new DiskLabArchitectureBanner(m); };
        const auto bench = [](FakeStudioScreenModel& m) -> QWidget* { return new DiskLabBenchmarkCard(m); };
        const auto rescue = [](FakeStudioScreenModel& m) -> QWidget* { return new SwapHeadroomRescueCard(m); };
        scenes.push_back({"disklab-sparse-empty-" + s, scene(language, 900, nullptr, sparse)});
        scenes.push_back({"disklab-sparse-rows-" + s, scene(language, 900, withSparseDisks, sparse)});
        scenes.push_back({"disklab-sparse-busy-narrow-" + s, scene(language, 520, sparseBusy, sparse)});
        scenes.push_back({"disklab-ramdisk-empty-" + s, scene(language, 900, nullptr, ramCard)});
        scenes.push_back({"disklab-ramdisk-rows-" + s, scene(language, 900, withRAMDisks, ramCard)});
        scenes.push_back({"disklab-ramdisk-narrow-" + s, scene(language, 460, withRAMDisks, ramCard)});
        scenes.push_back({"disklab-banner-" + s, scene(language, 900, nullptr, banner)});
        scenes.push_back({"disklab-benchmark-none-" + s, scene(language, 900, nullptr, bench)});
        scenes.push_back({"disklab-benchmark-result-" + s, scene(language, 900, withResult, bench)});
        scenes.push_back({"disklab-benchmark-running-narrow-" + s, scene(language, 480, benchmarkRunning, bench)});
        scenes.push_back({"disklab-rescue-empty-" + s, scene(language, 900, nullptr, rescue)});
        scenes.push_back({"disklab-rescue-scanning-" + s, scene(language, 900, scanningEmpty, rescue)});
        scenes.push_back({"disklab-rescue-listed-" + s, scene(language, 900, withCaches, rescue)});
        scenes.push_back({"disklab-rescue-listed-narrow-" + s, scene(language, 520, withCaches, rescue)});
    }
    return scenes;
}

}  // namespace screensgallery

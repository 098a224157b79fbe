/*
 * Shares live state between the suite's programs through small JSON files in one base folder.
 * There is one fixed file per app status and one file per app for live tiles, kept in a subfolder.
 * Writers encode a record, write it through QuilStateFile and may post a process-wide
 * notification. Readers decode the file and drop any record that is not fresh enough. Observers
 * register for those notifications and get their handlers posted to QuilMainActor. Dock-hover
 * notifications and a drop-target hit test support dragging a Lenwick panel onto a "mini" or
 * "studio" target. A virtual-memory summary prefers a fresh Hivelo status and otherwise builds its
 * figures from the kernel and from a scan for mounted sparse bundles.
 */
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"

#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Foundation/QuilMemoryFigures.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/kernel_memory.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "platform/volumes.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <set>
#include <system_error>

namespace quil {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHiveloFile = "hivelo-live.json";
constexpr std::string_view kVarnokFile = "varnok-live.json";
constexpr std::string_view kTelmarFile = "telmar-live.json";
constexpr std::string_view kSondrelFile = "sondrel-live.json";
constexpr std::string_view kCadrelFile = "cadrel-live.json";
constexpr std::string_view kLenwickFile = "lenwick-live.json";
constexpr std::string_view kBrevikFile = "brevik-live.json";
constexpr std::string_view kTilesFolder = "LiveTiles";

// Pemrose and Hulvane have no status file, so clearStatus does nothing for them. The return after
// the switch covers values outside the declared enumerators.
std::optional<std::string_view> statusFileName(QuilSuiteApp app) {
    switch (app) {
    case QuilSuiteApp::varnok: return kVarnokFile;
    case QuilSuiteApp::hivelo: return kHiveloFile;
    case QuilSuiteApp::telmar: return kTelmarFile;
    case QuilSuiteApp::lenwick: return kLenwickFile;
    case QuilSuiteApp::brevik: return kBrevikFile;
    case QuilSuiteApp::cadrel: return kCadrelFile;
    case QuilSuiteApp::sondrel: return kSondrelFile;
    case QuilSuiteApp::pemrose:
    case QuilSuiteApp::hulvane: return std::nullopt;
    }
    return std::nullopt;
}

// Tile files are named from the app's lowercase name plus ".json", one per app. A new tile
// replaces that app's previous one.
std::string tileFileName(QuilSuiteApp app) { return suiteApp::lowercaseName(app) + ".json"; }

// Turns a failure into false. The callers go on to attempt the write anyway, and writeQuietly then
// swallows that failure too.
bool ensureFolder(const fs::path& folder) {
    try {
        platform::ensurePrivateDirectory(folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Compact JSON, or none when the record cannot be encoded (a non-finite figure, text that is
// not UTF-8).
std::optional<std::string> encodeRecord(const std::function<live::Json()>& encode) {
    try {
        return encode().dump();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Swallows every exception, so publishing never throws to its caller.
void writeQuietly(const fs::path& file, const std::string& data) {
    try {
        QuilStateFile(file).write(data);
    } catch (const std::exception&) {
        // The old file, if any, stays whole; readers see it until its sender is gone.
    }
}

// Gone, or left as it is where it cannot go (another user's folder, run as root: see files.h).
void removeQuietly(const fs::path& file) {
    try {
        platform::removeFile(file);
    } catch (const std::exception&) {
    }
}

template <class Record>
std::optional<Record> decodeRecord(const fs::path& file) {
    // Another program wrote it: only a private file of our own user is read.
    return QuilStateFile(file, platform::kPrivateFileMaxBytes)
        .load([](std::string_view bytes) -> std::optional<Record> {
            // Text that is not JSON and JSON that Record::fromJson rejects both read as no record,
            // just like a missing or unreadable file.
            auto json = platform::json::parse(bytes);
            if (!json) return std::nullopt;
            try {
                return Record::fromJson(*json);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        })
        .value;
}

// Posted with no object; observeTelemetryUpdates ignores the object anyway.
void postTelemetryUpdated() { platform::notifications().post(QuilSuiteTelemetryBus::telemetryUpdatedNotification); }

// CGRect semantics: a negative size is read as extending the other way.
QuilScreenRect standardized(QuilScreenRect r) {
    // For example, x 10 and width -4 become x 6 and width 4, covering the same span.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// A match if the dragged frame's midpoint lies inside the target, or else if the overlap covers at
// least 22% of the dragged area. Both frames must be wider and taller than 1 after standardizing.
bool dropTargetMatches(const QuilScreenRect& dragged, const std::optional<QuilScreenRect>& target) {
    if (!target) return false;
    auto d = standardized(dragged);
    auto t = standardized(*target);
    if (!(d.width > 1 && d.height > 1 && t.width > 1 && t.height > 1)) return false;
    double midX = d.x + d.width / 2, midY = d.y + d.height / 2;
    // Half-open test: a midpoint exactly on the target's right or bottom edge is outside.
    if (midX >= t.x && midX < t.x + t.width && midY >= t.y && midY < t.y + t.height) return true;
    double left = std::max(d.x, t.x), right = std::min(d.x + d.width, t.x + t.width);
    double top = std::max(d.y, t.y), bottom = std::min(d.y + d.height, t.y + t.height);
    if (!(right > left && bottom > top)) return false;  // no overlap, or only a shared edge
    // Example: dragged 100×100 at (0,0), target 100×100 at (50,60). The midpoint (50,50) is above
    // the target. The overlap is 50×40 = 2000, which is 0.20 of 10000, below 0.22, so there is no
    // match.
    return (right - left) * (bottom - top) / (d.width * d.height) >= 0.22;
}

}  // namespace

// One instance per process, created on first call and using the default base directory.
QuilSuiteTelemetryBus& QuilSuiteTelemetryBus::shared() {
    static QuilSuiteTelemetryBus bus;
    return bus;
}

fs::path QuilSuiteTelemetryBus::defaultBaseDirectory() {
    // Falls back to the private temporary directory when no application-support folder is
    // available.
    auto support = platform::paths::applicationSupportDirectory().value_or(platform::paths::privateTemporaryDirectory());
    return support / "Nivaro" / "SuiteTelemetry";
}

// A given baseDirectory takes the place of the default, for example to point the bus at a separate
// folder.
QuilSuiteTelemetryBus::QuilSuiteTelemetryBus(std::optional<fs::path> baseDirectory)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : defaultBaseDirectory()) {}

bool QuilSuiteTelemetryBus::isPIDAlive(std::int32_t pid) { return live::isPIDAlive(pid); }

// Encoding runs inside encodeRecord, so a record that throws while encoding is skipped without
// touching the old file.
void QuilSuiteTelemetryBus::publish(std::string_view fileName, const std::function<live::Json()>& encode,
                                    bool notifyPeers) {
    ensureFolder(baseDirectory_);
    if (auto data = encodeRecord(encode)) writeQuietly(baseDirectory_ / fileName, *data);
    // Peers are woken even when the write failed: they then find the old file or none.
    if (notifyPeers) postTelemetryUpdated();
}

// A record older than maxAgeSeconds, as judged by the record's own isFresh, reads as absent, like
// a missing or undecodable file.
template <class Record>
std::optional<Record> QuilSuiteTelemetryBus::read(std::string_view fileName, LiveTimePoint now,
                                                  double maxAgeSeconds) const {
    auto record = decodeRecord<Record>(baseDirectory_ / fileName);
    if (!record || !record->isFresh(now, maxAgeSeconds)) return std::nullopt;
    return record;
}

void QuilSuiteTelemetryBus::publishHiveloStatus(const HiveloLiveStatus& status, bool notifyPeers) {
    publish(kHiveloFile, [&] { return status.toJson(); }, notifyPeers);
}

// Varnok and Telmar statuses are written without notifying peers; readers only see them when they
// next read.
void QuilSuiteTelemetryBus::publishVarnokStatus(const VarnokLiveStatus& status) {
    publish(kVarnokFile, [&] { return status.toJson(); }, false);
}

void QuilSuiteTelemetryBus::publishTelmarStatus(const TelmarLiveStatus& status) {
    publish(kTelmarFile, [&] { return status.toJson(); }, false);
}

void QuilSuiteTelemetryBus::publishSondrelStatus(const SondrelLiveStatus& status, bool notifyPeers) {
    publish(kSondrelFile, [&] { return status.toJson(); }, notifyPeers);
}

void QuilSuiteTelemetryBus::publishCadrelStatus(const CadrelLiveStatus& status, bool notifyPeers) {
    publish(kCadrelFile, [&] { return status.toJson(); }, notifyPeers);
}

void QuilSuiteTelemetryBus::publishLenwickStatus(const LenwickLiveStatus& status, bool notifyPeers) {
    publish(kLenwickFile, [&] { return status.toJson(); }, notifyPeers);
}

void QuilSuiteTelemetryBus::publishBrevikStatus(const BrevikLiveStatus& status, bool notifyPeers) {
    publish(kBrevikFile, [&] { return status.toJson(); }, notifyPeers);
}

std::optional<HiveloLiveStatus> QuilSuiteTelemetryBus::readHiveloStatus(LiveTimePoint now, double maxAgeSeconds) const {
    return read<HiveloLiveStatus>(kHiveloFile, now, maxAgeSeconds);
}

std::optional<VarnokLiveStatus> QuilSuiteTelemetryBus::readVarnokStatus(LiveTimePoint now, double maxAgeSeconds) const {
    return read<VarnokLiveStatus>(kVarnokFile, now, maxAgeSeconds);
}

std::optional<TelmarLiveStatus> QuilSuiteTelemetryBus::readTelmarStatus(LiveTimePoint now, double maxAgeSeconds) const {
    return read<TelmarLiveStatus>(kTelmarFile, now, maxAgeSeconds);
}

std::optional<SondrelLiveStatus> QuilSuiteTelemetryBus::readSondrelStatus(LiveTimePoint now,
                                                                          double maxAgeSeconds) const {
    return read<SondrelLiveStatus>(kSondrelFile, now, maxAgeSeconds);
}

std::optional<CadrelLiveStatus> QuilSuiteTelemetryBus::readCadrelStatus(LiveTimePoint now, double maxAgeSeconds) const {
    return read<CadrelLiveStatus>(kCadrelFile, now, maxAgeSeconds);
}

std::optional<LenwickLiveStatus> QuilSuiteTelemetryBus::readLenwickStatus(LiveTimePoint now,
                                                                          double maxAgeSeconds) const {
    return read<LenwickLiveStatus>(kLenwickFile, now, maxAgeSeconds);
}

std::optional<BrevikLiveStatus> QuilSuiteTelemetryBus::readBrevikStatus(LiveTimePoint now, double maxAgeSeconds) const {
    return read<BrevikLiveStatus>(kBrevikFile, now, maxAgeSeconds);
}

// Removes only the status file; the app's live tile lives apart and needs clearLiveTile.
void QuilSuiteTelemetryBus::clearStatus(QuilSuiteApp app) {
    auto name = statusFileName(app);
    if (!name) return;
    removeQuietly(baseDirectory_ / *name);
}

// Unlike publish, an encoding failure here returns before the notification, so peers are not woken
// for nothing.
void QuilSuiteTelemetryBus::publishLiveTile(const QuilLiveActivityTile& tile, bool notifyPeers) {
    auto folder = baseDirectory_ / kTilesFolder;
    ensureFolder(folder);
    auto data = encodeRecord([&] { return tile.toJson(); });
    if (!data) return;  // a tile that cannot be encoded is neither written nor announced
    writeQuietly(folder / tileFileName(tile.app), *data);
    if (notifyPeers) postTelemetryUpdated();
}

void QuilSuiteTelemetryBus::clearLiveTile(QuilSuiteApp app) { removeQuietly(baseDirectory_ / kTilesFolder / tileFileName(app)); }

// Scans every visible .json file in the tiles folder, matching the extension case-insensitively.
// It keeps fresh tiles and orders them by priority, highest first, then newest timestamp first. A
// missing folder gives an empty list. An iteration error stops the scan and returns the tiles
// collected so far, still sorted. Stale files are skipped but never removed here.
std::vector<QuilLiveActivityTile> QuilSuiteTelemetryBus::readLiveTiles(LiveTimePoint now, double maxAgeSeconds) const {
    std::vector<QuilLiveActivityTile> tiles;
    std::error_code ec;
    fs::directory_iterator it(baseDirectory_ / kTilesFolder, ec);
    if (ec) return tiles;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& file = it->path();
        auto name = file.filename().string();
        if (name.empty() || name.front() == '.') continue;
        auto extension = file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        if (extension != ".json") continue;
        auto tile = decodeRecord<QuilLiveActivityTile>(file);
        if (tile && tile->isFresh(now, maxAgeSeconds)) tiles.push_back(std::move(*tile));
    }
    // stable_sort keeps directory order for tiles with equal priority and timestamp.
    std::stable_sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.timestamp > b.timestamp;
    });
    return tiles;
}

// The handler sits in a shared_ptr so that the observer closure and every task it posts use one
// copy. Each notification posts a call to QuilMainActor instead of running the handler inside the
// notification callback.
QuilSuiteTelemetryBus::ObserverToken QuilSuiteTelemetryBus::observeTelemetryUpdates(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    return platform::notifications().observe(
        std::string(telemetryUpdatedNotification),
        [shared](const std::string&, const std::optional<std::string>&) { QuilMainActor::post([shared] { (*shared)(); }); });
}

QuilSuiteTelemetryBus::ObserverToken QuilSuiteTelemetryBus::observeLenwickDockHover(
    std::function<void(std::optional<std::string>)> handler) {
    auto shared = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(handler));
    return platform::notifications().observe(
        std::string(lenwickDockHoverNotification),
        [shared](const std::string&, const std::optional<std::string>& object) {
            std::optional<std::string> target;
            // Only "mini" and "studio" pass through. Anything else, including the "none" that
            // postLenwickDockHoverTarget sends for an empty target, reaches the handler as
            // nullopt.
            if (object && (*object == "mini" || *object == "studio")) target = *object;
            QuilMainActor::post([shared, target] { (*shared)(target); });
        });
}

void QuilSuiteTelemetryBus::postLenwickDockHoverTarget(const std::optional<std::string>& target) {
    // An empty target is sent as "none", which the observer maps back to nullopt.
    platform::notifications().post(lenwickDockHoverNotification, target ? std::string_view(*target) : "none");
}

std::optional<std::string> QuilSuiteTelemetryBus::detectDockDropTarget(const QuilScreenRect& draggedFrame,
                                                                       const std::optional<QuilScreenRect>& miniTarget,
                                                                       const std::optional<QuilScreenRect>& studioTarget) {
    // Mini is tested first, so a frame that matches both targets reports "mini".
    if (dropTargetMatches(draggedFrame, miniTarget)) return "mini";
    if (dropTargetMatches(draggedFrame, studioTarget)) return "studio";
    return std::nullopt;
}

// The virtual-memory summary.

namespace {

// Limits how old a Hivelo status may be before readVirtualMemorySummary falls back to its own
// kernel and disk figures.
constexpr double kSummaryMaxAgeSeconds = 18;
// "customPoolDirectory" of Hivelo's config.json, read as plain JSON; none on any failure.
std::optional<fs::path> customPoolDirectory() {
    auto support = platform::paths::applicationSupportDirectory();
    if (!support) return std::nullopt;
    // Read with the trust checks the engine's own reader applies.
    auto file = QuilStateFile(platform::paths::hiveloFolder(*support) / "config.json").read();
    if (file.status != QuilStateFile::Status::read) return std::nullopt;
    auto json = platform::json::parse(file.bytes);
    if (!json || !json->is_object()) return std::nullopt;
    auto value = platform::json::optional<std::string>(*json, "customPoolDirectory");
    if (!value) return std::nullopt;
    auto path = unicode::trimmedWhitespaceAndNewlines(*value);
    if (path.empty()) return std::nullopt;
    return fs::path(path);
}

// total - available, never below 0.
std::int64_t usedSpace(const platform::VolumeCapacity& capacity) {
    // Computed in 128 bits so that the subtraction cannot overflow. For example, total 100 and
    // available 150 give -50, which clamps to 0.
    __int128 used = static_cast<__int128>(capacity.totalBytes) - capacity.availableBytes;
    if (used < 0) return 0;
    return used > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                           : static_cast<std::int64_t>(used);
}

}  // namespace

// When vmStatistics yields nothing, physicalUsed and compressed keep their KernelMemoryAndSwap
// defaults; the other fields are always filled.
QuilSuiteTelemetryBus::KernelMemoryAndSwap QuilSuiteTelemetryBus::readKernelMemoryAndSwap() {
    auto& kernel = platform::kernel();
    KernelMemoryAndSwap k;
    k.physicalTotal = kernel.physicalMemoryBytes();
    if (auto vm = kernel.vmStatistics()) {
        const auto figures = QuilMemoryFigures::fromPages(*vm, QuilMemoryFigures::pageSize(kernel.pageSize()), k.physicalTotal);
        k.physicalUsed = figures.usedBytes;
        k.compressed = figures.compressedBytes;
    }
    const auto swap = QuilSwapFigures::from(kernel.swapUsage());
    k.swapTotal = swap.totalBytes;
    k.swapUsed = swap.usedBytes;
    k.swapEncrypted = swap.encrypted;
    k.pressureLevel = std::string(rawValue(memoryPressureFromKernelLevel(kernel.pressureLevel())));
    return k;
}

// Looks for Hivelo sparse bundles in the caches pool folder, the application-support pool folder
// and any custom pool folder, in that order. It counts each bundle only if a volume of the same
// name is mounted under one of the volume roots and reports a nonzero capacity. Capacities and
// used bytes add up with saturation.
QuilSuiteTelemetryBus::MountedSparseDisks QuilSuiteTelemetryBus::detectMountedHiveloSparseDisks() {
    std::vector<fs::path> candidates;
    if (auto caches = platform::paths::cacheHome()) candidates.push_back(platform::paths::hiveloFolder(caches) / "Pools");
    // New bundles go to the default pool folder unless a custom one is set, so it is searched too.
    if (auto support = platform::paths::applicationSupportDirectory())
        candidates.push_back(platform::paths::hiveloFolder(support) / "Pools");
    if (auto custom = customPoolDirectory()) candidates.push_back(*custom);

    MountedSparseDisks found;
    std::set<std::string> seen;
    const std::vector<fs::path> volumesRoots = platform::paths::volumesRoots();
    for (const auto& folder : candidates) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const auto& entry = it->path();
            auto fileName = entry.filename().string();
            if (fileName.empty() || fileName.front() == '.') continue;
            auto extension = entry.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
            // The extension was lower-cased above, so "Work.SparseBundle" matches too.
            if (extension != ".sparsebundle") continue;
            auto name = entry.stem().string();
            // De-duplicates by bundle name across all folders: the first folder that holds a name
            // claims it. A later bundle of the same name is skipped even if the first one was not
            // mounted.
            if (!seen.insert(name).second) continue;
            if (name.empty() || name == "." || name == "..") continue;
            // The disk-image tool mounts in one root, udisks (for a user who is not root) in the system's.
            auto root = std::find_if(volumesRoots.begin(), volumesRoots.end(), [&](const fs::path& candidate) {
                return platform::isMountedFolderBelow(candidate, candidate / name);
            });
            if (root == volumesRoots.end()) continue;
            const fs::path volume = *root / name;
            auto capacity = platform::volumes().capacity(volume);
            // A volume reporting zero capacity is left out of the count and the sums.
            if (!capacity || capacity->totalBytes < 1) continue;
            found.count += 1;
            found.totalCapacityBytes = live::saturatingAdd(found.totalCapacityBytes, capacity->totalBytes);
            found.usedBytes = live::saturatingAdd(found.usedBytes, usedSpace(*capacity));
            found.names.push_back(name);
        }
    }
    return found;
}

// A fresh Hivelo status, no older than kSummaryMaxAgeSeconds, supplies most figures and marks
// Hivelo as running. Without one, the summary comes from kernel figures plus a direct scan for
// mounted sparse bundles.
QuilVirtualMemorySummary QuilSuiteTelemetryBus::readVirtualMemorySummary(LiveTimePoint now) const {
    auto kernel = readKernelMemoryAndSwap();
    QuilVirtualMemorySummary s;
    if (auto status = readHiveloStatus(now, kSummaryMaxAgeSeconds)) {
        // A zero in the status means the figure is unknown, so the kernel value is used instead.
        s.physicalTotalBytes = status->physicalTotalBytes > 0 ? status->physicalTotalBytes : kernel.physicalTotal;
        s.physicalUsedBytes = status->physicalUsedBytes > 0 ? status->physicalUsedBytes : kernel.physicalUsed;
        s.compressedBytes = status->compressedBytes > 0 ? status->compressedBytes : kernel.compressed;
        // Takes the larger of the two swap figures. For example, status 2 GiB and kernel 3 GiB
        // give 3 GiB.
        s.swapTotalBytes = std::max(kernel.swapTotal, status->swapTotalBytes);
        s.swapUsedBytes = std::max(kernel.swapUsed, status->swapUsedBytes);
        s.swapFileCount = status->swapFileCount;
        s.swapEncrypted = status->swapEncrypted;
        s.pressureLevel = status->pressureLevel;
        s.isHiveloRunning = true;
        s.activeDiskPoolCount = status->activeDiskPoolCount;
        s.diskPoolVirtualBytes = status->diskPoolVirtualBytes;
        s.diskPoolActualDiskBytes = status->diskPoolActualDiskBytes;
        s.diskPoolNames = status->diskPoolNames;
        s.mountedSparseDiskCount = status->mountedSparseDiskCount;
        s.sparseDiskVirtualBytes = status->sparseDiskVirtualBytes;
        s.sparseDiskActualBytes = status->sparseDiskActualBytes;
        s.sparseDiskNames = status->sparseDiskNames;
        s.mountedRAMDiskCount = status->mountedRAMDiskCount;
        s.ramDiskTotalBytes = status->ramDiskTotalBytes;
        s.ramDiskNames = status->ramDiskNames;
        s.frozenAppCount = status->frozenAppCount;
        s.frozenPIDs = status->frozenPIDs;
        s.reclaimedFromFrozenBytes = status->reclaimedFromFrozenBytes;
        return s;
    }
    // In this branch the disk-pool, RAM-disk and frozen-app fields keep QuilVirtualMemorySummary's
    // defaults, and the swap file count is 0.
    s.physicalTotalBytes = kernel.physicalTotal;
    s.physicalUsedBytes = kernel.physicalUsed;
    s.compressedBytes = kernel.compressed;
    s.swapTotalBytes = kernel.swapTotal;
    s.swapUsedBytes = kernel.swapUsed;
    s.swapFileCount = 0;
    s.swapEncrypted = kernel.swapEncrypted;
    s.pressureLevel = kernel.pressureLevel;
    s.isHiveloRunning = false;
    auto disks = detectMountedHiveloSparseDisks();
    s.mountedSparseDiskCount = disks.count;
    s.sparseDiskVirtualBytes = disks.totalCapacityBytes;
    s.sparseDiskActualBytes = disks.usedBytes;
    s.sparseDiskNames = std::move(disks.names);
    return s;
}

}  // namespace quil

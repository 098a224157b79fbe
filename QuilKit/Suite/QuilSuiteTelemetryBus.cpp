#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"

#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/private_files.h"

#include <algorithm>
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

std::string tileFileName(QuilSuiteApp app) { return suiteApp::lowercaseName(app) + ".json"; }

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

void writeQuietly(const fs::path& file, const std::string& data) {
    try {
        QuilStateFile(file).write(data);
    } catch (const std::exception&) {
        // The old file, if any, stays whole; readers see it until its sender is gone.
    }
}

template <class Record>
std::optional<Record> decodeRecord(const fs::path& file) {
    // Another program wrote it: only a private file of our own user is read.
    return QuilStateFile(file, platform::kPrivateFileMaxBytes)
        .load([](std::string_view bytes) -> std::optional<Record> {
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

void postTelemetryUpdated() { platform::notifications().post(QuilSuiteTelemetryBus::telemetryUpdatedNotification); }

// CGRect semantics: a negative size is read as extending the other way.
QuilScreenRect standardized(QuilScreenRect r) {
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

bool dropTargetMatches(const QuilScreenRect& dragged, const std::optional<QuilScreenRect>& target) {
    if (!target) return false;
    auto d = standardized(dragged);
    auto t = standardized(*target);
    if (!(d.width > 1 && d.height > 1 && t.width > 1 && t.height > 1)) return false;
    double midX = d.x + d.width / 2, midY = d.y + d.height / 2;
    if (midX >= t.x && midX < t.x + t.width && midY >= t.y && midY < t.y + t.height) return true;
    double left = std::max(d.x, t.x), right = std::min(d.x + d.width, t.x + t.width);
    double top = std::max(d.y, t.y), bottom = std::min(d.y + d.height, t.y + t.height);
    if (!(right > left && bottom > top)) return false;  // no overlap, or only a shared edge
    return (right - left) * (bottom - top) / (d.width * d.height) >= 0.22;
}

}  // namespace

QuilSuiteTelemetryBus& QuilSuiteTelemetryBus::shared() {
    static QuilSuiteTelemetryBus bus;
    return bus;
}

fs::path QuilSuiteTelemetryBus::defaultBaseDirectory() {
    auto support = platform::paths::applicationSupportDirectory().value_or(platform::paths::privateTemporaryDirectory());
    return support / "Nivaro" / "SuiteTelemetry";
}

QuilSuiteTelemetryBus::QuilSuiteTelemetryBus(std::optional<fs::path> baseDirectory)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : defaultBaseDirectory()) {}

bool QuilSuiteTelemetryBus::isPIDAlive(std::int32_t pid) { return live::isPIDAlive(pid); }

void QuilSuiteTelemetryBus::publish(std::string_view fileName, const std::function<live::Json()>& encode,
                                    bool notifyPeers) {
    ensureFolder(baseDirectory_);
    if (auto data = encodeRecord(encode)) writeQuietly(baseDirectory_ / fileName, *data);
    // Peers are woken even when the write failed: they then find the old file or none.
    if (notifyPeers) postTelemetryUpdated();
}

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

void QuilSuiteTelemetryBus::clearStatus(QuilSuiteApp app) {
    auto name = statusFileName(app);
    if (!name) return;
    std::error_code ignored;
    fs::remove(baseDirectory_ / *name, ignored);
}

void QuilSuiteTelemetryBus::publishLiveTile(const QuilLiveActivityTile& tile, bool notifyPeers) {
    auto folder = baseDirectory_ / kTilesFolder;
    ensureFolder(folder);
    auto data = encodeRecord([&] { return tile.toJson(); });
    if (!data) return;  // a tile that cannot be encoded is neither written nor announced
    writeQuietly(folder / tileFileName(tile.app), *data);
    if (notifyPeers) postTelemetryUpdated();
}

void QuilSuiteTelemetryBus::clearLiveTile(QuilSuiteApp app) {
    std::error_code ignored;
    fs::remove(baseDirectory_ / kTilesFolder / tileFileName(app), ignored);
}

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
    std::stable_sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.timestamp > b.timestamp;
    });
    return tiles;
}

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
            if (object && (*object == "mini" || *object == "studio")) target = *object;
            QuilMainActor::post([shared, target] { (*shared)(target); });
        });
}

void QuilSuiteTelemetryBus::postLenwickDockHoverTarget(const std::optional<std::string>& target) {
    platform::notifications().post(lenwickDockHoverNotification, target ? std::string_view(*target) : "none");
}

std::optional<std::string> QuilSuiteTelemetryBus::detectDockDropTarget(const QuilScreenRect& draggedFrame,
                                                                       const std::optional<QuilScreenRect>& miniTarget,
                                                                       const std::optional<QuilScreenRect>& studioTarget) {
    if (dropTargetMatches(draggedFrame, miniTarget)) return "mini";
    if (dropTargetMatches(draggedFrame, studioTarget)) return "studio";
    return std::nullopt;
}

}  // namespace quil

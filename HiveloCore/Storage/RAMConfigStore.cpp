/*
 * Keeps the application's state as pretty-printed JSON files in one base folder, one file per kind
 * of record. A load reads through QuilStateFile with a decoder and falls back to an empty or
 * default value when nothing decodes. A save encodes first, checks the file already there with the
 * same decoder, leaves foreign folders alone, sets aside a file that is unusable and only then
 * writes. One mutex serialises every load and save on the same store.
 */
#include "HiveloCore/Storage/RAMConfigStore.h"

#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"

#include <system_error>
#include <cstdint>
#include <exception>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <system_error>

namespace hivelo {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using quil::QuilStateFile;

namespace {

// Both a parse failure and a throwing decoder give none, which makes loadConfig fall back to a
// default configuration.
std::optional<HiveloConfiguration> decodeConfig(std::string_view bytes) {
    auto json = platform::json::parse(bytes);
    if (!json) return std::nullopt;
    try {
        return HiveloConfiguration::fromJson(*json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// No default here: none reaches loadLatestBenchmark's caller as "no benchmark".
std::optional<MmapBenchmarkResult> decodeBenchmark(std::string_view bytes) {
    auto json = platform::json::parse(bytes);
    if (!json) return std::nullopt;
    try {
        return MmapBenchmarkResult::fromJson(*json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One element that does not decode fails the whole file: a partial list would drop records
// silently at the next save.
template <class Record>
std::optional<std::vector<Record>> decodeArray(std::string_view bytes) {
    auto json = platform::json::parse(bytes);
    // A top-level object or number, such as {}, is rejected as a whole, not treated as an empty
    // list.
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<Record> records;
    records.reserve(json->size());
    try {
        for (const auto& element : *json) records.push_back(Record::fromJson(element));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return records;
}

template <class Record>
std::string encodeArray(const std::vector<Record>& records, std::size_t limit = SIZE_MAX) {
    Json array = Json::array();
    for (std::size_t i = 0; i < records.size() && i < limit; ++i) array.push_back(records[i].toJson());
    return platform::json::dumpPretty(array);
}

template <class Record>
auto arrayDecodes() {
    // Used by save only to check whether the file already present decodes; the decoded records are
    // thrown away.
    return [](std::string_view bytes) { return decodeArray<Record>(bytes).has_value(); };
}

void logWarning(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").warn(message, "state"); }

// Before a save replaces the file: a file there that is refused or does not decode (or cannot
// be read at all) is set aside so the save cannot destroy it. False when it could not be set
// aside; the save must not go on.
bool setAsideIfUnusable(const QuilStateFile& state, const QuilStateFile::Loaded<bool>& existing) {
    const bool unreadable = existing.status == QuilStateFile::Status::unreadable;
    // A file that decodes, or one that does not exist, needs nothing moved.
    if (!existing.shouldSetAside() && !unreadable) return true;
    const std::string name = state.path().filename().string();
    try {
        auto aside = state.setAside(existing.asideTag());
        if (existing.status == QuilStateFile::Status::refused)
            logWarning(fmt::format("{} was refused because {}; moved aside to {} before saving", name, existing.why,
                                   aside.string()));
        else
            logWarning(fmt::format("{} could not be decoded; moved aside to {} before saving", name, aside.string()));
        return true;
    } catch (const std::system_error& error) {
        // The file vanished between the load and setAside, so nothing is left to protect and the
        // save may go on. Any other system_error falls through to the warning below.
        if (error.code().value() == ENOENT) return true;  // removed meanwhile
    }
    logWarning(fmt::format("{} could not be decoded nor moved aside; it was left in place and not overwritten",
                           state.path().string()));
    return false;
}

}  // namespace

// The base folder is derived from the given application support folder.
fs::path RAMConfigStore::defaultBaseDirectory(const std::optional<fs::path>& applicationSupport) {
    return platform::paths::hiveloFolder(applicationSupport);
}

fs::path RAMConfigStore::defaultBaseDirectory() {
    return defaultBaseDirectory(platform::paths::applicationSupportDirectory());
}

// Every file path is fixed here from the base folder; this relies on baseDirectory_ being
// initialised first, which C++ takes from declaration order.
RAMConfigStore::RAMConfigStore(std::optional<fs::path> baseDirectory)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : defaultBaseDirectory()),
      configURL_(baseDirectory_ / "config.json"),
      historyURL_(baseDirectory_ / "offload_history.json"),
      diskPoolsURL_(baseDirectory_ / "disk_pools.json"),
      virtualDisksURL_(baseDirectory_ / "virtual_disks.json"),
      ramDisksURL_(baseDirectory_ / "ram_disks.json"),
      benchmarkURL_(baseDirectory_ / "latest_benchmark.json") {}

template <class Value, class Decode>
std::optional<Value> RAMConfigStore::load(const fs::path& file, Decode decode) const {
    // The lock covers the whole read, so a load never sees a file halfway through a save.
    std::lock_guard guard(lock_);
    auto loaded = QuilStateFile(file).load(decode);
    // Only the decoded value is used here; the load's status is ignored, and the callers supply
    // their own default when the value is none.
    return std::move(loaded.value);
}

template <class Encode, class Decodes>
void RAMConfigStore::save(const fs::path& file, Encode encode, Decodes decodes) {
    std::lock_guard guard(lock_);
    std::string data;
    try {
        // Encoding happens before anything touches the disk, so a throwing encoder leaves the
        // existing file as it was.
        data = encode();
    } catch (const std::exception&) {
        return;
    }
    const QuilStateFile state(file);
    // The decoder only reports whether the bytes decode; the result is used for the status and the
    // foreign check, never for its value.
    const auto existing =
        state.load([&](std::string_view bytes) { return decodes(bytes) ? std::optional(true) : std::nullopt; });
    // The foreign check comes before the set-aside step, so a file in another user's folder is
    // never moved either.
    if (existing.foreign) {
        // Root with another user's home: their folder and files stay as they are, the caller's
        // state lives in memory only, and the log says so once rather than at every save.
        if (!foreignReported_) {
            foreignReported_ = true;
            logWarning(fmt::format("{} was not saved: {}", state.path().string(), platform::describe(*existing.foreign)));
        }
        return;
    }
    // Setting the file aside before writing keeps an unusable file under another name instead of
    // letting the write replace it.
    if (!setAsideIfUnusable(state, existing)) return;
    try {
        state.write(data);
    } catch (const std::exception&) {
        // The previous file stays; the caller's state remains the truth until the next save.
    }
}

HiveloConfiguration RAMConfigStore::loadConfig() const {
    // A missing or undecodable file gives a default configuration; the next saveConfig sets that
    // file aside before writing.
    return load<HiveloConfiguration>(configURL_, decodeConfig).value_or(HiveloConfiguration{});
}

void RAMConfigStore::saveConfig(const HiveloConfiguration& configuration) {
    save(
        configURL_, [&] { return platform::json::dumpPretty(configuration.toJson()); },
        [](std::string_view bytes) { return decodeConfig(bytes).has_value(); });
}

std::vector<OffloadResult> RAMConfigStore::loadOffloadHistory() const {
    // The count limit applies only when saving, so a load returns every record stored.
    return load<std::vector<OffloadResult>>(historyURL_, decodeArray<OffloadResult>)
        .value_or(std::vector<OffloadResult>{});
}

void RAMConfigStore::saveOffloadHistory(const std::vector<OffloadResult>& history) {
    // Records after the first kMaxOffloadHistoryCount are dropped, so callers must put the entries
    // they want kept at the front.
    save(
        historyURL_, [&] { return encodeArray(history, kMaxOffloadHistoryCount); }, arrayDecodes<OffloadResult>());
}

std::vector<DiskPoolAllocation> RAMConfigStore::loadDiskPools() const {
    return load<std::vector<DiskPoolAllocation>>(diskPoolsURL_, decodeArray<DiskPoolAllocation>)
        .value_or(std::vector<DiskPoolAllocation>{});
}

void RAMConfigStore::saveDiskPools(const std::vector<DiskPoolAllocation>& pools) {
    // Pools are written without a count limit.
    save(
        diskPoolsURL_, [&] { return encodeArray(pools); }, arrayDecodes<DiskPoolAllocation>());
}

std::vector<PersistedSparseDiskRecord> RAMConfigStore::loadVirtualSparseDisks() const {
    return load<std::vector<PersistedSparseDiskRecord>>(virtualDisksURL_, decodeArray<PersistedSparseDiskRecord>)
        .value_or(std::vector<PersistedSparseDiskRecord>{});
}

void RAMConfigStore::saveVirtualSparseDisks(const std::vector<PersistedSparseDiskRecord>& disks) {
    save(
        virtualDisksURL_, [&] { return encodeArray(disks); }, arrayDecodes<PersistedSparseDiskRecord>());
}

std::vector<PersistedRAMDiskSpec> RAMConfigStore::loadRAMDiskSpecs() const {
    return load<std::vector<PersistedRAMDiskSpec>>(ramDisksURL_, decodeArray<PersistedRAMDiskSpec>)
        .value_or(std::vector<PersistedRAMDiskSpec>{});
}

void RAMConfigStore::saveRAMDiskSpecs(const std::vector<PersistedRAMDiskSpec>& specs) {
    save(
        ramDisksURL_, [&] { return encodeArray(specs); }, arrayDecodes<PersistedRAMDiskSpec>());
}

std::optional<MmapBenchmarkResult> RAMConfigStore::loadLatestBenchmark() const {
    // None means there is no benchmark yet, or the file did not decode; unlike the list loads,
    // there is no default value.
    return load<MmapBenchmarkResult>(benchmarkURL_, decodeBenchmark);
}

void RAMConfigStore::saveLatestBenchmark(const MmapBenchmarkResult& result) {
    // The check on the existing file uses the same decoder as loadLatestBenchmark, so any file
    // that load would reject gets set aside.
    save(
        benchmarkURL_, [&] { return platform::json::dumpPretty(result.toJson()); },
        [](std::string_view bytes) { return decodeBenchmark(bytes).has_value(); });
}

}  // namespace hivelo

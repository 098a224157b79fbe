#pragma once
// The engine's six JSON state files in one folder. The store loads and saves whole files and
// keeps no copy of their data. Loads turn a missing or undecodable file into the file's empty
// value; saves are silent. A file that exists but does not decode is moved aside (and a
// warning logged) by the next save of that file, so nothing is destroyed without a trace. Run as
// root in another user's folder, nothing is moved aside or saved there (one warning is logged).
#include "HiveloCore/Storage/DiskPoolAllocation.h"
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Storage/PersistedRAMDiskSpec.h"
#include "HiveloCore/Storage/PersistedSparseDiskRecord.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace hivelo {

class RAMConfigStore {
public:
    // Only the newest this many offload results are kept.
    static constexpr std::size_t kMaxOffloadHistoryCount = 60;

    // `baseDirectory` is the folder itself; none for defaultBaseDirectory(). Touches no file.
    explicit RAMConfigStore(std::optional<std::filesystem::path> baseDirectory = std::nullopt);
    RAMConfigStore(const RAMConfigStore&) = delete;
    RAMConfigStore& operator=(const RAMConfigStore&) = delete;

    // "Hivelo" in `applicationSupport`, or in the private temporary folder when there is none.
    static std::filesystem::path defaultBaseDirectory(
        const std::optional<std::filesystem::path>& applicationSupport);
    static std::filesystem::path defaultBaseDirectory();

    // The default configuration when the file is missing, unreadable or not a JSON object;
    // keys that are missing or mistyped take their defaults.
    HiveloConfiguration loadConfig() const;
    void saveConfig(const HiveloConfiguration& configuration);

    // Newest first, as the caller keeps it; only the first 60 are written.
    std::vector<OffloadResult> loadOffloadHistory() const;
    void saveOffloadHistory(const std::vector<OffloadResult>& history);

    std::vector<DiskPoolAllocation> loadDiskPools() const;
    void saveDiskPools(const std::vector<DiskPoolAllocation>& pools);

    std::vector<PersistedSparseDiskRecord> loadVirtualSparseDisks() const;
    void saveVirtualSparseDisks(const std::vector<PersistedSparseDiskRecord>& disks);

    std::vector<PersistedRAMDiskSpec> loadRAMDiskSpecs() const;
    void saveRAMDiskSpecs(const std::vector<PersistedRAMDiskSpec>& specs);

    std::optional<MmapBenchmarkResult> loadLatestBenchmark() const;
    void saveLatestBenchmark(const MmapBenchmarkResult& result);

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }
    const std::filesystem::path& configURL() const { return configURL_; }
    const std::filesystem::path& historyURL() const { return historyURL_; }
    const std::filesystem::path& diskPoolsURL() const { return diskPoolsURL_; }
    const std::filesystem::path& virtualDisksURL() const { return virtualDisksURL_; }
    const std::filesystem::path& ramDisksURL() const { return ramDisksURL_; }
    const std::filesystem::path& benchmarkURL() const { return benchmarkURL_; }

private:
    template <class Value, class Decode>
    std::optional<Value> load(const std::filesystem::path& file, Decode decode) const;
    template <class Encode, class Decodes>
    void save(const std::filesystem::path& file, Encode encode, Decodes decodes);

    mutable std::mutex lock_;  // every load and save of this instance
    bool foreignReported_ = false;
    const std::filesystem::path baseDirectory_;
    const std::filesystem::path configURL_;
    const std::filesystem::path historyURL_;
    const std::filesystem::path diskPoolsURL_;
    const std::filesystem::path virtualDisksURL_;
    const std::filesystem::path ramDisksURL_;
    const std::filesystem::path benchmarkURL_;
};

}  // namespace hivelo

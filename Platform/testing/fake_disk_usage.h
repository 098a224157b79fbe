#pragma once
// Scripted folder sizes, so size thresholds can be tested to the byte (real files take whole
// blocks). Put it in place with platform::ScopedOverride<platform::DiskUsage>.
#include "platform/disk_usage.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

class FakeDiskUsage final : public DiskUsage {
public:
    struct Call {
        std::filesystem::path folder;
        std::int64_t maxFiles = 0;
        bool operator==(const Call&) const = default;
    };

    // What measuring the folder gives (its file count capped at maxFiles); unscripted folders
    // measure zero.
    void setUsage(const std::filesystem::path& folder, FolderUsage usage);
    std::vector<Call> calls() const;

    FolderUsage measureFolder(const std::filesystem::path& folder, std::int64_t maxFiles) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, FolderUsage> usage_;
    std::vector<Call> calls_;
};

}  // namespace platform::testing

/*
 * Answers folder measurements from a scripted map keyed by normalised path, recording every call,
 * unscripted folders included, all under one mutex.
 */
#include "Platform/testing/fake_disk_usage.h"

#include <algorithm>

namespace platform::testing {

namespace {
std::string key(const std::filesystem::path& p) {
    // lexically_normal keeps a trailing slash, so it is stripped: "/a/./b/" and "/a/b" both become
    // "/a/b", while "/" stays.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

void FakeDiskUsage::setUsage(const std::filesystem::path& folder, FolderUsage usage) {
    std::lock_guard lock(mutex_);
    usage_[key(folder)] = usage;
}

std::vector<FakeDiskUsage::Call> FakeDiskUsage::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

FolderUsage FakeDiskUsage::measureFolder(const std::filesystem::path& folder, std::int64_t maxFiles) {
    std::lock_guard lock(mutex_);
    calls_.push_back({folder, maxFiles});
    auto it = usage_.find(key(folder));
    if (it == usage_.end()) return {};
    FolderUsage usage = it->second;
    // E.g. 500 scripted files with maxFiles 100 give 100; a negative maxFiles gives 0.
    usage.fileCount = std::min(usage.fileCount, std::max<std::int64_t>(maxFiles, 0));
    return usage;
}

}  // namespace platform::testing

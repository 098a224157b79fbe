/*
 * Answers the Volumes queries from values the test set, counting each query under one mutex, and
 * relays mount-change callbacks through a FakeSubscriptions list that has its own locking.
 * simulateMountChange fires without holding the mutex, so a callback can query capacity or the
 * volume list without deadlocking.
 */
#include "Platform/testing/fake_volumes.h"

namespace platform::testing {

namespace {

class FakeWatch : public MountChangeWatch {
public:
    explicit FakeWatch(std::shared_ptr<FakeSubscriptions<>::Entry> entry) : entry_(std::move(entry)) {}
    // Destroying the watch stops it, so its callback cannot run after the watch is gone.
    ~FakeWatch() override { stop(); }
    void stop() override { FakeSubscriptions<>::stop(entry_); }

private:
    std::shared_ptr<FakeSubscriptions<>::Entry> entry_;
};

std::string normal(const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

void FakeVolumes::setCapacity(const std::filesystem::path& volume, std::optional<VolumeCapacity> capacity) {
    std::lock_guard lock(mutex_);
    capacities_[normal(volume)] = capacity;
}

void FakeVolumes::setDefaultCapacity(std::optional<VolumeCapacity> capacity) {
    std::lock_guard lock(mutex_);
    defaultCapacity_ = capacity;
}

void FakeVolumes::setMountedVolumes(std::vector<MountedVolume> volumes) {
    std::lock_guard lock(mutex_);
    volumes_ = std::move(volumes);
}

void FakeVolumes::setRootVolumeName(std::string name) {
    std::lock_guard lock(mutex_);
    rootVolumeName_ = std::move(name);
}

void FakeVolumes::setWatchFails(bool fails) {
    std::lock_guard lock(mutex_);
    watchFails_ = fails;
}

void FakeVolumes::simulateMountChange() { watches_.fire(); }

int FakeVolumes::activeWatches() { return watches_.active(); }

FakeVolumes::Calls FakeVolumes::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<VolumeCapacity> FakeVolumes::capacity(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    ++calls_.capacity;
    std::string p = normal(path);
    const std::optional<VolumeCapacity>* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [volume, value] : capacities_) {
        // A volume matches only whole path components. With volumes "/mnt" and "/mnt/data", the
        // path "/mnt/data/x" matches both and the longer wins. "/mnt/database" matches only
        // "/mnt", because the character after "/mnt/data" is not '/'. "/" matches every absolute
        // path.
        bool inside = p == volume || (p.rfind(volume, 0) == 0 && (volume == "/" || p[volume.size()] == '/'));
        if (inside && (!best || volume.size() > bestLength)) {
            best = &value;
            bestLength = volume.size();
        }
    }
    // A matching volume scripted with none returns none rather than falling back to the default.
    return best ? *best : defaultCapacity_;
}

std::vector<MountedVolume> FakeVolumes::mountedVolumes() {
    std::lock_guard lock(mutex_);
    ++calls_.mountedVolumes;
    return volumes_;
}

std::string FakeVolumes::rootVolumeName() {
    std::lock_guard lock(mutex_);
    ++calls_.rootVolumeName;
    return rootVolumeName_;
}

std::unique_ptr<MountChangeWatch> FakeVolumes::watchMountChanges(std::function<void()> onChange) {
    {
        std::lock_guard lock(mutex_);
        ++calls_.watchMountChanges;
        // The call is counted even when it fails. The lock is released before add, which locks the
        // subscription list itself.
        if (watchFails_) return nullptr;
    }
    return std::make_unique<FakeWatch>(watches_.add(std::move(onChange)));
}

}  // namespace platform::testing

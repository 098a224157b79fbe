#pragma once
// A scriptable Volumes: capacities per path (failures as none), the mounted-volume list, the
// root volume's name, and mount changes fired by the test. Put it in place with
// platform::ScopedOverride<platform::Volumes>.
#include "Platform/testing/fake_subscriptions.h"
#include "platform/volumes.h"

#include <map>
#include <mutex>

namespace platform::testing {

class FakeVolumes : public Volumes {
public:
    struct Calls {
        int capacity = 0, mountedVolumes = 0, rootVolumeName = 0, watchMountChanges = 0;
    };

    // The capacity of `volume` and of every path inside it (the longest matching volume wins).
    // None makes the reading fail.
    void setCapacity(const std::filesystem::path& volume, std::optional<VolumeCapacity> capacity);
    // For paths inside no scripted volume; none (a failed reading) unless set.
    void setDefaultCapacity(std::optional<VolumeCapacity> capacity);
    void setMountedVolumes(std::vector<MountedVolume> volumes);
    void setRootVolumeName(std::string name);
    // Makes watchMountChanges() give none.
    void setWatchFails(bool fails);

    // Calls every running watch's callback on the calling thread.
    void simulateMountChange();
    int activeWatches();
    Calls calls() const;

    std::optional<VolumeCapacity> capacity(const std::filesystem::path& path) override;
    std::vector<MountedVolume> mountedVolumes() override;
    std::string rootVolumeName() override;
    std::unique_ptr<MountChangeWatch> watchMountChanges(std::function<void()> onChange) override;

private:
    mutable std::mutex mutex_;
    Calls calls_;
    std::map<std::string, std::optional<VolumeCapacity>> capacities_;
    std::optional<VolumeCapacity> defaultCapacity_;
    std::vector<MountedVolume> volumes_;
    std::string rootVolumeName_{kRootVolumeFallbackName};
    bool watchFails_ = false;
    FakeSubscriptions<> watches_;
};

}  // namespace platform::testing

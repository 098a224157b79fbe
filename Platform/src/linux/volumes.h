#pragma once
// The Linux backend of Volumes and the parser of the kernel's mount table.
#include "Platform/src/linux/kernel_roots.h"
#include "platform/volumes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LinuxVolumes : public Volumes {
public:
    explicit LinuxVolumes(KernelRoots roots = {});

    std::optional<VolumeCapacity> capacity(const std::filesystem::path& path) override;
    std::vector<MountedVolume> mountedVolumes() override;
    std::string rootVolumeName() override;
    std::unique_ptr<MountChangeWatch> watchMountChanges(std::function<void()> onChange) override;

private:
    KernelRoots roots_;
};

namespace mounts {

// One line of /proc/<pid>/mountinfo, escapes decoded.
struct MountInfoEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;        // the mounted folder within its filesystem
    std::string mountPoint;
    std::string mountOptions;
    std::string filesystemType;
    std::string source;
    std::string superOptions;

    bool operator==(const MountInfoEntry&) const = default;
};
std::vector<MountInfoEntry> parseMountInfo(std::string_view text);

// True when a comma-separated option list holds "ro".
bool optionsSayReadOnly(std::string_view options);

// Mount points Linux keeps for the system, not for user data: /boot, /boot/..., /efi.
bool isHiddenSystemMount(std::string_view mountPoint);

// Decodes the "\xHH" escapes that udev writes into the names of /dev/disk/by-label links.
std::string unescapeUdev(std::string_view text);

}  // namespace mounts

}  // namespace platform

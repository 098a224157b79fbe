#pragma once
// One disk image attached to the machine, as the disk-image tool's list reports it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hivelo {

struct AttachedDiskImageInfo {
    std::string imagePath;              // as reported: a bundle or file path, or a "ram://" address
    std::string standardizedImagePath;  // the RAM address unchanged, else the canonical path
    std::string deviceNode;             // the first device entry with the block-device prefix
    std::vector<std::string> mountPoints;
    std::int64_t sizeBytes = 0;  // block count × block size, never negative
    bool isRAMDisk = false;       // the image path begins with "ram://"
    bool isSparseBundle = false;  // the image path ends in ".sparsebundle", in any case

    bool operator==(const AttachedDiskImageInfo&) const = default;

    std::optional<std::string> primaryMountPoint() const {
        return mountPoints.empty() ? std::nullopt : std::optional<std::string>(mountPoints.front());
    }
};

}  // namespace hivelo

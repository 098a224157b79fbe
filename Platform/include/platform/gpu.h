#pragma once
// The GPU's memory figures (in place of the Metal default device, the IOAccelerator
// "PerformanceStatistics" and "iogpu.wired_limit_mb"). The Linux backend reads amdgpu sysfs;
// without an amdgpu device there is "no GPU device".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The device's fixed properties.
struct GpuDeviceInfo {
    std::string name;
    bool hasUnifiedMemory = false;
    std::int64_t recommendedMaxWorkingSetBytes = 0;

    bool operator==(const GpuDeviceInfo&) const = default;
};

// The driver's memory figures, the largest of each over all devices.
struct GpuStatistics {
    std::int64_t allocatedSystemBytes = 0;
    std::int64_t inUseSystemBytes = 0;
    double deviceUtilizationPercent = 0;

    bool operator==(const GpuStatistics&) const = default;
};

class Gpu {
public:
    virtual ~Gpu() = default;
    // The system's default device; none without a GPU device.
    virtual std::optional<GpuDeviceInfo> defaultDevice() = 0;
    // All zero when nothing can be read.
    virtual GpuStatistics statistics() = 0;
    // The wired-memory ceiling the user set for the GPU, in MiB; 0 when none is set. Linux
    // has no such setting, so the Linux backend always gives 0.
    virtual std::int64_t wiredLimitMB() = 0;
};

// The process-wide backend (amdgpu sysfs unless a test put a fake in place).
Gpu& gpu();

}  // namespace platform

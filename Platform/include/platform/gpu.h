#pragma once
// The GPU's memory figures (in place of the Metal default device, the IOAccelerator
// "PerformanceStatistics" and "iogpu.wired_limit_mb"). Linux backend over amdgpu sysfs;
// without an amdgpu device there is "no GPU device".
#include "platform/kernel_memory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// What sysfs says of one amdgpu card.
struct AmdgpuCard {
    std::string card;  // "card0"
    std::string name;  // product_name, else "AMD GPU"
    // An APU: the kernel's compute topology puts CPU cores and GPU SIMDs in one node. False
    // when the topology is not there.
    bool integrated = false;
    std::int64_t vramTotalBytes = 0;  // mem_info_vram_total
    std::int64_t vramUsedBytes = 0;   // mem_info_vram_used
    std::int64_t gttTotalBytes = 0;   // mem_info_gtt_total: system memory the GPU may map
    std::int64_t gttUsedBytes = 0;    // mem_info_gtt_used
    std::optional<double> busyPercent;  // gpu_busy_percent, when the card has it

    bool operator==(const AmdgpuCard&) const = default;
};

class LinuxGpu : public Gpu {
public:
    explicit LinuxGpu(KernelRoots roots = {});

    std::optional<GpuDeviceInfo> defaultDevice() override;
    GpuStatistics statistics() override;
    std::int64_t wiredLimitMB() override;

    // The amdgpu cards of /sys/class/drm in card-number order.
    std::vector<AmdgpuCard> cards() const;

private:
    KernelRoots roots_;
};

namespace amdgpu {

// An APU reaches its carve-out and GTT, both system memory; a discrete card works from VRAM.
// recommendedMaxWorkingSetBytes: VRAM + GTT totals for an APU, the VRAM total otherwise.
GpuDeviceInfo deviceInfoOf(const AmdgpuCard& card);
// allocated: VRAM + GTT in use; in use: the same for an APU, VRAM in use for a discrete card
// (the figure its working-set ceiling is measured against); utilisation: gpu_busy_percent
// clamped to 0...100, 0 when absent. Over several cards, the largest of each figure.
GpuStatistics statisticsOf(const std::vector<AmdgpuCard>& cards);

}  // namespace amdgpu
}  // namespace platform

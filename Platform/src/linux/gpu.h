#pragma once
// The amdgpu sysfs backend of Gpu.
#include "Platform/src/linux/kernel_roots.h"
#include "platform/gpu.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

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

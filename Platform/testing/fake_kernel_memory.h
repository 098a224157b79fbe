#pragma once
// A scriptable KernelMemory: values, failures (none), and sequences of VM statistics whose
// counters may go backwards. Thread-safe; put it in place with
// platform::ScopedOverride<platform::KernelMemory>.
#include "platform/kernel_memory.h"

#include <deque>
#include <mutex>

namespace platform::testing {

class FakeKernelMemory : public KernelMemory {
public:
    struct Calls {
        int pageSize = 0, physicalMemoryBytes = 0, vmStatistics = 0, swapUsage = 0, swapAreas = 0,
            compressedMemory = 0, pressureLevel = 0, cpuName = 0, fallbackCpuName = 0, selfFootprintBytes = 0;
    };

    // Starts as a quiet 16 GiB machine with 4 KiB pages, no swap and normal pressure.
    FakeKernelMemory();

    void setPageSize(std::optional<std::int64_t> size);
    void setPhysicalMemoryBytes(std::int64_t bytes);
    // None makes vmStatistics() fail.
    void setVmStatistics(std::optional<VmStatistics> statistics);
    // The next calls of vmStatistics() take these in turn; after the last, it stays.
    void queueVmStatistics(std::initializer_list<std::optional<VmStatistics>> sequence);
    void setSwapUsage(std::optional<SwapUsage> usage);
    void setSwapAreas(std::vector<SwapArea> areas);
    void setCompressedMemory(CompressedMemory compressed);
    void setPressureLevel(int level);
    void setCpuName(std::optional<std::string> name);
    void setFallbackCpuName(std::string name);
    void setSelfFootprintBytes(std::int64_t bytes);

    Calls calls() const;

    std::optional<std::int64_t> pageSize() override;
    std::int64_t physicalMemoryBytes() override;
    std::optional<VmStatistics> vmStatistics() override;
    std::optional<SwapUsage> swapUsage() override;
    std::vector<SwapArea> swapAreas() override;
    CompressedMemory compressedMemory() override;
    int pressureLevel() override;
    std::optional<std::string> cpuName() override;
    std::string fallbackCpuName() override;
    std::int64_t selfFootprintBytes() override;

private:
    mutable std::mutex mutex_;
    Calls calls_;
    std::optional<std::int64_t> pageSize_;
    std::int64_t physicalMemoryBytes_ = 0;
    std::optional<VmStatistics> vmStatistics_;
    std::deque<std::optional<VmStatistics>> pendingVmStatistics_;
    std::optional<SwapUsage> swapUsage_;
    std::vector<SwapArea> swapAreas_;
    CompressedMemory compressed_;
    int pressureLevel_ = kPressureLevelNormal;
    std::optional<std::string> cpuName_;
    std::string fallbackCpuName_;
    std::int64_t selfFootprintBytes_ = 0;
};

}  // namespace platform::testing

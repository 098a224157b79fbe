/*
 * Holds each scripted kernel value behind one mutex, so a test can set values while code under
 * test reads them from another thread. Every getter bumps its own counter in calls_ before
 * returning a copy of the current value, so calls() shows how often each was read. VM statistics
 * alone can be scripted as a sequence: queued entries are consumed one per vmStatistics() call,
 * and the last one consumed stays as the steady value.
 */
#include "Platform/testing/fake_kernel_memory.h"

namespace platform::testing {

// 16LL << 30 gives 16 GiB; vmStatistics_ and swapUsage_ start engaged with value-initialised
// structs, so neither call fails until a test sets none.
FakeKernelMemory::FakeKernelMemory()
    : pageSize_(4096), physicalMemoryBytes_(16LL << 30), vmStatistics_(VmStatistics{}), swapUsage_(SwapUsage{}),
      cpuName_("Fake Processor"), fallbackCpuName_("x86_64") {}

void FakeKernelMemory::setPageSize(std::optional<std::int64_t> size) {
    std::lock_guard lock(mutex_);
    pageSize_ = size;
}

void FakeKernelMemory::setPhysicalMemoryBytes(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    physicalMemoryBytes_ = bytes;
}

void FakeKernelMemory::setVmStatistics(std::optional<VmStatistics> statistics) {
    std::lock_guard lock(mutex_);
    // Dropping the queue lets a direct set take effect on the next call instead of being
    // overridden by leftover queued entries.
    pendingVmStatistics_.clear();
    vmStatistics_ = statistics;
}

void FakeKernelMemory::queueVmStatistics(std::initializer_list<std::optional<VmStatistics>> sequence) {
    std::lock_guard lock(mutex_);
    // Appends rather than replaces, so queue calls chain; a none entry, once consumed, becomes
    // vmStatistics_ and keeps later calls failing until something else is queued or set.
    pendingVmStatistics_.insert(pendingVmStatistics_.end(), sequence.begin(), sequence.end());
}

void FakeKernelMemory::setSwapUsage(std::optional<SwapUsage> usage) {
    std::lock_guard lock(mutex_);
    swapUsage_ = usage;
}

void FakeKernelMemory::setSwapAreas(std::vector<SwapArea> areas) {
    std::lock_guard lock(mutex_);
    swapAreas_ = std::move(areas);
}

void FakeKernelMemory::setCompressedMemory(CompressedMemory compressed) {
    std::lock_guard lock(mutex_);
    compressed_ = std::move(compressed);
}

void FakeKernelMemory::setPressureLevel(int level) {
    std::lock_guard lock(mutex_);
    pressureLevel_ = level;
}

void FakeKernelMemory::setCpuName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    cpuName_ = std::move(name);
}

void FakeKernelMemory::setFallbackCpuName(std::string name) {
    std::lock_guard lock(mutex_);
    fallbackCpuName_ = std::move(name);
}

void FakeKernelMemory::setSelfFootprintBytes(std::int64_t bytes) {
    std::lock_guard lock(mutex_);
    selfFootprintBytes_ = bytes;
}

FakeKernelMemory::Calls FakeKernelMemory::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<std::int64_t> FakeKernelMemory::pageSize() {
    std::lock_guard lock(mutex_);
    ++calls_.pageSize;
    return pageSize_;
}

std::int64_t FakeKernelMemory::physicalMemoryBytes() {
    std::lock_guard lock(mutex_);
    ++calls_.physicalMemoryBytes;
    return physicalMemoryBytes_;
}

std::optional<VmStatistics> FakeKernelMemory::vmStatistics() {
    std::lock_guard lock(mutex_);
    ++calls_.vmStatistics;
    // Example: with stats A set and queue {B, C}, successive calls return B, C, C, and so on.
    if (!pendingVmStatistics_.empty()) {
        vmStatistics_ = pendingVmStatistics_.front();
        pendingVmStatistics_.pop_front();
    }
    return vmStatistics_;
}

std::optional<SwapUsage> FakeKernelMemory::swapUsage() {
    std::lock_guard lock(mutex_);
    ++calls_.swapUsage;
    return swapUsage_;
}

std::vector<SwapArea> FakeKernelMemory::swapAreas() {
    std::lock_guard lock(mutex_);
    ++calls_.swapAreas;
    return swapAreas_;
}

CompressedMemory FakeKernelMemory::compressedMemory() {
    std::lock_guard lock(mutex_);
    ++calls_.compressedMemory;
    return compressed_;
}

int FakeKernelMemory::pressureLevel() {
    std::lock_guard lock(mutex_);
    ++calls_.pressureLevel;
    return pressureLevel_;
}

std::optional<std::string> FakeKernelMemory::cpuName() {
    std::lock_guard lock(mutex_);
    ++calls_.cpuName;
    return cpuName_;
}

std::string FakeKernelMemory::fallbackCpuName() {
    std::lock_guard lock(mutex_);
    ++calls_.fallbackCpuName;
    return fallbackCpuName_;
}

std::int64_t FakeKernelMemory::selfFootprintBytes() {
    std::lock_guard lock(mutex_);
    ++calls_.selfFootprintBytes;
    return selfFootprintBytes_;
}

}  // namespace platform::testing

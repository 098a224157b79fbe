/*
 * Serves scripted GPU answers under one mutex, counting each call of defaultDevice, statistics and
 * wiredLimitMB for calls().
 */
#include "Platform/testing/fake_gpu.h"

namespace platform::testing {

void FakeGpu::setDevice(std::optional<GpuDeviceInfo> device) {
    std::lock_guard lock(mutex_);
    device_ = std::move(device);
}

void FakeGpu::setStatistics(GpuStatistics statistics) {
    std::lock_guard lock(mutex_);
    // Setting statistics directly drops any queued sequence, so the set value is what the next
    // call returns.
    pending_.clear();
    statistics_ = statistics;
}

void FakeGpu::queueStatistics(std::initializer_list<GpuStatistics> sequence) {
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), sequence.begin(), sequence.end());
}

void FakeGpu::setWiredLimitMB(std::int64_t mb) {
    std::lock_guard lock(mutex_);
    wiredLimitMB_ = mb;
}

FakeGpu::Calls FakeGpu::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<GpuDeviceInfo> FakeGpu::defaultDevice() {
    std::lock_guard lock(mutex_);
    ++calls_.defaultDevice;
    return device_;
}

GpuStatistics FakeGpu::statistics() {
    std::lock_guard lock(mutex_);
    ++calls_.statistics;
    // Each call takes one queued value, which becomes the current one; after queueing A and B,
    // calls return A, B, B and so on.
    if (!pending_.empty()) {
        statistics_ = pending_.front();
        pending_.pop_front();
    }
    return statistics_;
}

std::int64_t FakeGpu::wiredLimitMB() {
    std::lock_guard lock(mutex_);
    ++calls_.wiredLimitMB;
    return wiredLimitMB_;
}

}  // namespace platform::testing

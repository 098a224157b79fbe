#pragma once
// A scriptable Gpu: a device or none, statistics (also in sequence) and the wired limit.
// Put it in place with platform::ScopedOverride<platform::Gpu>.
#include "platform/gpu.h"

#include <deque>
#include <mutex>

namespace platform::testing {

class FakeGpu : public Gpu {
public:
    struct Calls {
        int defaultDevice = 0, statistics = 0, wiredLimitMB = 0;
    };

    // No device unless set.
    void setDevice(std::optional<GpuDeviceInfo> device);
    void setStatistics(GpuStatistics statistics);
    // The next calls of statistics() take these in turn; after the last, it stays.
    void queueStatistics(std::initializer_list<GpuStatistics> sequence);
    void setWiredLimitMB(std::int64_t mb);
    Calls calls() const;

    std::optional<GpuDeviceInfo> defaultDevice() override;
    GpuStatistics statistics() override;
    std::int64_t wiredLimitMB() override;

private:
    mutable std::mutex mutex_;
    Calls calls_;
    std::optional<GpuDeviceInfo> device_;
    GpuStatistics statistics_;
    std::deque<GpuStatistics> pending_;
    std::int64_t wiredLimitMB_ = 0;
};

}  // namespace platform::testing

#pragma once
// A scripted list of running applications with one active (frontmost) application.
// Put it in place with platform::ScopedOverride<platform::RunningApplications>.
#include "platform/running_apps.h"

#include <map>
#include <mutex>
#include <vector>

namespace platform::testing {

class FakeRunningApps final : public RunningApplications {
public:
    void setApps(std::vector<RunningApplication> apps);
    void add(RunningApplication app);
    void remove(std::int32_t pid);
    // Makes the application of `pid` the active one (every other inactive); none: no active one.
    void setActive(std::optional<std::int32_t> pid);
    // Puts a process (for example an application's child) in an application unit.
    void setScope(std::int32_t pid, std::string unit);
    int listCount() const;

    std::vector<RunningApplication> list() override;
    std::optional<std::string> applicationScope(std::int32_t pid) override;

private:
    mutable std::mutex mutex_;
    std::vector<RunningApplication> apps_;
    std::map<std::int32_t, std::string> scopes_;
    int lists_ = 0;
};

}  // namespace platform::testing

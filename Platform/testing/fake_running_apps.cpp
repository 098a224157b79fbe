/*
 * A scripted list of running applications behind one mutex; setActive rewrites every application's
 * active flag, and applicationScope checks explicit scopes before the applications' own units.
 */
#include "Platform/testing/fake_running_apps.h"

#include <algorithm>

namespace platform::testing {

void FakeRunningApps::setApps(std::vector<RunningApplication> apps) {
    std::lock_guard lock(mutex_);
    apps_ = std::move(apps);
}

void FakeRunningApps::add(RunningApplication app) {
    std::lock_guard lock(mutex_);
    apps_.push_back(std::move(app));
}

void FakeRunningApps::remove(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    std::erase_if(apps_, [&](const RunningApplication& a) { return a.pid == pid; });
}

void FakeRunningApps::setActive(std::optional<std::int32_t> pid) {
    std::lock_guard lock(mutex_);
    // With no pid, every application becomes inactive. With a pid that no application has, none is
    // active; if several entries share the pid, all of them become active.
    for (auto& app : apps_) app.isActive = pid && app.pid == *pid;
}

void FakeRunningApps::setScope(std::int32_t pid, std::string unit) {
    std::lock_guard lock(mutex_);
    scopes_[pid] = std::move(unit);
}

int FakeRunningApps::listCount() const {
    std::lock_guard lock(mutex_);
    return lists_;
}

std::vector<RunningApplication> FakeRunningApps::list() {
    std::lock_guard lock(mutex_);
    // Each call is counted and returns a copy, so later changes do not alter a list already
    // returned.
    ++lists_;
    return apps_;
}

std::optional<std::string> FakeRunningApps::applicationScope(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // A scope set with setScope wins over the application's own unit; an application with an empty
    // scopeUnit gives none.
    if (auto it = scopes_.find(pid); it != scopes_.end()) return it->second;
    for (const auto& app : apps_)
        if (app.pid == pid && !app.scopeUnit.empty()) return app.scopeUnit;
    return std::nullopt;
}

}  // namespace platform::testing

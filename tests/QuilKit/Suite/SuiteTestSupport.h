#pragma once
// Shared pieces of the suite-layer tests: a recording launcher, hand-driven clocks and a
// main-actor queue bound for the test's lifetime.
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Suite/QuilSuiteApp.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace suite_test {

class RecordingLauncher final : public quil::QuilSuiteAppLauncher {
public:
    struct Call {
        std::filesystem::path entry;
        bool activate;
        bool operator==(const Call&) const = default;
    };
    bool accept = true;

    bool open(const std::filesystem::path& desktopEntry, bool activate) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({desktopEntry, activate});
        return accept;
    }
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// A steady clock that moves only when told, with a main-actor queue on it bound for the guard's life.
class ManualMainActor {
public:
    ManualMainActor()
        : queue_(std::make_shared<quil::QuilMainActorQueue>([this] { return now_; })), binding_(queue_) {}

    void advance(std::chrono::steady_clock::duration by) { now_ += by; }
    std::size_t runReady() { return queue_->runReady(); }
    quil::QuilMainActorQueue& queue() { return *queue_; }

private:
    std::chrono::steady_clock::time_point now_{};
    std::shared_ptr<quil::QuilMainActorQueue> queue_;
    quil::QuilScopedMainActorBinding binding_;
};

// A wall clock that moves only when told.
struct ManualWallClock {
    std::chrono::system_clock::time_point now =
        std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) + std::chrono::hours(9) + std::chrono::minutes(30);
    std::function<std::chrono::system_clock::time_point()> function() {
        return [this] { return now; };
    }
};

// Writes a desktop entry "com.nivaro.<app>.desktop" in `folder`, optionally starting `program`.
void writeDesktopEntry(const std::filesystem::path& folder, quil::QuilSuiteApp app,
                       const std::filesystem::path& program = "/usr/bin/true");

void writeExecutable(const std::filesystem::path& file, const std::string& script);

}  // namespace suite_test

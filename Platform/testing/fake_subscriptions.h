#pragma once
// Callbacks registered with a fake watch or stream, fired on the test's own thread.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::testing {

template <class... Args>
class FakeSubscriptions {
public:
    struct Entry {
        std::recursive_mutex mutex;  // recursive: a callback may stop its own subscription
        std::function<void(Args...)> callback;
        bool stopped = false;
    };

    std::shared_ptr<Entry> add(std::function<void(Args...)> callback) {
        auto entry = std::make_shared<Entry>();
        entry->callback = std::move(callback);
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
        return entry;
    }

    // After this returns no callback of the entry runs (a running one on another thread is waited for).
    static void stop(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(entry->mutex);
        entry->stopped = true;
    }

    void fire(Args... args) {
        std::vector<std::shared_ptr<Entry>> live;
        {
            std::lock_guard lock(mutex_);
            live = entries_;
        }
        for (auto& entry : live) {
            std::lock_guard lock(entry->mutex);
            if (!entry->stopped) entry->callback(args...);
        }
    }

    int active() {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
            std::lock_guard entryLock(e->mutex);
            return e->stopped;
        });
        return static_cast<int>(entries_.size());
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform::testing

#pragma once
// Blocking work that an object of the main actor runs off it, one thread per piece of work. The
// owner stops and joins every thread in its destructor: each piece receives a stop token and
// should give up promptly when asked.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quil {

class QuilBackgroundTasks {
public:
    QuilBackgroundTasks() = default;
    ~QuilBackgroundTasks();
    QuilBackgroundTasks(const QuilBackgroundTasks&) = delete;
    QuilBackgroundTasks& operator=(const QuilBackgroundTasks&) = delete;

    void start(std::function<void(std::stop_token)> work);

    // Threads that have not finished yet.
    std::size_t runningCount();

private:
    struct Task {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    void joinFinished();  // with the mutex held

    std::mutex mutex_;
    std::list<Task> tasks_;
};

}  // namespace quil

#include "QuilKit/AI/QuilBackgroundTasks.h"

namespace quil {

QuilBackgroundTasks::~QuilBackgroundTasks() {
    std::list<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) task.thread.request_stop();
    // Each jthread joins as the list goes.
}

void QuilBackgroundTasks::start(std::function<void(std::stop_token)> work) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    joinFinished();
    tasks_.push_back({finished, std::jthread([finished, work = std::move(work)](std::stop_token stop) {
                          try {
                              work(stop);
                          } catch (...) {
                              // The work reports its own failures; one that escapes must not end the process.
                          }
                          finished->store(true);
                      })});
}

std::size_t QuilBackgroundTasks::runningCount() {
    std::lock_guard lock(mutex_);
    joinFinished();
    return tasks_.size();
}

void QuilBackgroundTasks::joinFinished() {
    tasks_.remove_if([](const Task& task) { return task.finished->load(); });
}

}  // namespace quil

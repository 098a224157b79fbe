#pragma once
// Blocking work that an object of the main actor runs off it, one thread per piece of work. The
// owner stops and joins every thread in its destructor: each piece receives a stop token and
// should give up promptly when asked.
#include "QuilKit/Foundation/QuilMainActor.h"

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <variant>

namespace quil {

// What a piece of work gave: its value, or what it threw.
template <class T>
using QuilOutcome = std::variant<T, std::exception_ptr>;

class QuilBackgroundTasks {
public:
    QuilBackgroundTasks() = default;
    ~QuilBackgroundTasks();
    QuilBackgroundTasks(const QuilBackgroundTasks&) = delete;
    QuilBackgroundTasks& operator=(const QuilBackgroundTasks&) = delete;

    void start(std::function<void(std::stop_token)> work);

    // Runs `work` on a thread of its own, then `then` with its outcome on the main actor, unless
    // the work was stopped or `alive` has gone by the time `then` would run.
    template <class T>
    void startThenOnMainActor(std::weak_ptr<void> alive, std::function<T(std::stop_token)> work,
                              std::function<void(QuilOutcome<T>)> then);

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

template <class T>
void QuilBackgroundTasks::startThenOnMainActor(std::weak_ptr<void> alive, std::function<T(std::stop_token)> work,
                                               std::function<void(QuilOutcome<T>)> then) {
    start([alive = std::move(alive), work = std::move(work), then = std::move(then)](std::stop_token stop) {
        std::optional<QuilOutcome<T>> outcome;
        try {
            outcome.emplace(std::in_place_index<0>, work(stop));
        } catch (...) {
            outcome.emplace(std::in_place_index<1>, std::current_exception());
        }
        if (stop.stop_requested()) return;
        QuilMainActor::post([alive, then, outcome = std::move(*outcome)] {
            if (!alive.expired()) then(outcome);
        });
    });
}

}  // namespace quil

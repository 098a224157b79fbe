#include "Hivelo/ViewModel/QtMainActorScheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace hivelo {

QtMainActorScheduler::QtMainActorScheduler() : receiver_(std::make_unique<QObject>()) {
    // Linux runs idle-priority threads (SCHED_IDLE) only with a small share of a busy processor.
    backgroundPool_.setThreadPriority(QThread::IdlePriority);
    backgroundPool_.setMaxThreadCount(1);
}

QtMainActorScheduler::~QtMainActorScheduler() {
    pool_.waitForDone();
    backgroundPool_.waitForDone();
}

void QtMainActorScheduler::post(Job job) {
    if (!job) return;
    QMetaObject::invokeMethod(receiver_.get(), std::move(job), Qt::QueuedConnection);
}

ScheduledJob QtMainActorScheduler::postAfter(std::chrono::nanoseconds delay, Job job) {
    ScheduledJob handle = ScheduledJob::make();
    if (!job) return handle;
    // Timers have millisecond steps; a wait is never cut short by rounding.
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds::zero()));
    auto arm = [receiver = receiver_.get(), milliseconds, handle, job = std::move(job)]() mutable {
        QTimer::singleShot(milliseconds, receiver, [handle, job = std::move(job)] {
            if (!handle.isCancelled()) job();
        });
    };
    // A timer belongs to the thread that starts it: start it on the main actor's.
    if (QThread::currentThread() == receiver_->thread()) arm();
    else post(std::move(arm));
    return handle;
}

void QtMainActorScheduler::runDetached(TaskPriority priority, Job work) {
    if (!work) return;
    switch (priority) {
        case TaskPriority::userInitiated: pool_.start(std::move(work), 1); break;
        case TaskPriority::utility: pool_.start(std::move(work), 0); break;
        case TaskPriority::background: backgroundPool_.start(std::move(work)); break;
    }
}

std::chrono::system_clock::time_point QtMainActorScheduler::now() const { return std::chrono::system_clock::now(); }

}  // namespace hivelo

#pragma once
// The main actor on the Qt event loop: jobs run on the thread that created the scheduler (the
// GUI thread), delays are single-shot timers there, and detached work runs on two worker
// pools, one of them at idle priority for background work.
#include "Hivelo/ViewModel/MainActorScheduler.h"

#include <QThreadPool>

#include <memory>

class QObject;

namespace hivelo {

class QtMainActorScheduler final : public MainActorScheduler {
public:
    // Create it on the thread whose event loop is the main actor.
    QtMainActorScheduler();
    // Waits for the detached work; jobs still queued for the main actor are dropped.
    ~QtMainActorScheduler() override;
    QtMainActorScheduler(const QtMainActorScheduler&) = delete;
    QtMainActorScheduler& operator=(const QtMainActorScheduler&) = delete;

    void post(Job job) override;
    ScheduledJob postAfter(std::chrono::nanoseconds delay, Job job) override;
    void runDetached(TaskPriority priority, Job work) override;
    std::chrono::system_clock::time_point now() const override;

private:
    // Receives the jobs on the main actor's thread; deleting it drops what is still queued.
    std::unique_ptr<QObject> receiver_;
    QThreadPool pool_;
    QThreadPool backgroundPool_;
};

}  // namespace hivelo

/*
 * Tests KernelPressureEventObserver, which subscribes to the platform's pressure-event stream,
 * maps each event's bits to normal, warning or critical and calls back only on a change. A rise is
 * reported at once. A fall is reported only by an event arriving at least the debounce after the
 * last report, and a fall refused earlier is not reported later on its own. A fake source and a
 * hand-moved clock drive most tests; the last uses the Linux source with a scripted level to show
 * the callback runs on the source's thread.
 */
#include "HiveloCore/Memory/KernelPressureEventObserver.h"
#include "Platform/src/linux/pressure_events.h"
#include "Platform/testing/fake_pressure_source.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using hivelo::KernelPressureEventObserver;
using hivelo::MemoryPressureLevel;
using platform::testing::FakePressureSource;
using namespace std::chrono_literals;

namespace {

constexpr auto N = MemoryPressureLevel::normal;
constexpr auto W = MemoryPressureLevel::warning;
constexpr auto C = MemoryPressureLevel::critical;

// Normal also serves as the fallback after the switch.
unsigned eventsFor(MemoryPressureLevel level) {
    switch (level) {
        case MemoryPressureLevel::critical: return platform::kPressureEventCritical;
        case MemoryPressureLevel::warning: return platform::kPressureEventWarning;
        case MemoryPressureLevel::normal: break;
    }
    return platform::kPressureEventNormal;
}

// A clock the test moves by hand, in seconds from an arbitrary origin.
struct ManualClock {
    // Starts at 1000 s and moves only when a test sets it.
    double seconds = 1000;
    // The lambda captures this, so the clock must outlive every observer given it; each call reads
    // the current seconds.
    KernelPressureEventObserver::Clock function() {
        return [this] {
            return std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
        };
    }
};

class PressureObserverTest : public ::testing::Test {
protected:
    FakePressureSource source_;
    // Declared after source_, so it is removed before the fake is destroyed.
    platform::ScopedOverride<platform::PressureEvents> guard_{source_};
    ManualClock clock_;
    std::vector<MemoryPressureLevel> reported_;
};

}  // namespace

TEST_F(PressureObserverTest, RisesAtOnceFallsOnlyAfterTheDebounce) {
    struct Step {
        double at;  // seconds since the scenario began
        MemoryPressureLevel kernel;
        std::optional<MemoryPressureLevel> reported;
    };
    // 1.99 s after a critical report a warning is dropped and at 2.0 s one is reported, so the
    // boundary is inclusive. A dropped fall leaves the remembered level unchanged: critical at 5 s
    // is then no change, and warning at 6 s is a fall 6 s after the report. A rise restarts the
    // wait: normal 0.1 s after the rise at 2.1 s is dropped.
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    } scenarios[] = {
        {"rises are reported however recent the last report",
         {{0, W, W}, {0.1, C, C}}},
        {"normal straight to critical", {{0, C, C}}},
        {"critical to warning waits for the debounce, then a later event reports it",
         {{0, C, C}, {1.0, W, std::nullopt}, {1.99, W, std::nullopt}, {2.0, W, W}}},
        {"warning to normal likewise",
         {{0, W, W}, {1.5, N, std::nullopt}, {3.0, N, N}}},
        {"repeats and a first normal are never reported",
         {{0, N, std::nullopt}, {0.5, W, W}, {10, W, std::nullopt}, {20, W, std::nullopt}}},
        {"a dropped change is not postponed: the old level stays",
         {{0, C, C}, {1, N, std::nullopt}, {5, C, std::nullopt}, {6, W, W}}},
        {"a rise right after a debounced fall",
         {{0, C, C}, {2, W, W}, {2.1, C, C}, {2.2, N, std::nullopt}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A fresh observer per scenario, on the shared clock, with origin marking the scenario's
        // start.
        KernelPressureEventObserver observer(2.0, clock_.function());
        std::vector<MemoryPressureLevel> reported;
        observer.start([&](MemoryPressureLevel level) { reported.push_back(level); });
        double origin = clock_.seconds;
        for (const auto& step : scenario.steps) {
            clock_.seconds = origin + step.at;
            std::size_t before = reported.size();
            source_.emit(eventsFor(step.kernel));
            if (step.reported) {
                // ASSERT stops before reported.back() is read when no report was added.
                ASSERT_EQ(reported.size(), before + 1) << "at " << step.at;
                EXPECT_EQ(reported.back(), *step.reported) << "at " << step.at;
            } else {
                EXPECT_EQ(reported.size(), before) << "at " << step.at;
            }
        }
        // Keeps the shared clock moving forward between scenarios.
        clock_.seconds += 100;
    }
}

TEST_F(PressureObserverTest, EventBitsAndTheDebounceFloor) {
    // No bits read as normal; with several bits set the highest level wins.
    EXPECT_EQ(KernelPressureEventObserver::levelFromEvents(0), N);
    EXPECT_EQ(KernelPressureEventObserver::levelFromEvents(platform::kPressureEventNormal), N);
    EXPECT_EQ(KernelPressureEventObserver::levelFromEvents(platform::kPressureEventWarning), W);
    EXPECT_EQ(KernelPressureEventObserver::levelFromEvents(platform::kPressureEventWarning | platform::kPressureEventCritical), C);

    // Requests under 0.25 s, negative or NaN become 0.25 s.
    EXPECT_DOUBLE_EQ(KernelPressureEventObserver(0.1).debounceSeconds(), 0.25);
    EXPECT_DOUBLE_EQ(KernelPressureEventObserver(-3).debounceSeconds(), 0.25);
    EXPECT_DOUBLE_EQ(KernelPressureEventObserver(std::nan("")).debounceSeconds(), 0.25);
    EXPECT_DOUBLE_EQ(KernelPressureEventObserver(2).debounceSeconds(), 2.0);

    // A requested 0.1 s acts as 0.25 s.
    KernelPressureEventObserver observer(0.1, clock_.function());
    observer.start([&](MemoryPressureLevel level) { reported_.push_back(level); });
    source_.emit(eventsFor(C));
    clock_.seconds += 0.2;
    // 0.2 s after the critical report this fall is dropped; the next, 0.25 s after, is reported.
    source_.emit(eventsFor(N));
    clock_.seconds += 0.05;
    source_.emit(eventsFor(N));
    EXPECT_EQ(reported_, (std::vector<MemoryPressureLevel>{C, N}));

    // An unbounded debounce never lets a fall through, and does not overflow.
    KernelPressureEventObserver patient(INFINITY, clock_.function());
    std::vector<MemoryPressureLevel> got;
    // Detaches the first observer's stream, so the events below reach only patient.
    observer.stop();
    patient.start([&](MemoryPressureLevel level) { got.push_back(level); });
    source_.emit(eventsFor(C));
    // 1e9 s later the fall is still refused.
    clock_.seconds += 1e9;
    source_.emit(eventsFor(W));
    EXPECT_EQ(got, std::vector<MemoryPressureLevel>{C});
}

TEST_F(PressureObserverTest, StartTwiceKeepsTheFirstCallbackAndStateSurvivesARestart) {
    KernelPressureEventObserver observer(2.0, clock_.function());
    std::vector<MemoryPressureLevel> first, second, third;
    observer.start([&](MemoryPressureLevel l) { first.push_back(l); });
    observer.start([&](MemoryPressureLevel l) { second.push_back(l); });
    // The second start neither subscribes again nor replaces the callback.
    EXPECT_EQ(source_.startCalls(), 1);
    source_.emit(eventsFor(C));
    EXPECT_EQ(first, std::vector<MemoryPressureLevel>{C});
    EXPECT_TRUE(second.empty());

    // stop detaches the stream but keeps the remembered level and last report time, as the events
    // after the restart show.
    observer.stop();
    EXPECT_FALSE(observer.isStarted());
    EXPECT_EQ(source_.activeStreams(), 0);
    source_.emit(eventsFor(W));  // nobody listens
    observer.start([&](MemoryPressureLevel l) { third.push_back(l); });
    source_.emit(eventsFor(C));  // the remembered level is still critical: not a change
    clock_.seconds += 0.5;
    source_.emit(eventsFor(W));  // the last report (at the first critical) is only 0.5 s old
    clock_.seconds += 2;
    // 2.5 s after the last report the fall goes through, to the new callback only.
    source_.emit(eventsFor(W));
    EXPECT_EQ(first, std::vector<MemoryPressureLevel>{C});
    EXPECT_EQ(third, std::vector<MemoryPressureLevel>{W});
}

TEST_F(PressureObserverTest, NothingReachesAReleasedObserver) {
    int calls = 0;
    {
        KernelPressureEventObserver observer(2.0, clock_.function());
        observer.start([&](MemoryPressureLevel) { ++calls; });
        EXPECT_EQ(source_.activeStreams(), 1);
    }
    // Destroying the observer ends its stream, so a later event calls nothing.
    EXPECT_EQ(source_.activeStreams(), 0);
    source_.emit(eventsFor(C));
    EXPECT_EQ(calls, 0);
}

TEST_F(PressureObserverTest, FailedStartCanBeRetriedAndTheCallbackMayStopTheObserver) {
    KernelPressureEventObserver observer(2.0, clock_.function());
    source_.setStartFails(true);
    // The failed start leaves the observer stopped; the next start, with a new callback,
    // subscribes.
    observer.start([](MemoryPressureLevel) {});
    EXPECT_FALSE(observer.isStarted());
    source_.setStartFails(false);

    // The lock is not held while the callback runs, so it may call back into the observer.
    observer.start([&](MemoryPressureLevel level) {
        reported_.push_back(level);
        EXPECT_TRUE(observer.isStarted());
        observer.stop();
    });
    // The warning is reported and the callback stops the observer, so the critical after it
    // reaches no one.
    source_.emit(eventsFor(W));
    source_.emit(eventsFor(C));
    EXPECT_EQ(reported_, std::vector<MemoryPressureLevel>{W});
    EXPECT_FALSE(observer.isStarted());
}

TEST(PressureObserverRealSource, ReportsOnTheSourcesOwnThread) {
    // The Linux source with a scripted level, so no real pressure is needed.
    std::atomic<int> readings{0};
    platform::LinuxPressureOptions options;
    // With no file to read, levels come only from readLevel, polled every 1 ms.
    options.psiFile = "/nonexistent/pressure";
    options.pollInterval = 1ms;
    // The first three readings give one level and every later one another, so one change is
    // reported, as critical.
    options.readLevel = [&] { return readings++ < 3 ? 1 : 4; };
    platform::LinuxPressureEvents source(options);
    platform::ScopedOverride<platform::PressureEvents> guard(source);

    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<MemoryPressureLevel, std::thread::id>> got;
    {
        // No clock is passed here, unlike the other tests.
        KernelPressureEventObserver observer(2.0);
        observer.start([&](MemoryPressureLevel level) {
            std::lock_guard lock(m);
            got.emplace_back(level, std::this_thread::get_id());
            cv.notify_all();
        });
        // Declared after observer, so this lock is released before the observer is destroyed at
        // the end of the block.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return !got.empty(); }));
    }
    std::lock_guard lock(m);
    // Once the observer is gone, exactly one report has arrived, since the level never changed
    // again.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, C);
    // The callback ran on a thread other than the test's.
    EXPECT_NE(got[0].second, std::this_thread::get_id());
}

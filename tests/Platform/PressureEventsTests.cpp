/*
 * Checks the Linux memory-pressure event source from level mapping through delivery, stopping and
 * kernel-trigger availability, and also checks the fake source used elsewhere. `Collector` gathers
 * each delivered event together with the id of the thread that delivered it, under one mutex, and
 * wakes waiting tests through a condition variable. `scripted` builds options whose `readLevel`
 * returns levels from a fixed script and counts every reading in a shared atomic. The tests
 * compare that count and the collected events before and after `stop` to see whether polling has
 * ended.
 */
#include "Platform/src/linux/pressure_events.h"
#include "Platform/testing/fake_pressure_source.h"
#include "Platform/testing/test_support.h"
#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Collects events from another thread and lets the test wait for a number of them.
class Collector {
public:
    // Event and thread id are appended under the same lock, so both vectors always have the same
    // length; `notify_all` wakes any `waitFor` whose count may now be reached.
    void add(unsigned events) {
        std::lock_guard lock(mutex_);
        events_.push_back(events);
        threads_.push_back(std::this_thread::get_id());
        cv_.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is rechecked under the lock, so events that arrived before the wait began
        // still count. It returns false after 5 s, so an `ASSERT` fails instead of hanging.
        return cv_.wait_for(lock, 5s, [&] { return events_.size() >= count; });
    }
    std::vector<unsigned> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<unsigned> events_;
    std::vector<std::thread::id> threads_;
};

// Levels handed out one per reading; the last one repeats.
LinuxPressureOptions scripted(std::vector<int> levels, std::atomic<int>& readings) {
    LinuxPressureOptions o;
    // A path that does not exist runs the plain poll alone, as the stop test below also shows,
    // with 1 ms between readings.
    o.psiFile = "/nonexistent/pressure";
    o.pollInterval = 1ms;
    o.readLevel = [levels = std::move(levels), &readings] {
        // Each call takes the next index atomically and clamps it to the last entry. With levels
        // {4, 1}, the fourth reading gets i = 3 and index 1, so it returns 1. `levels` must not be
        // empty, because `size() - 1` would wrap.
        int i = readings++;
        return levels[std::min<std::size_t>(static_cast<std::size_t>(i), levels.size() - 1)];
    };
    return o;
}

}  // namespace

TEST(PressureEvents, LevelsMapToEventBits) {
    struct {
        int level;
        unsigned events;
    } cases[] = {{1, kPressureEventNormal}, {0, kPressureEventNormal}, {-5, kPressureEventNormal},
                 {2, kPressureEventWarning}, {3, kPressureEventWarning}, {4, kPressureEventCritical},
                 {9, kPressureEventCritical}};
    // The cases show the bands: any level up to 1 (including 0 and negatives) is normal, 2–3 is
    // warning, and 4 and above is critical.
    for (const auto& c : cases) EXPECT_EQ(pressureEventForLevel(c.level), c.events) << c.level;
}

TEST(PressureEvents, DeliversOnlyChangesOnItsOwnThread) {
    std::atomic<int> readings{0};
    Collector collector;
    // Readings 1,1,2,3,4,4,1,0,7 give bands N,N,W,W,C,C,N,N,C. Only changes are delivered: W, C,
    // N, C, which is four events. The repeats, and the first reading that matches the starting
    // normal, deliver nothing.
    LinuxPressureEvents source(scripted({1, 1, 2, 3, 4, 4, 1, 0, 7}, readings));
    auto stream = source.start([&](unsigned e) { collector.add(e); });
    ASSERT_TRUE(stream);
    ASSERT_TRUE(collector.waitFor(4));
    stream->stop();
    EXPECT_EQ(collector.events(), (std::vector<unsigned>{kPressureEventWarning, kPressureEventCritical,
                                                         kPressureEventNormal, kPressureEventCritical}));
    // Every delivery must come from a thread other than the test's own.
    for (auto id : collector.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(PressureEvents, StopJoinsSoNothingRunsAfterIt) {
    std::atomic<int> readings{0};
    std::atomic<int> delivered{0};
    std::vector<int> flapping;
    // Alternating 1 and 4 changes the band on every reading, so deliveries keep coming until the
    // stream stops.
    for (int i = 0; i < 1000; ++i) flapping.push_back(i % 2 ? 4 : 1);
    LinuxPressureEvents source(scripted(flapping, readings));
    auto stream = source.start([&](unsigned) { ++delivered; });
    ASSERT_TRUE(stream);
    while (delivered < 3) std::this_thread::sleep_for(1ms);
    stream->stop();
    // Once `stop` has returned, neither readings nor deliveries may advance during the next 20 ms,
    // which shows the polling thread has finished.
    int readingsAtStop = readings, deliveredAtStop = delivered;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(readings, readingsAtStop);
    EXPECT_EQ(delivered, deliveredAtStop);
    stream.reset();  // a second stop is harmless
}

TEST(PressureEvents, CallbackMayStopItsOwnStream) {
    std::atomic<int> readings{0};
    Collector collector;
    std::mutex m;
    std::unique_ptr<PressureEventStream> stream;
    LinuxPressureEvents source(scripted({4, 1, 4, 1, 4, 1}, readings));
    {
        std::lock_guard lock(m);
        // The callback takes `m`, which the test holds until `stream` is assigned, so `stream` is
        // never null inside it. Stopping from the callback must end delivery after this first
        // event.
        stream = source.start([&](unsigned e) {
            std::lock_guard lock(m);
            stream->stop();
            collector.add(e);
        });
    }
    ASSERT_TRUE(collector.waitFor(1));
    std::this_thread::sleep_for(20ms);
    // Taking `m` keeps a late callback from touching `stream` while the test reads the result and
    // resets it.
    std::lock_guard lock(m);
    EXPECT_EQ(collector.events().size(), 1u);
    stream.reset();
}

TEST(PressureEvents, StopWakesThePollInsteadOfWaitingItOut) {
    // 30 s between readings: a stop that waited for the poll would take that long. With the
    // kernel trigger installed (where the kernel allows it) and with the plain poll alone.
    for (const char* psiFile : {"/proc/pressure/memory", "/nonexistent/pressure"}) {
        LinuxPressureOptions o;
        o.psiFile = psiFile;
        o.pollInterval = 30s;
        LinuxPressureEvents source(o);
        auto stream = source.start([](unsigned) {});
        ASSERT_TRUE(stream) << psiFile;
        std::this_thread::sleep_for(100ms);  // into the poll
        // With 30 s between readings, `stop` must return within `elapsed::kPromptSeconds` for both
        // the trigger file and the missing file, so it has to wake the wait.
        EXPECT_LT(elapsed::secondsTaken([&] { stream->stop(); }), elapsed::kPromptSeconds) << psiFile;
    }
}

TEST(PressureEvents, KernelTriggerWhereTheKernelAllowsIt) {
    // A missing pressure file never reports a usable trigger. The positive check runs only as
    // root, where installing one is allowed.
    EXPECT_FALSE(LinuxPressureEvents::kernelTriggerAvailable("/nonexistent/pressure"));
    if (access("/proc/pressure/memory", F_OK) != 0) GTEST_SKIP() << "no PSI on this kernel";
    // Unprivileged triggers depend on the kernel's version and settings; root may always.
    if (geteuid() != 0) GTEST_SKIP() << "whether a user may install a PSI trigger depends on the kernel";
    EXPECT_TRUE(LinuxPressureEvents::kernelTriggerAvailable());
}

TEST(PressureEvents, FakeDeliversToRunningStreamsOnly) {
    platform::testing::FakePressureSource fake;
    std::vector<unsigned> got;
    auto stream = fake.start([&](unsigned e) { got.push_back(e); });
    // Level 4 reaches the running stream as critical. The warning emitted after `stop` is dropped,
    // and no stream is left active.
    fake.emitLevel(4);
    stream->stop();
    fake.emit(kPressureEventWarning);
    EXPECT_EQ(got, std::vector<unsigned>{kPressureEventCritical});
    EXPECT_EQ(fake.activeStreams(), 0);
    fake.setStartFails(true);
    // With `setStartFails` set, `start` returns an empty pointer. The failed call still counts,
    // which makes two calls.
    EXPECT_FALSE(fake.start([](unsigned) {}));
    EXPECT_EQ(fake.startCalls(), 2);
}

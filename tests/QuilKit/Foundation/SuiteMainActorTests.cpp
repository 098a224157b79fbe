#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Suite/SuiteTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quil;
using namespace std::chrono_literals;

TEST(SuiteMainActor, JobsRunByDueTimeThenPostingOrder) {
    suite_test::ManualMainActor actor;
    std::vector<std::string> ran;
    QuilMainActor::postAfter(350ms, [&] { ran.push_back("delayed"); });
    QuilMainActor::post([&] {
        ran.push_back("first");
        QuilMainActor::post([&] { ran.push_back("posted by a job"); });
    });
    QuilMainActor::post([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty()) << "posting never runs the job inside the call";

    EXPECT_EQ(actor.runReady(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "posted by a job"}));
    actor.advance(349ms);
    EXPECT_EQ(actor.runReady(), 0u);
    actor.advance(1ms);
    EXPECT_EQ(actor.runReady(), 1u);
    EXPECT_EQ(ran.back(), "delayed");
}

TEST(SuiteMainActor, UnboundJobsWaitInTheDefaultQueue) {
    auto& queue = QuilMainActor::defaultQueue();
    queue.runReady();
    bool ran = false;
    std::thread poster([&] { QuilMainActor::postAfter(20ms, [&] { ran = true; }); });
    poster.join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queue.runUntil([&] { return ran; }, 5s));
    EXPECT_FALSE(queue.runUntil([] { return false; }, 10ms)) << "gives up after its time-out";
}

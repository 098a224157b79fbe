/*
 * Exercises the session-bus notification layer: the sender-uid check, bus-name derivation,
 * behaviour with no bus, signal delivery and filtering by name, ending subscriptions (including
 * from inside a handler), delivery from a sender that exits at once, name ownership, and the
 * fake's matching check. Tests that need a real bus start with REQUIRE_SESSION_BUS, and their
 * signal names get a pid suffix so concurrent runs on one bus stay apart. Inbox is how the test
 * thread awaits asynchronous delivery: handlers append under its mutex on the bus thread, and
 * waitFor blocks until enough items arrived or a timeout passes.
 */
#include "Platform/src/linux/notifications.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace platform;
using platform::testing::FakeNotifications;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// GTEST_SKIP returns from the enclosing function, so this macro only skips when used directly in a
// TEST body, not inside a helper; it checks only that the variable is set, not that the bus
// answers.
#define REQUIRE_SESSION_BUS()                                                                  \
    do {                                                                                       \
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))                                          \
            GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset); run under dbus-run-session"; \
    } while (0)

// Collects what a handler receives on the bus thread.
struct Inbox {
    // Guards items, which the bus thread appends to while the test thread reads size or waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::optional<std::string>>> items;

    // The returned lambda captures this, so the Inbox must outlive every subscription holding it,
    // or a late signal would write into a destroyed object.
    Notifications::Handler handler() {
        return [this](const std::string& name, const std::optional<std::string>& object) {
            std::lock_guard lock(mutex);
            items.emplace_back(name, object);
            // Notifying while still holding the lock is fine here; waiters wake and recheck the
            // count once the lock is released.
            changed.notify_all();
        };
    }
    // Returns false on timeout; the predicate is checked before the first wait and after each
    // wakeup, so items that arrived earlier and spurious wakeups are both handled, and more than
    // count items also satisfies it.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return items.size() >= count; });
    }
    // Locks because a handler may be appending at the same moment.
    std::size_t size() {
        std::lock_guard lock(mutex);
        return items.size();
    }
};

// A unique name per test run, so parallel test processes on one bus never hear each other.
std::string uniqueName(const std::string& base) { return base + ".t" + std::to_string(::getpid()); }

}  // namespace

// Acceptance needs a known sender equal to our own uid: root is accepted only when we are root
// too, and a missing sender uid is always refused.
TEST(Notifications, SenderCheckAcceptsOnlyOurOwnUid) {
    struct Case {
        std::optional<uid_t> sender;
        uid_t own;
        bool accepted;
    } cases[] = {
        {1000, 1000, true},
        {0, 0, true},
        {1001, 1000, false},
        {0, 1000, false},  // not even root may speak for us
        {std::nullopt, 1000, false},  // the bus could not say who sent it
    };
    // Each case is checked on its own, so one failing row does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(acceptNotificationSender(c.sender, c.own), c.accepted);
}

// The derived name lower-cases the application name whatever its original case.
TEST(Notifications, BusNamesAreLowerCased) {
    EXPECT_EQ(suiteBusName("Hivelo"), "com.nivaro.hivelo");
    EXPECT_EQ(suiteBusName("VARNOK"), "com.nivaro.varnok");
}

// With the address unset and XDG_RUNTIME_DIR pointing at an empty temporary folder, no bus can be
// found, so every operation fails softly: post and claimName return false, observe returns null
// and fills the reason string, and no name reads as owned.
TEST(Notifications, WithoutASessionBusNothingIsPostedAndObservingFails) {
    TempDir runtime;
    ScopedEnv noAddress("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv noRuntimeBus("XDG_RUNTIME_DIR", runtime.path().string());
    SessionBusNotifications bus;
    EXPECT_FALSE(bus.post("com.nivaro.suite.command.hivelo"));
    std::string whyNot;
    EXPECT_EQ(bus.observe("com.nivaro.suite.command.hivelo", [](auto&, auto&) {}, &whyNot), nullptr);
    EXPECT_FALSE(whyNot.empty());
    EXPECT_FALSE(bus.isNameOwned("com.nivaro.hivelo"));
    EXPECT_FALSE(bus.claimName("com.nivaro.hivelo"));
}

TEST(Notifications, SignalsReachObserversOfTheirNameOnly) {
    REQUIRE_SESSION_BUS();
    // Receivers here have heard everything before the sender goes: no need to linger.
    SessionBusNotifications sender(0ms), receiver(0ms);
    const std::string wanted = uniqueName("com.nivaro.suite.command.hivelo");
    const std::string other = uniqueName("com.nivaro.suite.command.varnok");
    Inbox inbox, otherInbox;
    // Two subscriptions on one connection for different names; the second inbox staying empty
    // shows signals are matched by name rather than handed to every observer on the connection.
    auto subscription = receiver.observe(wanted, inbox.handler());
    auto otherSubscription = receiver.observe(other, otherInbox.handler());
    ASSERT_TRUE(subscription);
    ASSERT_TRUE(otherSubscription);

    ASSERT_TRUE(sender.post(wanted));
    ASSERT_TRUE(sender.post(wanted, "mini"));
    // After both arrive, the checks also require delivery in posting order and that a post with no
    // object arrives as nullopt, not as an empty string.
    ASSERT_TRUE(inbox.waitFor(2));
    EXPECT_EQ(inbox.items[0], std::make_pair(wanted, std::optional<std::string>()));
    EXPECT_EQ(inbox.items[1], std::make_pair(wanted, std::optional<std::string>("mini")));
    EXPECT_EQ(otherInbox.size(), 0u);

    // A process also hears its own posts, like every other observer.
    Inbox selfInbox;
    // Subscribing on the sending connection itself; the post below must loop back to it.
    auto selfSubscription = sender.observe(wanted, selfInbox.handler());
    ASSERT_TRUE(sender.post(wanted, "again"));
    EXPECT_TRUE(selfInbox.waitFor(1));
}

TEST(Notifications, ADestroyedSubscriptionHearsNothingMore) {
    REQUIRE_SESSION_BUS();
    // Receivers here have heard everything before the sender goes: no need to linger.
    SessionBusNotifications sender(0ms), receiver(0ms);
    const std::string name = uniqueName("com.nivaro.suite.datachanged.hivelo");
    Inbox stays, leaves;
    auto kept = receiver.observe(name, stays.handler());
    auto dropped = receiver.observe(name, leaves.handler());
    ASSERT_TRUE(kept && dropped);
    // Destroying the unique_ptr ends that subscription before anything is posted, so the following
    // post may reach only the kept one.
    dropped.reset();
    ASSERT_TRUE(sender.post(name));
    ASSERT_TRUE(stays.waitFor(1));
    // The same signal went to both matches; the dropped one must not have seen it.
    EXPECT_EQ(leaves.size(), 0u);
}

TEST(Notifications, AHandlerMayRemoveItsOwnSubscription) {
    REQUIRE_SESSION_BUS();
    SessionBusNotifications bus(0ms);
    const std::string name = uniqueName("com.nivaro.suite.telemetryUpdated");
    std::unique_ptr<NotificationSubscription> subscription;
    Inbox done;
    // The handler captures subscription by reference and resets it from the bus thread while
    // running; done records the call afterwards, so reaching it shows the reset returned instead
    // of deadlocking.
    subscription = bus.observe(name, [&](const std::string& n, const std::optional<std::string>& o) {
        subscription.reset();  // on the bus thread itself: must not wait for itself
        done.handler()(n, o);
    });
    ASSERT_TRUE(subscription);
    ASSERT_TRUE(bus.post(name));
    EXPECT_TRUE(done.waitFor(1));
}

TEST(Notifications, ASenderThatExitsRightAfterPostingIsStillHeard) {
    REQUIRE_SESSION_BUS();
    SessionBusNotifications receiver(0ms);
    const std::string name = uniqueName("com.nivaro.suite.datachanged.hivelo");
    Inbox inbox;
    auto subscription = receiver.observe(name, inbox.handler());
    ASSERT_TRUE(subscription);
    // Its uid is asked after the signal arrived: the sender keeps its connection long enough.
    platform::ChildProcess tool({std::filesystem::path(TEST_HELPERS_DIR) / "notification_post", {name, "studio"}, {}, {}});
    ASSERT_TRUE(tool.launch());
    // readUntilExit blocks until the child has ended, so the inbox is awaited only after the
    // sender is gone; the signal and its sender check must still succeed.
    EXPECT_EQ(tool.readUntilExit([](auto, auto, auto) {}).terminationStatus(), 0);
    ASSERT_TRUE(inbox.waitFor(1));
    EXPECT_EQ(inbox.items[0].second, "studio");
}

// The observer connection only queries; app claims and other tries to take the name from it.
TEST(Notifications, BusNameOwnershipTellsWhoIsRunning) {
    REQUIRE_SESSION_BUS();
    const std::string name = uniqueName("com.nivaro.hivelo");
    auto app = std::make_unique<SessionBusNotifications>();
    SessionBusNotifications other, observer;
    EXPECT_FALSE(observer.isNameOwned(name));
    ASSERT_TRUE(app->claimName(name));
    EXPECT_TRUE(app->claimName(name));  // already ours
    EXPECT_TRUE(observer.isNameOwned(name));
    EXPECT_FALSE(other.claimName(name));  // never taken over
    app.reset();  // the connection closes, the name is released
    // Release after disconnect is seen by other connections only later, so this polls up to 100
    // times at 20 ms, about two seconds, before the final check.
    for (int i = 0; i < 100 && observer.isNameOwned(name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(observer.isNameOwned(name));
}

// deliverFrom returns how many handlers ran: one for our own effective uid, none for a uid one
// higher; with the bus marked unavailable, post fails and observe returns null as the real class
// does.
TEST(FakeNotifications, AppliesTheSameSenderCheck) {
    FakeNotifications bus;
    int calls = 0;
    auto subscription = bus.observe("com.nivaro.suite.command.hivelo", [&](auto&, auto&) { ++calls; });
    EXPECT_EQ(bus.deliverFrom(::geteuid(), "com.nivaro.suite.command.hivelo"), 1);
    EXPECT_EQ(bus.deliverFrom(::geteuid() + 1, "com.nivaro.suite.command.hivelo"), 0);
    EXPECT_EQ(calls, 1);
    bus.setBusAvailable(false);
    EXPECT_FALSE(bus.post("com.nivaro.suite.command.hivelo"));
    EXPECT_EQ(bus.observe("x", [](auto&, auto&) {}), nullptr);
}

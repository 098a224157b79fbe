/*
 * Drives the global hot-key manager through a scripted backend. FakeBackend records each grab,
 * refusal and release in a FakeSystem that the test inspects, and it keeps the handler the manager
 * installs so the test can play key presses. The tests check that ids keep counting through
 * refusals and unregistering. They check that a press is answered at once but its action runs
 * later on the event loop. They check that foreign or stale presses run nothing, and that
 * destroying the manager releases everything. The last two tests cover the default backend, which
 * refuses, and the descriptor's value, hash and JSON form.
 */
#include "QuilKit/UI/Desktop/QuilGlobalHotkeyManager.h"
#include "platform/json.h"

#include <QApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace quil;
using Manager = QuilGlobalHotkeyManager;

namespace {

// The system's hot-key service as a script: which combinations it refuses, what is held, and the
// handler it would call for a press.
struct FakeSystem {
    std::set<std::uint32_t> refusedKeyCodes;
    struct Held {
        std::uint32_t keyCode, modifiers;
        QuilHotkeyID id;
    };
    // Keyed by registration handle. A std::map iterates in handle order, so begin() is the oldest
    // grab still held.
    std::map<QuilHotkeyBackend::Registration, Held> held;
    // Every handle passed to unregisterHotKey, in call order.
    std::vector<QuilHotkeyBackend::Registration> released;
    QuilHotkeyBackend::Handler handler;
};

class FakeBackend final : public QuilHotkeyBackend {
public:
    explicit FakeBackend(FakeSystem& system) : system_(system) {}
    void installHandler(Handler handler) override { system_.handler = std::move(handler); }
    // Refuses by key code alone. Otherwise it hands out handles 100, 101, … in order, so the first
    // granted grab gets 100.
    std::optional<Registration> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, QuilHotkeyID id) override {
        if (system_.refusedKeyCodes.count(keyCode)) return std::nullopt;
        const Registration r = next_++;
        system_.held[r] = {keyCode, modifiers, id};
        return r;
    }
    void unregisterHotKey(Registration r) override {
        system_.held.erase(r);
        system_.released.push_back(r);
    }

private:
    FakeSystem& system_;
    Registration next_ = 100;
};

}  // namespace

TEST(GlobalHotkeyManager, IdsCountOnThroughRefusalsAndUnregistering) {
    FakeSystem system;
    system.refusedKeyCodes = {46};
    Manager manager(std::make_unique<FakeBackend>(system));
    const auto cmdOption = QuilHotkeyDescriptor::cmdOptionFlag;
    EXPECT_EQ(manager.registerHotkey({15, cmdOption}, [] {}), 1u);
    EXPECT_EQ(manager.registerHotkey({46, cmdOption}, [] {}), std::nullopt) << "refused";
    EXPECT_FALSE(manager.isRegistered(2));
    // Ids come from a counter advanced on every attempt: 1 was granted and 2 was refused, so the
    // next one is 3.
    EXPECT_EQ(manager.registerHotkey({3, cmdOption}, [] {}), 3u) << "the refused registration used up id 2";
    ASSERT_EQ(system.held.size(), 2u);
    // held.begin() is handle 100, the first grab. It must carry id 1 under the manager's signature
    // and the modifiers exactly as given.
    EXPECT_EQ(system.held.begin()->second.id, (QuilHotkeyID{Manager::kSignature, 1}));
    EXPECT_EQ(system.held.begin()->second.modifiers, 2304u);

    // Only the first of these three calls may reach the backend. Repeating id 1 and the
    // never-issued id 77 leave the release count at one.
    manager.unregister(1);
    manager.unregister(1);
    manager.unregister(77);
    EXPECT_EQ(system.released.size(), 1u) << "a second or unknown unregister changes nothing";
    EXPECT_FALSE(manager.isRegistered(1));
    EXPECT_TRUE(manager.isRegistered(3));

    manager.unregisterAll();
    EXPECT_TRUE(system.held.empty());
    // Ids 1, 2 and 3 have been handed out, so even after unregisterAll the counter gives 4.
    EXPECT_EQ(manager.registerHotkey({4, cmdOption}, [] {}), 4u) << "ids are never reused";
}

TEST(GlobalHotkeyManager, PressesRunTheirActionLaterOnTheInterfaceThread) {
    FakeSystem system;
    auto manager = std::make_unique<Manager>(std::make_unique<FakeBackend>(system));
    std::vector<int> ran;
    const QThread* interfaceThread = QThread::currentThread();
    bool onInterfaceThread = false;
    const auto first = manager->registerHotkey({15, 2304}, [&] {
        ran.push_back(1);
        onInterfaceThread = QThread::currentThread() == interfaceThread;
    });
    const auto second = manager->registerHotkey({4, 2304}, [&] { ran.push_back(2); });
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(system.handler);

    // The handler answers kNoErr right away, while the action is only queued for the event loop.
    EXPECT_EQ(system.handler(QuilHotkeyID{Manager::kSignature, *first}), Manager::kNoErr);
    EXPECT_TRUE(ran.empty()) << "the action waits until the press has been answered";
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_TRUE(onInterfaceThread);

    // Presses that are not the kit's pass on to others and run nothing.
    const std::uint32_t foreign = ('A' << 24) | ('B' << 16) | ('C' << 8) | 'D';
    // Packs four characters into one 32-bit value used here as a signature the manager must not
    // treat as its own. A missing id (nullopt) is declined the same way.
    EXPECT_EQ(system.handler(QuilHotkeyID{foreign, *first}), Manager::kEventNotHandledErr);
    EXPECT_EQ(system.handler(std::nullopt), Manager::kEventNotHandledErr);
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1}));

    // An id unregistered between the press and its turn runs nothing.
    EXPECT_EQ(system.handler(QuilHotkeyID{Manager::kSignature, *second}), Manager::kNoErr);
    // The press was accepted, but the id is unregistered before the event loop runs, so the queued
    // action must not run.
    manager->unregister(*second);
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1}));

    // Nor does a press queued just before the manager goes; the backend is detached.
    EXPECT_EQ(system.handler(QuilHotkeyID{Manager::kSignature, *first}), Manager::kNoErr);
    // Destroying the manager must clear the installed handler and release every grab. The press
    // queued just above must not run afterwards.
    manager.reset();
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_FALSE(system.handler);
    EXPECT_TRUE(system.held.empty());
}

TEST(GlobalHotkeyManager, WithoutX11EveryRegistrationIsRefused) {
    // The suite runs on the offscreen platform, as a Wayland session would: no grabs to be had.
    Manager manager;
    EXPECT_EQ(manager.registerHotkey({15, 2304}, [] {}), std::nullopt);
    // The single refused attempt still used id 1, so the next id is 2.
    EXPECT_EQ(manager.nextID(), 2u);
}

TEST(HotkeyDescriptor, ValueAndJson) {
    const QuilHotkeyDescriptor r{15, QuilHotkeyDescriptor::cmdOptionFlag};
    EXPECT_EQ(QuilHotkeyDescriptor::cmdShiftFlag, 768u);
    EXPECT_EQ(QuilHotkeyDescriptor::cmdOptionFlag, 2304u);
    EXPECT_EQ(r, (QuilHotkeyDescriptor{15, 2304}));
    EXPECT_NE(r, (QuilHotkeyDescriptor{15, 768}));
    // Equal descriptors must hash equally so they can serve as keys in hashed containers.
    EXPECT_EQ(std::hash<QuilHotkeyDescriptor>{}(r), std::hash<QuilHotkeyDescriptor>{}({15, 2304}));
    EXPECT_EQ(r.toJson(), nlohmann::json::parse(R"({"keyCode":15,"carbonModifiers":2304})"));
    EXPECT_EQ(QuilHotkeyDescriptor::fromJson(r.toJson()), r);
    for (const char* bad : {R"({"keyCode":15})", R"({"carbonModifiers":2304})", R"({"keyCode":-1,"carbonModifiers":0})",
                            R"({"keyCode":"15","carbonModifiers":0})", R"([15, 2304])"}) {
        // Missing keys, a negative or string key code, and a non-object all fail with DecodeError
        // rather than falling back to defaults.
        EXPECT_THROW(QuilHotkeyDescriptor::fromJson(nlohmann::json::parse(bad)), platform::json::DecodeError) << bad;
    }
}

#pragma once
// The fixture of the credits views' tests: a private home, a main-actor queue of the test's own and a fake
// credits account, with a helper that runs main-actor jobs and Qt events until a condition holds.
#include "FakeCreditsAccount.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilMainActor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace credits_fake {

class CreditsViewTest : public ::testing::Test {
protected:
    // Runs main-actor jobs and Qt events until `done` (checked between rounds), for at most 10 s.
    bool settle(const std::function<bool()>& done = [] { return false; },
                std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            queue->runReady();
            QCoreApplication::processEvents();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Lets everything that is ready run, then returns.
    void flush() {
        for (int i = 0; i < 3; ++i) {
            queue->runReady();
            QCoreApplication::processEvents();
        }
    }
    void refresh() {
        bool done = false;
        account.store.refresh([&] { done = true; });
        ASSERT_TRUE(settle([&] { return done; }));
        flush();
    }
    void signIn(quil::QuilCreditAccountProfile p) {
        account.manager.setToken("tok");
        account.manager.setProfile(std::move(p));
        refresh();
        ASSERT_TRUE(account.store.isSignedIn());
    }

    // User defaults (the language preference) and logs stay in a home of the test's own.
    platform::testing::ScopedHome home;
    std::shared_ptr<quil::QuilMainActorQueue> queue = std::make_shared<quil::QuilMainActorQueue>();
    quil::QuilScopedMainActorBinding binding{queue};
    Account account;
    quil::QuilCreditsAccountStore& store = account.store;
};

}  // namespace credits_fake

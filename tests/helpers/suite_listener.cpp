// A program of the suite that receives commands, for tests with two real processes.
// Usage: suite_listener <App> <clock offset seconds> [--peek] [--listen] [--claim] [--exit-when-settled]
//   --peek               peeks at the pending command at launch (25 s window) and prints "PEEK <json>|none"
//   --listen             listens; prints "LISTENING <observing 0|1>", each handled command "HANDLED <json>",
//                        and "SETTLED" once the delayed check has run
//   --claim              takes the application's bus name first ("CLAIMED <0|1>")
//   --exit-when-settled  ends after SETTLED instead of waiting up to 10 s for a command
// The clock offset moves this program's wall clock, so a test can age a command without waiting.
// Exit status: 0 when a command was handled, 3 when none was, 2 on bad usage.
#include "Platform/testing/fake_journal.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "platform/notifications.h"
#include "platform/provider.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace quil;

namespace {
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    auto app = suiteApp::fromRawValue(argv[1]);
    if (!app) return 2;
    const auto offset = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(std::strtod(argv[2], nullptr)));
    bool peek = false, listen = false, claim = false, exitWhenSettled = false;
    for (int i = 3; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--peek") peek = true;
        else if (flag == "--listen") listen = true;
        else if (flag == "--claim") claim = true;
        else if (flag == "--exit-when-settled") exitWhenSettled = true;
        else return 2;
    }

    platform::testing::FakeJournal journal;  // keep test lines out of the machine's journal
    platform::ScopedOverride<platform::Journal> journalOverride(journal);

    QuilSuiteCommandBus bus(std::nullopt, [offset] { return std::chrono::system_clock::now() + offset; },
                            [](QuilSuiteApp, QuilLogLevel level, const std::string& message) {
                                say("LOG " + std::string(rawValue(level)) + " " + message);
                            });

    if (claim) {
        // Another test process may hold the name for a moment; we only need someone to hold it.
        bool claimed = false;
        for (int i = 0; i < 100 && !claimed; ++i) {
            claimed = platform::notifications().claimName(platform::suiteBusName(rawValue(*app)));
            if (!claimed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        say(std::string("CLAIMED ") + (claimed ? "1" : "0"));
    }
    if (peek) {
        auto pending = bus.peekPendingCommand(*app, std::chrono::system_clock::now() + offset,
                                              QuilSuiteCommandBus::kListenerMaxAgeSeconds);
        say("PEEK " + (pending ? pending->encode() : std::string("none")));
    }
    if (!listen) return 0;

    bool handled = false, settled = false;
    auto token = bus.startListening(*app, [&](const QuilSuiteCommandEnvelope& envelope) {
        handled = true;
        say("HANDLED " + envelope.encode());
    });
    say(std::string("LISTENING ") + (token->isObserving() ? "1" : "0"));
    QuilMainActor::postAfter(std::chrono::milliseconds(500), [&] {
        settled = true;
        say("SETTLED");
    });
    auto& mainActor = QuilMainActor::defaultQueue();
    mainActor.runUntil([&] { return handled || (exitWhenSettled && settled); }, std::chrono::seconds(10));
    // Let a command that arrived with the settling run be handled too.
    mainActor.runReady();
    return handled ? 0 : 3;
}

// A program of the suite that sends one command, for tests with two real processes.
// Usage: suite_sender <kind> <from App> <to App> [--enqueue] [--payload <text>]
//   without --enqueue: QuilSuiteCommandBus::send without launching or activating; prints "SENT <0|1>"
//   with --enqueue: only writes the target's pending-command file, as a sender does before a launch
// Exit status: 0 when the command went out, 1 when it did not, 2 on bad usage.
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "platform/uuid.h"

#include <cstdio>
#include <string>

using namespace quil;

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    auto kind = suiteCommandKind::fromRawValue(argv[1]);
    auto from = suiteApp::fromRawValue(argv[2]);
    auto to = suiteApp::fromRawValue(argv[3]);
    if (!kind || !from || !to) return 2;
    bool enqueueOnly = false;
    std::optional<std::string> payload;
    for (int i = 4; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--enqueue") enqueueOnly = true;
        else if (flag == "--payload" && i + 1 < argc) payload = argv[++i];
        else return 2;
    }
    auto& bus = QuilSuiteCommandBus::shared();
    bool sent = enqueueOnly ? bus.enqueue({platform::newUUIDString(), std::chrono::system_clock::now(), *from, *to,
                                           *kind, std::nullopt, std::nullopt, payload})
                            : bus.send(*kind, *from, *to, std::nullopt, std::nullopt, payload, false, false);
    std::printf("SENT %d\n", sent ? 1 : 0);
    return sent ? 0 : 1;
}

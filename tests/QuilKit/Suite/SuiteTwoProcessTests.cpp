// Two real programs of the suite on one session bus: a listener for Hivelo and a sender.
#include "Platform/testing/test_support.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace quil;
using namespace std::chrono_literals;
using platform::testing::ScopedHome;
namespace fs = std::filesystem;

namespace {

const fs::path kHelpers = TEST_HELPERS_DIR;

// A helper program whose standard output is collected line by line as it arrives.
class Helper {
public:
    Helper(const std::string& name, std::vector<std::string> arguments)
        : child_(platform::SpawnOptions{kHelpers / name, std::move(arguments), std::nullopt, std::nullopt}) {
        child_.launch();
        reader_ = std::thread([this] {
            auto status = child_.readUntilExit([this](platform::OutputStream stream, std::string_view bytes, bool) {
                std::lock_guard lock(mutex_);
                (stream == platform::OutputStream::standardOutput ? output_ : errors_).append(bytes);
                changed_.notify_all();
            });
            std::lock_guard lock(mutex_);
            status_ = status;
            changed_.notify_all();
        });
    }
    ~Helper() {
        child_.terminate();
        reader_.join();
    }

    // Waits for a whole line that starts with `prefix`; returns it.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::seconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        std::optional<std::string> found;
        changed_.wait_for(lock, timeout, [&] {
            found = lineStartingWith(prefix);
            return found.has_value() || status_.has_value();
        });
        if (!found) found = lineStartingWith(prefix);
        return found;
    }
    // The exit code once the program ended.
    std::optional<int> waitForExit(std::chrono::seconds timeout = 15s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return status_.has_value(); });
        if (!status_) return std::nullopt;
        return status_->terminationStatus();
    }
    // Both outputs, for failure messages.
    std::string output() {
        std::lock_guard lock(mutex_);
        return output_ + (errors_.empty() ? "" : "--- standard error ---\n" + errors_);
    }

private:
    std::optional<std::string> lineStartingWith(const std::string& prefix) const {
        std::size_t start = 0;
        while (true) {
            auto end = output_.find('\n', start);
            if (end == std::string::npos) return std::nullopt;
            if (output_.compare(start, prefix.size(), prefix) == 0) return output_.substr(start, end - start);
            start = end + 1;
        }
    }

    platform::ChildProcess child_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_, errors_;
    std::optional<platform::ChildExitStatus> status_;
};

std::optional<QuilSuiteCommandEnvelope> envelopeAfter(const std::optional<std::string>& line, const std::string& prefix) {
    if (!line) return std::nullopt;
    return QuilSuiteCommandEnvelope::decode(line->substr(prefix.size()));
}

}  // namespace

TEST(SuiteTwoProcesses, ACommandReachesTheRunningListenerThroughItsNotification) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS unset); run under dbus-run-session";
    ScopedHome home;  // both programs share this home, and so the command folder

    Helper listener("suite_listener", {"Hivelo", "0", "--claim", "--listen"});
    ASSERT_EQ(listener.waitForLine("CLAIMED"), "CLAIMED 1") << listener.output();
    ASSERT_EQ(listener.waitForLine("LISTENING"), "LISTENING 1") << listener.output();
    // After the delayed check, only the notification can bring a command in.
    ASSERT_TRUE(listener.waitForLine("SETTLED")) << listener.output();

    Helper sender("suite_sender", {"hiveloOpenAppFreezer", "Varnok", "Hivelo", "--payload", "Safari"});
    EXPECT_EQ(sender.waitForExit(), 0) << sender.output();

    auto handled = envelopeAfter(listener.waitForLine("HANDLED "), "HANDLED ");
    ASSERT_TRUE(handled) << listener.output();
    EXPECT_EQ(handled->kind, QuilSuiteCommandKind::hiveloOpenAppFreezer);
    EXPECT_EQ(handled->sourceApp, QuilSuiteApp::varnok);
    EXPECT_EQ(handled->payload, "Safari");
    EXPECT_EQ(listener.waitForLine("LOG info"), "LOG info Accepted suite command hiveloOpenAppFreezer from Varnok");
    EXPECT_EQ(listener.waitForExit(), 0);
    EXPECT_FALSE(fs::exists(QuilSuiteCommandBus().pendingCommandFile(QuilSuiteApp::hivelo))) << "consumed";
}

TEST(SuiteTwoProcesses, ACommandWrittenWhileTheListenerWasDownIsFoundWithinItsWindowOnly) {
    ScopedHome home;
    // Works without a session bus too: this path needs only the file.
    struct Case {
        const char* clockOffset;  // how much later the listener starts, by its own clock
        bool found;
    } cases[] = {{"20", true}, {"30", false}};
    for (const auto& c : cases) {
        Helper writer("suite_sender", {"hiveloOpenDiskLab", "Telmar", "Hivelo", "--enqueue"});
        ASSERT_EQ(writer.waitForExit(), 0) << writer.output();

        Helper listener("suite_listener", {"Hivelo", c.clockOffset, "--peek", "--listen", "--exit-when-settled"});
        auto peeked = listener.waitForLine("PEEK ");
        ASSERT_TRUE(peeked) << listener.output();
        auto exitCode = listener.waitForExit();
        if (c.found) {
            auto envelope = envelopeAfter(peeked, "PEEK ");
            ASSERT_TRUE(envelope) << *peeked;
            EXPECT_EQ(envelope->kind, QuilSuiteCommandKind::hiveloOpenDiskLab);
            // The launch-time peek leaves the file; the delayed check then consumes and handles it.
            EXPECT_TRUE(listener.waitForLine("HANDLED ")) << listener.output();
            EXPECT_EQ(exitCode, 0);
        } else {
            EXPECT_EQ(*peeked, "PEEK none");
            EXPECT_FALSE(listener.waitForLine("HANDLED ", 0s)) << listener.output();
            EXPECT_EQ(exitCode, 3);
        }
        EXPECT_FALSE(fs::exists(QuilSuiteCommandBus().pendingCommandFile(QuilSuiteApp::hivelo)))
            << "a stale command is removed as well";
    }
}

// `offload` through the library with a mapper that never holds more than 64 MiB and a sleeper
// that does not wait: the real engine, sampler and freeze service, but a small wave.
#include "HiveloCLI/HiveloCLI.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Offload/MemoryOffloadEngine.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/mman.h>

namespace {

using hivelo::HiveloCLI;
using nlohmann::json;

// Real anonymous memory, but at most `budget` bytes live at once; beyond that it refuses like
// a kernel out of memory would.
class BudgetMapper final : public hivelo::OffloadMemoryMapper {
public:
    explicit BudgetMapper(std::int64_t budget) : budget_(budget) {}

    void* map(std::int64_t byteCount) override {
        std::lock_guard lock(mutex_);
        ++mapCalls_;
        largestRequest_ = std::max(largestRequest_, byteCount);
        // Zero or negative sizes are refused, and so is any request that would push the live bytes
        // past the budget; null is returned as a kernel out of memory would. The calls and the
        // largest request are counted before this check, so refused requests show in them too.
        // With a 64 MiB budget and 48 MiB live, a 32 MiB request is refused.
        if (byteCount <= 0 || live_ + byteCount > budget_) return nullptr;
        void* p = ::mmap(nullptr, static_cast<std::size_t>(byteCount), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        live_ += byteCount;
        peak_ = std::max(peak_, live_);
        return p;
    }
    void unmap(void* pointer, std::int64_t byteCount) override {
        std::lock_guard lock(mutex_);
        ::munmap(pointer, static_cast<std::size_t>(byteCount));
        // live_ drops by the size the caller passes, so live() returns to zero only if each block
        // is unmapped with the size it was mapped with.
        live_ -= byteCount;
    }

    std::int64_t live() const { std::lock_guard lock(mutex_); return live_; }
    std::int64_t peak() const { std::lock_guard lock(mutex_); return peak_; }
    std::int64_t largestRequest() const { std::lock_guard lock(mutex_); return largestRequest_; }
    int mapCalls() const { std::lock_guard lock(mutex_); return mapCalls_; }

private:
    mutable std::mutex mutex_;
    const std::int64_t budget_;
    std::int64_t live_ = 0, peak_ = 0, largestRequest_ = 0;
    int mapCalls_ = 0;
};

class NoWaitSleeper final : public hivelo::OffloadSleeper {
public:
    // Returns at once, whatever the duration or stop token, so pauses between chunks cost the test
    // no time.
    void sleep(std::chrono::milliseconds, std::stop_token) override {}
};

constexpr std::int64_t kMiB = 1024 * 1024;

class CLIOffload : public ::testing::Test {
protected:
    platform::testing::ScopedHome home;
    platform::testing::FakeNotifications bus;  // no Hivelo owns its bus name: it is not running
    // Each override is declared after the fake it installs, so the fake is built first and is
    // destroyed after its override.
    platform::ScopedOverride<platform::Notifications> busGuard{bus};
    BudgetMapper mapper{64 * kMiB};
    platform::ScopedOverride<hivelo::OffloadMemoryMapper> mapperGuard{mapper};
    NoWaitSleeper sleeper;
    platform::ScopedOverride<hivelo::OffloadSleeper> sleeperGuard{sleeper};

    // Runs the tool in this process with string streams. Any text on standard error fails the
    // test; the exit status and standard output are returned.
    std::pair<int, std::string> offload(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        int status = HiveloCLI::main(arguments, out, err);
        EXPECT_EQ(err.str(), "");
        return {status, out.str()};
    }
};

TEST_F(CLIOffload, SmallRealWaveReturnsOkAndLeavesNothingMapped) {
    const auto [status, out] = offload({"offload", "--target-mb", "64", "--json"});
    ASSERT_EQ(status, 0);
    // Exactly one line break, at the end: the JSON comes as a single line.
    ASSERT_EQ(out.find('\n'), out.size() - 1) << out;
    const json payload = json::parse(out);
    EXPECT_EQ(payload["ok"], true);
    EXPECT_EQ(payload["mode"], "gentleFreeze");
    EXPECT_EQ(payload["frozenApps"], json::array());
    EXPECT_FALSE(payload["summary"].get<std::string>().empty());
    EXPECT_EQ(payload["summary"].get<std::string>().rfind("Hivelo offload (gentle)", 0), 0u);
    for (const char* key : {"afterFreeBytes", "compressedDeltaBytes", "durationSeconds", "reclaimedFreeBytes",
                            "stoppedEarlyByPressureGuard", "swapDeltaBytes", "usedReductionBytes"})
        EXPECT_TRUE(payload.contains(key)) << key;

    EXPECT_GT(mapper.mapCalls(), 0);
    // The peak stays within the mapper's budget, and a live count of zero means every chunk the
    // wave mapped was released.
    EXPECT_LE(mapper.peak(), 64 * kMiB);
    EXPECT_EQ(mapper.live(), 0);
    // Nothing frozen (no --freeze-idle, Hivelo not running): nothing posted.
    EXPECT_TRUE(bus.posts().empty());
}

TEST_F(CLIOffload, HugeAndNegativeTargetsAreBoundedByTheEngine) {
    hivelo::VirtualMemoryReader reader;
    const auto snapshot = reader.sample(std::chrono::system_clock::now(), 25, false);
    // Three quarters of the real physical memory; on a 16 GiB machine that is 12 GiB. The bound
    // below accepts whichever is larger, this cap or 1 GiB.
    const auto cap = static_cast<std::int64_t>(static_cast<double>(snapshot.totalPhysicalBytes) * 0.75);

    // Covers targets whose MiB-to-byte product would overflow, the largest 64-bit value, zero and
    // a negative number; every one must still give a positive, bounded plan.
    for (const char* target : {"99999999999999999", "99999999999999", "9223372036854775807", "0", "-5"}) {
        SCOPED_TRACE(target);
        const auto options = HiveloCLI::parseOffloadOptions({"--target-mb", target, "--mode", "deep"});
        // The plan is checked straight from the parsed options before the whole command runs with
        // the same target.
        const auto plan = hivelo::MemoryOffloadEngine::planWave(options.mode, options.targetMB, snapshot);
        EXPECT_GT(plan.targetBytes, 0);
        EXPECT_LE(plan.targetBytes, std::max(cap, 1024 * kMiB));
        const auto [status, out] = offload({"smart-offload", "--mode", "deep", "--target-mb", target});
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.rfind("Hivelo offload (deep)", 0), 0u) << out;
        // The mapper is shared by every iteration, so this checks that no request across all the
        // runs exceeded one chunk.
        EXPECT_LE(mapper.largestRequest(), hivelo::MemoryOffloadEngine::kChunkBytes);
        EXPECT_EQ(mapper.live(), 0);
    }
}

}  // namespace

// --freeze-idle in a scripted session: three heavy regular applications, one playing sound and
// one in front. The tool samples no audio (it groups with the empty audio set), so the two that
// are not in front are frozen, and the change is announced.
#include "Platform/testing/fake_audio.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_running_apps.h"
#include "Platform/testing/fake_signals.h"

namespace {

TEST_F(CLIOffload, FreezeIdleSparesTheFrontmostApplicationAndSamplesNoAudio) {
    platform::testing::FakeProcessTable table;
    platform::ScopedOverride<platform::ProcessTable> tableGuard{table};
    platform::testing::FakeSignals signals{&table};
    platform::ScopedOverride<platform::Signals> signalsGuard{signals};
    platform::testing::FakeRunningApps apps;
    platform::ScopedOverride<platform::RunningApplications> appsGuard{apps};
    platform::testing::FakeAudio audio;
    platform::ScopedOverride<platform::AudioProcesses> audioGuard{audio};

    struct App {
        std::int32_t pid;
        const char* name;
        const char* id;
        bool active;
    };
    for (const App& app : {App{5001, "Alpha", "org.example.alpha", false}, App{5002, "Beta", "org.example.beta", false},
                           App{5003, "Gamma", "org.example.gamma", true}}) {
        table.add(platform::testing::FakeProcessTable::process(app.pid, app.name, 1000, 600 * kMiB, 1000 + app.pid,
                                                               4241),
                  std::string("/opt/") + app.name + "/" + app.name);
        // The same unit name goes to the application's entry and to its scope, tying each pid to
        // one scope.
        const std::string unit = std::string("app-") + app.id + "-1.scope";
        apps.add({app.pid, app.name, std::string(app.id), "/usr/share/applications/" + std::string(app.id) + ".desktop",
                  app.active, true, unit});
        apps.setScope(app.pid, unit);
    }
    // Alpha plays sound but is still expected to be frozen: the tool reads no audio, which
    // readCount() confirms below.
    audio.setPlaying({5001});

    std::ostringstream out, err;
    ASSERT_EQ(HiveloCLI::main({"offload", "--freeze-idle", "--target-mb", "64", "--json"}, out, err), 0)
        << err.str();
    const json payload = json::parse(out.str());
    auto frozen = payload["frozenApps"].get<std::vector<std::string>>();
    // Sorted because the order of freezing is not what is tested; Gamma, the active application,
    // must be missing from both lists.
    std::sort(frozen.begin(), frozen.end());
    EXPECT_EQ(frozen, (std::vector<std::string>{"Alpha", "Beta"})) << out.str();
    auto stopped = signals.delivered(platform::ProcessSignal::stop);
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<std::int32_t>{5001, 5002}));
    EXPECT_EQ(audio.readCount(), 0);
    // A single data-changed post for the whole freeze.
    EXPECT_EQ(bus.postsNamed("com.nivaro.suite.datachanged.hivelo").size(), 1u);
    EXPECT_NE(payload["summary"].get<std::string>().find("froze 2 app(s) ("), std::string::npos) << payload["summary"];
    EXPECT_EQ(mapper.live(), 0);
}

}  // namespace

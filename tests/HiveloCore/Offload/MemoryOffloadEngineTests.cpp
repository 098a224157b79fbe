/*
 * Tests the memory offload engine's wave planning, chunked writes, pressure guard, pauses,
 * freezing order, cancellation and progress texts against faked platform services, then runs one
 * small wave against the real Linux kernel. The fixture installs fake kernel, volume, GPU,
 * process-table and signal services through scoped overrides. It gives the engine a recording
 * mapper and sleeper, so every mapping and pause can be checked without waiting. Table tests reset
 * the mapper, reports and pauses for each case, and choose the wave size through the physical
 * memory figure so that the memory cap equals it. The real-kernel tests use the anonymous mapper
 * and the steady sleeper, and read /proc to confirm the chunk was mapped, fully resident and later
 * unmapped.
 */
#include "HiveloCore/Offload/MemoryOffloadEngine.h"
#include "HiveloCore/Offload/OffloadTestGroups.h"
#include "Platform/src/linux/kernel_memory.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stop_token>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using hivelo::AppMemoryGroup;
using hivelo::MemoryOffloadEngine;
using hivelo::MemoryPressureLevel;
using hivelo::OffloadMemoryMapper;
using hivelo::OffloadMode;
using hivelo::OffloadProgress;
using hivelo::OffloadResult;
using hivelo::OffloadSleeper;
using hivelo::OffloadWavePlan;
using hivelo::ProcessFreezeService;
using hivelo::VirtualMemoryReader;
using hivelo::VirtualMemorySnapshot;
using platform::ProcessSignal;
using platform::SwapUsage;
using platform::VmStatistics;
using platform::VolumeCapacity;
using platform::testing::FakeGpu;
using platform::testing::FakeKernelMemory;
using platform::testing::FakeProcessTable;
using platform::testing::FakeSignals;
using platform::testing::FakeVolumes;
using platform::testing::TempDir;

namespace {

// Sizes are in bytes. Report texts print them in decimal units, so one kChunk (67,108,864 bytes)
// appears as "67.1 MB".
constexpr std::int64_t kMiB = 1'048'576;
constexpr std::int64_t kGiB = 1'073'741'824;
// The chunk size the engine is expected to map; the chunking table expects every full chunk to be
// exactly this large.
constexpr std::int64_t kChunk = 64 * kMiB;
// The block size within a chunk: each block starts with an 8-byte stamp. It is also the smallest
// remainder that still becomes its own chunk.
constexpr std::int64_t kBlock = 65'536;
// The int64 extremes are fed in as requests and volume figures to show that the plan saturates
// instead of overflowing.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
// Far above any machine's memory, so the plan ends at the memory cap.
constexpr std::int64_t kHugeTargetMB = 99'999'999'999'999;

// Hands every chunk the same 64 MiB buffer, so a wave of any size costs the test 64 MiB. With
// `sentinelFill` the buffer is refilled with a sentinel before each mapping, so what the engine
// wrote (and where it stopped writing) can be read back until the next chunk is mapped.
class RecordingMapper : public OffloadMemoryMapper {
public:
    // Fills the shared buffer before each mapping, so that any byte the engine did not write still
    // reads as this value.
    static constexpr std::byte kSentinel{0xAB};

    struct Call {
        std::int64_t byteCount;
        bool operator==(const Call&) const = default;
    };

    // The mapping calls, 1-based, that fail.
    std::vector<int> failingCalls;
    // Off by default, because refilling 64 MiB on every mapping costs time that only the content
    // checks need.
    bool sentinelFill = false;

    // Counts every attempt, failing ones included, so `failingCalls` is indexed by attempt; a
    // failed attempt returns null before anything is recorded, so `mapped` and `live` only reflect
    // successful mappings. Sizes outside (0, kChunk] fail the test, because the one shared buffer
    // holds only a single chunk.
    void* map(std::int64_t byteCount) override {
        ++calls_;
        if (std::find(failingCalls.begin(), failingCalls.end(), calls_) != failingCalls.end()) return nullptr;
        if (byteCount <= 0 || byteCount > kChunk) {
            ADD_FAILURE() << "mapping of " << byteCount << " bytes";
            return nullptr;
        }
        // The whole kChunk is refilled, not just `byteCount` bytes, so the byte right after a
        // short chunk is still the sentinel that the chunking test reads.
        if (sentinelFill) std::memset(buffer(), static_cast<int>(kSentinel), kChunk);
        mapped.push_back(byteCount);
        // `live` counts outstanding mappings; the sleeper reads it to prove that a pause came
        // after every chunk had been released.
        ++live;
        return buffer();
    }

    // Every mapping hands out the same buffer, so any other pointer means the engine released
    // something it was never given.
    void unmap(void* pointer, std::int64_t byteCount) override {
        EXPECT_EQ(pointer, buffer());
        unmapped.push_back(byteCount);
        --live;
    }

    // One buffer for the whole test program: its pages are faulted in once.
    static std::byte* buffer() {
        // A function-local static is created once on first use and lives until the program exits;
        // make_unique_for_overwrite leaves the bytes uninitialised, so only the engine's writes
        // and the sentinel fill give them meaning.
        static const std::unique_ptr<std::byte[]> shared = std::make_unique_for_overwrite<std::byte[]>(kChunk);
        return shared.get();
    }

    // Sizes of the successful mappings in order; tests compare it with `unmapped` to check that
    // each chunk was released with its own size.
    std::vector<std::int64_t> mapped;
    std::vector<std::int64_t> unmapped;
    int live = 0;

private:
    // Incremented before the lookup in `map`, so the first attempt is call 1.
    int calls_ = 0;
};

// Records every pause instead of waiting.
class RecordingSleeper : public OffloadSleeper {
public:
    // A snapshot taken at each pause: the requested length, whether a stop had already been
    // requested, and how many mappings were still live.
    struct Pause {
        std::int64_t milliseconds;
        bool stopRequested;
        int liveMappings;
    };
    // Holds a reference, so the mapper must outlive the sleeper; in the fixture it is declared
    // first. Reassigning the mapper between cases keeps this reference valid.
    explicit RecordingSleeper(const RecordingMapper& mapper) : mapper_(mapper) {}

    // Returns at once; the stop token is only sampled, so tests can see whether a pause began
    // after cancellation.
    void sleep(std::chrono::milliseconds duration, std::stop_token stop) override {
        pauses.push_back({duration.count(), stop.stop_requested(), mapper_.live});
    }
    // Just the lengths, in the order the engine asked for them, for comparing with expected
    // sequences such as {35, 140, 300}.
    std::vector<std::int64_t> durations() const {
        std::vector<std::int64_t> ms;
        for (const auto& p : pauses) ms.push_back(p.milliseconds);
        return ms;
    }

    std::vector<Pause> pauses;

private:
    const RecordingMapper& mapper_;
};

// The fake kernel whose pressure level a test can script (for instance from the number of
// chunks mapped so far).
class ScriptedKernel : public FakeKernelMemory {
public:
    // When set, the script's value replaces the fixed level. Tests capture `mapper` so that the
    // answer can depend on how many chunks have been mapped when the engine reads the level.
    std::function<int()> level;
    // The base level is still read on every call; without a script, the value set through
    // setPressureLevel is returned.
    int pressureLevel() override {
        int fixed = FakeKernelMemory::pressureLevel();
        return level ? level() : fixed;
    }
};

// The physical memory whose cap (three quarters, truncated) is exactly `bytes`.
std::int64_t physicalForCap(std::int64_t bytes) { return (4 * bytes + 2) / 3; }

using hivelo::testing::eligibleGroup;

// Members are built in declaration order and destroyed in reverse. The fakes come before the
// overrides that install them, so the platform services revert before the fakes are destroyed. The
// engine comes last, after every dependency it references.
class OffloadEngineTest : public ::testing::Test {
protected:
    // A 4096-byte page size underlies every page-to-byte figure below, for example 12,207
    // compressed pages being 49,999,872 bytes. The root volume gets large capacity figures so that
    // swap space never limits the wave unless a test changes it.
    OffloadEngineTest() {
        kernel.setPageSize(4096);
        volumes.setCapacity("/", VolumeCapacity{2'000'000'000'000, 1'000'000'000'000, 1'000'000'000'000});
    }

    // The wave will plan exactly `bytes` (at least one chunk): the memory cap is set to it and
    // the swap volume has ample room.
    void planExactly(std::int64_t bytes) { kernel.setPhysicalMemoryBytes(physicalForCap(bytes)); }

    // Only registered pids can be frozen; a group whose pid was never added makes its freeze fail.
    void addProcess(std::int32_t pid, const std::string& name) {
        table.add(FakeProcessTable::process(pid, name), "/opt/" + name + "/" + name);
    }

    // Each report is stored before `onReport` sees it, so a hook can read `reports.back()` and the
    // whole history. The hook runs synchronously inside the engine, so a stop it requests is seen
    // at the engine's next check.
    OffloadResult run(OffloadMode mode, std::optional<std::int64_t> targetMB,
                      const std::vector<AppMemoryGroup>& groups = {}, std::int64_t maxApps = 0,
                      std::stop_token stop = {}) {
        return engine.runOffload(mode, targetMB, groups, maxApps,
                                 [this](OffloadProgress p) {
                                     reports.push_back(p);
                                     if (onReport) onReport(reports.back());
                                 },
                                 stop);
    }

    // No progress callback is passed; PausesTable shows that the engine then skips the pauses that
    // follow its reports.
    OffloadResult runSilently(OffloadMode mode, std::optional<std::int64_t> targetMB,
                              const std::vector<AppMemoryGroup>& groups = {}, std::int64_t maxApps = 0) {
        return engine.runOffload(mode, targetMB, groups, maxApps);
    }

    std::vector<std::int64_t> steps() const {
        std::vector<std::int64_t> s;
        for (const auto& r : reports) s.push_back(r.stepIndex);
        return s;
    }
    // The release report is recognised by its English title prefix; it is sent only when the wave
    // mapped something and was not cancelled.
    bool sentRelease() const {
        return std::any_of(reports.begin(), reports.end(),
                           [](const auto& r) { return r.phaseTitleEN.starts_with("Releasing"); });
    }

    ScriptedKernel kernel;
    FakeVolumes volumes;
    FakeGpu gpu;
    FakeProcessTable table;
    // The signal fake is bound to the process table, so stops are delivered only to processes
    // registered there.
    FakeSignals signals{&table};
    // Each override routes the platform service to the fake for the fixture's lifetime.
    platform::ScopedOverride<platform::KernelMemory> kernelOverride{kernel};
    platform::ScopedOverride<platform::Volumes> volumesOverride{volumes};
    platform::ScopedOverride<platform::Gpu> gpuOverride{gpu};
    platform::ScopedOverride<platform::ProcessTable> tableOverride{table};
    platform::ScopedOverride<platform::Signals> signalsOverride{signals};
    TempDir dir;
    VirtualMemoryReader reader;
    // The freeze service keeps its frozen-pid list in the per-test temporary directory, so tests
    // never share freeze state.
    ProcessFreezeService freezeService{dir / "frozen_pids.json"};
    RecordingMapper mapper;
    RecordingSleeper sleeper{mapper};
    MemoryOffloadEngine engine{reader, freezeService, mapper, sleeper};
    std::vector<OffloadProgress> reports;
    // Set per test or per case to inspect or react to each report as it arrives.
    std::function<void(const OffloadProgress&)> onReport;
};

// ---------------------------------------------------------------------------------------------
// The plan

TEST(OffloadWavePlan, Table) {
    // Fills in only the physical memory and the swap volume's available and
    // recommended-minimum-free bytes; everything else in the snapshot stays at its default.
    auto machine = [](std::int64_t physical, std::int64_t available, std::int64_t reserve) {
        VirtualMemorySnapshot s;
        s.totalPhysicalBytes = physical;
        s.volumeHeadroom.availableBytes = available;
        s.volumeHeadroom.recommendedMinimumFreeBytes = reserve;
        return s;
    };
    // One terabyte of free space, so the volume never limits the plan in rows that do not test it.
    const std::int64_t ample = 1'000'000'000'000;
    struct Case {
        const char* name;
        OffloadMode mode;
        std::optional<std::int64_t> targetMB;
        VirtualMemorySnapshot before;
        OffloadWavePlan expected;
    };
    // The expected plan is {target, planned}. Worked rows: balancedPulse raises 100 MiB to 512
    // MiB. Spare space of (30,000,000,000 + 2,684,354,560) − 30,000,000,000 = 2.5 GiB plans a 2
    // GiB wave. A cap of 1,431,657,099 × 3 / 4 = 1,073,742,824.25 truncates to 1,073,742,824. A 64
    // MiB machine has a 48 MiB cap but still maps one full chunk. Unreadable memory gives a zero
    // target and one chunk.
    const std::vector<Case> cases = {
        {"a small request is raised to the mode's minimum", OffloadMode::balancedPulse, 100,
         machine(16 * kGiB, ample, 0), {512 * kMiB, 512 * kMiB}},
        {"zero is raised", OffloadMode::gentleFreeze, 0, machine(16 * kGiB, ample, 0), {256 * kMiB, 256 * kMiB}},
        {"a negative request is raised", OffloadMode::deepSwapOffload, -4096, machine(16 * kGiB, ample, 0),
         {1024 * kMiB, 1024 * kMiB}},
        {"the smallest negative request is raised", OffloadMode::gentleFreeze, kInt64Min,
         machine(16 * kGiB, ample, 0), {256 * kMiB, 256 * kMiB}},
        {"absent: the mode's default", OffloadMode::balancedPulse, std::nullopt, machine(16 * kGiB, ample, 0),
         {4096 * kMiB, 4096 * kMiB}},
        {"absent deep default capped at three quarters of memory", OffloadMode::deepSwapOffload, std::nullopt,
         machine(8 * kGiB, ample, 0), {6 * kGiB, 6 * kGiB}},
        {"99,999,999,999,999 MiB is capped, not overflowed", OffloadMode::balancedPulse, kHugeTargetMB,
         machine(16 * kGiB, ample, 0), {12 * kGiB, 12 * kGiB}},
        {"the largest request is capped", OffloadMode::deepSwapOffload, kInt64Max, machine(16 * kGiB, ample, 0),
         {12 * kGiB, 12 * kGiB}},
        {"the cap of an odd memory size is truncated", OffloadMode::gentleFreeze, kHugeTargetMB,
         machine(1'431'657'099, ample, 0), {1'073'742'824, 1'073'742'824}},
        {"the swap volume's spare space limits the wave", OffloadMode::balancedPulse, 4096,
         machine(16 * kGiB, 30'000'000'000 + 2'684'354'560, 30'000'000'000), {4096 * kMiB, 2 * kGiB}},
        {"a full swap volume still allows 1 GiB", OffloadMode::balancedPulse, 4096,
         machine(16 * kGiB, 10'000'000'000, 25'000'000'000), {4096 * kMiB, kGiB}},
        {"... or the target when that is less", OffloadMode::gentleFreeze, 256, machine(16 * kGiB, 0, 25'000'000'000),
         {256 * kMiB, 256 * kMiB}},
        {"extreme volume figures saturate", OffloadMode::balancedPulse, 4096, machine(16 * kGiB, kInt64Max, kInt64Min),
         {4096 * kMiB, 4096 * kMiB}},
        {"a small machine's cap below one chunk still maps one chunk", OffloadMode::gentleFreeze, 256,
         machine(64 * kMiB, ample, 0), {48 * kMiB, kChunk}},
        {"unreadable memory: one chunk", OffloadMode::deepSwapOffload, std::nullopt, machine(0, ample, 0),
         {0, kChunk}},
    };
    // planWave is static, so the plan is checked without a fixture or any fake.
    for (const auto& c : cases)
        EXPECT_EQ(MemoryOffloadEngine::planWave(c.mode, c.targetMB, c.before), c.expected) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Chunking and the written content

TEST_F(OffloadEngineTest, ChunkingTable) {
    struct Case {
        const char* name;
        std::int64_t planned;
        std::vector<std::int64_t> chunks;
    };
    // Worked rows: a remainder of 1000 bytes is under kBlock and is dropped; 100,000 bytes becomes
    // a short chunk. With kChunk + kBlock + 3, the second chunk's last block is only 3 bytes long,
    // so just 3 bytes of its 8-byte stamp are written and compared.
    const std::vector<Case> cases = {
        {"whole chunks", 3 * kChunk, {kChunk, kChunk, kChunk}},
        {"a remainder below 64 KiB stays unmapped", 2 * kChunk + 1000, {kChunk, kChunk}},
        {"a larger remainder is a short chunk", 2 * kChunk + 100'000, {kChunk, kChunk, 100'000}},
        {"a last block shorter than its stamp", kChunk + kBlock + 3, {kChunk, kBlock + 3}},
        {"the smallest chunk", kChunk + kBlock, {kChunk, kBlock}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mapper resets the attempt count and the records; the sleeper keeps referring to
        // the same object because it is assigned, not replaced.
        mapper = RecordingMapper();
        mapper.sentinelFill = true;
        reports.clear();
        // Sets the cap to the case's size; kHugeTargetMB in the run then ensures the cap, not the
        // request, decides the plan.
        planExactly(c.planned);

        // Check each chunk right after it was written, before the buffer is handed out again.
        std::vector<std::byte> pattern;
        // Step 3 reports come one per chunk, after the chunk is written and before the next
        // mapping refills the buffer, so the buffer still holds exactly this chunk.
        onReport = [&](const OffloadProgress& r) {
            if (r.stepIndex != 3) return;
            const std::byte* chunk = mapper.buffer();
            const std::int64_t size = mapper.mapped.back();
            // allocatedSoFarBytes already includes this chunk. For the second full chunk it is 2 ×
            // kChunk, so the chunk starts kChunk bytes into the wave.
            const std::int64_t waveOffset = r.allocatedSoFarBytes - size;
            // The first block of the first chunk supplies the reference bytes. Every later block
            // in every chunk must repeat them after its stamp, so the pattern does not depend on
            // position in the wave.
            if (pattern.empty()) pattern.assign(chunk, chunk + std::min(size, kBlock));
            for (std::int64_t offset = 0; offset < size; offset += kBlock) {
                const std::int64_t length = std::min(kBlock, size - offset);
                // The stamp is the block's byte offset within the whole wave, not within the
                // chunk. For example, the second block of the second chunk carries kChunk +
                // 65,536.
                const std::int64_t stamp = waveOffset + offset;
                const auto stampLength = static_cast<std::size_t>(std::min<std::int64_t>(8, length));
                // Compares against the int64's in-memory bytes, so the stamp is checked in native
                // byte order.
                ASSERT_EQ(std::memcmp(chunk + offset, &stamp, stampLength), 0) << "stamp at " << stamp;
                if (length > 8) {
                    ASSERT_EQ(std::memcmp(chunk + offset + 8, pattern.data() + 8, static_cast<std::size_t>(length - 8)), 0)
                        << "pattern at " << stamp;
                }
            }
            // Nothing is written past the chunk's end.
            if (size < kChunk) {
                // A short chunk must leave the following byte untouched. Full chunks have no
                // following byte inside the buffer, so they are not checked.
                EXPECT_EQ(chunk[size], RecordingMapper::kSentinel);
            }
        };
        auto result = run(OffloadMode::balancedPulse, kHugeTargetMB);

        EXPECT_EQ(mapper.mapped, c.chunks);
        EXPECT_EQ(mapper.unmapped, c.chunks);
        std::int64_t total = 0;
        for (auto size : c.chunks) total += size;
        EXPECT_EQ(result.peakPulseBytes, total);
        EXPECT_FALSE(result.stoppedEarlyByPressureGuard);
        EXPECT_FALSE(result.wasCancelled);
        // The target keeps the planned size even when a sub-block remainder is never mapped: for 2
        // × kChunk + 1000 the target includes the 1000 bytes, while the allocated total does not.
        EXPECT_EQ(reports.back().targetBytes, c.planned);
        EXPECT_EQ(reports.back().allocatedSoFarBytes, total);
    }
}

TEST_F(OffloadEngineTest, ThePatternIsPseudoRandom) {
    // A single chunk leaves its contents in the shared buffer after the run, because no later
    // mapping refills it.
    planExactly(kChunk);
    runSilently(OffloadMode::gentleFreeze, 256);
    // 64-bit words after the stamp: xorshift output, not a repeated or constant fill.
    std::vector<std::uint64_t> words(64);
    // Reads 64 words starting right after the first 8-byte stamp; sorting then checking unique
    // proves that no two are equal.
    std::memcpy(words.data(), mapper.buffer() + 8, words.size() * 8);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(std::unique(words.begin(), words.end()), words.end());
    EXPECT_NE(words.front(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The pressure guard and failed mappings

TEST_F(OffloadEngineTest, PressureGuardTable) {
    struct Case {
        const char* name;
        OffloadMode mode;
        std::int64_t planned;
        // Receives the number of chunks mapped so far; raw level 1 reads as normal, 2 and 3 as
        // warning, and 4 or more as critical.
        std::function<int(int mappedSoFar)> level;
        std::vector<int> failingCalls;
        std::size_t expectedChunks;
        bool stoppedByGuard;
    };
    // Worked rows: gentleFreeze under a steady warning stops after 4 chunks, that is 4 × 64 MiB =
    // 256 MiB, but completes a 3-chunk plan. A failure on attempt 3 leaves two chunks mapped and
    // is reported through the same guard flag as critical pressure.
    const std::vector<Case> cases = {
        {"normal pressure maps the plan", OffloadMode::gentleFreeze, 5 * kChunk, [](int) { return 1; }, {}, 5, false},
        {"critical before the first chunk", OffloadMode::deepSwapOffload, 3 * kChunk, [](int) { return 4; }, {}, 0,
         true},
        {"critical after two chunks", OffloadMode::balancedPulse, 5 * kChunk,
         [](int n) { return n >= 2 ? 4 : 1; }, {}, 2, true},
        {"raw levels above 4 are critical", OffloadMode::balancedPulse, 5 * kChunk,
         [](int n) { return n >= 1 ? 7 : 1; }, {}, 1, true},
        {"gentle under steady warning stops at 256 MiB", OffloadMode::gentleFreeze, 8 * kChunk, [](int) { return 2; },
         {}, 4, true},
        {"gentle: raw level 3 is a warning", OffloadMode::gentleFreeze, 8 * kChunk, [](int) { return 3; }, {}, 4, true},
        {"gentle under warning below 256 MiB completes", OffloadMode::gentleFreeze, 3 * kChunk, [](int) { return 2; },
         {}, 3, false},
        {"balanced never stops at warning", OffloadMode::balancedPulse, 6 * kChunk, [](int) { return 2; }, {}, 6,
         false},
        {"deep never stops at warning", OffloadMode::deepSwapOffload, 6 * kChunk, [](int) { return 2; }, {}, 6, false},
        {"a failed mapping stops the wave", OffloadMode::balancedPulse, 5 * kChunk, [](int) { return 1; }, {3}, 2,
         true},
        {"a failed first mapping", OffloadMode::balancedPulse, 5 * kChunk, [](int) { return 1; }, {1}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapper = RecordingMapper();
        mapper.failingCalls = c.failingCalls;
        reports.clear();
        sleeper.pauses.clear();
        planExactly(c.planned);
        // Read on every level query, so the script sees the chunk count at that moment; `c` and
        // `mapper` are captured by reference and are live for the whole run.
        kernel.level = [&] { return c.level(static_cast<int>(mapper.mapped.size())); };

        auto result = run(c.mode, kHugeTargetMB);

        EXPECT_EQ(mapper.mapped.size(), c.expectedChunks);
        // Every mapped chunk is released with its own size in the same order, including when the
        // guard or a failed mapping cuts the wave short.
        EXPECT_EQ(mapper.unmapped, mapper.mapped);
        EXPECT_EQ(result.stoppedEarlyByPressureGuard, c.stoppedByGuard);
        EXPECT_FALSE(result.wasCancelled);
        // The peak counts only chunks actually mapped, not the plan.
        EXPECT_EQ(result.peakPulseBytes, static_cast<std::int64_t>(c.expectedChunks) * kChunk);
        // The release report and its pause come only when something was mapped; the final
        // report always does.
        EXPECT_EQ(sentRelease(), c.expectedChunks > 0);
        const auto pauses = sleeper.durations();
        // A 140 ms pause follows the release report only when something was mapped; the other 140
        // ms pause appears in every case.
        EXPECT_EQ(std::count(pauses.begin(), pauses.end(), 140), c.expectedChunks > 0 ? 2 : 1);
        EXPECT_EQ(reports.back().phaseTitleEN, "Completed — physical RAM updated");
    }
}

TEST_F(OffloadEngineTest, ChunkReportsCarryTheLevelReadBeforeTheirChunk) {
    planExactly(3 * kChunk);
    // The level reads warning only while exactly one chunk is mapped, that is, on the read just
    // before the second chunk.
    kernel.level = [&] { return mapper.mapped.size() == 1 ? 2 : 1; };
    run(OffloadMode::balancedPulse, kHugeTargetMB);
    std::vector<std::string> en, tr;
    std::vector<MemoryPressureLevel> levels;
    for (const auto& r : reports)
        if (r.stepIndex == 3) {
            en.push_back(r.detailEN);
            tr.push_back(r.detailTR);
            levels.push_back(r.livePressure);
        }
    // Only the second chunk's report shows the warning, so each chunk report carries the level
    // read before that chunk was mapped, not one read afterwards.
    EXPECT_EQ(levels, (std::vector{MemoryPressureLevel::normal, MemoryPressureLevel::warning,
                                   MemoryPressureLevel::normal}));
    // 134.2 MB is two chunks, 134,217,728 bytes, and 201.3 MB is the three-chunk plan. No "Frozen"
    // part is appended, because nothing was frozen.
    EXPECT_EQ(en[1], "Chunk #2 (134.2 MB / 201.3 MB) • Pressure: Warning");
    EXPECT_EQ(tr[1], "Blok #2 (134.2 MB / 201.3 MB) • Basınç: Yüksek Basınç");
}

TEST_F(OffloadEngineTest, AGuardStopIsToldInTheReleaseReport) {
    planExactly(5 * kChunk);
    // Critical once two chunks are mapped, then warning.
    int readsAfterTwo = 0;
    // Critical only on the first read after the second chunk; every later read returns warning.
    kernel.level = [&] {
        if (mapper.mapped.size() < 2) return 1;
        return readsAfterTwo++ == 0 ? 4 : 2;
    };
    run(OffloadMode::balancedPulse, kHugeTargetMB);
    auto release = std::find_if(reports.begin(), reports.end(),
                                [](const auto& r) { return r.phaseTitleEN.starts_with("Releasing"); });
    ASSERT_NE(release, reports.end());
    // 134.2 MB is the two chunks mapped when the guard stopped the wave.
    EXPECT_EQ(release->detailEN, "Kernel Pressure Guard stopped safely at 134.2 MB — returning 100% of pages");
    EXPECT_EQ(release->detailTR, "Çekirdek Basınç Koruması 134.2 MB noktasında güvenle durdu — sayfalar iade ediliyor");
    // A fresh reading, not the one that stopped the wave.
    EXPECT_EQ(release->livePressure, MemoryPressureLevel::warning);
    // The release report shows what was mapped against the full plan of 5 chunks.
    EXPECT_EQ(release->allocatedSoFarBytes, 2 * kChunk);
    EXPECT_EQ(release->targetBytes, 5 * kChunk);
}

// ---------------------------------------------------------------------------------------------
// Pauses

TEST_F(OffloadEngineTest, PausesTable) {
    addProcess(700, "Editor");
    addProcess(701, "Mailer");
    const std::vector<AppMemoryGroup> two = {eligibleGroup("Editor", 700, 600'000'000, 0),
                                             eligibleGroup("Mailer", 701, 500'000'000, 0)};
    struct Case {
        const char* name;
        bool withCallback;
        std::vector<AppMemoryGroup> groups;
        std::int64_t planned;
        int level;
        std::vector<std::int64_t> pauses;
    };
    // Each silent sequence is its reported counterpart minus the report pauses. Reporting adds a
    // leading 140 ms, then 120 ms when nothing is frozen or 90 ms after each frozen app. Each
    // chunk costs 35 ms, the release costs 140 ms, and the final 300 ms settling pause is always
    // present. Critical pressure at once maps nothing, so neither the chunk pauses nor the release
    // pause appear.
    const std::vector<Case> cases = {
        {"silent, nothing to freeze", false, {}, 2 * kChunk, 1, {35, 35, 140, 300}},
        {"reported, nothing to freeze", true, {}, 2 * kChunk, 1, {140, 120, 35, 35, 140, 300}},
        {"silent, two frozen", false, two, kChunk, 1, {35, 140, 300}},
        {"reported, two frozen", true, two, kChunk, 1, {140, 90, 90, 35, 140, 300}},
        {"reported, critical at once", true, {}, kChunk, 4, {140, 120, 300}},
        {"silent, critical at once", false, {}, kChunk, 4, {300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Thawing first means each case starts with an empty frozen set and the same two pids free
        // to stop.
        freezeService.thawAll();
        sleeper.pauses.clear();
        mapper = RecordingMapper();
        reports.clear();
        planExactly(c.planned);
        kernel.setPressureLevel(c.level);
        // maxApps is 3, more than the two groups, so both are frozen in every case that passes
        // them.
        auto result = c.withCallback ? run(OffloadMode::balancedPulse, kHugeTargetMB, c.groups, 3)
                                     : runSilently(OffloadMode::balancedPulse, kHugeTargetMB, c.groups, 3);
        EXPECT_EQ(sleeper.durations(), c.pauses);
        // Both groups are frozen whether or not the run reports, and even when critical pressure
        // cancels the wave.
        EXPECT_EQ(result.frozenAppNames.size(), c.groups.size());
        // The settling pause comes after every mapping is gone.
        EXPECT_EQ(sleeper.pauses.back().liveMappings, 0);
        EXPECT_EQ(reports.empty(), !c.withCallback);
    }
}

// ---------------------------------------------------------------------------------------------
// Freezing

TEST_F(OffloadEngineTest, FreezeOrderTable) {
    // Registers pids 800 to 811; 899 is left out on purpose so that its freeze fails.
    for (std::int32_t pid = 800; pid < 812; ++pid) addProcess(pid, "app" + std::to_string(pid));
    auto group = [](const std::string& name, std::int32_t pid, std::int64_t bytes, double idle) {
        return eligibleGroup(name, pid, bytes, idle);
    };
    AppMemoryGroup frontmost = group("Front", 806, 4'000'000'000, 3600);
    frontmost.isFrontmost = true;
    AppMemoryGroup playing = group("Player", 807, 4'000'000'000, 3600);
    playing.isPlayingAudio = true;
    AppMemoryGroup daemon = group("Daemon", 808, 4'000'000'000, 3600);
    daemon.isRegularGUIApp = false;
    // Its 4,000,000,000 bytes rank it before any of the small groups, so it is tried first.
    AppMemoryGroup gone = group("Gone", 899, 4'000'000'000, 3600);  // no such process: its freeze fails

    struct Case {
        const char* name;
        std::vector<AppMemoryGroup> groups;
        std::int64_t maxApps;
        std::vector<std::string> frozen;
    };
    // Worked rows: with equal memory, 3600 s of idle outranks 60 s. 200,000,000 bytes idle for
    // 1800 s still ranks below 900,000,000 bytes with no idle time. A NaN idle time leaves
    // 1,000,000,000 bytes ranked below 300,000,000 bytes idle for 1800 s. With a limit of 1, the
    // failed freeze of "Gone" uses the only place, so "Next" is never tried.
    const std::vector<Case> cases = {
        {"long idle weighs up to four times its memory",
         {group("Short", 800, 1'000'000'000, 60), group("Long", 801, 1'000'000'000, 3600)}, 2, {"Long", "Short"}},
        {"only the heaviest within the limit", {group("Short", 800, 1'000'000'000, 60),
                                                group("Long", 801, 1'000'000'000, 3600)}, 1, {"Long"}},
        {"idle time counts up to 30 minutes, equal weights keep the caller's order",
         {group("A", 802, 1'000'000'000, 1800), group("B", 803, 1'000'000'000, 7200)}, 3, {"A", "B"}},
        {"memory outweighs shorter idle", {group("Small", 804, 200'000'000, 1800), group("Big", 805, 900'000'000, 0)},
         3, {"Big", "Small"}},
        {"an idle time that is not a number counts as none",
         {group("Unknown", 802, 1'000'000'000, std::numeric_limits<double>::quiet_NaN()),
          group("Idle", 804, 300'000'000, 1800)}, 3, {"Idle", "Unknown"}},
        {"150,000,000 bytes is eligible, one byte less is not",
         {group("Under", 809, 149'999'999, 3600), group("Edge", 810, 150'000'000, 0)}, 3, {"Edge"}},
        {"ineligible groups are never offered", {frontmost, playing, daemon, group("Plain", 811, 200'000'000, 0)}, 4,
         {"Plain"}},
        {"a group that cannot be frozen is skipped", {gone, group("Next", 800, 200'000'000, 0)}, 2, {"Next"}},
        {"a failed freeze still uses up its place", {gone, group("Next", 800, 200'000'000, 0)}, 1, {}},
        {"no room to freeze", {group("A", 802, 1'000'000'000, 0)}, 0, {}},
        {"a negative limit freezes nothing", {group("A", 802, 1'000'000'000, 0)}, -3, {}},
    };
    // Freezing, not the wave, is under test, so a single chunk keeps each case short.
    planExactly(kChunk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freezeService.thawAll();
        // Clears the signal log so each case's stops can be compared in order.
        signals.clearCalls();
        reports.clear();
        auto result = run(OffloadMode::gentleFreeze, 256, c.groups, c.maxApps);
        EXPECT_EQ(result.frozenAppNames, c.frozen);
        EXPECT_EQ(freezeService.frozenPIDSet().size(), c.frozen.size());
        // Builds the expected SIGSTOP targets: the first pid of each frozen group, in freeze
        // order. A group whose freeze failed contributes none.
        std::vector<std::int32_t> expectedStops;
        for (const auto& name : c.frozen)
            for (const auto& g : c.groups)
                if (g.displayName == name) expectedStops.push_back(g.pids.front());
        EXPECT_EQ(signals.delivered(ProcessSignal::stop), expectedStops);
        EXPECT_EQ(reports.back().frozenAppNames, c.frozen);
        // "Nothing to freeze" is said only when no candidate was left to try.
        const bool triedAny = std::any_of(reports.begin(), reports.end(),
                                          [](const auto& r) { return r.phaseTitleEN.starts_with("Freezing"); });
        // The second report is either the "Checking idle apps" notice or the freezing phase,
        // depending on whether any candidate was tried.
        EXPECT_EQ(reports[1].phaseTitleEN.starts_with("Checking idle apps"), !triedAny);
    }
}

TEST_F(OffloadEngineTest, FreezeProgressCountsEveryCandidatePosition) {
    addProcess(900, "Editor");
    addProcess(902, "Viewer");
    // The middle candidate, pid 901, is not registered, so its freeze fails and it gets no "Froze"
    // report.
    const std::vector<AppMemoryGroup> groups = {eligibleGroup("Editor", 900, 900'000'000, 0),
                                                eligibleGroup("Gone", 901, 800'000'000, 0),
                                                eligibleGroup("Viewer", 902, 700'000'000, 0)};
    planExactly(kChunk);
    run(OffloadMode::gentleFreeze, 256, groups, 3);
    std::vector<double> fractions;
    std::vector<std::string> titles;
    for (const auto& r : reports)
        if (r.phaseTitleEN.starts_with("Froze ")) {
            fractions.push_back(r.fractionCompleted);
            titles.push_back(r.phaseTitleEN);
        }
    EXPECT_EQ(titles, (std::vector<std::string>{"Froze Editor (900.0 MB)", "Froze Viewer (700.0 MB)"}));
    ASSERT_EQ(fractions.size(), 2u);
    // The freezing phase runs from 0.14 to 0.24, split across the three candidate positions.
    // Editor, at position 1, ends at 0.14 + 0.1 / 3; Viewer, at position 3, ends at 0.24. The
    // failed "Gone" still advances the fraction.
    EXPECT_DOUBLE_EQ(fractions[0], 0.14 + 0.1 / 3);
    EXPECT_DOUBLE_EQ(fractions[1], 0.24);
    // The candidate list names every group offered in weight order, including the one whose freeze
    // later fails.
    EXPECT_EQ(reports[1].detailEN, "Candidates: Editor, Gone, Viewer");
}

// ---------------------------------------------------------------------------------------------
// Cancellation

TEST_F(OffloadEngineTest, CancellationTable) {
    addProcess(950, "Editor");
    addProcess(951, "Mailer");
    const std::vector<AppMemoryGroup> two = {eligibleGroup("Editor", 950, 600'000'000, 0),
                                             eligibleGroup("Mailer", 951, 500'000'000, 0)};
    struct Case {
        const char* name;
        // Asks for the stop at a report; a null predicate stops before the run.
        std::function<bool(const OffloadProgress&)> stopAt;
        std::vector<std::string> frozen;
        std::size_t chunks;
        bool cancelled;
    };
    // Stopping at the "Froze Editor" report means Mailer is never frozen and nothing is mapped.
    // Stopping at chunk 2 leaves two chunks mapped. A stop after the third and last chunk comes
    // too late to cancel anything.
    const std::vector<Case> cases = {
        {"before the run", nullptr, {}, 0, true},
        {"during freezing", [](const auto& r) { return r.phaseTitleEN == "Froze Editor (600.0 MB)"; }, {"Editor"}, 0,
         true},
        {"during the wave", [](const auto& r) { return r.detailEN.starts_with("Chunk #2 "); }, {"Editor", "Mailer"}, 2,
         true},
        {"after the last chunk: not cancelled", [](const auto& r) { return r.detailEN.starts_with("Chunk #3 "); },
         {"Editor", "Mailer"}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freezeService.thawAll();
        sleeper.pauses.clear();
        mapper = RecordingMapper();
        reports.clear();
        planExactly(3 * kChunk);
        std::stop_source source;
        // A stop requested before the run starts must cancel it before any freezing.
        if (!c.stopAt) source.request_stop();
        onReport = [&](const OffloadProgress& r) {
            if (c.stopAt && c.stopAt(r)) source.request_stop();
        };

        // maxApps of 2 lets both groups be frozen when the run is not stopped earlier.
        auto result = run(OffloadMode::balancedPulse, kHugeTargetMB, two, 2, source.get_token());

        EXPECT_EQ(result.wasCancelled, c.cancelled);
        EXPECT_FALSE(result.stoppedEarlyByPressureGuard);
        EXPECT_EQ(result.frozenAppNames, c.frozen);
        EXPECT_EQ(freezeService.frozenPIDSet().size(), c.frozen.size());  // frozen groups stay frozen
        EXPECT_EQ(mapper.mapped.size(), c.chunks);
        EXPECT_EQ(mapper.unmapped, mapper.mapped);
        EXPECT_EQ(result.peakPulseBytes, static_cast<std::int64_t>(c.chunks) * kChunk);
        // A cancelled run skips the release report even though its chunks are still unmapped.
        EXPECT_EQ(sentRelease(), !c.cancelled);
        EXPECT_EQ(reports.back().phaseTitleEN, "Completed — physical RAM updated");
        // The run still settles (a pause the stop cuts short) after giving everything back.
        EXPECT_EQ(sleeper.pauses.back().milliseconds, 300);
        EXPECT_EQ(sleeper.pauses.back().liveMappings, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The reports

TEST_F(OffloadEngineTest, ReportTexts) {
    addProcess(960, "Editor");
    addProcess(961, "Mailer");
    VmStatistics before;
    before.internalPages = 1'000'000;
    before.compressorPages = 12'207;
    // The second snapshot differs only in 48,829 more internal pages, that is 200,003,584 bytes at
    // 4096 bytes a page.
    VmStatistics after = before;
    after.internalPages += 48'829;  // 200,003,584 bytes more in use
    // Queued in order: the first snapshot is the baseline read and the second is the final read.
    kernel.queueVmStatistics({before, after});
    // The third figure, 1,000,000,000 bytes, is the swap in use, as the result's swap fields
    // confirm below.
    kernel.setSwapUsage(SwapUsage{4'000'000'000, 3'000'000'000, 1'000'000'000, false});

    // Passed lighter-first, but Editor's 600 MB ranks it first, so candidates and freezes come out
    // as Editor, Mailer.
    auto result = run(OffloadMode::gentleFreeze, 256,
                      {eligibleGroup("Mailer", 961, 500'000'000, 0), eligibleGroup("Editor", 960, 600'000'000, 0)}, 2);

    struct Expected {
        std::int64_t step;
        double fraction;
        const char* titleEN;
        const char* titleTR;
        const char* detailEN;
        const char* detailTR;
        std::int64_t allocated;
        std::int64_t target;
        std::vector<std::string> frozen;
    };
    const std::vector<std::string> both = {"Editor", "Mailer"};
    const char* chunkTitleEN = "Pushing cold pages to Compressed RAM & SSD Swap…";
    const char* chunkTitleTR = "Soğuk sayfalar Sıkıştırılmış RAM ve SSD Swap'a taşınıyor…";
    // 13.03 GB is 17,179,869,184 bytes less 1,000,000 internal and 12,207 compressed pages of 4096
    // bytes; the final read subtracts another 200,003,584 bytes, giving 12.83 GB. No plan is set,
    // so the 256 MiB target maps 4 chunks, shown as 268.4 MB. Chunk fractions step by 0.6 / 4 =
    // 0.15 from 0.25: 0.4, 0.55, 0.7, 0.85.
    const std::vector<Expected> expected = {
        {1, 0.08, "Measuring baseline physical RAM & Swap…", "Başlangıç fiziksel RAM ve Swap ölçülüyor…",
         "Free 13.03 GB • Compressed 50.0 MB • Swap 1.00 GB", "Boş 13.03 GB • Sıkışık 50.0 MB • Swap 1.00 GB", 0, 0,
         {}},
        {2, 0.14, "Freezing heavy idle background apps (SIGSTOP)…",
         "Ağır pasif arka plan uygulamaları donduruluyor (SIGSTOP)…", "Candidates: Editor, Mailer",
         "Hedefler: Editor, Mailer", 0, 0, {}},
        {2, 0.19, "Froze Editor (600.0 MB)", "Editor uyutuldu (600.0 MB)",
         "Frozen (1): Editor • Auto-resumes on click", "Dondurulan (1): Editor • Tıklayınca anında uyanır", 0, 0,
         {"Editor"}},
        {2, 0.24, "Froze Mailer (500.0 MB)", "Mailer uyutuldu (500.0 MB)",
         "Frozen (2): Editor, Mailer • Auto-resumes on click",
         "Dondurulan (2): Editor, Mailer • Tıklayınca anında uyanır", 0, 0, both},
        {3, 0.4, chunkTitleEN, chunkTitleTR, "Chunk #1 (67.1 MB / 268.4 MB) • Pressure: Normal • Frozen: Editor, Mailer",
         "Blok #1 (67.1 MB / 268.4 MB) • Basınç: Normal • Donuk: Editor, Mailer", kChunk, 4 * kChunk, both},
        {3, 0.55, chunkTitleEN, chunkTitleTR,
         "Chunk #2 (134.2 MB / 268.4 MB) • Pressure: Normal • Frozen: Editor, Mailer",
         "Blok #2 (134.2 MB / 268.4 MB) • Basınç: Normal • Donuk: Editor, Mailer", 2 * kChunk, 4 * kChunk, both},
        {3, 0.7, chunkTitleEN, chunkTitleTR,
         "Chunk #3 (201.3 MB / 268.4 MB) • Pressure: Normal • Frozen: Editor, Mailer",
         "Blok #3 (201.3 MB / 268.4 MB) • Basınç: Normal • Donuk: Editor, Mailer", 3 * kChunk, 4 * kChunk, both},
        {3, 0.85, chunkTitleEN, chunkTitleTR,
         "Chunk #4 (268.4 MB / 268.4 MB) • Pressure: Normal • Frozen: Editor, Mailer",
         "Blok #4 (268.4 MB / 268.4 MB) • Basınç: Normal • Donuk: Editor, Mailer", 4 * kChunk, 4 * kChunk, both},
        {4, 0.9, "Releasing wave buffer (munmap) & verifying free RAM…",
         "Geçici dalga çekirdeğe iade ediliyor (munmap) ve boş RAM ölçülüyor…",
         "Returning 268.4 MB back to the Linux kernel immediately…", "268.4 MB geçici tampon çekirdeğe anında iade ediliyor…",
         4 * kChunk, 4 * kChunk, both},
        {4, 1.0, "Completed — physical RAM updated", "Tamamlandı — bellek durumu güncellendi",
         "Free RAM -200.0 MB (13.03 GB → 12.83 GB) • Swap +0 B", "Boş RAM -200.0 MB (13.03 GB → 12.83 GB) • Swap +0 B",
         4 * kChunk, 4 * kChunk, both},
    };
    // The whole sequence is fixed: one report for the baseline, one for the candidates, one per
    // frozen app, one per chunk, then the release and the final report.
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = reports[i];
        const auto& e = expected[i];
        EXPECT_EQ(r.stepIndex, e.step);
        EXPECT_EQ(r.totalSteps, 4);
        EXPECT_NEAR(r.fractionCompleted, e.fraction, 1e-12);
        EXPECT_EQ(r.phaseTitleEN, e.titleEN);
        EXPECT_EQ(r.phaseTitleTR, e.titleTR);
        EXPECT_EQ(r.detailEN, e.detailEN);
        EXPECT_EQ(r.detailTR, e.detailTR);
        EXPECT_EQ(r.allocatedSoFarBytes, e.allocated);
        EXPECT_EQ(r.targetBytes, e.target);
        EXPECT_EQ(r.frozenAppNames, e.frozen);
        EXPECT_EQ(r.livePressure, MemoryPressureLevel::normal);
    }

    EXPECT_TRUE(platform::isUUIDString(result.id));
    EXPECT_EQ(result.mode, OffloadMode::gentleFreeze);
    EXPECT_EQ(result.frozenAppNames, both);
    // Free and used memory move by exactly the 200,003,584 bytes added between the two snapshots.
    EXPECT_EQ(result.beforeFreeBytes - result.afterFreeBytes, 200'003'584);
    EXPECT_EQ(result.afterUsedBytes - result.beforeUsedBytes, 200'003'584);
    // 12,207 pages at 4096 bytes is 49,999,872 bytes, which the baseline text shows as 50.0 MB.
    EXPECT_EQ(result.beforeCompressedBytes, 12'207 * 4096);
    EXPECT_EQ(result.beforeSwapUsedBytes, 1'000'000'000);
    EXPECT_EQ(result.afterSwapUsedBytes, 1'000'000'000);
    EXPECT_GE(result.durationSeconds, 0);
}

TEST_F(OffloadEngineTest, WithNothingToFreezeTheWaveIsAnnounced) {
    planExactly(kChunk);
    // balancedPulse raises 64 MiB to its 512 MiB minimum, but the one-chunk cap still limits the
    // wave.
    run(OffloadMode::balancedPulse, 64);
    ASSERT_GE(reports.size(), 2u);
    const auto& r = reports[1];
    EXPECT_EQ(r.stepIndex, 2);
    // With no candidates, the second report jumps to 0.22 instead of stepping through the freezing
    // fraction.
    EXPECT_NEAR(r.fractionCompleted, 0.22, 1e-12);
    EXPECT_EQ(r.phaseTitleEN, "Checking idle apps — none required freezing");
    EXPECT_EQ(r.phaseTitleTR, "Pasif uygulamalar tarandı — dondurulacak ağır uygulama yok");
    EXPECT_EQ(r.detailEN, "Proceeding directly to Linux compression & SSD swap wave…");
    EXPECT_EQ(r.detailTR, "Doğrudan Linux bellek sıkıştırma ve SSD Swap dalgasına geçiliyor…");
}

TEST_F(OffloadEngineTest, FinalChangeTexts) {
    struct Case {
        std::int64_t freeDeltaPages;
        std::int64_t swapBefore, swapAfter;
        const char* detail;
    };
    // Free memory falls when more pages are in use.
    const std::vector<Case> cases = {
        {0, 0, 0, "Free RAM +0 B (17.18 GB → 17.18 GB) • Swap +0 B"},
        {-244'140, 2'000'000'000, 1'500'000'000, "Free RAM +1000.0 MB (16.18 GB → 17.18 GB) • Swap -500.0 MB"},
        {1, 0, 999, "Free RAM -4.1 KB (17.18 GB → 17.18 GB) • Swap +999 B"},
    };
    for (const auto& c : cases) {
        reports.clear();
        VmStatistics before, after;
        // A negative delta goes into the baseline and a positive one into the final read, so only
        // the difference between them matters.
        before.internalPages = static_cast<std::uint64_t>(std::max<std::int64_t>(-c.freeDeltaPages, 0));
        after.internalPages = static_cast<std::uint64_t>(std::max<std::int64_t>(c.freeDeltaPages, 0));
        kernel.queueVmStatistics({before, after});
        kernel.setSwapUsage(SwapUsage{0, 0, c.swapBefore, false});
        mapper = RecordingMapper();
        // Once a chunk is mapped, the swap figure changes, so the baseline reads `swapBefore` and
        // the final read sees `swapAfter`.
        kernel.level = [&] {
            // The swap figure moves during the wave.
            if (!mapper.mapped.empty()) kernel.setSwapUsage(SwapUsage{0, 0, c.swapAfter, false});
            return 1;
        };
        run(OffloadMode::gentleFreeze, 256);
        EXPECT_EQ(reports.back().detailEN, c.detail);
        // The Turkish text carries the same figures; only the leading label differs.
        EXPECT_EQ(reports.back().detailTR, std::string("Boş RAM ") + (c.detail + std::strlen("Free RAM ")));
    }
}

// ---------------------------------------------------------------------------------------------
// A real wave against the kernel

// The real kernel in every figure but the amount of memory, so the plan is one 64 MiB chunk.
class SixtyFourMiBMachine : public platform::LinuxKernelMemory {
public:
    // A 48 MiB cap is below one chunk, so the plan becomes a single 64 MiB chunk while every other
    // figure comes from the real kernel.
    std::int64_t physicalMemoryBytes() override { return 64 * kMiB; }
};

// Passes every call to the real mapper and remembers the ranges.
class SpyMapper : public OffloadMemoryMapper {
public:
    // Records only successful mappings, so a failed mapping leaves `ranges` empty and the test's
    // size checks fail.
    void* map(std::int64_t byteCount) override {
        void* p = OffloadMemoryMapper::anonymous().map(byteCount);
        if (p) ranges.push_back({reinterpret_cast<std::uintptr_t>(p), byteCount});
        return p;
    }
    // Counts releases so the test can require exactly one for the single chunk.
    void unmap(void* pointer, std::int64_t byteCount) override {
        OffloadMemoryMapper::anonymous().unmap(pointer, byteCount);
        ++unmaps;
    }
    // Start address and length of each mapping, for checking /proc/self/maps and mincore.
    std::vector<std::pair<std::uintptr_t, std::int64_t>> ranges;
    int unmaps = 0;
};

// Whether any mapping of this process overlaps [start, start + length).
bool mappedInSelf(std::uintptr_t start, std::int64_t length) {
    // Each maps line starts with "start-end" in hex; `dash` consumes the '-'. The test is a
    // half-open overlap, so a mapping that merely touches the range's end does not count.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const std::uintptr_t end = start + static_cast<std::uintptr_t>(length);
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream in(line);
        in >> std::hex >> from >> dash >> to;
        if (from < end && start < to) return true;
    }
    return false;
}

// mincore fills one byte per page, rounded up, with the low bit set for resident pages; a failed
// call counts as not resident.
bool fullyResident(std::uintptr_t start, std::int64_t length) {
    const auto page = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages(static_cast<std::size_t>((length + page - 1) / page));
    if (::mincore(reinterpret_cast<void*>(start), static_cast<std::size_t>(length), pages.data()) != 0) return false;
    return std::all_of(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
}

// Critical memory pressure by the kernel's own figures, read here rather than through the engine:
// PSI "full avg10" of at least 10, or MemAvailable below 5 % of MemTotal.
bool kernelReportsCriticalPressure() {
    // A line such as "full avg10=12.50 ..." is split into kind and its first figure; the six
    // characters of "avg10=" are skipped before parsing.
    std::ifstream psi("/proc/pressure/memory");
    std::string line;
    while (std::getline(psi, line)) {
        std::istringstream in(line);
        std::string kind, avg10;
        if (in >> kind >> avg10 && kind == "full" && avg10.rfind("avg10=", 0) == 0 &&
            std::strtod(avg10.c_str() + 6, nullptr) >= 10)
            return true;
    }
    std::ifstream meminfo("/proc/meminfo");
    // -1 marks a missing line, so a missing total or available figure never reports critical
    // pressure.
    long long total = -1, available = -1;
    while (std::getline(meminfo, line)) {
        std::istringstream in(line);
        std::string key;
        long long kib = 0;
        if (!(in >> key >> kib)) continue;
        if (key == "MemTotal:") total = kib;
        if (key == "MemAvailable:") available = kib;
    }
    // available × 20 < total is MemAvailable below 5 % of MemTotal, kept in integers.
    return total > 0 && available >= 0 && available * 20 < total;
}

TEST(OffloadEngineRealKernel, ASixtyFourMiBWaveIsWrittenAndLeavesNoMappingBehind) {
    SixtyFourMiBMachine machine;
    platform::ScopedOverride<platform::KernelMemory> kernelOverride(machine);
    TempDir dir;
    VirtualMemoryReader reader;
    ProcessFreezeService freezeService(dir / "frozen_pids.json");
    SpyMapper mapper;
    // The steady sleeper really waits, so the run takes at least its 300 ms settling pause.
    MemoryOffloadEngine engine(reader, freezeService, mapper, OffloadSleeper::steady());

    bool residentWhileMapped = false;
    bool listedWhileMapped = false;
    // Pressure is read before and after the wave, because the guard could legitimately stop the
    // wave on a busy machine; the test is then skipped rather than failed.
    const bool criticalBefore = kernelReportsCriticalPressure();
    const auto startedAt = std::chrono::system_clock::now();
    // At the step 3 report the only chunk has been written but not yet released, so it must be
    // listed in the process's mappings and fully resident.
    auto result = engine.runOffload(OffloadMode::gentleFreeze, 64, {}, 0, [&](OffloadProgress p) {
        if (p.stepIndex != 3 || mapper.ranges.size() != 1) return;
        listedWhileMapped = mappedInSelf(mapper.ranges[0].first, mapper.ranges[0].second);
        residentWhileMapped = fullyResident(mapper.ranges[0].first, mapper.ranges[0].second);
    });

    // The skip comes after the run so that pressure caused during the wave is also excused.
    if (criticalBefore || kernelReportsCriticalPressure())
        GTEST_SKIP() << "the kernel reported critical memory pressure around the wave";
    EXPECT_FALSE(result.stoppedEarlyByPressureGuard);
    EXPECT_FALSE(result.wasCancelled);
    EXPECT_EQ(result.peakPulseBytes, 64 * kMiB);
    EXPECT_EQ(result.mode, OffloadMode::gentleFreeze);
    EXPECT_TRUE(platform::isUUIDString(result.id));
    EXPECT_GE(result.timestamp, startedAt);
    EXPECT_GT(result.durationSeconds, 0.3);  // at least the settling pause
    EXPECT_TRUE(result.frozenAppNames.empty());

    ASSERT_EQ(mapper.ranges.size(), 1u);
    EXPECT_EQ(mapper.ranges[0].second, 64 * kMiB);
    EXPECT_EQ(mapper.unmaps, 1);
    EXPECT_TRUE(listedWhileMapped);
    EXPECT_TRUE(residentWhileMapped);  // every page was written
    // After the run the range is gone from the process's mappings, so the single unmap really
    // released it.
    EXPECT_FALSE(mappedInSelf(mapper.ranges[0].first, mapper.ranges[0].second));
}

TEST(OffloadEngineRealKernel, TheSteadySleeperWaitsAndEndsAtAStopRequest) {
    auto& sleeper = OffloadSleeper::steady();
    auto started = std::chrono::steady_clock::now();
    // An empty stop_token can never be stopped, so this call must wait the full 30 ms.
    sleeper.sleep(std::chrono::milliseconds(30), {});
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));

    std::stop_source source;
    source.request_stop();
    started = std::chrono::steady_clock::now();
    // A stop already requested ends the one-hour sleep at once.
    sleeper.sleep(std::chrono::hours(1), source.get_token());

    std::stop_source later;
    // Requests the stop 20 ms later from another thread, so this sleep has to be woken while it is
    // waiting; the jthread joins when it leaves scope.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later.request_stop();
    });
    sleeper.sleep(std::chrono::hours(1), later.get_token());
    // Both one-hour sleeps, timed from `started`, must end well within a minute, which only the
    // stop requests allow.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}

}  // namespace

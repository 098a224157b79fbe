#include "HiveloCore/Offload/MemoryOffloadEngine.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "platform/uuid.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <utility>

namespace hivelo {
namespace {

using namespace std::chrono_literals;
using quil::QuilByteFormatter;

constexpr std::int64_t kTotalSteps = 4;
constexpr std::uint64_t kGoldenRatio64 = 0x9E3779B97F4A7C15ULL;
constexpr std::size_t kPatternWords = MemoryOffloadEngine::kFillBlockBytes / sizeof(std::uint64_t);

constexpr auto kPauseAfterBaseline = 140ms;
constexpr auto kPauseAfterFreeze = 90ms;
constexpr auto kPauseAfterNothingToFreeze = 120ms;
constexpr auto kPauseAfterChunk = 35ms;
constexpr auto kPauseBeforeRelease = 140ms;
constexpr auto kSettlePause = 300ms;

struct alignas(64) PatternBlock {
    std::uint64_t words[kPatternWords];
};

// One block of pseudo-random words, so the compressor cannot fold the wave's pages away.
std::unique_ptr<PatternBlock> makePatternBlock() {
    auto block = std::make_unique<PatternBlock>();
    const auto uptime = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::uint64_t x = static_cast<std::uint64_t>(uptime.count()) ^ kGoldenRatio64;
    if (x == 0) x = kGoldenRatio64;  // xorshift would stay at zero
    for (auto& word : block->words) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        word = x;
    }
    return block;
}

struct MappedChunk {
    void* pointer = nullptr;
    std::int64_t byteCount = 0;
};

// The wave's live mappings. Released in mapping order, at the latest when the run unwinds, so
// no path out of a run keeps memory mapped.
class WaveMappings {
public:
    WaveMappings(OffloadMemoryMapper& mapper, std::int64_t plannedBytes) : mapper_(mapper) {
        chunks_.reserve(static_cast<std::size_t>(plannedBytes / MemoryOffloadEngine::kChunkBytes + 2));
    }
    WaveMappings(const WaveMappings&) = delete;
    WaveMappings& operator=(const WaveMappings&) = delete;
    ~WaveMappings() { releaseAll(); }

    void append(MappedChunk chunk) {
        chunks_.push_back(chunk);
        allocatedBytes_ += chunk.byteCount;
    }
    void releaseAll() {
        for (const auto& chunk : chunks_) mapper_.unmap(chunk.pointer, chunk.byteCount);
        chunks_.clear();
    }
    bool empty() const { return chunks_.empty(); }
    std::size_t count() const { return chunks_.size(); }
    // Keeps counting what was mapped after the release: it is the wave's peak.
    std::int64_t allocatedBytes() const { return allocatedBytes_; }

private:
    OffloadMemoryMapper& mapper_;
    std::vector<MappedChunk> chunks_;
    std::int64_t allocatedBytes_ = 0;
};

// Copies the pattern over every 64 KiB block of the chunk and stamps each block with its offset
// in the wave, so that every page is dirty and no two blocks are alike. A last block shorter than
// the stamp gets only as much of it as fits inside the chunk.
void fillChunk(std::byte* chunk, std::int64_t byteCount, std::int64_t waveOffset, const PatternBlock& pattern) {
    for (std::int64_t offset = 0; offset < byteCount; offset += MemoryOffloadEngine::kFillBlockBytes) {
        const auto length = static_cast<std::size_t>(std::min(MemoryOffloadEngine::kFillBlockBytes, byteCount - offset));
        std::memcpy(chunk + offset, pattern.words, length);
        const std::int64_t stamp = waveOffset + offset;
        std::memcpy(chunk + offset, &stamp, std::min(sizeof stamp, length));
    }
}

double weightOf(const AppMemoryGroup& group) {
    // An idle time that is not a positive number counts as none, so the order stays well defined.
    const double idle = group.idleSeconds > 0 ? std::min(group.idleSeconds, MemoryOffloadEngine::kIdleCapSeconds) : 0;
    return static_cast<double>(group.effectiveMemoryBytes()) * (1 + idle / MemoryOffloadEngine::kIdleWeightSeconds);
}

// The eligible groups, heaviest first (equal weights keep the caller's order), at most `limit`.
std::vector<AppMemoryGroup> freezeCandidates(const std::vector<AppMemoryGroup>& groups, std::int64_t limit) {
    std::vector<std::pair<double, const AppMemoryGroup*>> weighed;
    for (const auto& group : groups)
        if (group.isEligibleForAutoOffload()) weighed.emplace_back(weightOf(group), &group);
    std::stable_sort(weighed.begin(), weighed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const auto keep = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(weighed.size())));
    std::vector<AppMemoryGroup> kept;
    kept.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) kept.push_back(*weighed[i].second);
    return kept;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::string bytes(std::int64_t count) { return QuilByteFormatter::format(count); }

// "+" for growth or no change, "-" for a fall, then the size of the change.
std::string signedChange(std::int64_t before, std::int64_t after) {
    const std::int64_t change = saturatingSubtract(after, before);
    if (change >= 0) return fmt::format("+{}", bytes(change));
    return fmt::format("-{}", bytes(saturatingSubtract(0, change)));
}

double clampedFraction(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

MemoryOffloadEngine::MemoryOffloadEngine(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService)
    : MemoryOffloadEngine(memoryReader, freezeService, OffloadMemoryMapper::anonymous(), OffloadSleeper::steady()) {}

MemoryOffloadEngine::MemoryOffloadEngine(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService,
                                         OffloadMemoryMapper& mapper, OffloadSleeper& sleeper)
    : memoryReader_(memoryReader), freezeService_(freezeService), mapper_(mapper), sleeper_(sleeper) {}

std::int64_t MemoryOffloadEngine::minimumWaveMB(OffloadMode mode) {
    switch (mode) {
        case OffloadMode::gentleFreeze: return 256;
        case OffloadMode::deepSwapOffload: return 1024;
        case OffloadMode::balancedPulse: break;
    }
    return 512;
}

OffloadWavePlan MemoryOffloadEngine::planWave(OffloadMode mode, std::optional<std::int64_t> targetPulseMB,
                                              const VirtualMemorySnapshot& before) {
    const std::int64_t requestedMB = std::max(targetPulseMB.value_or(defaultTargetMB(mode)), minimumWaveMB(mode));
    const std::int64_t cap = saturatingTruncate(static_cast<double>(before.totalPhysicalBytes) * kMemoryCapShare);
    const std::int64_t target = std::min(mebibytesToBytes(requestedMB), cap);
    const std::int64_t headroom = std::max<std::int64_t>(
        saturatingSubtract(before.volumeHeadroom.availableBytes, before.volumeHeadroom.recommendedMinimumFreeBytes), 0);
    const std::int64_t spare = saturatingTruncate(static_cast<double>(headroom) * kSwapSpareShare);
    const std::int64_t budget = std::min(std::max(spare, kDiskBudgetFloorBytes), target);
    return OffloadWavePlan{target, std::max(budget, kChunkBytes)};
}

OffloadResult MemoryOffloadEngine::runOffload(OffloadMode mode, std::optional<std::int64_t> targetPulseMB,
                                              const std::vector<AppMemoryGroup>& freezeCandidateGroups,
                                              std::int64_t maxAppsToFreeze, const ProgressCallback& onProgress,
                                              std::stop_token stop) const {
    const bool reporting = static_cast<bool>(onProgress);
    auto pause = [&](std::chrono::milliseconds duration) { sleeper_.sleep(duration, stop); };

    // Baseline. The duration is measured on the steady clock so a clock change cannot
    // make it negative.
    const auto startedAt = std::chrono::steady_clock::now();
    const VirtualMemorySnapshot before =
        memoryReader_.sample(std::chrono::system_clock::now(), kSampleReserveGB, true);
    std::vector<std::string> frozenNames;
    if (reporting) {
        onProgress(OffloadProgress(1, kTotalSteps, "Measuring baseline physical RAM & Swap…",
                                   "Başlangıç fiziksel RAM ve Swap ölçülüyor…",
                                   "Free " + bytes(before.freeBytes) + " • Compressed " + bytes(before.compressedBytes) +
                                       " • Swap " + bytes(before.swapUsedBytes),
                                   "Boş " + bytes(before.freeBytes) + " • Sıkışık " + bytes(before.compressedBytes) +
                                       " • Swap " + bytes(before.swapUsedBytes),
                                   0.08, 0, 0, {}, before.pressureLevel));
        pause(kPauseAfterBaseline);
    }

    // Freeze the heaviest idle applications, or say there is nothing to freeze.
    const std::vector<AppMemoryGroup> candidates = freezeCandidates(freezeCandidateGroups, maxAppsToFreeze);
    if (!candidates.empty()) {
        if (reporting) {
            std::vector<std::string> candidateNames;
            for (const auto& candidate : candidates) candidateNames.push_back(candidate.displayName);
            onProgress(OffloadProgress(2, kTotalSteps, "Freezing heavy idle background apps (SIGSTOP)…",
                                       "Ağır pasif arka plan uygulamaları donduruluyor (SIGSTOP)…",
                                       "Candidates: " + joined(candidateNames), "Hedefler: " + joined(candidateNames),
                                       0.14, 0, 0, {}, before.pressureLevel));
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (stop.stop_requested()) break;
            const AppMemoryGroup& candidate = candidates[i];
            FreezeOperationSummary summary;
            try {
                summary = freezeService_.freezeGroup(candidate);
            } catch (const std::exception&) {
                continue;  // a group that cannot be frozen is simply left running
            }
            if (summary.signaledPIDs.empty()) continue;
            frozenNames.push_back(candidate.displayName);
            if (reporting) {
                const std::string memory = bytes(summary.estimatedMemoryBytes);
                const std::string count = std::to_string(frozenNames.size());
                const double fraction = 0.14 + 0.1 * static_cast<double>(i + 1) / static_cast<double>(candidates.size());
                onProgress(OffloadProgress(
                    2, kTotalSteps, "Froze " + candidate.displayName + " (" + memory + ")",
                    candidate.displayName + " uyutuldu (" + memory + ")",
                    "Frozen (" + count + "): " + joined(frozenNames) + " • Auto-resumes on click",
                    "Dondurulan (" + count + "): " + joined(frozenNames) + " • Tıklayınca anında uyanır",
                    clampedFraction(fraction), 0, 0, frozenNames, before.pressureLevel));
                pause(kPauseAfterFreeze);
            }
        }
    } else if (reporting) {
        onProgress(OffloadProgress(2, kTotalSteps, "Checking idle apps — none required freezing",
                                   "Pasif uygulamalar tarandı — dondurulacak ağır uygulama yok",
                                   "Proceeding directly to Linux compression & SSD swap wave…",
                                   "Doğrudan Linux bellek sıkıştırma ve SSD Swap dalgasına geçiliyor…", 0.22, 0, 0, {},
                                   before.pressureLevel));
        pause(kPauseAfterNothingToFreeze);
    }

    // Plan the wave and make its content.
    const OffloadWavePlan plan = planWave(mode, targetPulseMB, before);
    const std::int64_t planned = plan.plannedBytes;
    const std::unique_ptr<PatternBlock> pattern = makePatternBlock();
    WaveMappings mappings(mapper_, planned);
    bool stoppedByGuard = false;
    bool cancelled = false;

    // The wave, one pressure-checked chunk at a time.
    while (mappings.allocatedBytes() < planned) {
        if (stop.stop_requested()) {
            cancelled = true;
            break;
        }
        const MemoryPressureLevel level = memoryReader_.readPressureLevel();
        if (level == MemoryPressureLevel::critical ||
            (level == MemoryPressureLevel::warning && mode == OffloadMode::gentleFreeze &&
             mappings.allocatedBytes() >= kGentleWarningLimitBytes)) {
            stoppedByGuard = true;
            break;
        }
        const std::int64_t remaining = planned - mappings.allocatedBytes();
        if (remaining < kSmallestChunkBytes) break;  // too small to be worth a mapping
        const std::int64_t chunkBytes = std::min(remaining, kChunkBytes);
        void* pointer = mapper_.map(chunkBytes);
        if (pointer == nullptr) {
            stoppedByGuard = true;
            break;
        }
        fillChunk(static_cast<std::byte*>(pointer), chunkBytes, mappings.allocatedBytes(), *pattern);
        mappings.append(MappedChunk{pointer, chunkBytes});

        if (reporting) {
            const std::string count = std::to_string(mappings.count());
            const std::string progress =
                " (" + bytes(mappings.allocatedBytes()) + " / " + bytes(planned) + ") • ";
            const std::string suffixEN = frozenNames.empty() ? "" : " • Frozen: " + joined(frozenNames);
            const std::string suffixTR = frozenNames.empty() ? "" : " • Donuk: " + joined(frozenNames);
            const double fraction =
                0.25 + 0.6 * static_cast<double>(mappings.allocatedBytes()) / static_cast<double>(planned);
            onProgress(OffloadProgress(3, kTotalSteps, "Pushing cold pages to Compressed RAM & SSD Swap…",
                                       "Soğuk sayfalar Sıkıştırılmış RAM ve SSD Swap'a taşınıyor…",
                                       "Chunk #" + count + progress + "Pressure: " + titleEN(level) + suffixEN,
                                       "Blok #" + count + progress + "Basınç: " + titleTR(level) + suffixTR,
                                       clampedFraction(fraction), mappings.allocatedBytes(), planned, frozenNames,
                                       level));
        }
        pause(kPauseAfterChunk);
    }

    // Announce the release; a cancelled wave skips it.
    if (!cancelled && !mappings.empty()) {
        if (reporting) {
            const std::string allocated = bytes(mappings.allocatedBytes());
            onProgress(OffloadProgress(
                4, kTotalSteps, "Releasing wave buffer (munmap) & verifying free RAM…",
                "Geçici dalga çekirdeğe iade ediliyor (munmap) ve boş RAM ölçülüyor…",
                stoppedByGuard ? "Kernel Pressure Guard stopped safely at " + allocated + " — returning 100% of pages"
                               : "Returning " + allocated + " back to the Linux kernel immediately…",
                stoppedByGuard ? "Çekirdek Basınç Koruması " + allocated + " noktasında güvenle durdu — sayfalar iade ediliyor"
                               : allocated + " geçici tampon çekirdeğe anında iade ediliyor…",
                0.9, mappings.allocatedBytes(), planned, frozenNames, memoryReader_.readPressureLevel()));
        }
        pause(kPauseBeforeRelease);
    }

    // Give everything back at once and let the system settle.
    mappings.releaseAll();
    const std::int64_t peak = mappings.allocatedBytes();
    pause(kSettlePause);

    // The final sample and the result.
    const VirtualMemorySnapshot after = memoryReader_.sample(std::chrono::system_clock::now(), kSampleReserveGB, true);
    const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    if (reporting) {
        const std::string freeChange = signedChange(before.freeBytes, after.freeBytes);
        const std::string freeSpan = " (" + bytes(before.freeBytes) + " → " + bytes(after.freeBytes) + ") • Swap ";
        const std::string swapChange = signedChange(before.swapUsedBytes, after.swapUsedBytes);
        onProgress(OffloadProgress(4, kTotalSteps, "Completed — physical RAM updated",
                                   "Tamamlandı — bellek durumu güncellendi",
                                   "Free RAM " + freeChange + freeSpan + swapChange,
                                   "Boş RAM " + freeChange + freeSpan + swapChange, 1.0, peak, planned, frozenNames,
                                   after.pressureLevel));
    }
    return OffloadResult(platform::newUUIDString(), std::chrono::system_clock::now(), mode, duration, stoppedByGuard,
                         cancelled, peak, std::move(frozenNames), before, after);
}

}  // namespace hivelo

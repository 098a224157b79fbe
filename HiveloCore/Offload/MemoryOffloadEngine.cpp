#include "HiveloCore/Offload/MemoryOffloadEngine.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "platform/uuid.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <fmt/args.h>
#include <fmt/format.h>
#include <memory>
#include <optional>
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

// The texts of the reports, English and Turkish side by side. A {name} stands for a value of
// the report, so each language keeps its own word order.
struct Twin {
    std::string_view en;
    std::string_view tr;
};

struct ReportTexts {
    Twin title;
    Twin detail;
};

constexpr ReportTexts kBaselineTexts{
    {"Measuring baseline physical RAM & Swap…", "Başlangıç fiziksel RAM ve Swap ölçülüyor…"},
    {"Free {free} • Compressed {compressed} • Swap {swap}", "Boş {free} • Sıkışık {compressed} • Swap {swap}"}};
constexpr ReportTexts kFreezingTexts{
    {"Freezing heavy idle background apps (SIGSTOP)…", "Ağır pasif arka plan uygulamaları donduruluyor (SIGSTOP)…"},
    {"Candidates: {names}", "Hedefler: {names}"}};
constexpr ReportTexts kFrozenTexts{
    {"Froze {name} ({memory})", "{name} uyutuldu ({memory})"},
    {"Frozen ({count}): {names} • Auto-resumes on click", "Dondurulan ({count}): {names} • Tıklayınca anında uyanır"}};
constexpr ReportTexts kNothingToFreezeTexts{
    {"Checking idle apps — none required freezing", "Pasif uygulamalar tarandı — dondurulacak ağır uygulama yok"},
    {"Proceeding directly to Linux compression & SSD swap wave…",
     "Doğrudan Linux bellek sıkıştırma ve SSD Swap dalgasına geçiliyor…"}};
constexpr ReportTexts kChunkTexts{
    {"Pushing cold pages to Compressed RAM & SSD Swap…", "Soğuk sayfalar Sıkıştırılmış RAM ve SSD Swap'a taşınıyor…"},
    {"Chunk #{count} ({allocated} / {planned}) • Pressure: {level}{frozen}",
     "Blok #{count} ({allocated} / {planned}) • Basınç: {level}{frozen}"}};
// The {frozen} of a chunk's detail once something is frozen.
constexpr Twin kChunkFrozenSuffix{" • Frozen: {names}", " • Donuk: {names}"};
constexpr Twin kReleasingTitle{"Releasing wave buffer (munmap) & verifying free RAM…",
                               "Geçici dalga çekirdeğe iade ediliyor (munmap) ve boş RAM ölçülüyor…"};
constexpr ReportTexts kReleasingTexts{
    kReleasingTitle,
    {"Returning {allocated} back to the Linux kernel immediately…",
     "{allocated} geçici tampon çekirdeğe anında iade ediliyor…"}};
// A wave that the pressure guard, or a failed mapping, ended.
constexpr ReportTexts kReleasingAfterGuardTexts{
    kReleasingTitle,
    {"Kernel Pressure Guard stopped safely at {allocated} — returning 100% of pages",
     "Çekirdek Basınç Koruması {allocated} noktasında güvenle durdu — sayfalar iade ediliyor"}};
constexpr ReportTexts kCompletedTexts{
    {"Completed — physical RAM updated", "Tamamlandı — bellek durumu güncellendi"},
    {"Free RAM {freeChange} ({before} → {after}) • Swap {swapChange}",
     "Boş RAM {freeChange} ({before} → {after}) • Swap {swapChange}"}};

// The values a report's texts name, for one language.
using Values = fmt::dynamic_format_arg_store<fmt::format_context>;

template <class... Named>
Values values(const Named&... named) {
    Values store;
    (store.push_back(named), ...);
    return store;
}

std::string filled(std::string_view text, const Values& values) { return fmt::vformat(text, values); }

// A report whose texts read the same values in both languages.
OffloadProgress report(std::int64_t stepIndex, const ReportTexts& texts, const Values& valuesEN,
                       const Values& valuesTR, double fraction, std::int64_t allocated, std::int64_t target,
                       std::vector<std::string> frozenNames, MemoryPressureLevel pressure) {
    return OffloadProgress(stepIndex, kTotalSteps, filled(texts.title.en, valuesEN), filled(texts.title.tr, valuesTR),
                           filled(texts.detail.en, valuesEN), filled(texts.detail.tr, valuesTR), fraction, allocated,
                           target, std::move(frozenNames), pressure);
}

// One run, step by step: baseline, freezing, wave, release, final sample. Reports are built only
// when there is a callback; the pauses that only pace them are skipped without one.
class OffloadRun {
public:
    OffloadRun(VirtualMemoryReader& memoryReader, ProcessFreezeService& freezeService, OffloadMemoryMapper& mapper,
               OffloadSleeper& sleeper, OffloadMode mode, const MemoryOffloadEngine::ProgressCallback& onProgress,
               std::stop_token stop)
        : memoryReader_(memoryReader), freezeService_(freezeService), mapper_(mapper), sleeper_(sleeper), mode_(mode),
          onProgress_(onProgress), stop_(std::move(stop)) {}

    const VirtualMemorySnapshot& before() const { return before_; }

    // The duration is measured on the steady clock so a clock change cannot make it negative.
    void measureBaseline() {
        startedAt_ = std::chrono::steady_clock::now();
        before_ = sample();
        if (!reporting()) return;
        const Values v = values(fmt::arg("free", bytes(before_.freeBytes)),
                                fmt::arg("compressed", bytes(before_.compressedBytes)),
                                fmt::arg("swap", bytes(before_.swapUsedBytes)));
        send(report(1, kBaselineTexts, v, v, 0.08, 0, 0, {}, before_.pressureLevel));
        pause(kPauseAfterBaseline);
    }

    // A group that cannot be frozen, or whose freeze signalled nothing, is passed over silently.
    void freeze(const std::vector<AppMemoryGroup>& candidates) {
        if (candidates.empty()) {
            if (!reporting()) return;
            send(report(2, kNothingToFreezeTexts, {}, {}, 0.22, 0, 0, {}, before_.pressureLevel));
            pause(kPauseAfterNothingToFreeze);
            return;
        }
        if (reporting()) {
            std::vector<std::string> names;
            for (const auto& candidate : candidates) names.push_back(candidate.displayName);
            const Values v = values(fmt::arg("names", joined(names)));
            send(report(2, kFreezingTexts, v, v, 0.14, 0, 0, {}, before_.pressureLevel));
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (stop_.stop_requested()) break;
            const AppMemoryGroup& candidate = candidates[i];
            FreezeOperationSummary summary;
            try {
                summary = freezeService_.freezeGroup(candidate);
            } catch (const std::exception&) {
                continue;  // a group that cannot be frozen is simply left running
            }
            if (summary.signaledPIDs.empty()) continue;
            frozenNames_.push_back(candidate.displayName);
            if (!reporting()) continue;
            const Values v = values(fmt::arg("name", candidate.displayName),
                                    fmt::arg("memory", bytes(summary.estimatedMemoryBytes)),
                                    fmt::arg("count", frozenNames_.size()), fmt::arg("names", joined(frozenNames_)));
            const double fraction = 0.14 + 0.1 * static_cast<double>(i + 1) / static_cast<double>(candidates.size());
            send(report(2, kFrozenTexts, v, v, clampedFraction(fraction), 0, 0, frozenNames_, before_.pressureLevel));
            pause(kPauseAfterFreeze);
        }
    }

    // One pressure-checked chunk after another, until the plan is met, the guard or a failed
    // mapping stops the wave, or a stop is requested.
    void wave(const OffloadWavePlan& plan) {
        planned_ = plan.plannedBytes;
        pattern_ = makePatternBlock();
        mappings_.emplace(mapper_, planned_);
        while (mappings_->allocatedBytes() < planned_) {
            if (stop_.stop_requested()) {
                cancelled_ = true;
                return;
            }
            const MemoryPressureLevel level = memoryReader_.readPressureLevel();
            if (level == MemoryPressureLevel::critical ||
                (level == MemoryPressureLevel::warning && mode_ == OffloadMode::gentleFreeze &&
                 mappings_->allocatedBytes() >= MemoryOffloadEngine::kGentleWarningLimitBytes)) {
                stoppedByGuard_ = true;
                return;
            }
            const std::int64_t remaining = planned_ - mappings_->allocatedBytes();
            if (remaining < MemoryOffloadEngine::kSmallestChunkBytes) return;  // too small to be worth a mapping
            const std::int64_t chunkBytes = std::min(remaining, MemoryOffloadEngine::kChunkBytes);
            void* pointer = mapper_.map(chunkBytes);
            if (pointer == nullptr) {
                stoppedByGuard_ = true;
                return;
            }
            fillChunk(static_cast<std::byte*>(pointer), chunkBytes, mappings_->allocatedBytes(), *pattern_);
            mappings_->append(MappedChunk{pointer, chunkBytes});
            if (reporting()) sendChunkReport(level);
            pause(kPauseAfterChunk);
        }
    }

    // Announces the release (a cancelled wave skips it), gives every mapping back at once and
    // lets the system settle.
    void release() {
        if (!cancelled_ && !mappings_->empty()) {
            if (reporting()) {
                const Values v = values(fmt::arg("allocated", bytes(mappings_->allocatedBytes())));
                send(report(4, stoppedByGuard_ ? kReleasingAfterGuardTexts : kReleasingTexts, v, v, 0.9,
                            mappings_->allocatedBytes(), planned_, frozenNames_, memoryReader_.readPressureLevel()));
            }
            pause(kPauseBeforeRelease);
        }
        mappings_->releaseAll();
        pause(kSettlePause);
    }

    // The final sample and the result.
    OffloadResult finish() {
        const VirtualMemorySnapshot after = sample();
        const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_).count();
        const std::int64_t peak = mappings_->allocatedBytes();
        if (reporting()) {
            const Values v = values(fmt::arg("freeChange", signedChange(before_.freeBytes, after.freeBytes)),
                                    fmt::arg("before", bytes(before_.freeBytes)),
                                    fmt::arg("after", bytes(after.freeBytes)),
                                    fmt::arg("swapChange", signedChange(before_.swapUsedBytes, after.swapUsedBytes)));
            send(report(4, kCompletedTexts, v, v, 1.0, peak, planned_, frozenNames_, after.pressureLevel));
        }
        return OffloadResult(platform::newUUIDString(), std::chrono::system_clock::now(), mode_, duration,
                             stoppedByGuard_, cancelled_, peak, std::move(frozenNames_), before_, after);
    }

private:
    bool reporting() const { return static_cast<bool>(onProgress_); }
    void send(OffloadProgress progress) const { onProgress_(std::move(progress)); }
    void pause(std::chrono::milliseconds duration) { sleeper_.sleep(duration, stop_); }

    VirtualMemorySnapshot sample() {
        return memoryReader_.sample(std::chrono::system_clock::now(), MemoryOffloadEngine::kSampleReserveGB, true);
    }

    // The level and the frozen names read differently in each language.
    void sendChunkReport(MemoryPressureLevel level) const {
        const std::int64_t allocated = mappings_->allocatedBytes();
        auto valuesIn = [&](const std::string& levelTitle, std::string_view frozenSuffix) {
            const std::string frozen =
                frozenNames_.empty() ? "" : filled(frozenSuffix, values(fmt::arg("names", joined(frozenNames_))));
            return values(fmt::arg("count", mappings_->count()), fmt::arg("allocated", bytes(allocated)),
                          fmt::arg("planned", bytes(planned_)), fmt::arg("level", levelTitle),
                          fmt::arg("frozen", frozen));
        };
        const double fraction = 0.25 + 0.6 * static_cast<double>(allocated) / static_cast<double>(planned_);
        send(report(3, kChunkTexts, valuesIn(titleEN(level), kChunkFrozenSuffix.en),
                    valuesIn(titleTR(level), kChunkFrozenSuffix.tr), clampedFraction(fraction), allocated, planned_,
                    frozenNames_, level));
    }

    VirtualMemoryReader& memoryReader_;
    ProcessFreezeService& freezeService_;
    OffloadMemoryMapper& mapper_;
    OffloadSleeper& sleeper_;
    const OffloadMode mode_;
    const MemoryOffloadEngine::ProgressCallback& onProgress_;
    const std::stop_token stop_;

    std::chrono::steady_clock::time_point startedAt_{};
    VirtualMemorySnapshot before_;
    std::vector<std::string> frozenNames_;
    std::int64_t planned_ = 0;
    std::unique_ptr<PatternBlock> pattern_;
    // Made by the wave; released at the latest when the run unwinds.
    std::optional<WaveMappings> mappings_;
    bool stoppedByGuard_ = false;
    bool cancelled_ = false;
};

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
    OffloadRun run(memoryReader_, freezeService_, mapper_, sleeper_, mode, onProgress, std::move(stop));
    run.measureBaseline();
    run.freeze(freezeCandidates(freezeCandidateGroups, maxAppsToFreeze));
    run.wave(planWave(mode, targetPulseMB, run.before()));
    run.release();
    return run.finish();
}

}  // namespace hivelo

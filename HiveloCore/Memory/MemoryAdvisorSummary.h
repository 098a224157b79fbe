#pragma once
// One line of advice from a memory sample and the current application groups: the first rule
// of a fixed ladder that matches decides.
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "platform/raw_values.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

enum class MemoryAdvisorSeverity { healthy, tip, warning, critical };
enum class MemoryAdvisorAction { none, freezeTopIdle, runBalancedOffload, openDiskLab };

inline constexpr auto kMemoryAdvisorSeverityRawValues = platform::rawValues<MemoryAdvisorSeverity>({
    {MemoryAdvisorSeverity::healthy, "healthy"},
    {MemoryAdvisorSeverity::tip, "tip"},
    {MemoryAdvisorSeverity::warning, "warning"},
    {MemoryAdvisorSeverity::critical, "critical"},
});
constexpr const auto& rawValuesOf(MemoryAdvisorSeverity) { return kMemoryAdvisorSeverityRawValues; }
inline constexpr std::array<MemoryAdvisorSeverity, 4> kAllMemoryAdvisorSeverities =
    kMemoryAdvisorSeverityRawValues.allCases();
inline constexpr auto kMemoryAdvisorActionRawValues = platform::rawValues<MemoryAdvisorAction>({
    {MemoryAdvisorAction::none, "none"},
    {MemoryAdvisorAction::freezeTopIdle, "freezeTopIdle"},
    {MemoryAdvisorAction::runBalancedOffload, "runBalancedOffload"},
    {MemoryAdvisorAction::openDiskLab, "openDiskLab"},
});
constexpr const auto& rawValuesOf(MemoryAdvisorAction) { return kMemoryAdvisorActionRawValues; }
inline constexpr std::array<MemoryAdvisorAction, 4> kAllMemoryAdvisorActions = kMemoryAdvisorActionRawValues.allCases();

std::string rawValue(MemoryAdvisorSeverity severity);
std::optional<MemoryAdvisorSeverity> memoryAdvisorSeverityFromRawValue(std::string_view raw);
std::string rawValue(MemoryAdvisorAction action);
std::optional<MemoryAdvisorAction> memoryAdvisorActionFromRawValue(std::string_view raw);

// An application group that may be offered for freezing; the advisor reads only these.
struct MemoryAdvisorCandidate {
    std::string displayName;
    std::int64_t effectiveMemoryBytes = 0;
};

// What the advisor needs of an application group.
template <class Group>
concept MemoryAdvisorGroup = requires(const Group& group) {
    { group.isEligibleForAutoOffload() } -> std::convertible_to<bool>;
    { group.effectiveMemoryBytes() } -> std::convertible_to<std::int64_t>;
    { group.displayName } -> std::convertible_to<std::string>;
};

struct MemoryAdvisorSummary {
    MemoryAdvisorSeverity severity = MemoryAdvisorSeverity::healthy;
    std::string titleEN;
    std::string titleTR;
    std::string detailEN;
    std::string detailTR;
    MemoryAdvisorAction action = MemoryAdvisorAction::none;
    std::int64_t reclaimableCandidateBytes = 0;

    bool operator==(const MemoryAdvisorSummary&) const = default;

    // At most three candidates are considered: the first three eligible groups in the caller's
    // order (no sorting here).
    static constexpr std::size_t kMaximumCandidates = 3;

    // Walks the groups in order and keeps the eligible ones.
    template <MemoryAdvisorGroup Group>
    static MemoryAdvisorSummary evaluate(const VirtualMemorySnapshot& snapshot, const std::vector<Group>& groups) {
        std::vector<MemoryAdvisorCandidate> candidates;
        for (const auto& group : groups) {
            if (candidates.size() == kMaximumCandidates) break;
            if (group.isEligibleForAutoOffload())
                candidates.push_back({std::string(group.displayName), group.effectiveMemoryBytes()});
        }
        return evaluateCandidates(snapshot, candidates);
    }

    // `eligible` holds only groups that are eligible for offload, in the caller's order.
    static MemoryAdvisorSummary evaluateCandidates(const VirtualMemorySnapshot& snapshot,
                                                   std::span<const MemoryAdvisorCandidate> eligible);
};

}  // namespace hivelo

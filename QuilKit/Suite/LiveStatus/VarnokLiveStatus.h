/*
 * Holds one snapshot of process counts, flagged app names, frozen PIDs and focus data, stamped
 * with a time and the sender's PID. Readers check isFresh before they trust it, records move
 * through toJson and fromJson, and the defaulted equality compares every member.
 */
#pragma once
// The process killer's live status ("varnok-live.json").
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quil {

struct VarnokLiveStatus {
    LiveTimePoint timestamp{};
    // isFresh probes this PID, and 0 or any negative value never counts as alive.
    std::int32_t senderPID = 0;
    std::int64_t totalProcessCount = 0;
    std::int64_t unresponsiveCount = 0;
    std::int64_t problematicCount = 0;
    std::vector<std::string> unresponsiveAppNames{};
    std::int64_t memoryLeakCount = 0;
    std::vector<std::int32_t> autoFrozenPIDs{};
    std::optional<std::string> activeFocusProfileName{};
    std::int64_t reclaimedFocusBytes = 0;
    std::int64_t listeningPortCount = 0;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;
    static VarnokLiveStatus fromJson(const live::Json& json);  // strict; throws live::DecodeError

    bool operator==(const VarnokLiveStatus&) const = default;
};

}  // namespace quil

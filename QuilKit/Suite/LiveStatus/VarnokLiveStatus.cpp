/*
 * Gives the process killer's live status its JSON coding and its freshness check. One field table,
 * kCoding, maps each JSON key to a member, and toJson and fromJson both run that table with the
 * shared live context, so a key renamed here changes writing and reading together.
 */
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Every member appears here exactly once. A member left out of this list would be neither written
// nor read, and each JSON key spells its member's name exactly.
constexpr auto kCoding = recordCoding<VarnokLiveStatus>(Rule::required,
    field("timestamp", &VarnokLiveStatus::timestamp),
    field("senderPID", &VarnokLiveStatus::senderPID),
    field("totalProcessCount", &VarnokLiveStatus::totalProcessCount),
    field("unresponsiveCount", &VarnokLiveStatus::unresponsiveCount),
    field("problematicCount", &VarnokLiveStatus::problematicCount),
    field("unresponsiveAppNames", &VarnokLiveStatus::unresponsiveAppNames),
    field("memoryLeakCount", &VarnokLiveStatus::memoryLeakCount),
    field("autoFrozenPIDs", &VarnokLiveStatus::autoFrozenPIDs),
    field("activeFocusProfileName", &VarnokLiveStatus::activeFocusProfileName),
    field("reclaimedFocusBytes", &VarnokLiveStatus::reclaimedFocusBytes),
    field("listeningPortCount", &VarnokLiveStatus::listeningPortCount));
}  // namespace

// Passes when the stamp is recent and the sender process still exists, by the rule shared with
// every live record.
bool VarnokLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json VarnokLiveStatus::toJson() const { return kCoding.encode(*this, live::kContext); }

VarnokLiveStatus VarnokLiveStatus::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil

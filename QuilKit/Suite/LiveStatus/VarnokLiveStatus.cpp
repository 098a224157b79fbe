#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"

namespace quil {

using platform::json::require;

bool VarnokLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json VarnokLiveStatus::toJson() const {
    live::Json json{
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"totalProcessCount", totalProcessCount},
        {"unresponsiveCount", unresponsiveCount},
        {"problematicCount", problematicCount},
        {"unresponsiveAppNames", unresponsiveAppNames},
        {"memoryLeakCount", memoryLeakCount},
        {"autoFrozenPIDs", autoFrozenPIDs},
        {"reclaimedFocusBytes", reclaimedFocusBytes},
        {"listeningPortCount", listeningPortCount},
    };
    live::putOptional(json, "activeFocusProfileName", activeFocusProfileName);
    return json;
}

VarnokLiveStatus VarnokLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    VarnokLiveStatus s;
    s.timestamp = live::requireDate(json, "timestamp");
    s.senderPID = require<std::int32_t>(json, "senderPID");
    s.totalProcessCount = require<std::int64_t>(json, "totalProcessCount");
    s.unresponsiveCount = require<std::int64_t>(json, "unresponsiveCount");
    s.problematicCount = require<std::int64_t>(json, "problematicCount");
    s.unresponsiveAppNames = live::requireStrings(json, "unresponsiveAppNames");
    s.memoryLeakCount = require<std::int64_t>(json, "memoryLeakCount");
    s.autoFrozenPIDs = live::requirePIDs(json, "autoFrozenPIDs");
    s.activeFocusProfileName = live::optionalTyped<std::string>(json, "activeFocusProfileName");
    s.reclaimedFocusBytes = require<std::int64_t>(json, "reclaimedFocusBytes");
    s.listeningPortCount = require<std::int64_t>(json, "listeningPortCount");
    return s;
}

}  // namespace quil

#pragma once
// Which processes play or record sound right now (the sound server's running streams), and
// which applications the Sondrel mixer reports as playing. The grouping and the renderer
// filter use the result so that nothing audible is frozen.
#include "HiveloCore/Processes/ActiveAudioProcessSet.h"

namespace quil {
class QuilSuiteTelemetryBus;
}

namespace hivelo {

class ActiveAudioProcessReader {
public:
    // The mixer's live status counts no older than this.
    static constexpr double kSondrelMaxAgeSeconds = 18;

    // Reads the mixer's status from the suite's shared telemetry bus.
    ActiveAudioProcessReader();
    // Reads it from `bus`, which must outlive the reader.
    explicit ActiveAudioProcessReader(const quil::QuilSuiteTelemetryBus& bus);

    // Never fails: an absent sound server or mixer status gives smaller, possibly empty, sets.
    // With `includeSondrelBus` false the mixer's status is not read at all.
    ActiveAudioProcessSet sample(bool includeSondrelBus) const;

private:
    const quil::QuilSuiteTelemetryBus* bus_;
};

}  // namespace hivelo

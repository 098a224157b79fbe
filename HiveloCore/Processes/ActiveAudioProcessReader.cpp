#include "HiveloCore/Processes/ActiveAudioProcessReader.h"

#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/audio.h"

#include <chrono>

namespace hivelo {

ActiveAudioProcessReader::ActiveAudioProcessReader() : bus_(&quil::QuilSuiteTelemetryBus::shared()) {}

ActiveAudioProcessReader::ActiveAudioProcessReader(const quil::QuilSuiteTelemetryBus& bus) : bus_(&bus) {}

ActiveAudioProcessSet ActiveAudioProcessReader::sample(bool includeSondrelBus) const {
    ActiveAudioProcessSet result;
    const platform::AudioActivity activity = platform::audio().activeProcesses();
    // Pids 0 and 1 are never anyone's audio.
    for (auto pid : activity.outputPIDs)
        if (pid >= 2) result.outputPIDs.insert(pid);
    for (auto pid : activity.inputPIDs)
        if (pid >= 2) result.inputPIDs.insert(pid);

    if (includeSondrelBus) {
        if (auto status = bus_->readSondrelStatus(std::chrono::system_clock::now(), kSondrelMaxAgeSeconds)) {
            for (const auto& channel : status->channels)
                if (channel.isPlayingAudio && !channel.isMuted && !channel.bundleID.empty())
                    result.sondrelActiveBundleIDs.insert(channel.bundleID);
        }
    }
    return result;
}

}  // namespace hivelo

#include "HiveloCore/Processes/ActiveAudioProcessSet.h"

#include <algorithm>

namespace hivelo {

ActiveAudioProcessSet::ActiveAudioProcessSet(std::set<std::int32_t> outputPIDs, std::set<std::int32_t> inputPIDs,
                                             std::set<std::string> sondrelActiveBundleIDs)
    : outputPIDs(std::move(outputPIDs)),
      inputPIDs(std::move(inputPIDs)),
      sondrelActiveBundleIDs(std::move(sondrelActiveBundleIDs)) {}

const ActiveAudioProcessSet& ActiveAudioProcessSet::empty() {
    static const ActiveAudioProcessSet none;
    return none;
}

bool ActiveAudioProcessSet::isPlayingAudio(std::span<const std::int32_t> pids,
                                           const std::optional<std::string>& bundleIdentifier) const {
    if (std::any_of(pids.begin(), pids.end(), [&](std::int32_t pid) { return outputPIDs.contains(pid); })) return true;
    return bundleIdentifier && !bundleIdentifier->empty() && sondrelActiveBundleIDs.contains(*bundleIdentifier);
}

bool ActiveAudioProcessSet::isUsingMicrophone(std::span<const std::int32_t> pids) const {
    return std::any_of(pids.begin(), pids.end(), [&](std::int32_t pid) { return inputPIDs.contains(pid); });
}

bool ActiveAudioProcessSet::isAudioOrMicActive(std::int32_t pid) const {
    return outputPIDs.contains(pid) || inputPIDs.contains(pid);
}

}  // namespace hivelo

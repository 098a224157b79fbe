#include "QuilKit/Suite/LiveStatus/SondrelAudioAppItem.h"

#include <charconv>
#include <fmt/format.h>

namespace quil {

using platform::json::require;

namespace {
// The float's shortest decimal form, so 0.1f is written 0.1 rather than 0.10000000149011612.
double shortestDouble(float value) {
    live::finite(value, "rmsLevel");
    auto text = fmt::format("{}", value);
    double result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);  // locale-independent
    return result;
}
}  // namespace

SondrelAudioAppItem::SondrelAudioAppItem(std::string id, std::string bundleID, std::string appName,
                                         bool isPlayingAudio, bool isMuted, double volume, float rmsLevel)
    : id(std::move(id)),
      bundleID(std::move(bundleID)),
      appName(std::move(appName)),
      isPlayingAudio(isPlayingAudio),
      isMuted(isMuted),
      volume(live::clamp(volume, 0.0, 2.0)),
      rmsLevel(rmsLevel >= 0 ? rmsLevel : 0.0f) {}

live::Json SondrelAudioAppItem::toJson() const {
    return {
        {"id", id},
        {"bundleID", bundleID},
        {"appName", appName},
        {"isPlayingAudio", isPlayingAudio},
        {"isMuted", isMuted},
        {"volume", live::finite(volume, "volume")},
        {"rmsLevel", shortestDouble(rmsLevel)},
    };
}

SondrelAudioAppItem SondrelAudioAppItem::fromJson(const live::Json& json) {
    live::requireObject(json);
    SondrelAudioAppItem item;
    item.id = require<std::string>(json, "id");
    item.bundleID = require<std::string>(json, "bundleID");
    item.appName = require<std::string>(json, "appName");
    item.isPlayingAudio = require<bool>(json, "isPlayingAudio");
    item.isMuted = require<bool>(json, "isMuted");
    item.volume = require<double>(json, "volume");
    item.rmsLevel = require<float>(json, "rmsLevel");
    return item;
}

}  // namespace quil

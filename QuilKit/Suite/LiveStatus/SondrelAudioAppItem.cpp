/*
 * Describes one application's channel in the mixer and encodes it through a field table in which
 * the float level goes out as its shortest decimal and comes back as a float.
 */
#include "QuilKit/Suite/LiveStatus/SondrelAudioAppItem.h"

#include <charconv>
#include <fmt/format.h>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The float's shortest decimal form, so 0.1f is written 0.1 rather than 0.10000000149011612.
double shortestDouble(float value) {
    auto text = fmt::format("{}", value);
    double result = value;
    // from_chars leaves result untouched when parsing fails, so the widened float itself is the
    // fallback.
    std::from_chars(text.data(), text.data() + text.size(), result);  // locale-independent
    return result;
}

constexpr auto kCoding = recordCoding<SondrelAudioAppItem>(Rule::required,
    field("id", &SondrelAudioAppItem::id),
    field("bundleID", &SondrelAudioAppItem::bundleID),
    field("appName", &SondrelAudioAppItem::appName),
    field("isPlayingAudio", &SondrelAudioAppItem::isPlayingAudio),
    field("isMuted", &SondrelAudioAppItem::isMuted),
    field("volume", &SondrelAudioAppItem::volume),
    field("rmsLevel", &SondrelAudioAppItem::rmsLevel)
        .coder(platform::json::coder(shortestDouble, platform::json::as<float>)));
}  // namespace

// A negative or NaN level fails the >= 0 test and becomes 0, while +infinity passes and is kept;
// for example, -0.3f gives 0.
SondrelAudioAppItem::SondrelAudioAppItem(std::string id, std::string bundleID, std::string appName,
                                         bool isPlayingAudio, bool isMuted, double volume, float rmsLevel)
    : id(std::move(id)),
      bundleID(std::move(bundleID)),
      appName(std::move(appName)),
      isPlayingAudio(isPlayingAudio),
      isMuted(isMuted),
      volume(live::clamp(volume, 0.0, 2.0)),
      rmsLevel(rmsLevel >= 0 ? rmsLevel : 0.0f) {}

live::Json SondrelAudioAppItem::toJson() const { return kCoding.encode(*this, live::kContext); }

// The decoded item is returned as read, without the constructor's limits on volume and level.
SondrelAudioAppItem SondrelAudioAppItem::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil

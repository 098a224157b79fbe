/*
 * Holds the music player's now-playing snapshot and converts it to and from JSON through one field
 * table, kCoding, which toJson and fromJson share. The constructor normalises the times and the
 * volume. progress derives a 0...1 fraction from those values, and isFresh hands the timestamp and
 * sender PID to the shared live helper.
 */
#include "QuilKit/Suite/LiveStatus/CadrelLiveStatus.h"

#include <limits>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Every key is required on decode, and the key strings are the JSON format that readers of the
// file expect, so renaming one breaks them.
constexpr auto kCoding = recordCoding<CadrelLiveStatus>(Rule::required,
    field("timestamp", &CadrelLiveStatus::timestamp),
    field("senderPID", &CadrelLiveStatus::senderPID),
    field("title", &CadrelLiveStatus::title),
    field("artist", &CadrelLiveStatus::artist),
    field("album", &CadrelLiveStatus::album),
    field("qualityBadge", &CadrelLiveStatus::qualityBadge),
    field("isPlaying", &CadrelLiveStatus::isPlaying),
    field("elapsedSeconds", &CadrelLiveStatus::elapsedSeconds),
    field("durationSeconds", &CadrelLiveStatus::durationSeconds),
    field("volume", &CadrelLiveStatus::volume));
}  // namespace

namespace {
double notNegative(double value) { return live::clamp(value, 0.0, std::numeric_limits<double>::infinity()); }
}  // namespace

CadrelLiveStatus::CadrelLiveStatus(LiveTimePoint timestamp, std::int32_t senderPID, std::string title,
                                   std::string artist, std::string album, std::string qualityBadge, bool isPlaying,
                                   double elapsedSeconds, double durationSeconds, double volume)
    : timestamp(timestamp),
      senderPID(senderPID),
      title(std::move(title)),
      artist(std::move(artist)),
      album(std::move(album)),
      qualityBadge(std::move(qualityBadge)),
      isPlaying(isPlaying),
      elapsedSeconds(notNegative(elapsedSeconds)),
      durationSeconds(notNegative(durationSeconds)),
      volume(live::clamp(volume, 0.0, 1.0)) {}

double CadrelLiveStatus::progress() const {
    // The negated test also sends NaN to 0. For example, 30 s of a 0 s track gives 0, while 90 s
    // of a 60 s track gives 1.5, which is limited to 1.
    if (!(durationSeconds > 0)) return 0;
    return live::clamp(elapsedSeconds / durationSeconds, 0.0, 1.0);
}

bool CadrelLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json CadrelLiveStatus::toJson() const { return kCoding.encode(*this, live::kContext); }

// The decoded record is returned as read, without passing through the clamping constructor.
CadrelLiveStatus CadrelLiveStatus::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil

#include "QuilKit/Suite/LiveStatus/CadrelLiveStatus.h"

#include <limits>

namespace quil {

using platform::json::require;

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
    if (!(durationSeconds > 0)) return 0;
    return live::clamp(elapsedSeconds / durationSeconds, 0.0, 1.0);
}

bool CadrelLiveStatus::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json CadrelLiveStatus::toJson() const {
    return {
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"title", title},
        {"artist", artist},
        {"album", album},
        {"qualityBadge", qualityBadge},
        {"isPlaying", isPlaying},
        {"elapsedSeconds", live::finite(elapsedSeconds, "elapsedSeconds")},
        {"durationSeconds", live::finite(durationSeconds, "durationSeconds")},
        {"volume", live::finite(volume, "volume")},
    };
}

CadrelLiveStatus CadrelLiveStatus::fromJson(const live::Json& json) {
    live::requireObject(json);
    CadrelLiveStatus s;
    s.timestamp = live::requireDate(json, "timestamp");
    s.senderPID = require<std::int32_t>(json, "senderPID");
    s.title = require<std::string>(json, "title");
    s.artist = require<std::string>(json, "artist");
    s.album = require<std::string>(json, "album");
    s.qualityBadge = require<std::string>(json, "qualityBadge");
    s.isPlaying = require<bool>(json, "isPlaying");
    s.elapsedSeconds = require<double>(json, "elapsedSeconds");
    s.durationSeconds = require<double>(json, "durationSeconds");
    s.volume = require<double>(json, "volume");
    return s;
}

}  // namespace quil

/*
 * Builds, identifies and codes the suite's live tiles. The constructor normalises its input:
 * progress is limited, and a missing symbol is filled from the catalogue. fromJson takes values as
 * they stand, through the same coding table toJson uses. Tone text goes through the shared
 * raw-value table in both directions.
 */
#include "QuilKit/Suite/QuilLiveActivityTile.h"

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;
using Tile = QuilLiveActivityTile;

// app is coded through the catalogue's raw values instead of the default coder, so "Hivelo"
// round-trips and any other text makes decoding fail.
constexpr auto kCoding = recordCoding<Tile>(Rule::required,
    field("app", &Tile::app).coder(platform::json::rawValueCoder([](QuilSuiteApp app) { return rawValue(app); },
                                                                 suiteApp::fromRawValue)),
    field("timestamp", &Tile::timestamp), field("senderPID", &Tile::senderPID), field("titleEN", &Tile::titleEN),
    field("titleTR", &Tile::titleTR), field("primaryMetric", &Tile::primaryMetric),
    field("secondaryMetric", &Tile::secondaryMetric), field("progress", &Tile::progress),
    field("symbolName", &Tile::symbolName), field("tone", &Tile::tone), field("priority", &Tile::priority));
}  // namespace

// Maps a tone to its text through the shared five-entry table, so "neutral" through "danger" match
// the enum.
std::string_view rawValue(QuilLiveActivityTile::Tone tone) { return kQuilLiveActivityTileToneRawValues.rawValue(tone); }

std::optional<QuilLiveActivityTile::Tone> liveActivityTileToneFromRawValue(std::string_view raw) {
    return kQuilLiveActivityTileToneRawValues.fromRawValue(raw);
}

QuilLiveActivityTile::QuilLiveActivityTile(QuilSuiteApp app, LiveTimePoint timestamp, std::int32_t senderPID,
                                           std::string titleEN, std::string titleTR, std::string primaryMetric,
                                           std::optional<std::string> secondaryMetric, std::optional<double> progress,
                                           std::optional<std::string> symbolName, Tone tone, std::int64_t priority)
    : app(app),
      timestamp(timestamp),
      senderPID(senderPID),
      titleEN(std::move(titleEN)),
      titleTR(std::move(titleTR)),
      primaryMetric(std::move(primaryMetric)),
      secondaryMetric(std::move(secondaryMetric)),
      progress(progress ? std::optional<double>(live::clamp(*progress, 0.0, 1.0)) : std::nullopt),
      symbolName(symbolName ? std::move(*symbolName) : std::string(suiteApp::symbolName(app))),
      tone(tone),
      priority(priority) {}

// The id is the app's raw value, so two tiles for the same app share one id whatever their
// content.
std::string QuilLiveActivityTile::id() const { return std::string(rawValue(app)); }

bool QuilLiveActivityTile::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json QuilLiveActivityTile::toJson() const { return kCoding.encode(*this, live::kContext); }

QuilLiveActivityTile QuilLiveActivityTile::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil

#include "QuilKit/Suite/QuilLiveActivityTile.h"

namespace quil {

using platform::json::require;

std::string_view rawValue(QuilLiveActivityTile::Tone tone) {
    switch (tone) {
    case QuilLiveActivityTile::Tone::neutral: return "neutral";
    case QuilLiveActivityTile::Tone::active: return "active";
    case QuilLiveActivityTile::Tone::success: return "success";
    case QuilLiveActivityTile::Tone::warning: return "warning";
    case QuilLiveActivityTile::Tone::danger: return "danger";
    }
    return "neutral";
}

std::optional<QuilLiveActivityTile::Tone> liveActivityTileToneFromRawValue(std::string_view raw) {
    for (auto tone : kAllQuilLiveActivityTileTones)
        if (rawValue(tone) == raw) return tone;
    return std::nullopt;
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

std::string QuilLiveActivityTile::id() const { return std::string(rawValue(app)); }

bool QuilLiveActivityTile::isFresh(LiveTimePoint now, double maxAgeSeconds) const {
    return live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

live::Json QuilLiveActivityTile::toJson() const {
    live::Json json{
        {"app", std::string(rawValue(app))},
        {"timestamp", live::encodeDate(timestamp)},
        {"senderPID", senderPID},
        {"titleEN", titleEN},
        {"titleTR", titleTR},
        {"primaryMetric", primaryMetric},
        {"symbolName", symbolName},
        {"tone", std::string(rawValue(tone))},
        {"priority", priority},
    };
    live::putOptional(json, "secondaryMetric", secondaryMetric);
    live::putOptional(json, "progress", live::finite(progress, "progress"));
    return json;
}

QuilLiveActivityTile QuilLiveActivityTile::fromJson(const live::Json& json) {
    live::requireObject(json);
    QuilLiveActivityTile t;
    auto app = suiteApp::fromRawValue(require<std::string>(json, "app"));
    if (!app) throw live::DecodeError("\"app\" is not a catalogue raw value");
    t.app = *app;
    t.timestamp = live::requireDate(json, "timestamp");
    t.senderPID = require<std::int32_t>(json, "senderPID");
    t.titleEN = require<std::string>(json, "titleEN");
    t.titleTR = require<std::string>(json, "titleTR");
    t.primaryMetric = require<std::string>(json, "primaryMetric");
    t.secondaryMetric = live::optionalTyped<std::string>(json, "secondaryMetric");
    t.progress = live::optionalTyped<double>(json, "progress");
    t.symbolName = require<std::string>(json, "symbolName");
    auto tone = liveActivityTileToneFromRawValue(require<std::string>(json, "tone"));
    if (!tone) throw live::DecodeError("\"tone\" is not a tone raw value");
    t.tone = *tone;
    t.priority = require<std::int64_t>(json, "priority");
    return t;
}

}  // namespace quil

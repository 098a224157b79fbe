#pragma once
// A member's display-ready live card for a suite-wide overview; one per member, written as
// "LiveTiles/<lower-case app>.json" by the telemetry bus.
#include "QuilKit/Suite/QuilLiveRecordSupport.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "platform/raw_values.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

struct QuilLiveActivityTile {
    enum class Tone { neutral, active, success, warning, danger };

    QuilSuiteApp app = QuilSuiteApp::hivelo;
    LiveTimePoint timestamp{};
    std::int32_t senderPID = 0;
    std::string titleEN;
    std::string titleTR;
    std::string primaryMetric;
    std::optional<std::string> secondaryMetric;
    std::optional<double> progress;
    std::string symbolName;
    Tone tone = Tone::neutral;
    std::int64_t priority = 0;

    QuilLiveActivityTile() = default;
    // Limits a given progress to 0...1 (NaN reads as 0); without a symbol name the catalogue's
    // symbol of `app` is used.
    QuilLiveActivityTile(QuilSuiteApp app, LiveTimePoint timestamp, std::int32_t senderPID, std::string titleEN,
                         std::string titleTR, std::string primaryMetric, std::optional<std::string> secondaryMetric,
                         std::optional<double> progress, std::optional<std::string> symbolName, Tone tone,
                         std::int64_t priority);

    // A tile is identified by its member: the raw value of `app`.
    std::string id() const;

    bool isFresh(LiveTimePoint now, double maxAgeSeconds) const;

    live::Json toJson() const;  // throws live::EncodeError
    // `app` must be a catalogue raw value and `tone` one of the five, exactly; `secondaryMetric`
    // and `progress` may be absent or null; values as they stand. Throws live::DecodeError.
    static QuilLiveActivityTile fromJson(const live::Json& json);

    bool operator==(const QuilLiveActivityTile&) const = default;
};

using QuilLiveActivityTileTone = QuilLiveActivityTile::Tone;
inline constexpr auto kQuilLiveActivityTileToneRawValues = platform::rawValues<QuilLiveActivityTileTone>({
    {QuilLiveActivityTileTone::neutral, "neutral"},
    {QuilLiveActivityTileTone::active, "active"},
    {QuilLiveActivityTileTone::success, "success"},
    {QuilLiveActivityTileTone::warning, "warning"},
    {QuilLiveActivityTileTone::danger, "danger"},
});
constexpr const auto& rawValuesOf(QuilLiveActivityTileTone) { return kQuilLiveActivityTileToneRawValues; }
inline constexpr std::array<QuilLiveActivityTile::Tone, 5> kAllQuilLiveActivityTileTones =
    kQuilLiveActivityTileToneRawValues.allCases();

std::string_view rawValue(QuilLiveActivityTile::Tone tone);
// None for any text other than the five raw values.
std::optional<QuilLiveActivityTile::Tone> liveActivityTileToneFromRawValue(std::string_view raw);

}  // namespace quil

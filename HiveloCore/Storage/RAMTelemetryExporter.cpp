/*
 * Builds two exports: the telemetry bundle as a pretty-printed JSON report, and the history points
 * as CSV text. Both directions of the JSON go through one field table with ISO 8601 dates. Before
 * the encoded tree is dumped, it is walked for non-finite floats, and the first one found throws
 * an EncodingError naming its key path. The CSV is built one row per point, with a fixed number of
 * decimals per column.
 */
#include "HiveloCore/Storage/RAMTelemetryExporter.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilText.h"
#include "platform/json.h"
#include "platform/json_fields.h"

#include <cmath>
#include <fmt/format.h>

namespace hivelo {

namespace {

using Json = nlohmann::json;
// One date style serves encoding and decoding, so a report written by toJson reads back through
// fromJson.
constexpr JSONDateStyle kReportDates = JSONDateStyle::iso8601;

// nlohmann writes a NaN or an infinity as null, which would pass a broken figure off as "no
// value"; the report refuses it instead.
void requireFiniteNumbers(const Json& value, const std::string& keyPath) {
    // Only floats are checked, because nlohmann's integer kinds cannot hold a NaN or an infinity.
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) throw RAMTelemetryExporter::EncodingError(keyPath);
    } else if (value.is_object()) {
        // The path grows one step per level: an object key is joined with a dot (with none at the
        // root), and an array index goes in brackets. For example, "recentHistory", then "[2]",
        // then "usedPercent" gives "recentHistory[2].usedPercent".
        for (const auto& [key, child] : value.items())
            requireFiniteNumbers(child, keyPath.empty() ? key : keyPath + "." + key);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) requireFiniteNumbers(value[i], fmt::format("{}[{}]", keyPath, i));
    }
}

using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;
using Bundle = RAMTelemetryExporter::ExportBundle;

// Both toJson and fromJson use this single table, so the keys written and the keys read cannot
// drift apart.
constexpr auto kCoding = recordCoding<Bundle>(Rule::required,
    field("appVersion", &Bundle::appVersion),
    field("exportedAt", &Bundle::exportedAt),
    field("currentSnapshot", &Bundle::currentSnapshot),
    field("recentHistory", &Bundle::recentHistory),
    field("offloadHistory", &Bundle::offloadHistory),
    field("latestBenchmark", &Bundle::latestBenchmark));

}  // namespace

// The message is fixed at construction and keeps the raw key path for callers that match on it.
RAMTelemetryExporter::EncodingError::EncodingError(std::string keyPath)
    : std::runtime_error(fmt::format("The report cannot hold the value of {}: it is not a finite number.", keyPath)),
      keyPath_(std::move(keyPath)) {}

std::string RAMTelemetryExporter::EncodingError::localizedDescription(std::optional<quil::QuilLanguage> language) const {
    // Builds the English and Turkish texts afresh from the stored key path and lets quilText pick
    // one for the requested language.
    return quil::quilText(fmt::format("The report cannot hold the value of {}: it is not a finite number.", keyPath_),
                          fmt::format("Rapor {} değerini içeremez: sonlu bir sayı değil.", keyPath_), std::nullopt,
                          language);
}

Json RAMTelemetryExporter::ExportBundle::toJson() const { return kCoding.encode(*this, {kReportDates}); }

RAMTelemetryExporter::ExportBundle RAMTelemetryExporter::ExportBundle::fromJson(const Json& json) {
    return kCoding.decode(json, {kReportDates});
}

std::string RAMTelemetryExporter::makeHistoryCSV(const std::vector<MemoryHistoryPoint>& points) {
    std::string csv =
        "timestamp,used_percent,pressure_percent,swap_used_gb,compressed_gb,pageouts_per_sec,swap_in_mb_s,"
        "swap_out_mb_s,gpu_in_use_gb\n";
    for (const auto& p : points) {
        // Percentages and rates get two decimals and gigabyte figures three. For example, a
        // usedPercent of 71.456 is written as 71.46 and a swapUsedGB of 1.5 as 1.500. The
        // timestamp passes through csvSafeField before it is placed in the row.
        csv += fmt::format("{},{:.2f},{:.2f},{:.3f},{:.3f},{:.2f},{:.2f},{:.2f},{:.3f}\n",
                           quil::QuilByteFormatter::csvSafeField(platform::dates::iso8601(p.timestamp)), p.usedPercent,
                           p.pressurePercent, p.swapUsedGB, p.compressedGB, p.pageOutsPerSec, p.swapInMBps,
                           p.swapOutMBps, p.gpuInUseGB);
    }
    return csv;
}

std::string RAMTelemetryExporter::makeJSONReport(const ExportBundle& bundle) {
    Json json = bundle.toJson();
    // The check runs on the encoded JSON rather than the struct, so it reaches every nested float,
    // and nothing is dumped when one fails.
    requireFiniteNumbers(json, "");
    return platform::json::dumpPretty(json);
}

}  // namespace hivelo

#include "HiveloCore/Storage/RAMTelemetryExporter.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilText.h"
#include "platform/json.h"

#include <cmath>
#include <fmt/format.h>

namespace hivelo {

namespace {

using Json = nlohmann::json;
constexpr JSONDateStyle kReportDates = JSONDateStyle::iso8601;

// nlohmann writes a NaN or an infinity as null, which would pass a broken figure off as "no
// value"; the report refuses it instead.
void requireFiniteNumbers(const Json& value, const std::string& keyPath) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>())) throw RAMTelemetryExporter::EncodingError(keyPath);
    } else if (value.is_object()) {
        for (const auto& [key, child] : value.items())
            requireFiniteNumbers(child, keyPath.empty() ? key : keyPath + "." + key);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) requireFiniteNumbers(value[i], fmt::format("{}[{}]", keyPath, i));
    }
}

template <class Record>
std::vector<Record> decodeArray(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_array()) throw platform::json::DecodeError(fmt::format("missing or invalid \"{}\"", key));
    std::vector<Record> records;
    for (const auto& element : *it) records.push_back(Record::fromJson(element, kReportDates));
    return records;
}

}  // namespace

RAMTelemetryExporter::EncodingError::EncodingError(std::string keyPath)
    : std::runtime_error(fmt::format("The report cannot hold the value of {}: it is not a finite number.", keyPath)),
      keyPath_(std::move(keyPath)) {}

std::string RAMTelemetryExporter::EncodingError::localizedDescription(std::optional<quil::QuilLanguage> language) const {
    return quil::quilText(fmt::format("The report cannot hold the value of {}: it is not a finite number.", keyPath_),
                          fmt::format("Rapor {} değerini içeremez: sonlu bir sayı değil.", keyPath_), std::nullopt,
                          language);
}

Json RAMTelemetryExporter::ExportBundle::toJson() const {
    Json history = Json::array();
    for (const auto& point : recentHistory) history.push_back(point.toJson(kReportDates));
    Json offloads = Json::array();
    for (const auto& result : offloadHistory) offloads.push_back(result.toJson(kReportDates));
    Json json = {{"appVersion", appVersion},
                 {"exportedAt", encodeDate(exportedAt, kReportDates)},
                 {"currentSnapshot", currentSnapshot.toJson(kReportDates)},
                 {"recentHistory", std::move(history)},
                 {"offloadHistory", std::move(offloads)}};
    if (latestBenchmark) json["latestBenchmark"] = latestBenchmark->toJson(kReportDates);
    return json;
}

RAMTelemetryExporter::ExportBundle RAMTelemetryExporter::ExportBundle::fromJson(const Json& json) {
    if (!json.is_object()) throw platform::json::DecodeError("report is not an object");
    ExportBundle bundle;
    bundle.appVersion = platform::json::require<std::string>(json, "appVersion");
    bundle.exportedAt = requireDate(json, "exportedAt", kReportDates);
    auto snapshot = json.find("currentSnapshot");
    if (snapshot == json.end()) throw platform::json::DecodeError("missing \"currentSnapshot\"");
    bundle.currentSnapshot = VirtualMemorySnapshot::fromJson(*snapshot, kReportDates);
    bundle.recentHistory = decodeArray<MemoryHistoryPoint>(json, "recentHistory");
    bundle.offloadHistory = decodeArray<OffloadResult>(json, "offloadHistory");
    if (auto it = json.find("latestBenchmark"); it != json.end() && !it->is_null())
        bundle.latestBenchmark = MmapBenchmarkResult::fromJson(*it, kReportDates);
    return bundle;
}

std::string RAMTelemetryExporter::makeHistoryCSV(const std::vector<MemoryHistoryPoint>& points) {
    std::string csv =
        "timestamp,used_percent,pressure_percent,swap_used_gb,compressed_gb,pageouts_per_sec,swap_in_mb_s,"
        "swap_out_mb_s,gpu_in_use_gb\n";
    for (const auto& p : points) {
        csv += fmt::format("{},{:.2f},{:.2f},{:.3f},{:.3f},{:.2f},{:.2f},{:.2f},{:.3f}\n",
                           quil::QuilByteFormatter::csvSafeField(platform::dates::iso8601(p.timestamp)), p.usedPercent,
                           p.pressurePercent, p.swapUsedGB, p.compressedGB, p.pageOutsPerSec, p.swapInMBps,
                           p.swapOutMBps, p.gpuInUseGB);
    }
    return csv;
}

std::string RAMTelemetryExporter::makeJSONReport(const ExportBundle& bundle) {
    Json json = bundle.toJson();
    requireFiniteNumbers(json, "");
    return platform::json::dumpPretty(json);
}

}  // namespace hivelo

#pragma once
// The sampled history as a CSV table and the current state as one JSON report. Makes text and
// bytes only; the caller chooses where to write them.
#include "HiveloCore/Memory/MemoryHistoryPoint.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"
#include "HiveloCore/Offload/OffloadResult.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "platform/dates.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hivelo {

struct RAMTelemetryExporter {
    RAMTelemetryExporter() = delete;

    struct ExportBundle {
        std::string appVersion;
        platform::dates::TimePoint exportedAt{};
        VirtualMemorySnapshot currentSnapshot;
        std::vector<MemoryHistoryPoint> recentHistory;  // oldest first
        std::vector<OffloadResult> offloadHistory;      // newest first
        std::optional<MmapBenchmarkResult> latestBenchmark;

        bool operator==(const ExportBundle&) const = default;

        // Dates as ISO 8601 text; "latestBenchmark" only when there is one.
        nlohmann::json toJson() const;
        // Throws platform::json::DecodeError for a missing or mistyped field, except that a
        // missing "latestBenchmark" gives none.
        static ExportBundle fromJson(const nlohmann::json& json);
    };

    // A value the report cannot hold: a number that is not finite.
    class EncodingError : public std::runtime_error {
    public:
        explicit EncodingError(std::string keyPath);
        // Where the value sits, e.g. "recentHistory[2].usedPercent".
        const std::string& keyPath() const { return keyPath_; }
        std::string localizedDescription(std::optional<quil::QuilLanguage> language = std::nullopt) const;

    private:
        std::string keyPath_;
    };

    // The header line and one line per point, each ending with a line feed.
    static std::string makeHistoryCSV(const std::vector<MemoryHistoryPoint>& points);
    // The report, pretty-printed with sorted keys, as UTF-8 bytes. Throws EncodingError.
    static std::string makeJSONReport(const ExportBundle& bundle);
};

}  // namespace hivelo

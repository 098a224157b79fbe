/*
 * Checks RAMTelemetryExporter's text output against exact expected strings. The CSV tests pin the
 * header, one line per history point, a fixed number of decimals for each column and timestamps
 * cut down to whole seconds. The JSON tests pin a golden report whose keys are sorted at every
 * level. They also check that the optional benchmark sorts into place, that the report decodes
 * back into an equal bundle once dates are truncated, and that a non-finite number throws
 * EncodingError naming its key path. The helpers at, point, sampleBundle and sampleBenchmark build
 * those fixed inputs.
 */
#include "HiveloCore/Storage/RAMTelemetryExporter.h"

#include "platform/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace hivelo;
using namespace std::chrono_literals;

namespace {

// Dereferences the parsed result without a check, so it is only given well-formed literals.
platform::dates::TimePoint at(const char* iso) { return *platform::dates::parseIso8601(iso); }

// The same time serves as both id and timestamp, which is why the golden report shows the history
// point's id as a date string.
MemoryHistoryPoint point(platform::dates::TimePoint time) {
    MemoryHistoryPoint p;
    p.id = time;
    p.timestamp = time;
    return p;
}

// Fields left unset here appear in the golden report with whatever defaults their types give, such
// as pageSizeBytes 16384 and a volumeHeadroom block.
RAMTelemetryExporter::ExportBundle sampleBundle() {
    RAMTelemetryExporter::ExportBundle bundle;
    bundle.appVersion = "v1.5.1 (114)";
    bundle.exportedAt = at("2025-01-31T12:05:00Z");
    // The .750 fraction shows that the report truncates the snapshot date: the golden text has
    // "2025-01-31T12:00:00Z".
    bundle.currentSnapshot.timestamp = at("2025-01-31T12:00:00.750Z");
    bundle.currentSnapshot.totalPhysicalBytes = 17'179'869'184;
    bundle.currentSnapshot.usedBytes = 8'589'934'592;
    bundle.currentSnapshot.pressureLevel = MemoryPressureLevel::warning;
    bundle.currentSnapshot.pressurePercent = 12.5;
    auto p = point(at("2025-01-31T12:00:00Z"));
    p.usedPercent = 61.5;
    p.pressurePercent = 12.25;
    p.swapUsedGB = 1.25;
    p.compressedGB = 0.5;
    bundle.recentHistory = {p};
    OffloadResult offload;
    offload.id = "00000000-0000-4000-8000-000000000001";
    offload.timestamp = at("2025-01-30T08:00:00Z");
    offload.mode = OffloadMode::gentleFreeze;
    offload.durationSeconds = 3.5;
    offload.peakPulseBytes = 1'073'741'824;
    offload.frozenAppNames = {"Firefox"};
    offload.beforeUsedBytes = 100;
    offload.afterUsedBytes = 50;
    bundle.offloadHistory = {offload};
    return bundle;
}

// The half-second timestamp is expected back as 07:30:15Z, so fractions are dropped here too.
MmapBenchmarkResult sampleBenchmark() {
    MmapBenchmarkResult b;
    b.id = "00000000-0000-4000-8000-0000000000B1";
    b.timestamp = at("2025-01-29T07:30:15.500Z");
    b.directoryPath = "/home/me/.local/share/Hivelo/Pools";
    b.sampleSizeBytes = 268'435'456;
    b.ramSequentialWriteMBps = 9000;
    b.coldDiskReadMBps = 1500.25;
    return b;
}

}  // namespace

// With no points the output is still the header, ending in a newline.
TEST(TelemetryCSV, HeaderOnlyWithoutPoints) {
    EXPECT_EQ(RAMTelemetryExporter::makeHistoryCSV({}),
              "timestamp,used_percent,pressure_percent,swap_used_gb,compressed_gb,pageouts_per_sec,swap_in_mb_s,"
              "swap_out_mb_s,gpu_in_use_gb\n");
}

// Percent and per-second columns get two decimals and GB columns three, so 1234.5678 rounds to
// 1234.568 and 12345.678 to 12345.68. The timestamp 12:00:02.999 becomes 12:00:02, so it is
// truncated, not rounded. Negative figures keep their sign, and unset figures print as zeros.
TEST(TelemetryCSV, OneQuotedWholeSecondTimestampAndFixedDecimalsPerLine) {
    auto first = point(at("2025-01-31T12:00:00Z"));
    first.usedPercent = 61.5;
    first.pressurePercent = 12.25;
    first.swapUsedGB = 1.25;
    first.compressedGB = 0.5;
    auto second = point(at("2025-01-31T12:00:02.999Z"));
    second.usedPercent = 100;
    second.swapUsedGB = -0.125;
    second.compressedGB = 1234.5678;
    second.pageOutsPerSec = 12345.678;
    second.swapInMBps = -1.5;
    second.swapOutMBps = 1000;
    second.gpuInUseGB = 2.5;
    EXPECT_EQ(RAMTelemetryExporter::makeHistoryCSV({first, second}),
              "timestamp,used_percent,pressure_percent,swap_used_gb,compressed_gb,pageouts_per_sec,swap_in_mb_s,"
              "swap_out_mb_s,gpu_in_use_gb\n"
              "\"2025-01-31T12:00:00Z\",61.50,12.25,1.250,0.500,0.00,0.00,0.00,0.000\n"
              "\"2025-01-31T12:00:02Z\",100.00,0.00,-0.125,1234.568,12345.68,-1.50,1000.00,2.500\n");
}

// Whole numbers stored as doubles are written with a decimal, as in 0.0, while integer fields are
// not. The second call checks that encoding the same bundle twice gives the same text.
TEST(TelemetryJSON, ReportWithoutBenchmarkIsSortedWithWholeSecondDates) {
    const char* golden = R"json({
  "appVersion": "v1.5.1 (114)",
  "currentSnapshot": {
    "appMemoryBytes": 0,
    "cachedFilesBytes": 0,
    "compressedBytes": 0,
    "compressionsTotal": 0,
    "decompressionsTotal": 0,
    "freeBytes": 0,
    "internalUncompressedBytes": 0,
    "pageInsPerSec": 0.0,
    "pageOutsPerSec": 0.0,
    "pageSizeBytes": 16384,
    "pressureLevel": "warning",
    "pressurePercent": 12.5,
    "purgeableBytes": 0,
    "sessionSwapWrittenBytes": 0,
    "swapEncrypted": false,
    "swapFiles": [],
    "swapFreeBytes": 0,
    "swapInBytesPerSec": 0.0,
    "swapInsPerSec": 0.0,
    "swapInsTotal": 0,
    "swapOutBytesPerSec": 0.0,
    "swapOutsPerSec": 0.0,
    "swapOutsTotal": 0,
    "swapTotalBytes": 0,
    "swapUsedBytes": 0,
    "timestamp": "2025-01-31T12:00:00Z",
    "totalPhysicalBytes": 17179869184,
    "uncompressedInCompressorBytes": 0,
    "usedBytes": 8589934592,
    "volumeHeadroom": {
      "availableBytes": 0,
      "importantAvailableBytes": 0,
      "recommendedMinimumFreeBytes": 25000000000,
      "totalBytes": 0,
      "volumePath": "/"
    },
    "wiredBytes": 0
  },
  "exportedAt": "2025-01-31T12:05:00Z",
  "offloadHistory": [
    {
      "afterCompressedBytes": 0,
      "afterFreeBytes": 0,
      "afterSwapUsedBytes": 0,
      "afterUsedBytes": 50,
      "beforeCompressedBytes": 0,
      "beforeFreeBytes": 0,
      "beforeSwapUsedBytes": 0,
      "beforeUsedBytes": 100,
      "durationSeconds": 3.5,
      "frozenAppNames": [
        "Firefox"
      ],
      "id": "00000000-0000-4000-8000-000000000001",
      "mode": "gentleFreeze",
      "peakPulseBytes": 1073741824,
      "stoppedEarlyByPressureGuard": false,
      "timestamp": "2025-01-30T08:00:00Z",
      "wasCancelled": false
    }
  ],
  "recentHistory": [
    {
      "compressedGB": 0.5,
      "gpuInUseGB": 0.0,
      "id": "2025-01-31T12:00:00Z",
      "pageOutsPerSec": 0.0,
      "pressurePercent": 12.25,
      "swapInMBps": 0.0,
      "swapOutMBps": 0.0,
      "swapUsedGB": 1.25,
      "timestamp": "2025-01-31T12:00:00Z",
      "usedPercent": 61.5
    }
  ]
})json";
    const auto bundle = sampleBundle();
    const std::string report = RAMTelemetryExporter::makeJSONReport(bundle);
    EXPECT_EQ(report, golden);
    EXPECT_EQ(RAMTelemetryExporter::makeJSONReport(bundle), report);
}

// Sorted order puts latestBenchmark after exportedAt and before offloadHistory, which the three
// find positions confirm.
TEST(TelemetryJSON, ReportWithBenchmarkPlacesItBetweenTheDateAndTheOffloads) {
    auto bundle = sampleBundle();
    bundle.latestBenchmark = sampleBenchmark();
    const std::string report = RAMTelemetryExporter::makeJSONReport(bundle);
    const auto exported = report.find("\n  \"exportedAt\"");
    const auto benchmark = report.find("\n  \"latestBenchmark\": {");
    const auto offloads = report.find("\n  \"offloadHistory\"");
    ASSERT_NE(benchmark, std::string::npos) << report;
    EXPECT_LT(exported, benchmark);
    EXPECT_LT(benchmark, offloads);
    EXPECT_NE(report.find("\"timestamp\": \"2025-01-29T07:30:15Z\""), std::string::npos);
    EXPECT_NE(report.find("\"coldDiskReadMBps\": 1500.25"), std::string::npos);

    // It reads back as the same bundle (dates here are whole seconds but the snapshot's).
    auto decoded = RAMTelemetryExporter::ExportBundle::fromJson(*platform::json::parse(report));
    // The expected bundle is truncated to whole seconds first, because the report carried no
    // fractions for fromJson to restore.
    bundle.currentSnapshot.timestamp = at("2025-01-31T12:00:00Z");
    bundle.latestBenchmark->timestamp = at("2025-01-29T07:30:15Z");
    EXPECT_EQ(decoded, bundle);
    bundle.latestBenchmark.reset();
    // A bundle without a benchmark round-trips through toJson and fromJson to an empty optional,
    // not to a default benchmark.
    EXPECT_FALSE(RAMTelemetryExporter::ExportBundle::fromJson(bundle.toJson()).latestBenchmark);
}

// Each case spoils one double and expects EncodingError instead of output. keyPath joins names
// with dots and indexes with brackets, and the Turkish description must contain that path.
TEST(TelemetryJSON, NonFiniteFiguresAreRefusedNotWrittenAsNull) {
    struct Case {
        std::function<void(RAMTelemetryExporter::ExportBundle&)> spoil;
        std::string keyPath;
    };
    const std::vector<Case> cases{
        {[](auto& b) { b.recentHistory[0].usedPercent = std::nan(""); }, "recentHistory[0].usedPercent"},
        {[](auto& b) { b.currentSnapshot.pressurePercent = -std::numeric_limits<double>::infinity(); },
         "currentSnapshot.pressurePercent"},
        {[](auto& b) {
             b.latestBenchmark = sampleBenchmark();
             b.latestBenchmark->coldDiskRandomLatencyUs = std::numeric_limits<double>::infinity();
         },
         "latestBenchmark.coldDiskRandomLatencyUs"},
    };
    for (const auto& c : cases) {
        auto bundle = sampleBundle();
        c.spoil(bundle);
        try {
            RAMTelemetryExporter::makeJSONReport(bundle);
            ADD_FAILURE() << c.keyPath << " was encoded";
        } catch (const RAMTelemetryExporter::EncodingError& error) {
            EXPECT_EQ(error.keyPath(), c.keyPath);
            EXPECT_NE(error.localizedDescription(quil::QuilLanguage::tr).find(c.keyPath), std::string::npos);
        }
    }
}

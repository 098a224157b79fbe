/*
 * Checks how the disk lab records turn into JSON and back. Each record must round-trip in both
 * date styles, each state file must hold the pinned keys and values, and strict decoding must
 * reject a missing required key, a wrong type or a malformed value. Other tests cover values the
 * records compute or normalise themselves: the benchmark's slowdown factors, the RAM-disk size
 * floor, the identity rules and the texts of DiskPoolError. The helpers build fully populated
 * samples, so every key is present when a decode is checked.
 */
#include "HiveloCore/Storage/DiskPoolAllocation.h"
#include "HiveloCore/Storage/DiskPoolError.h"
#include "HiveloCore/Storage/MmapBenchmarkResult.h"
#include "HiveloCore/Storage/MountedRAMDisk.h"
#include "HiveloCore/Storage/PersistedRAMDiskSpec.h"
#include "HiveloCore/Storage/PersistedSparseDiskRecord.h"
#include "platform/json.h"
#include "support/PinnedJson.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace hivelo;
using nlohmann::json;
using platform::dates::fromReferenceSeconds;

namespace {

DiskPoolAllocation samplePool() {
    DiskPoolAllocation pool;
    pool.id = "5A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    pool.name = "QuilPool";
    pool.filePath = "/home/me/.local/share/Hivelo/Pools/QuilPool-5A1B2C3D.hivelo-pool";
    pool.volumePath = "Root";
    pool.sizeBytes = 32LL << 30;
    pool.actualDiskBytes = 1 << 20;
    pool.allocationMode = PoolAllocationMode::preallocated;
    pool.sampleStrideBytes = 1 << 20;
    pool.createdAt = fromReferenceSeconds(780'000'000.25);
    pool.isMappedActive = true;
    pool.pagesTouchedCount = 32'768;
    pool.checksumHex = "0123456789abcdef";
    return pool;
}

// The fields are positional. The pinned JSON in StateFilesHoldExactlyTheseKeys shows their order:
// directoryPath, then sampleSizeBytes (128LL << 20 = 134,217,728), then the three RAM figures, the
// three cached-mmap figures and the three cold-disk figures.
MmapBenchmarkResult sampleBenchmark() {
    return MmapBenchmarkResult{"11111111-2222-4333-8444-555555555555", fromReferenceSeconds(781'000'000),
                               "/tmp/bench", 128LL << 20, 9000, 10'000, 100, 5000, 6000, 150, 1500, 2000, 80};
}

// Every key of a strict record is required: dropping any one fails the decode.
template <class Record>
void expectEveryKeyRequired(const json& good, std::initializer_list<const char*> optionalKeys = {}) {
    // Drops one key at a time from a fresh copy, so each failure names the single key that caused
    // it. Keys listed as optional are skipped because their absence is allowed.
    for (auto& [key, value] : good.items()) {
        if (std::find(optionalKeys.begin(), optionalKeys.end(), key) != optionalKeys.end()) continue;
        auto missing = good;
        missing.erase(key);
        EXPECT_THROW(Record::fromJson(missing), platform::json::DecodeError) << key;
    }
    // A top-level array instead of an object must fail too.
    EXPECT_THROW(Record::fromJson(json::array()), platform::json::DecodeError);
}

}  // namespace

TEST(DiskLabRecords, RoundTripsInBothDateForms) {
    auto pool = samplePool();
    auto benchmark = sampleBenchmark();
    MountedRAMDisk ramDisk("/dev/ram0", "QuilScratch", "/media/me/QuilScratch", 2LL << 30, fromReferenceSeconds(1));
    PersistedSparseDiskRecord sparse{"QuilWorkspace", "/home/me/QuilWorkspace.sparsebundle", true,
                                     fromReferenceSeconds(2)};
    PersistedRAMDiskSpec spec("QuilScratch", 2048, fromReferenceSeconds(3));

    // Every record except DiskPoolAllocation takes the date style, so each must survive both the
    // seconds-since-2001 number and the ISO 8601 string.
    for (auto style : {JSONDateStyle::secondsSince2001, JSONDateStyle::iso8601}) {
        EXPECT_EQ(MmapBenchmarkResult::fromJson(benchmark.toJson(style), style), benchmark);
        EXPECT_EQ(MountedRAMDisk::fromJson(ramDisk.toJson(style), style), ramDisk);
        EXPECT_EQ(PersistedSparseDiskRecord::fromJson(sparse.toJson(style), style), sparse);
        EXPECT_EQ(PersistedRAMDiskSpec::fromJson(spec.toJson(style), style), spec);
    }
    // DiskPoolAllocation has a single encoding, and its createdAt stays a number of seconds,
    // checked to within 1e-6 of 780,000,000.25.
    EXPECT_EQ(DiskPoolAllocation::fromJson(pool.toJson()), pool);
    EXPECT_NEAR(pool.toJson()["createdAt"].get<double>(), 780'000'000.25, 1e-6);
    EXPECT_EQ(pool.toJson()["allocationMode"], "preallocated");
    // The count is twelve only because the sample sets the optional checksum.
    EXPECT_EQ(pool.toJson().size(), 12u);
    EXPECT_EQ(benchmark.toJson(JSONDateStyle::iso8601)["timestamp"], "2025-10-01T08:26:40Z");
    // These counts use the default date style. The sparse record has name, bundlePath,
    // shouldAutoMount and createdAt, and the spec has volumeName, sizeMB and createdAt.
    EXPECT_EQ(sparse.toJson().size(), 4u);
    EXPECT_EQ(spec.toJson().size(), 3u);
    EXPECT_EQ(ramDisk.toJson().size(), 6u);
}

// Each case pairs a record with its expected JSON text, labelled by the state file it belongs to.
TEST(DiskLabRecords, StateFilesHoldExactlyTheseKeys) {
    using pinned_json::pinned;
    DiskPoolAllocation pool;
    pool.id = "5A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    pool.name = "QuilPool";
    pool.filePath = "/home/me/.local/share/Hivelo/Pools/QuilPool-5A1B2C3D.hivelo-pool";
    pool.volumePath = "Root";
    pool.sizeBytes = 32LL << 30;
    pool.actualDiskBytes = 3 << 20;
    pool.allocationMode = PoolAllocationMode::preallocated;
    pool.sampleStrideBytes = 32 << 20;
    pool.createdAt = fromReferenceSeconds(780'000'000.5);
    pool.isMappedActive = true;
    pool.pagesTouchedCount = 1024;
    pool.checksumHex = "0123456789abcdef";
    // This copy changes every field the checksum case sets: no checksum, sparse mode, not mapped
    // and zero pages. Its expected text shows that an unset checksum is left out rather than
    // written as null.
    auto unstamped = pool;
    unstamped.checksumHex.reset();
    unstamped.allocationMode = PoolAllocationMode::sparse;
    unstamped.isMappedActive = false;
    unstamped.pagesTouchedCount = 0;
    // This is the shared part of both pool entries. 32LL << 30, 3 << 20 and 32 << 20 appear as
    // 34359738368, 3145728 and 33554432, and createdAt appears as the plain number 780000000.5.
    const std::string poolKeys =
        R"("id":"5A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9","name":"QuilPool",)"
        R"("filePath":"/home/me/.local/share/Hivelo/Pools/QuilPool-5A1B2C3D.hivelo-pool","volumePath":"Root",)"
        R"("sizeBytes":34359738368,"actualDiskBytes":3145728,"sampleStrideBytes":33554432,"createdAt":780000000.5,)";
    // The rates and latencies are expected with a trailing .0 even though the sample gives them as
    // whole numbers. sizeMB in the RAM-disk entry stays an integer.
    const std::string benchmarkFigures =
        R"("directoryPath":"/tmp/bench","sampleSizeBytes":134217728,"ramSequentialWriteMBps":9000.0,)"
        R"("ramSequentialReadMBps":10000.0,"ramRandomLatencyNs":100.0,"mmapCachedWriteMBps":5000.0,)"
        R"("mmapCachedReadMBps":6000.0,"mmapCachedRandomLatencyNs":150.0,"coldDiskWriteMBps":1500.0,)"
        R"("coldDiskReadMBps":2000.0,"coldDiskRandomLatencyUs":80.0)";

    pinned_json::expectPinned({
        pinned("disk_pools.json entry", pool,
               "{" + poolKeys +
                   R"("allocationMode":"preallocated","isMappedActive":true,"pagesTouchedCount":1024,)"
                   R"("checksumHex":"0123456789abcdef"})"),
        pinned("disk_pools.json entry without a checksum", unstamped,
               "{" + poolKeys + R"("allocationMode":"sparse","isMappedActive":false,"pagesTouchedCount":0})"),
        pinned("latest_benchmark.json", sampleBenchmark(),
               R"({"id":"11111111-2222-4333-8444-555555555555","timestamp":781000000.0,)" + benchmarkFigures + "}",
               JSONDateStyle::secondsSince2001),
        pinned("the benchmark in the report", sampleBenchmark(),
               R"({"id":"11111111-2222-4333-8444-555555555555","timestamp":"2025-10-01T08:26:40Z",)" +
                   benchmarkFigures + "}",
               JSONDateStyle::iso8601),
        pinned("virtual_disks.json entry",
               PersistedSparseDiskRecord{"QuilWorkspace", "/home/me/QuilWorkspace.sparsebundle", true,
                                         fromReferenceSeconds(760'000'000.5)},
               R"({"name":"QuilWorkspace","bundlePath":"/home/me/QuilWorkspace.sparsebundle","shouldAutoMount":true,)"
               R"("createdAt":760000000.5})"),
        pinned("ram_disks.json entry", PersistedRAMDiskSpec("QuilScratch", 2048, fromReferenceSeconds(760'000'001)),
               R"({"volumeName":"QuilScratch","sizeMB":2048,"createdAt":760000001.0})"),
    });
}

// Only checksumHex may be missing; every key of the other four records is required.
TEST(DiskLabRecords, StrictDecodingRequiresEveryKey) {
    expectEveryKeyRequired<DiskPoolAllocation>(samplePool().toJson(), {"checksumHex"});
    expectEveryKeyRequired<MmapBenchmarkResult>(sampleBenchmark().toJson());
    expectEveryKeyRequired<MountedRAMDisk>(MountedRAMDisk("/dev/ram0", "v", "/m", 1, {}).toJson());
    expectEveryKeyRequired<PersistedSparseDiskRecord>(PersistedSparseDiskRecord{"n", "/b", false, {}}.toJson());
    expectEveryKeyRequired<PersistedRAMDiskSpec>(PersistedRAMDiskSpec("v", 64, {}).toJson());
}

TEST(DiskPoolAllocation, ChecksumIsOptionalAndModeIsStrict) {
    auto pool = samplePool();
    pool.checksumHex.reset();
    auto j = pool.toJson();
    // An unset checksum leaves the key out entirely, and such JSON still decodes to an equal pool.
    EXPECT_FALSE(j.contains("checksumHex"));
    EXPECT_EQ(DiskPoolAllocation::fromJson(j), pool);

    // Each case replaces one value in an otherwise valid encoding. allocationMode must be one of
    // the two exact lowercase names, and id must keep the hyphenated hex layout, in either letter
    // case. sizeBytes, createdAt and checksumHex must have their JSON types, so an ISO date string
    // is refused for the pool's createdAt.
    struct Case {
        const char* key;
        json value;
        bool decodes;
    } cases[] = {
        {"allocationMode", "sparse", true},   {"allocationMode", "preallocated", true},
        {"allocationMode", "Sparse", false},  {"allocationMode", "dense", false},
        {"allocationMode", 0, false},         {"id", "5a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9", true},
        {"id", "pool-1", false},              {"sizeBytes", "32 GB", false},
        {"createdAt", "2025-01-01T00:00:00Z", false},
        {"checksumHex", 7, false},
    };
    for (const auto& c : cases) {
        auto changed = samplePool().toJson();
        changed[c.key] = c.value;
        if (c.decodes)
            EXPECT_NO_THROW(DiskPoolAllocation::fromJson(changed)) << c.key << " = " << c.value;
        else
            EXPECT_THROW(DiskPoolAllocation::fromJson(changed), platform::json::DecodeError)
                << c.key << " = " << c.value;
    }
    // A lowercase id decodes but is stored in uppercase, so it equals the id written with
    // uppercase hex.
    auto lower = samplePool().toJson();
    lower["id"] = "5a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9";
    EXPECT_EQ(DiskPoolAllocation::fromJson(lower).id, "5A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

    // Equality also covers actualDiskBytes, not only the identity fields.
    auto other = samplePool();
    other.actualDiskBytes += 1;
    EXPECT_NE(other, samplePool());
}

TEST(MmapBenchmarkResult, DerivedFactors) {
    auto r = sampleBenchmark();
    // The expected factors fit the sample's figures. 10,000 MB/s RAM read over 2,000 MB/s cold
    // read is 5. The 80 µs cold latency is 80,000 ns, which is 800 times the 100 ns RAM latency.
    EXPECT_DOUBLE_EQ(r.readSlowdownFactor(), 5.0);
    EXPECT_DOUBLE_EQ(r.latencyPenaltyFactor(), 800.0);
    // Plain division of 10,000 by a cold read rate of 0.1 MB/s would give 100,000, yet the factor
    // is 0. A zero RAM latency likewise yields 0 rather than a division by zero.
    r.coldDiskReadMBps = 0.1;
    EXPECT_EQ(r.readSlowdownFactor(), 0.0);
    r.ramRandomLatencyNs = 0;
    EXPECT_EQ(r.latencyPenaltyFactor(), 0.0);
}

TEST(MountedRAMDisk, IdFollowsTheDeviceNodeOnlyWhenMadeHere) {
    MountedRAMDisk disk("/dev/ram1", "Scratch", "/media/me/Scratch", 1, {});
    // The constructor copies the device node into id, but decoding takes id from its own key, so
    // the two can differ in edited JSON.
    EXPECT_EQ(disk.id, "/dev/ram1");
    auto j = disk.toJson();
    j["id"] = "something-else";
    auto decoded = MountedRAMDisk::fromJson(j);
    EXPECT_EQ(decoded.id, "something-else");
    EXPECT_EQ(decoded.deviceNode, "/dev/ram1");
}

TEST(PersistedRecords, IdentitiesAndSizeFloor) {
    // Construction raises a sizeMB below 64 to 64 and keeps larger values.
    EXPECT_EQ(PersistedRAMDiskSpec("Scratch", 10, {}).sizeMB, 64);
    EXPECT_EQ(PersistedRAMDiskSpec("Scratch", 64, {}).sizeMB, 64);
    EXPECT_EQ(PersistedRAMDiskSpec("Scratch", 65, {}).sizeMB, 65);
    EXPECT_EQ(PersistedRAMDiskSpec("Scratch", 0, {}).id(), PersistedRAMDiskSpec("scratch", 0, {}).id());
    EXPECT_EQ(PersistedRAMDiskSpec("İSTANBUL Disk", 0, {}).id(), "i̇stanbul disk");
    // Decoding keeps the stored size, without the floor.
    auto j = PersistedRAMDiskSpec("Scratch", 100, {}).toJson();
    j["sizeMB"] = 10;
    EXPECT_EQ(PersistedRAMDiskSpec::fromJson(j).sizeMB, 10);

    // A sparse record's id is its bundle path, not its name.
    PersistedSparseDiskRecord sparse{"Work", "/home/me/Work.sparsebundle", false, {}};
    EXPECT_EQ(sparse.id(), "/home/me/Work.sparsebundle");
}

TEST(DiskPoolError, Descriptions) {
    EXPECT_STREQ(DiskPoolError::invalidSize("Pool size must be between 16 MB and 2048 GB.").what(),
                 "Pool size must be between 16 MB and 2048 GB.");
    // The division by 1,000,000 drops the remainder, so different counts can show the same figure.
    auto space = DiskPoolError::insufficientDiskSpace(1'999'929'343, 1'999'929'344);
    // Both counts truncate to 1999, so the exact byte values are checked through availableBytes.
    EXPECT_EQ(space.errorDescription(), "Insufficient disk space (available: 1999 MB, required: 1999 MB).");
    EXPECT_EQ(space.availableBytes(), 1'999'929'343);
    // posixFailure keeps the operation name and the errno. It renders them as the operation, "
    // failed: " and the system text for that errno.
    auto posix = DiskPoolError::posixFailure("open", EEXIST);
    EXPECT_EQ(posix.errorDescription(), std::string("open failed: ") + std::strerror(EEXIST));
    EXPECT_EQ(posix.kind(), DiskPoolError::Kind::posixFailure);
    EXPECT_EQ(posix.errnoCode(), EEXIST);
    EXPECT_EQ(DiskPoolError::ramDiskLimitExceeded(4096).errorDescription(),
              "RAM-Disk safety cap exceeded (max safe allocation right now: 4096 MB).");
    EXPECT_EQ(DiskPoolError::ramDiskCommandFailed("busy").errorDescription(), "RAM-Disk tool failed: busy");
    // Equality compares the payload, so the same kind with different limits is unequal.
    EXPECT_EQ(DiskPoolError::ramDiskLimitExceeded(1), DiskPoolError::ramDiskLimitExceeded(1));
    EXPECT_FALSE(DiskPoolError::ramDiskLimitExceeded(1) == DiskPoolError::ramDiskLimitExceeded(2));
}

// The engine's readers of files that a user or another program can place (its six state files,
// the frozen-process file, the autostart entry behind launch at login): a FIFO there is refused
// at once, never waited on. A symbolic link is refused at the engine's own state and followed to
// a regular file at the autostart entry, which dotfile managers place as a link.
#include "HiveloCore/Processes/FrozenProcessRecord.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "HiveloCore/Storage/HiveloLoginItemService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "platform/provider.h"
#include "support/FifoGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace hivelo;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

const std::string kId = "00000000-0000-4000-8000-000000000001";

struct Reader {
    const char* what;
    std::string fileName;  // in the engine's folder; none for the autostart entry
    std::string content;   // a usable file's content
    // Calls the real reader on the file: true when it got the content.
    std::function<bool(const fs::path& file)> reads;
    fifo_guard::Links links = fifo_guard::Links::refused;
};

// The state files as the store itself writes them.
std::string savedBy(const std::function<void(RAMConfigStore&)>& save, const std::string& fileName) {
    TempDir scratch;
    RAMConfigStore store(scratch.path());
    save(store);
    return platform::testing::readTextFile(scratch / fileName);
}

// The shared logger keeps the folder it was created with; made here first, the warnings of the
// services land in a folder that outlives every row's home.
void keepLogsOutOfTheRows() {
    static TempDir logHome;
    static const bool made = [] {
        platform::testing::ScopedEnv dataHome("XDG_DATA_HOME", logHome.path().string());
        quil::QuilAppLogger::shared("Hivelo");
        return true;
    }();
    (void)made;
}

class EngineUserPlacedFiles : public ::testing::Test {
protected:
    EngineUserPlacedFiles() {
        keepLogsOutOfTheRows();
        table.add(platform::testing::FakeProcessTable::process(880, "worker", 1000, 0, 1000), "/usr/bin/worker");
        table.update(880, [](auto& process) { process.isStopped = true; });
    }

    std::vector<Reader> readers() {
        HiveloConfiguration configuration;
        configuration.launchAtLogin = true;
        configuration.swapHeadroomReserveGB = 40;
        const FrozenProcessRecord frozen(880, "g", "Worker", std::nullopt, platform::dates::fromReferenceSeconds(1), 0,
                                         1000, table.bootId());
        OffloadResult offload;
        offload.id = kId;
        DiskPoolAllocation pool;
        pool.id = kId;
        MmapBenchmarkResult benchmark;
        benchmark.id = kId;
        auto store = [](const fs::path& file) { return RAMConfigStore(file.parent_path()); };
        return {
            {"the configuration", "config.json",
             savedBy([&](RAMConfigStore& s) { s.saveConfig(configuration); }, "config.json"),
             [=](const fs::path& file) { return store(file).loadConfig() == configuration; }},
            {"the offload history", "offload_history.json",
             savedBy([&](RAMConfigStore& s) { s.saveOffloadHistory({offload}); }, "offload_history.json"),
             [=](const fs::path& file) { return store(file).loadOffloadHistory().size() == 1; }},
            {"the disk pools", "disk_pools.json",
             savedBy([&](RAMConfigStore& s) { s.saveDiskPools({pool}); }, "disk_pools.json"),
             [=](const fs::path& file) { return store(file).loadDiskPools().size() == 1; }},
            {"the virtual disks", "virtual_disks.json",
             savedBy([](RAMConfigStore& s) { s.saveVirtualSparseDisks({PersistedSparseDiskRecord{}}); },
                     "virtual_disks.json"),
             [=](const fs::path& file) { return store(file).loadVirtualSparseDisks().size() == 1; }},
            {"the RAM disks", "ram_disks.json",
             savedBy([](RAMConfigStore& s) { s.saveRAMDiskSpecs({PersistedRAMDiskSpec{}}); }, "ram_disks.json"),
             [=](const fs::path& file) { return store(file).loadRAMDiskSpecs().size() == 1; }},
            {"the latest benchmark", "latest_benchmark.json",
             savedBy([&](RAMConfigStore& s) { s.saveLatestBenchmark(benchmark); }, "latest_benchmark.json"),
             [=](const fs::path& file) { return store(file).loadLatestBenchmark().has_value(); }},
            {"the frozen processes", "frozen_pids.json", "[" + frozen.toJson().dump() + "]",
             [](const fs::path& file) {
                 try {
                     return ProcessFreezeService(file).frozenPIDSet() == std::set<std::int32_t>{880};
                 } catch (const ProcessFreezeError& error) {
                     // Nothing to act on can be read: said so, with the reason.
                     EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
                     return false;
                 }
             }},
            {"the autostart entry", "",
             "[Desktop Entry]\nType=Application\nName=Hivelo\nExec=\"/usr/bin/Hivelo\"\n",
             [](const fs::path& file) {
                 // No unit folder of its own: only the autostart entry can say enabled.
                 return HiveloLoginItemService(file.parent_path().parent_path() / "units", std::nullopt, true).isEnabled();
             },
             fifo_guard::Links::followed},
        };
    }

    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
    platform::testing::FakeProcessTable table;
    platform::testing::FakeSignals signals{&table};
    platform::ScopedOverride<platform::ProcessTable> tableOverride{table};
    platform::ScopedOverride<platform::Signals> signalsOverride{signals};
};

fs::path fileIn(const ScopedHome& home, const Reader& reader) {
    if (reader.fileName.empty()) return home.configHome() / "autostart" / "com.nivaro.hivelo.desktop";
    return home.dataHome() / "Hivelo" / reader.fileName;
}

}  // namespace

TEST_F(EngineUserPlacedFiles, OnlyARegularFileIsReadAndALinkOnlyAtTheAutostartEntry) {
    std::vector<fifo_guard::UserPlacedFile> files;
    for (const Reader& reader : readers())
        files.push_back({reader.what, [reader](const ScopedHome& home) { return fileIn(home, reader); }, reader.content,
                         [reads = reader.reads](const ScopedHome&, const fs::path& file) { return reads(file); },
                         reader.links});
    fifo_guard::expectOnlyRegularFilesRead(files);
}

// Run as root with another user's data home: the kit's state files, logs, suite folders and the
// account token leave their folders as they are. Their files are read where the trust checks
// allow, never set aside or replaced; a failure that would repeat on every line is told once.
#include "Platform/testing/foreign_tree.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/AI/QuilAccountTokenFile.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using platform::testing::giveAway;
using platform::testing::kOtherUID;
using platform::testing::TempDir;
using platform::testing::treeListing;
using platform::testing::writeTextFile;
using quil::QuilStateFile;
using Status = QuilStateFile::Status;
namespace fs = std::filesystem;

// What the process writes to its standard error while `body` runs.
std::string standardErrorOf(const std::function<void()>& body) {
    TempDir dir;
    const fs::path capture = dir / "stderr";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    body();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    return platform::testing::readTextFile(capture);
}

class ForeignDataHomeTest : public ::testing::Test {
protected:
    static constexpr const char* kApp = "Hivelo";
    static quil::QuilAppVersion version() { return {"1.0", "1"}; }

    void SetUp() override {
        if (!platform::testing::runsAsRoot()) GTEST_SKIP() << "the rule is root's: an ordinary user is kept out by the kernel";
        writeTextFile(state() / "config.json", "{\"theirs\":true}");
        writeTextFile(state() / "corrupt.json", "{not json");
        quil::QuilAppLogger(kApp, logs(), 4096, 2, version).info("their line", "test");
        writeTextFile(logs() / "Hivelo.log.1", "older\n");
        writeTextFile(telemetry() / "hivelo-live.json", "{}");
        writeTextFile(telemetry() / "LiveTiles" / "hivelo.json", "{}");
        fs::create_directories(telemetry() / "Commands");
        writeTextFile(home() / "AI" / "account.json", "{\"token\":\"theirs\"}");
        giveAway(home());
        // Files of root's, left in their folders by an earlier run: read, never replaced or removed.
        for (const fs::path& file : {state() / "roots.json", telemetry() / "Commands" / "hivelo-cmd.json"}) {
            writeTextFile(file, "12");
            ::chmod(file.c_str(), 0600);
        }
    }

    fs::path home() const { return base_.path() / "home"; }
    fs::path state() const { return home() / "Hivelo"; }
    fs::path logs() const { return home() / "Nivaro" / "Hivelo" / "logs"; }
    fs::path telemetry() const { return home() / "Nivaro" / "SuiteTelemetry"; }
    std::vector<std::string> listing() const { return treeListing(base_.path()); }

    TempDir base_;
};

TEST_F(ForeignDataHomeTest, StateFilesAreReportedNeverSetAsideNorWritten) {
    const auto before = listing();
    const struct {
        const char* name;
        fs::path file;
        Status status;
    } cases[] = {
        {"their file", state() / "config.json", Status::refused},
        {"their file that would not decode", state() / "corrupt.json", Status::refused},
        {"root's file in their folder", state() / "roots.json", Status::decoded},
        {"no file yet", state() / "offload_history.json", Status::missing},
        {"no folder yet", home() / "New" / "config.json", Status::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QuilStateFile file(c.file);
        const auto loaded = file.load([](std::string_view bytes) -> std::optional<int> {
            if (bytes != "12") return std::nullopt;
            return 12;
        });
        EXPECT_EQ(loaded.status, c.status);
        ASSERT_TRUE(loaded.foreign.has_value());
        EXPECT_EQ(loaded.foreign->owner, kOtherUID);
        EXPECT_FALSE(loaded.shouldSetAside());
        EXPECT_THROW(file.setAside(loaded.asideTag()), platform::ForeignFolderError);
        EXPECT_THROW(file.write("13"), platform::ForeignFolderError);
        EXPECT_EQ(listing(), before);
    }
    // A folder of root's keeps the rule it always had: their file is set aside before a save.
    TempDir own;
    writeTextFile(own / "config.json", "theirs");
    ASSERT_EQ(::chown((own / "config.json").c_str(), kOtherUID, kOtherUID), 0);
    const auto loaded = QuilStateFile(own / "config.json").load([](std::string_view) { return std::optional(true); });
    EXPECT_FALSE(loaded.foreign.has_value());
    EXPECT_TRUE(loaded.shouldSetAside());
}

TEST_F(ForeignDataHomeTest, KitWritersLeaveTheFolderAsItIsAndTellOnce) {
    quil::QuilAppLogger logger(kApp, logs(), 4096, 2, version);
    quil::QuilSuiteTelemetryBus bus(telemetry());
    quil::QuilSuiteCommandBus commands(telemetry());
    quil::QuilAccountTokenFile tokens(home() / "AI" / "account.json", std::nullopt);
    quil::QuilLiveActivityTile tile;
    tile.timestamp = std::chrono::system_clock::now();
    tile.titleEN = tile.titleTR = tile.primaryMetric = "tile";
    quil::QuilSuiteCommandEnvelope envelope;
    envelope.id = "0D7C3B1E-9E1F-4C53-9D2A-36A1F2B4C5D6";
    envelope.timestamp = std::chrono::system_clock::now();
    // A fresh command of root's waits in their folder: it cannot be removed there, so it is not
    // taken either, or every notification would run it again.
    writeTextFile(telemetry() / "Commands" / "hivelo-cmd.json", envelope.encode());
    ::chmod((telemetry() / "Commands" / "hivelo-cmd.json").c_str(), 0600);
    const auto before = listing();

    const std::string told = standardErrorOf([&] {
        for (int line = 0; line < 5; ++line) logger.warn("a line that cannot be kept", "test");
        logger.clear();
        bus.publishHiveloStatus(quil::HiveloLiveStatus{}, false);
        bus.publishLiveTile(tile, false);
        bus.clearStatus(quil::QuilSuiteApp::hivelo);
        bus.clearLiveTile(quil::QuilSuiteApp::hivelo);
        EXPECT_FALSE(commands.enqueue(envelope));
        commands.withdraw(quil::QuilSuiteApp::hivelo);
        EXPECT_FALSE(commands.consumePendingCommand(quil::QuilSuiteApp::hivelo, std::chrono::system_clock::now(), 25));
        EXPECT_FALSE(tokens.save("token", "root's"));
        EXPECT_FALSE(tokens.clear("token"));
    });
    EXPECT_EQ(listing(), before);
    // Their log is still read; what could not be written is told once, with whose folder it is.
    EXPECT_FALSE(logger.recentEntries(10, quil::QuilLogLevel::debug).empty());
    std::size_t reports = 0;
    for (std::size_t at = told.find("write failed"); at != std::string::npos; at = told.find("write failed", at + 1)) ++reports;
    EXPECT_EQ(reports, 1u) << told;
    EXPECT_NE(told.find(logs().string() + " belongs to"), std::string::npos) << told;
}

}  // namespace

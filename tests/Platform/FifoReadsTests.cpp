// The platform layer's readers of files that a user or another program can place: a FIFO there
// is refused at once, never waited on. A symbolic link is followed to a regular file where the
// file is the user's (user defaults, the autostart entry), a kernel file or the positional
// reader's, and written through; at the program's own files (its logs) it is refused.
#include "Platform/src/linux/kernel_memory.h"
#include "Platform/src/linux/login_items.h"
#include "Platform/testing/test_support.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shared_append_file.h"
#include "platform/user_defaults.h"
#include "support/FifoGuard.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

using namespace platform;
using platform::testing::ScopedHome;
namespace fs = std::filesystem;

namespace {

const std::string kDefaults = "{\"com.nivaro.preferredLanguage\": \"de\"}\n";

std::vector<fifo_guard::UserPlacedFile> readers() {
    return {
        {"the autostart entry",
         [](const ScopedHome& home) { return home.configHome() / "autostart" / "com.nivaro.hivelo.desktop"; },
         autostartEntryText(hiveloLoginItem(), "/usr/bin/Hivelo"),
         [](const ScopedHome&, const fs::path&) {
             return XdgLoginItems().mainAppStatus(hiveloLoginItem()) == MainAppLoginStatus::enabled;
         },
         fifo_guard::Links::followed},
        {"the user defaults",
         [](const ScopedHome& home) { return home.configHome() / "Hivelo" / "defaults.json"; }, kDefaults,
         [](const ScopedHome&, const fs::path&) {
             return UserDefaults("Hivelo").string("com.nivaro.preferredLanguage") == "de";
         },
         fifo_guard::Links::followed},
        {"the user defaults, changed",
         [](const ScopedHome& home) { return home.configHome() / "Hivelo" / "defaults.json"; }, kDefaults,
         [](const ScopedHome&, const fs::path& file) {
             const bool regular = fs::is_regular_file(fs::status(file));
             EXPECT_TRUE(UserDefaults("Hivelo").set("com.nivaro.aiModelsURL", "https://example.test/models.json"));
             // What was refused is kept beside the new file, not replaced unread.
             int refused = 0;
             for (const auto& entry : fs::directory_iterator(file.parent_path()))
                 refused += entry.path().filename().string().starts_with("defaults.json.refused-");
             EXPECT_EQ(refused, regular ? 0 : 1);
             // The file holds what the reader took from the old one.
             auto written = readFile(file);
             return written && written->find("preferredLanguage") != std::string::npos;
         },
         fifo_guard::Links::followed, {},
         [](const std::string& written) {
             return written.find("preferredLanguage") != std::string::npos &&
                    written.find("example.test") != std::string::npos;
         }},
        {"a shared log, read",
         [](const ScopedHome& home) { return home.dataHome() / "Nivaro" / "Hivelo" / "logs" / "hivelo.log"; },
         "{\"message\":\"one\"}\n",
         [](const ScopedHome&, const fs::path& file) {
             return SharedAppendFile(file, 1 << 20, 5).readCurrent() == "{\"message\":\"one\"}\n";
         }},
        {"a shared log, appended to",
         [](const ScopedHome& home) { return home.dataHome() / "Nivaro" / "Hivelo" / "logs" / "hivelo.log"; },
         "{\"message\":\"one\"}\n",
         [](const ScopedHome&, const fs::path& file) {
             try {
                 SharedAppendFile(file, 1 << 20, 5).append("{\"message\":\"two\"}\n");
             } catch (const std::system_error&) {
                 return false;
             }
             return true;
         }},
        {"the positional reader",
         [](const ScopedHome& home) { return home.path() / "pool" / "data"; }, "0123456789",
         [](const ScopedHome&, const fs::path& file) {
             try {
                 FileReader reader(file);
                 // An open FIFO reads as empty until a writer comes, and a device may never end.
                 EXPECT_FALSE(fs::is_fifo(fs::status(file))) << "a FIFO was opened";
                 char buffer[16] = {};
                 return reader.size() == 10 && reader.readAt(buffer, 10, 0) == 10 &&
                        std::string(buffer, 10) == "0123456789";
             } catch (const fs::filesystem_error&) {
                 return false;
             }
         },
         fifo_guard::Links::followed},
        {"a kernel file", [](const ScopedHome& home) { return home.path() / "proc" / "meminfo"; },
         "MemTotal:       1024 kB\n",
         [](const ScopedHome&, const fs::path& file) {
             const fs::path root = file.parent_path().parent_path();
             return LinuxKernelMemory(KernelRoots{root / "proc", root / "sys", root / "dev"}).physicalMemoryBytes() ==
                    1024 * 1024;
         },
         fifo_guard::Links::followed},
    };
}

}  // namespace

TEST(UserPlacedFiles, OnlyARegularFileIsReadAndALinkOnlyWhereTheFileIsNotTheProgramsOwn) {
    fifo_guard::expectOnlyRegularFilesRead(readers());
}

// What a caller that reports errors can say about a file it did not read.
TEST(UserPlacedFiles, ACheckedReadSaysWhyItReadNothing) {
    platform::testing::TempDir dir;
    platform::testing::writeTextFile(dir / "file", "12345");
    fs::create_symlink(dir / "file", dir / "link");
    fifo_guard::makeFifo(dir / "fifo");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "fifo", dir / "link to fifo");
    fs::create_symlink(dir / "folder", dir / "link to folder");
    fs::create_symlink(dir / "link", dir / "link to link");
    using Outcome = FileRead::Outcome;
    struct Case {
        const char* name;
        std::size_t maxBytes;
        bool noFollow;
        Outcome outcome;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"file", SIZE_MAX, true, Outcome::read, ""},
        {"link", SIZE_MAX, false, Outcome::read, ""},
        {"link", SIZE_MAX, true, Outcome::symbolicLink, "it is a symbolic link"},
        {"fifo", SIZE_MAX, false, Outcome::notRegularFile, "it is not a regular file"},
        {"folder", SIZE_MAX, true, Outcome::notRegularFile, "it is not a regular file"},
        {"link to link", SIZE_MAX, false, Outcome::read, ""},
        {"link to fifo", SIZE_MAX, false, Outcome::notRegularFile, "it is not a regular file"},
        {"link to fifo", SIZE_MAX, true, Outcome::symbolicLink, "it is a symbolic link"},
        {"link to folder", SIZE_MAX, false, Outcome::notRegularFile, "it is not a regular file"},
        {"link", 4, false, Outcome::tooLarge, "it is larger than 4 bytes"},
        {"link", 5, false, Outcome::read, ""},
        {"file", 4, true, Outcome::tooLarge, "it is larger than 4 bytes"},
        {"missing", SIZE_MAX, true, Outcome::missing, errnoDescription(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.noFollow ? ", links refused" : ", links followed"));
        FileRead read;
        ASSERT_TRUE(fifo_guard::returnsWithin([&] { read = readFileChecked(dir / c.name, c.maxBytes, c.noFollow); },
                                              {dir / "fifo"}));
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.contents, c.outcome == Outcome::read ? std::optional<std::string>("12345") : std::nullopt);
        EXPECT_EQ(read.reason(), c.reason);
    }
}

// Opening a device can act by itself (a watchdog starts, a tape rewinds), and a link placed by
// anyone may lead to one: what is no regular file at the end of a link is refused unopened.
// inotify reports every open of the FIFO here.
TEST(UserPlacedFiles, WhatIsNoRegularFileAtTheEndOfALinkIsNeverOpened) {
    platform::testing::TempDir dir;
    fifo_guard::makeFifo(dir / "fifo");
    fs::create_symlink(dir / "fifo", dir / "link");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "fifo").c_str(), IN_OPEN), 0);
    FileRead read;
    ASSERT_TRUE(fifo_guard::returnsWithin([&] { read = readFileChecked(dir / "link", 64); }, {dir / "fifo"}));
    EXPECT_EQ(read.outcome, FileRead::Outcome::notRegularFile);
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    // The watch itself sees opens.
    const int fd = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_GT(::read(watch, events, sizeof events), 0);
    ::close(watch);
}

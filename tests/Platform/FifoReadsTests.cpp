// The platform layer's readers of files that a user or another program can place: a FIFO there
// is refused at once, never waited on, and so is a symbolic link, except where the reader must
// follow links (kernel files, the positional reader).
#include "Platform/src/linux/kernel_memory.h"
#include "Platform/src/linux/login_items.h"
#include "Platform/testing/test_support.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shared_append_file.h"
#include "platform/user_defaults.h"
#include "support/FifoGuard.h"

#include <gtest/gtest.h>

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
         }},
        {"the user defaults",
         [](const ScopedHome& home) { return home.configHome() / "Hivelo" / "defaults.json"; }, kDefaults,
         [](const ScopedHome&, const fs::path&) {
             return UserDefaults("Hivelo").string("com.nivaro.preferredLanguage") == "de";
         }},
        {"the user defaults, changed",
         [](const ScopedHome& home) { return home.configHome() / "Hivelo" / "defaults.json"; }, kDefaults,
         [](const ScopedHome&, const fs::path& file) {
             const bool regular = fs::is_regular_file(fs::symlink_status(file));
             EXPECT_TRUE(UserDefaults("Hivelo").set("com.nivaro.aiModelsURL", "https://example.test/models.json"));
             // What was refused is kept beside the new file, not replaced unread.
             int refused = 0;
             for (const auto& entry : fs::directory_iterator(file.parent_path()))
                 refused += entry.path().filename().string().starts_with("defaults.json.refused-");
             EXPECT_EQ(refused, regular ? 0 : 1);
             // The new file holds what the reader took from the old one.
             auto written = readFileChecked(file, SIZE_MAX, /*noFollow=*/true);
             return written.contents && written.contents->find("preferredLanguage") != std::string::npos;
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
         /*followsLinks=*/true},
        {"a kernel file", [](const ScopedHome& home) { return home.path() / "proc" / "meminfo"; },
         "MemTotal:       1024 kB\n",
         [](const ScopedHome&, const fs::path& file) {
             const fs::path root = file.parent_path().parent_path();
             return LinuxKernelMemory(KernelRoots{root / "proc", root / "sys", root / "dev"}).physicalMemoryBytes() ==
                    1024 * 1024;
         },
         /*followsLinks=*/true},
    };
}

}  // namespace

TEST(UserPlacedFiles, AFifoIsRefusedAtOnceAndALinkUnlessTheReaderMustFollowIt) {
    fifo_guard::expectFifoAndLinkRefused(readers());
}

// What a caller that reports errors can say about a file it did not read.
TEST(UserPlacedFiles, ACheckedReadSaysWhyItReadNothing) {
    platform::testing::TempDir dir;
    platform::testing::writeTextFile(dir / "file", "12345");
    fs::create_symlink(dir / "file", dir / "link");
    fifo_guard::makeFifo(dir / "fifo");
    fs::create_directory(dir / "folder");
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

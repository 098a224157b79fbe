// Run as root with another user's folders (sudo -E, a root service keeping the user's HOME): every
// primitive that would create, replace, rename, remove or lock something there refuses before it
// changes anything, and says whose folder it is; root's own folders and a sticky shared folder
// still work. On the real kernel, with a tree given to another uid.
#include "Platform/src/linux/login_items.h"
#include "Platform/src/linux/trash.h"
#include "Platform/testing/foreign_tree.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"
#include "platform/child_process.h"
#include "platform/data_files.h"
#include "platform/files.h"
#include "platform/login_items.h"
#include "platform/paths.h"
#include "platform/shared_append_file.h"
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using platform::testing::giveAway;
using platform::testing::kOtherUID;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::treeListing;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

using Report = std::optional<ForeignFolder>;

// What a change reported: the folder of the ForeignFolderError it threw, or what it returned.
// The error's own text must be describe()'s, not "Operation not permitted".
Report reportOf(const std::function<Report()>& change) {
    try {
        return change();
    } catch (const ForeignFolderError& error) {
        EXPECT_EQ(error.code().value(), EPERM);
        EXPECT_EQ(std::string(error.what()), describe(error.folder()));
        EXPECT_EQ(failureText(error), describe(error.folder()));
        return error.folder();
    }
}

std::string otherUserName() {
    const passwd* entry = ::getpwuid(kOtherUID);
    return entry ? entry->pw_name : "";
}

// A base folder of root's, holding the other user's home and root's own folders beside it.
class ForeignHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::testing::runsAsRoot()) GTEST_SKIP() << "the rule is root's: an ordinary user is kept out by the kernel";
        writeTextFile(state() / "config.json", "theirs");
        writeTextFile(state() / ".config.json.tmp-0d2f", "a write cut short");
        writeTextFile(state() / "held.json.lock", "");
        writeTextFile(home() / "logs" / "app.log", "line\n");
        writeTextFile(home() / "logs" / "app.log.1", "older\n");
        writeTextFile(home() / "config" / "autostart" / "com.nivaro.hivelo.desktop", "[Desktop Entry]\n");
        writeTextFile(home() / "config" / "Hivelo" / "defaults.json", "{\"language\":\"tr\"}\n");
        writeTextFile(home() / "cache" / "thumbnails" / "a.png", "png");
        fs::create_directories(home() / "data");
        fs::create_directories(home() / "fresh-config");
        writeTextFile(own() / "target.json", "root's");
        // A link of theirs that leads into root's folder, and one of root's that leads into theirs.
        fs::create_symlink(own() / "target.json", state() / "link.json");
        fs::create_symlink(state() / "config.json", own() / "into-theirs.json");
        giveAway(home());
        // A link they own in root's folder: where it leads is theirs to choose.
        fs::create_symlink(own() / "target.json", own() / "their-link.json");
        ASSERT_EQ(::lchown((own() / "their-link.json").c_str(), kOtherUID, kOtherUID), 0);
    }

    fs::path home() const { return base_.path() / "home"; }
    fs::path state() const { return home() / "state"; }
    fs::path own() const { return base_.path() / "own"; }
    std::vector<std::string> listing() const { return treeListing(base_.path()); }

    // Runs each change and checks that it named `named` (none: it only had to change nothing)
    // and that nothing below the base changed.
    struct Case {
        const char* name;
        std::function<Report()> change;
        std::optional<fs::path> named;
    };
    void expectRefused(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto before = listing();
            const Report reported = reportOf(c.change);
            if (c.named && !reported) {
                ADD_FAILURE() << "nothing said whose folder it is";
            } else if (c.named) {
                EXPECT_EQ(reported->folder, *c.named);
                EXPECT_EQ(reported->owner, kOtherUID);
                EXPECT_EQ(reported->ownerName, otherUserName());
                const std::string text = describe(*reported);
                EXPECT_NE(text.find(c.named->string()), std::string::npos) << text;
                EXPECT_NE(text.find("uid 65534"), std::string::npos) << text;
                EXPECT_NE(text.find("runs as root"), std::string::npos) << text;
            }
            EXPECT_EQ(listing(), before) << "something changed";
        }
    }

    TempDir base_;
};

TEST_F(ForeignHomeTest, FoldersAreJudgedByTheirOwnerTheNearestOneThatExistsOrALinkOfAnotherUser) {
    fs::create_directories(home() / "rootsOwn");
    ASSERT_EQ(::chown((home() / "rootsOwn").c_str(), 0, 0), 0);
    fs::create_directories(base_.path() / "shared");
    ASSERT_EQ(::chown((base_.path() / "shared").c_str(), kOtherUID, kOtherUID), 0);
    ASSERT_EQ(::chmod((base_.path() / "shared").c_str(), 01777), 0);
    fs::create_directories(base_.path() / "openToAll");
    ASSERT_EQ(::chown((base_.path() / "openToAll").c_str(), kOtherUID, kOtherUID), 0);
    ASSERT_EQ(::chmod((base_.path() / "openToAll").c_str(), 0777), 0);
    fs::create_symlink(state(), own() / "roots-link-to-theirs");
    fs::create_directories(own() / "sub");
    fs::create_symlink(own() / "sub", own() / "their-folder-link");
    ASSERT_EQ(::lchown((own() / "their-folder-link").c_str(), kOtherUID, kOtherUID), 0);

    const struct {
        const char* name;
        fs::path folder;
        std::optional<fs::path> foreign;
    } cases[] = {
        {"their folder", state(), state()},
        {"a folder still to be made in theirs", home() / "new" / "deeper", home()},
        {"root's own folder", own(), std::nullopt},
        {"a folder still to be made in root's", own() / "new" / "deeper", std::nullopt},
        {"root's folder inside theirs", home() / "rootsOwn" / "new", std::nullopt},
        {"a sticky folder everyone may write", base_.path() / "shared" / "new", std::nullopt},
        {"a folder everyone may write, not sticky", base_.path() / "openToAll", base_.path() / "openToAll"},
        {"root's link into theirs", own() / "roots-link-to-theirs" / "new", own() / "roots-link-to-theirs"},
        {"their link into root's folder", own() / "their-folder-link" / "new", own() / "their-folder-link"},
        {"a relative name", fs::relative(state()), state()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto judged = foreignFolder(c.folder);
        EXPECT_EQ(judged.has_value(), c.foreign.has_value());
        if (judged && c.foreign) {
            EXPECT_EQ(judged->folder.lexically_normal(), *c.foreign);
            EXPECT_EQ(judged->owner, kOtherUID);
        }
    }
}

TEST_F(ForeignHomeTest, AnOrdinaryUserIsLeftToTheKernel) {
    // A group-writable folder of someone else's is one a user may be given on purpose.
    fs::create_directories(own() / "team");
    ASSERT_EQ(::chown((own() / "team").c_str(), kOtherUID, kOtherUID), 0);
    ASSERT_EQ(::chmod((own() / "team").c_str(), 0770), 0);
    for (const fs::path& folder : {base_.path(), own()}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::syscall(SYS_setresuid, kOtherUID + 1, kOtherUID + 1, kOtherUID + 1) != 0) ::_exit(2);
        ::_exit(foreignFolder(own() / "team") || foreignFolder(state()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a user that is not root was judged by the owner";
}

TEST_F(ForeignHomeTest, EveryPrimitiveRefusesTheirFolderBeforeChangingAnything) {
    auto& files = dataFiles();
    const auto identity = files.status(state() / "config.json")->identity;
    auto lockIn = [](const fs::path& target, FileLock::Mode mode) -> Report {
        FileLock lock(target, mode);
        EXPECT_FALSE(lock.locked());
        EXPECT_EQ(lock.error(), EPERM);
        if (lock.foreign()) {
            EXPECT_EQ(lock.errorText(), describe(*lock.foreign()));
        }
        return lock.foreign();
    };
    expectRefused({
        {"a private folder in theirs", [&]() -> Report { ensurePrivateDirectory(home() / "new" / "deeper"); return {}; }, home()},
        {"their folder that exists", [&]() -> Report { ensurePrivateDirectory(state()); return {}; }, state()},
        {"replacing their file", [&]() -> Report { writeFileAtomically(state() / "config.json", "root's"); return {}; }, state()},
        {"a new file in theirs", [&]() -> Report { writeFileAtomically(state() / "new.json", "root's"); return {}; }, state()},
        {"writing through to their file", [&]() -> Report { writeFileThroughLinks(state() / "config.json", "x"); return {}; }, state()},
        {"root's link into their folder", [&]() -> Report { writeFileThroughLinks(own() / "into-theirs.json", "x"); return {}; }, state()},
        {"their link, in their folder, into root's",
         [&]() -> Report { writeFileThroughLinks(state() / "link.json", "x"); return {}; }, state()},
        {"their link in root's folder",
         [&]() -> Report { writeFileThroughLinks(own() / "their-link.json", "x"); return {}; }, own() / "their-link.json"},
        {"setting their file aside", [&]() -> Report { moveAside(state() / "config.json", "refused"); return {}; }, state()},
        {"setting a corrupt file aside",
         [&]() -> Report { EXPECT_FALSE(moveAsideCorrupt(state() / "config.json")); return {}; }, std::nullopt},
        {"removing a writer's leftovers",
         [&]() -> Report { EXPECT_EQ(removeStaleTemporaryFiles(state() / "config.json"), 0); return {}; }, std::nullopt},
        {"removing their file", [&]() -> Report { removeFile(state() / "config.json"); return {}; }, state()},
        {"an exclusive lock", [&] { return lockIn(state() / "config.json", FileLock::Mode::exclusive); }, state()},
        {"a shared lock", [&] { return lockIn(state() / "config.json", FileLock::Mode::shared); }, state()},
        {"a shared lock on their lock file", [&] { return lockIn(state() / "held.json", FileLock::Mode::sharedExisting); },
         state()},
        {"a lock in a folder still to be made", [&] { return lockIn(home() / "new" / "x", FileLock::Mode::exclusive); },
         home()},
        {"a pool file", [&]() -> Report { files.createExclusive(state() / "p.hivelo-pool", 0600); return {}; }, state()},
        {"a scratch file", [&]() -> Report { files.createScratch(state(), "scratch.tmp", 0600); return {}; }, state()},
        {"removing their file by identity",
         [&]() -> Report { files.removeIfSame(state() / "config.json", identity); return {}; }, state()},
        {"appending to their log",
         [&]() -> Report { SharedAppendFile(home() / "logs" / "app.log", 4096, 2).append("root\n"); return {}; },
         home() / "logs"},
        {"a log in a folder still to be made",
         [&]() -> Report { SharedAppendFile(home() / "new" / "app.log", 4096, 2).append("root\n"); return {}; }, home()},
        {"removing their logs", [&]() -> Report { SharedAppendFile(home() / "logs" / "app.log", 4096, 2).removeAll(); return {}; },
         std::nullopt},
    });
}

TEST_F(ForeignHomeTest, RootsOwnFoldersAndAStickySharedFolderStillWork) {
    fs::create_directories(base_.path() / "shared");
    ASSERT_EQ(::chown((base_.path() / "shared").c_str(), kOtherUID, kOtherUID), 0);
    ASSERT_EQ(::chmod((base_.path() / "shared").c_str(), 01777), 0);
    fs::create_directories(home() / "rootsOwn");
    const struct {
        const char* name;
        fs::path folder;
    } cases[] = {
        {"root's own folder", own()},
        {"root's folder inside theirs", home() / "rootsOwn"},
        {"a sticky folder everyone may write", base_.path() / "shared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = c.folder / "new" / "deeper";
        ensurePrivateDirectory(folder);
        writeFileAtomically(folder / "state.json", "one");
        writeFileThroughLinks(folder / "settings.json", "two");
        {
            FileLock lock(folder / "state.json");
            EXPECT_TRUE(lock.locked()) << lock.errorText();
        }
        const fs::path aside = moveAside(folder / "state.json", "refused");
        EXPECT_TRUE(fs::exists(aside));
        EXPECT_TRUE(removeFile(folder / "settings.json"));
        EXPECT_FALSE(removeFile(folder / "settings.json"));
        SharedAppendFile(folder / "app.log", 4096, 2).append("line\n");
        dataFiles().createScratch(folder, "scratch.tmp", 0600);
        struct stat st{};
        ASSERT_EQ(::stat((c.folder / "new").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
}

TEST_F(ForeignHomeTest, PlatformWritersLeaveTheirFoldersAsTheyAre) {
    ScopedEnv config("XDG_CONFIG_HOME", (home() / "config").string());
    ScopedEnv data("XDG_DATA_HOME", (home() / "data").string());
    ScopedEnv homeVariable("HOME", home().string());
    const fs::path autostart = home() / "config" / "autostart";
    XdgLoginItems loginItems;
    UserDefaults defaults("Hivelo");
    // Root's folder, whose items would go to their Trash.
    writeTextFile(own() / "cache" / "old.bin", "cache");
    auto moveToTrash = [](const fs::path& folder) -> Report {
        auto opening = trash().openFolderBelow(folder.parent_path(), folder);
        EXPECT_TRUE(opening.outcome.ok());
        if (!opening.folder) return {};
        const auto names = opening.folder->children().names;
        EXPECT_FALSE(names.empty());
        auto move = opening.folder->moveChildToTrash(names.front());
        EXPECT_FALSE(move.outcome.ok());
        EXPECT_EQ(move.outcome.errnoCode, EPERM);
        return move.outcome.foreign;
    };
    expectRefused({
        {"a setting", [&]() -> Report { EXPECT_FALSE(defaults.set("language", "en")); return {}; }, std::nullopt},
        {"removing a setting", [&]() -> Report { EXPECT_FALSE(defaults.remove("language")); return {}; }, std::nullopt},
        {"the autostart entry",
         [&]() -> Report { loginItems.registerMainApp(hiveloLoginItem(), "/usr/bin/Hivelo"); return {}; }, autostart},
        {"the autostart entry, with no autostart folder yet",
         [&]() -> Report {
             ScopedEnv fresh("XDG_CONFIG_HOME", (home() / "fresh-config").string());
             loginItems.registerMainApp(hiveloLoginItem(), "/usr/bin/Hivelo");
             return {};
         },
         home() / "fresh-config"},
        {"removing the autostart entry", [&]() -> Report { loginItems.unregisterMainApp(hiveloLoginItem()); return {}; },
         autostart},
        {"their item to the Trash", [&] { return moveToTrash(home() / "cache" / "thumbnails"); }, home() / "cache" / "thumbnails"},
        {"root's item to their Trash", [&] { return moveToTrash(own() / "cache"); }, home() / "data"},
    });
}

TEST_F(ForeignHomeTest, RootsItemOnTheirDriveGetsNoTrashThere) {
    // A drive whose top folder is theirs: the item's folder is root's, but the drive's trash
    // would be made in their top folder.
    platform::testing::ScopedTmpfs drive(4 * 1024 * 1024);
    if (!drive.mounted()) GTEST_SKIP() << drive.error();
    writeTextFile(drive.path() / "roots" / "old.bin", "root's");
    ASSERT_EQ(::chown(drive.path().c_str(), kOtherUID, kOtherUID), 0);
    ScopedEnv data("XDG_DATA_HOME", (own() / "data").string());
    const auto before = treeListing(drive.path());
    auto opening = trash().openFolderBelow(drive.path(), drive.path() / "roots");
    ASSERT_TRUE(opening.outcome.ok());
    const auto move = opening.folder->moveChildToTrash("old.bin");
    EXPECT_EQ(move.outcome.status, TrashStatus::noTrash);
    ASSERT_TRUE(move.outcome.foreign.has_value());
    EXPECT_EQ(move.outcome.foreign->folder, drive.path());
    EXPECT_EQ(treeListing(drive.path()), before);
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun runProgram(const fs::path& program, std::vector<std::string> arguments,
                   std::map<std::string, std::string> environment) {
    ToolRun run;
    ChildProcess child(SpawnOptions{program, std::move(arguments), std::nullopt, std::move(environment)});
    EXPECT_TRUE(child.launch());
    run.status = child.readUntilExit([&](OutputStream stream, std::string_view bytes, bool) {
                          (stream == OutputStream::standardOutput ? run.out : run.err).append(bytes);
                      })
                     .terminationStatus();
    return run;
}

TEST_F(ForeignHomeTest, StandInToolsAndThePrivateFolderLeaveTheirFoldersAsTheyAre) {
    const fs::path tools = fs::path(HIVELO_BINARY_DIR) / "libexec" / "hivelo";
    fs::create_directories(home() / "tmp");
    fs::create_directories(home() / "runtime");
    giveAway(home());
    const auto before = listing();
    const std::map<std::string, std::string> theirs{{"HOME", home().string()},
                                                    {"XDG_CONFIG_HOME", (home() / "config").string()},
                                                    {"XDG_RUNTIME_DIR", (home() / "runtime").string()},
                                                    {"TMPDIR", (home() / "tmp").string()}};
    const struct {
        const char* name;
        fs::path program;
        std::vector<std::string> arguments;
        fs::path named;
    } cases[] = {
        {"the user unit's links", tools / "launchctl", {"enable", "gui/0/com.nivaro.hivelo.login"},
         home() / "config"},
        {"a sparse bundle in their folder", tools / "hdiutil",
         {"create", "-size", "1g", "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname", "Work",
          (state() / "Work.sparsebundle").string()},
         state()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runProgram(c.program, c.arguments, theirs);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.named.string() + " belongs to"), std::string::npos) << run.err;
        EXPECT_EQ(listing(), before);
    }
    // The private folder falls back from their TMPDIR (and their runtime folder) to /tmp.
    const ToolRun probe = runProgram(fs::path(TEST_HELPERS_DIR) / "private_folder_probe", {}, theirs);
    ASSERT_EQ(probe.status, 0) << probe.err;
    const fs::path chosen = probe.out.substr(0, probe.out.find('\n'));
    EXPECT_EQ(chosen.parent_path(), "/tmp") << chosen;
    std::error_code ignored;
    if (chosen.parent_path() == "/tmp") fs::remove_all(chosen, ignored);
    EXPECT_EQ(listing(), before);
}

}  // namespace

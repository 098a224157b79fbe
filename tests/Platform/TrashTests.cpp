/*
 * Tests the trash layer against real folders and against its fake. The real tests open a folder
 * with trash().openFolderBelow, list it with children(), move each child with moveChildToTrash,
 * and then read the trash's files/ and info/ folders directly. They cover path checks below a
 * root, percent-encoded info text, names chosen on a clash, stray items left in the trash, and the
 * per-user trash on another mounted file system. Tests that need a mount are skipped when mounting
 * fails.
 */
#include "Platform/src/linux/trash.h"
#include "Platform/testing/fake_trash.h"
#include "Platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using platform::testing::readTextFile;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// A tmpfs mounted for one test, unmounted when the test ends however it ends.
class ScopedTmpfs {
public:
    // The target must exist before mounting onto it. errno is read even when the mount succeeds,
    // so error() only means something when mounted() is false.
    explicit ScopedTmpfs(const fs::path& target) : target_(target) {
        fs::create_directories(target);
        mounted_ = ::mount("hivelo-trash-test", target.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
        error_ = errno;
    }
    ~ScopedTmpfs() {
        // Only a mount this object made is undone. MNT_DETACH detaches it even while something
        // inside is still busy, so a failed assertion cannot leave it mounted.
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string error() const { return std::strerror(error_); }

private:
    fs::path target_;
    bool mounted_ = false;
    int error_ = 0;
};

// Returns bare file names, sorted by the set, so results compare without regard to directory
// order; directory_iterator throws if the folder is missing.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The Path= line of an info file, as written (percent-encoded); empty when there is none.
std::string pathLineOf(const fs::path& infoFile) {
    // Searching for "\nPath=" skips the header line and cannot match mid-line. For "[Trash
    // Info]\nPath=/x%20y\n..." start is 12, the value starts at 18 (6 is the length of "\nPath="),
    // and "/x%20y" is returned. Without a closing newline, end is npos and substr takes the rest.
    const std::string text = readTextFile(infoFile);
    const std::size_t start = text.find("\nPath=");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find('\n', start + 1);
    return text.substr(start + 6, end - start - 6);
}

}  // namespace

// "Strictly below" means the root itself is refused, and "below" is decided by path components,
// not by string prefix: home2 starts with "home" but is outside. A link in the folder's own path
// is refused, while a link in the root is resolved first.
TEST(Trash, OpensOnlyFoldersStrictlyBelowTheRootWithoutLinks) {
    TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / "a/b");
    fs::create_directories(dir / "home2/x");
    fs::create_directories(dir / "other");
    writeTextFile(home / "file", "x");
    fs::create_directory_symlink(dir / "other", home / "a/link");
    fs::create_directory_symlink(home, dir / "home-link");

    struct Case {
        const char* name;
        fs::path root;
        fs::path folder;
        TrashStatus status;
    };
    const std::vector<Case> cases = {
        {"nested", home, home / "a/b", TrashStatus::ok},
        {"trailing slash and dots", home / "", home / "a/./b/../b/", TrashStatus::ok},
        {"the root itself", home, home / "a/..", TrashStatus::outsideRoot},
        {"climbing out", home, home / "a/../../other", TrashStatus::outsideRoot},
        {"a sibling sharing the prefix", home, dir / "home2/x", TrashStatus::outsideRoot},
        {"relative", "home", "home/a", TrashStatus::outsideRoot},
        {"through a link", home, home / "a/link", TrashStatus::symbolicLink},
        {"below a link", home, home / "a/link/deeper", TrashStatus::symbolicLink},
        {"missing", home, home / "a/missing", TrashStatus::notFound},
        {"a file", home, home / "file", TrashStatus::notDirectory},
        // The root is resolved first, so a home reached through a link is fine.
        {"root through a link", dir / "home-link", dir / "home-link/a/b", TrashStatus::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opening = trash().openFolderBelow(c.root, c.folder);
        EXPECT_EQ(opening.outcome.status, c.status);
        EXPECT_EQ(static_cast<bool>(opening.folder), c.status == TrashStatus::ok);
        if (opening.folder) {
            // Every accepted case reaches the same place, including the one through home-link, so
            // path() must report the canonical, link-free folder.
            EXPECT_EQ(opening.folder->path(), fs::canonical(home / "a/b"));
        }
    }
}

TEST(Trash, InfoTextAndNamesOnCollision) {
    // Letters, digits and "-_.~" stay, and slashes stay as separators. Every other byte becomes
    // %XX in upper-case hex, so the two UTF-8 bytes of ç become %C3%A7 and "%" itself becomes %25.
    EXPECT_EQ(percentEncodePath("/home/me/a b/ç%#?.txt"), "/home/me/a%20b/%C3%A7%25%23%3F.txt");
    EXPECT_EQ(percentEncodePath("/A-z_0.9~"), "/A-z_0.9~");
    EXPECT_EQ(trashInfoText("/x y", "2026-01-02T03:04:05"),
              "[Trash Info]\nPath=/x%20y\nDeletionDate=2026-01-02T03:04:05\n");

    ScopedHome scoped;
    const fs::path folder = scoped.path() / "cache";
    const std::string longName(250, 'n');
    // Each round recreates the same four children, so rounds two and three clash with items
    // already in the trash.
    for (int round = 0; round < 3; ++round) {
        writeTextFile(folder / "notes.txt", "n" + std::to_string(round));
        writeTextFile(folder / ".bashrc", "b");
        fs::create_directories(folder / "dir");
        writeTextFile(folder / longName, "long");
        auto opening = trash().openFolderBelow(scoped.path(), folder);
        ASSERT_TRUE(opening.folder);
        auto listing = opening.folder->children();
        ASSERT_TRUE(listing.outcome.ok());
        for (const auto& name : listing.names) {
            auto move = opening.folder->moveChildToTrash(name);
            EXPECT_TRUE(move.outcome.ok()) << name << " errno " << move.outcome.errnoCode;
        }
    }
    const fs::path files = scoped.dataHome() / "Trash/files";
    auto names = namesIn(files);
    // The number goes before the extension and starts at 2. A leading-dot name like ".bashrc"
    // counts as having no extension, so it gets ".bashrc.2".
    EXPECT_TRUE(names.count("notes.txt") && names.count("notes.2.txt") && names.count("notes.3.txt"));
    EXPECT_TRUE(names.count(".bashrc") && names.count(".bashrc.2") && names.count(".bashrc.3"));
    EXPECT_TRUE(names.count("dir") && names.count("dir.2") && names.count("dir.3"));
    // Four originals over three rounds gives 12 items, and no item is lost on a clash.
    EXPECT_EQ(names.size(), 12u);
    for (const auto& name : namesIn(scoped.dataHome() / "Trash/info")) EXPECT_LE(name.size(), 255u);
    // The first round keeps the plain name, and the third round's file ("n2") gets suffix 3, so
    // numbers follow the order of the moves.
    EXPECT_EQ(readTextFile(files / "notes.txt"), "n0");
    EXPECT_EQ(readTextFile(files / "notes.3.txt"), "n2");

    // A clash never costs an earlier item its info: each item keeps its own, naming where it
    // came from, so a file manager can still restore all three.
    const fs::path info = scoped.dataHome() / "Trash/info";
    const fs::path resolved = fs::canonical(folder);
    EXPECT_EQ(namesIn(info).size(), names.size());
    std::map<std::string, int> originals;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(info / (name + ".trashinfo")));
        const std::string path = pathLineOf(info / (name + ".trashinfo"));
        // The long name cannot be found by its trashed name because that name is shortened. Every
        // item is matched by the Path= line of its info file instead.
        for (const std::string original : {"notes.txt", ".bashrc", "dir", longName.c_str()})
            if (path == percentEncodePath((resolved / original).string())) ++originals[original];
    }
    EXPECT_EQ(originals, (std::map<std::string, int>{{"notes.txt", 3}, {".bashrc", 3}, {"dir", 3}, {longName, 3}}));
    for (const char* name : {"notes.txt", "notes.2.txt", "notes.3.txt"})
        EXPECT_EQ(pathLineOf(info / (std::string(name) + ".trashinfo")), percentEncodePath((resolved / "notes.txt").string()))
            << name;

    // Nothing else is ever moved: a name with a slash or a dot-dot, or one that is not there.
    auto opening = trash().openFolderBelow(scoped.path(), folder);
    ASSERT_TRUE(opening.folder);
    // A slash, "." or ".." components, an empty name and an absent name are all refused. The
    // opened folder cannot be used to move anything outside itself.
    for (const char* bad : {"../data", "a/b", "..", "", "missing"})
        EXPECT_FALSE(opening.folder->moveChildToTrash(bad).outcome.ok()) << bad;
}

// Something already in files/ without an info file (left by another program, or a crash) is
// never replaced: the new item takes the next free name.
TEST(Trash, AStrayItemInTheTrashIsNeverReplaced) {
    ScopedHome scoped;
    const fs::path folder = scoped.path() / "cache";
    const fs::path bin = scoped.dataHome() / "Trash";
    // The stray item has no info file, so the only way to avoid replacing it is to check files/
    // itself.
    writeTextFile(bin / "files/report.txt", "stray");
    fs::create_directories(bin / "info");
    writeTextFile(folder / "report.txt", "mine");

    auto opening = trash().openFolderBelow(scoped.path(), folder);
    ASSERT_TRUE(opening.folder);
    auto move = opening.folder->moveChildToTrash("report.txt");
    ASSERT_TRUE(move.outcome.ok()) << move.outcome.errnoCode;
    ASSERT_TRUE(move.item);
    EXPECT_EQ(move.item->trashedPath.filename(), "report.2.txt");
    EXPECT_EQ(readTextFile(bin / "files/report.txt"), "stray");
    EXPECT_EQ(readTextFile(bin / "files/report.2.txt"), "mine");
    // No info file remains for "report.txt", so an info entry made for the clashing first name
    // must not be left behind.
    EXPECT_EQ(namesIn(bin / "info"), std::set<std::string>{"report.2.txt.trashinfo"})
        << "the name tried first is given back";
    EXPECT_EQ(pathLineOf(bin / "info/report.2.txt.trashinfo"), percentEncodePath((fs::canonical(folder) / "report.txt").string()));
}

// Another file system: its own "$topdir/.Trash-$uid", made 0700, never a link or another user's.
TEST(Trash, ItemsOnAnotherFileSystemGoToItsTopFolderTrash) {
    ScopedHome scoped;
    const fs::path top = scoped.path() / "volume";
    // The tmpfs makes the volume a different file system from the data home, so moves must use the
    // volume's own trash.
    ScopedTmpfs tmpfs(top);
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount here: " << tmpfs.error();
    writeTextFile(top / "pip/wheel.whl", "wheel");
    writeTextFile(top / "pip/.lock", "lock");
    // If this inner mount succeeds, "mounted" cannot be renamed away and its move must fail. If it
    // fails, "mounted" is a plain folder that moves like the others.
    ScopedTmpfs inner(top / "pip/mounted");  // a mount point cannot be renamed away
    const std::string trashName = ".Trash-" + std::to_string(::getuid());

    auto opening = trash().openFolderBelow(scoped.path(), top / "pip");
    ASSERT_TRUE(opening.folder);
    std::map<std::string, bool> moved;
    for (const auto& name : opening.folder->children().names)
        moved[name] = opening.folder->moveChildToTrash(name).outcome.ok();
    EXPECT_EQ(moved, (std::map<std::string, bool>{{"wheel.whl", true}, {".lock", true}, {"mounted", !inner.mounted()}}));
    if (inner.mounted()) {
        EXPECT_TRUE(fs::exists(top / "pip/mounted")) << "a child that cannot move stays";
    }

    struct stat st{};
    // lstat does not follow links, so the test checks that the trash is a real directory rather
    // than a link to one.
    ASSERT_EQ(::lstat((top / trashName).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(readTextFile(top / trashName / "files/wheel.whl"), "wheel");
    std::string info = readTextFile(top / trashName / "info/wheel.whl.trashinfo");
    // On another file system, Path= is relative to the top folder ("pip/wheel.whl"), not an
    // absolute path.
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=pip/wheel.whl\nDeletionDate=")) << "relative to the top: " << info;
    EXPECT_FALSE(fs::exists(scoped.dataHome() / "Trash/files/wheel.whl"));

    // The top folder itself: its trash is not one of the children to empty.
    auto atTop = trash().openFolderBelow(scoped.path(), top);
    ASSERT_TRUE(atTop.folder);
    auto names = atTop.folder->children().names;
    // Only "pip" is listed: the trash created at the top is left out of the children.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), std::set<std::string>{"pip"});
}

TEST(Trash, ATopFolderTrashThatIsALinkOrNotOursIsRefused) {
    ScopedHome scoped;
    const fs::path top = scoped.path() / "volume";
    ScopedTmpfs tmpfs(top);
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount here: " << tmpfs.error();
    const std::string trashName = ".Trash-" + std::to_string(::getuid());
    fs::create_directories(top / "elsewhere");
    fs::create_directory_symlink(top / "elsewhere", top / trashName);
    writeTextFile(top / "pip/wheel.whl", "wheel");

    auto opening = trash().openFolderBelow(scoped.path(), top / "pip");
    ASSERT_TRUE(opening.folder);
    // A link in place of the trash folder gives noTrash. The file stays where it was, and nothing
    // is written through the link.
    EXPECT_EQ(opening.folder->moveChildToTrash("wheel.whl").outcome.status, TrashStatus::noTrash);
    EXPECT_TRUE(fs::exists(top / "pip/wheel.whl"));
    EXPECT_TRUE(fs::is_empty(top / "elsewhere")) << "nothing is made behind the link";

    // The same opened folder is reused after the trash folder is replaced. The owner check
    // therefore happens on each move, not when the folder is opened.
    if (::getuid() != 0) return;  // only root can hand a folder to someone else
    fs::remove(top / trashName);
    fs::create_directories(top / trashName);
    // 4242 is simply a uid and gid other than root's. A trash folder owned by them must be refused
    // just like the link.
    ASSERT_EQ(::chown((top / trashName).c_str(), 4242, 4242), 0);
    EXPECT_EQ(opening.folder->moveChildToTrash("wheel.whl").outcome.status, TrashStatus::noTrash);
    EXPECT_TRUE(fs::exists(top / "pip/wheel.whl"));
    EXPECT_TRUE(fs::is_empty(top / trashName));
}

TEST(TrashFake, RecordsOpensAndMoves) {
    platform::testing::FakeTrash fake;
    // The fake keeps per-folder child lists. Scripted outcomes override what a move or an open
    // would otherwise return.
    fake.addFolder("/home/me/c", {"a", "b"});
    fake.scriptMoveFailure("/home/me/c", "b", {TrashStatus::failed, EBUSY});
    fake.scriptOpen("/home/me/refused", {TrashStatus::symbolicLink, ELOOP});
    EXPECT_EQ(fake.openFolderBelow("/home/me", "/home/me/refused").outcome.status, TrashStatus::symbolicLink);
    // A folder that was neither added nor scripted opens as notFound, while the trailing slash on
    // "/home/me/c/" still finds the added folder.
    EXPECT_EQ(fake.openFolderBelow("/home/me", "/home/me/none").outcome.status, TrashStatus::notFound);
    auto opening = fake.openFolderBelow("/home/me", "/home/me/c/");
    ASSERT_TRUE(opening.folder);
    EXPECT_EQ(opening.folder->children().names, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(opening.folder->moveChildToTrash("a").outcome.ok());
    EXPECT_EQ(opening.folder->moveChildToTrash("b").outcome.errnoCode, EBUSY);
    // A successful move removes the child, so moving "a" a second time gives notFound.
    EXPECT_EQ(opening.folder->moveChildToTrash("a").outcome.status, TrashStatus::notFound);
    // moved() records only successful moves, while attempts() counts all three calls, including
    // the failure and the repeat. "b" stays listed after its scripted failure.
    EXPECT_EQ(fake.moved(), (std::vector<platform::testing::FakeTrash::Move>{{"/home/me/c", "a"}}));
    EXPECT_EQ(fake.attempts().size(), 3u);
    EXPECT_EQ(fake.childrenOf("/home/me/c"), std::vector<std::string>{"b"});
}

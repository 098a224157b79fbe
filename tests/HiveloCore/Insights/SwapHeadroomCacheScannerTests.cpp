/*
 * Checks SwapHeadroomCacheScanner's two jobs. scan measures the cache category folders that exist
 * under the home or caches folder and lists those of at least 5,000,000 bytes, largest first.
 * moveContentsToTrash takes a category id and moves each child of that category's folder to the
 * trash, returning moved and failed counts or throwing SwapHeadroomError. Some tests swap fakes in
 * for the platform's DiskUsage or Trash through ScopedOverride, so sizes and outcomes are scripted
 * and the calls can be read back. Others build real temporary homes with hard links, a sparse
 * file, symbolic links and a freedesktop.org Trash, and check where each item lands.
 */
#include "HiveloCore/Insights/SwapHeadroomCacheScanner.h"
#include "Platform/testing/fake_disk_usage.h"
#include "Platform/testing/fake_trash.h"
#include "Platform/testing/test_support.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace hivelo;
using platform::FolderUsage;
using platform::TrashOutcome;
using platform::TrashStatus;
using platform::testing::FakeDiskUsage;
using platform::testing::FakeTrash;
using platform::testing::ScopedHome;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// Keeps only the ids, in the scanner's order, so that order can be compared directly.
std::vector<std::string> idsOf(const std::vector<ReclaimableCacheCategory>& categories) {
    std::vector<std::string> ids;
    for (const auto& c : categories) ids.push_back(c.id);
    return ids;
}

// Turns each %XX escape into the byte with that hex value and copies every other character, so an
// escaped Path= value can be compared with the original path.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// What a file manager reads from one info file; fails the test when the file is not valid.
struct TrashInfo {
    // The Path= value after percentDecoded, ready to compare with the path the item was moved
    // from.
    std::string path;  // decoded
    // Kept as text in the fixed-width YYYY-MM-DDThh:mm:ss form, so plain string comparison orders
    // the dates.
    std::string deletionDate;
};

TrashInfo readTrashInfo(const fs::path& file) {
    std::string text = platform::testing::readTextFile(file);
    std::smatch m;
    // The whole file must be exactly three lines: the header, a Path= line of letters, digits, a
    // few marks and % escapes, and a DeletionDate= line with no time zone. Spaces and non-ASCII
    // characters in a path therefore match only when escaped.
    static const std::regex form("\\[Trash Info\\]\nPath=([A-Za-z0-9%/._~-]+)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n");
    EXPECT_TRUE(std::regex_match(text, m, form)) << file << ":\n" << text;
    // After a failed match the smatch holds no groups, so an empty TrashInfo is returned; the
    // EXPECT above has already failed the test.
    if (m.size() != 3) return {};
    return {percentDecoded(m[1]), m[2]};
}

// Formats a time as local wall-clock time in the DeletionDate= form, so bounds taken around a move
// compare with an info file as text.
std::string localNow(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

}  // namespace

TEST(SwapHeadroomCacheScanner, ScanListsFoldersFromFiveMillionBytesLargestFirst) {
    TempDir home;
    const fs::path caches = home / ".cache";
    FakeDiskUsage usage;
    platform::ScopedOverride<platform::DiskUsage> guard(usage);
    const SwapHeadroomCacheScanner scanner;

    // With no category folder present, no size is requested, as the empty call list confirms.
    EXPECT_TRUE(scanner.scan(home.path(), caches).empty()) << "none of the folders exists";
    EXPECT_TRUE(usage.calls().empty());

    for (const char* folder : {"Library/Developer/Xcode/DerivedData", ".npm/_cacache", ".cache/pip",
                               ".cache/google-chrome", ".cache/pnpm", "Library/Logs"})
        fs::create_directories(home / folder);
    // .cache/uv is a plain file, so even with 50,000,000 bytes scripted for it, it is neither
    // measured nor listed.
    writeTextFile(home / ".cache/uv", "a file where the folder should be");

    // The sizes bracket the 5,000,000-byte floor: DerivedData at 4,999,999 is left out, while npm
    // and pip at exactly 5,000,000 are listed.
    usage.setUsage(home / "Library/Developer/Xcode/DerivedData", FolderUsage{4'999'999, 3});
    usage.setUsage(home / ".npm/_cacache", FolderUsage{5'000'000, 12});
    usage.setUsage(home / ".cache/pip", FolderUsage{5'000'000, 7});
    usage.setUsage(home / ".cache/google-chrome", FolderUsage{9'000'000'000, 80'000});
    usage.setUsage(home / ".cache/uv", FolderUsage{50'000'000, 1});
    usage.setUsage(home / "Library/Logs", FolderUsage{6'000'000, 2});

    auto categories = scanner.scan(home.path(), caches);
    // Equal sizes keep table order (npm before pip).
    EXPECT_EQ(idsOf(categories), (std::vector<std::string>{"chrome-cache", "user-logs", "npm-cache", "pip-cache"}));
    ASSERT_EQ(categories.size(), 4u);
    // The fields are the id, English and Turkish names, folder path, size in bytes, file count,
    // and English and Turkish descriptions.
    EXPECT_EQ(categories[0], (ReclaimableCacheCategory{
                                 "chrome-cache", "Google Chrome Disk Cache", "Google Chrome Disk Önbelleği",
                                 (home / ".cache/google-chrome").string(), 9'000'000'000, 80'000,
                                 "Browser HTTP cache (does NOT touch bookmarks, tabs or logins).",
                                 "Tarayıcı HTTP önbelleği (sekmelere, yer imlerine veya oturumlara DOKUNMAZ).",
                             }));
    EXPECT_EQ(categories[2].fileCount, 12);

    // Only existing folders are measured, each with the 80,000-file cap.
    std::map<std::string, std::int64_t> measured;
    // Keyed by path relative to home, so each measured folder is checked with its file cap;
    // .cache/pnpm exists without a scripted size, and it is measured yet not listed.
    for (const auto& call : usage.calls()) measured[call.folder.lexically_relative(home.path()).string()] = call.maxFiles;
    EXPECT_EQ(measured, (std::map<std::string, std::int64_t>{{"Library/Developer/Xcode/DerivedData", 80'000},
                                                             {"Library/Logs", 80'000},
                                                             {".npm/_cacache", 80'000},
                                                             {".cache/pip", 80'000},
                                                             {".cache/google-chrome", 80'000},
                                                             {".cache/pnpm", 80'000}}));
}

// Real files take whole blocks, so the measure counts allocated space; hard links let 80,005
// files stand on two files' blocks (a file takes at most 65,000 links).
TEST(SwapHeadroomCacheScanner, ScanOfARealHomeMeasuresAllocatedSpaceUpToTheFileCap) {
    TempDir home;
    fs::create_directories(home / ".cache/pip/links");
    std::int64_t allocated = 0;
    // Two 6,000,000-byte files get their own hard links, 40,002 for the first and 40,001 for the
    // second, so 2 + 80,003 = 80,005 files stand on the two files' blocks.
    for (int b = 0; b < 2; ++b) {
        const fs::path big = home / ".cache/pip" / ("big" + std::to_string(b) + ".whl");
        writeTextFile(big, std::string(6'000'000, 'x'));
        for (int i = 0; i < 40'002 - b; ++i) {
            fs::path link = home / ".cache/pip/links" / (".h" + std::to_string(b) + "-" + std::to_string(i));
            ASSERT_EQ(::link(big.c_str(), link.c_str()), 0) << errno;
        }
        struct stat st{};
        ASSERT_EQ(::stat(big.c_str(), &st), 0);
        // Both files have the same length, so they must take the same number of blocks for
        // allocated to stand for either one.
        if (b == 1) {
            ASSERT_EQ(static_cast<std::int64_t>(st.st_blocks) * 512, allocated);
        }
        allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
    }
    // st_blocks counts 512-byte units, so a fully written file takes at least its length.
    ASSERT_GE(allocated, 6'000'000);
    const fs::path big = home / ".cache/pip/big0.whl";

    // A 1 GB sparse file takes nearly nothing; a link to the big file is not followed.
    fs::create_directories(home / ".cache/uv");
    int fd = ::open((home / ".cache/uv/sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1'000'000'000), 0);
    ::close(fd);
    fs::create_symlink(big, home / ".cache/uv/link");

    // Each of the 80,000 files counted is a 6,000,000-byte file, and each link is counted with its
    // own blocks, so the size is 80,000 times one file's allocation whatever order the walk takes.
    // uv stays under the floor because the sparse file has almost no blocks and its symlink is not
    // followed.
    auto categories = SwapHeadroomCacheScanner().scan(home.path(), home / ".cache");
    ASSERT_EQ(idsOf(categories), std::vector<std::string>{"pip-cache"});
    EXPECT_EQ(categories[0].fileCount, 80'000);
    EXPECT_EQ(categories[0].sizeBytes, 80'000 * allocated);
    EXPECT_EQ(categories[0].path, (home / ".cache/pip").string());
}

TEST(SwapHeadroomCacheScanner, RescueMovesEachChildOfTheCategoryFolder) {
    FakeTrash trash;
    platform::ScopedOverride<platform::Trash> guard(trash);
    const SwapHeadroomCacheScanner scanner;
    const fs::path home = "/home/me";

    const fs::path caches = home / ".cache";

    trash.addFolder(home / ".npm/_cacache", {"index-v5", ".hidden", "stuck", "content-v2"});
    // The child "stuck" is scripted to fail with EBUSY, so three of the four children move and one
    // is counted as failed.
    trash.scriptMoveFailure(home / ".npm/_cacache", "stuck", {TrashStatus::failed, EBUSY});
    EXPECT_EQ(scanner.moveContentsToTrash("npm-cache", home, caches), (SwapHeadroomCacheScanner::TrashResult{3, 1}));
    // Each open is recorded as the root it is opened under plus the folder; npm-cache's folder is
    // opened under home.
    EXPECT_EQ(trash.opens(), (std::vector<FakeTrash::Open>{{home, home / ".npm/_cacache"}}));
    // Every child is tried, including the hidden one and any after the failure.
    EXPECT_EQ(trash.attempts().size(), 4u);
    EXPECT_EQ(trash.childrenOf(home / ".npm/_cacache"), std::vector<std::string>{"stuck"})
        << "a child that cannot be moved stays";

    // An empty folder moves nothing.
    trash.addFolder(caches / "uv", {});
    EXPECT_EQ(scanner.moveContentsToTrash("uv-cache", home, caches), (SwapHeadroomCacheScanner::TrashResult{0, 0}));

    // Each id names its own folder, opened below the home folder or the caches folder; no
    // caller-given path reaches the trash.
    const std::map<std::string, FakeTrash::Open> folders = {
        {"xcode-derived", {home, home / "Library/Developer/Xcode/DerivedData"}},
        {"xcode-archives-cache", {caches, caches / "org.swift.swiftpm"}},
        {"homebrew-cache", {caches, caches / "Homebrew"}},
        {"npm-cache", {home, home / ".npm/_cacache"}},
        {"pnpm-cache", {caches, caches / "pnpm"}},
        {"pip-cache", {caches, caches / "pip"}},
        {"uv-cache", {caches, caches / "uv"}},
        {"user-logs", {home, home / "Library/Logs"}},
        {"chrome-cache", {caches, caches / "google-chrome"}},
    };
    // Each folder is registered empty first, so the call only opens it, and the last recorded open
    // shows which root and folder the id maps to.
    for (const auto& [id, open] : folders) {
        trash.addFolder(open.folder, {});
        scanner.moveContentsToTrash(id, home, caches);
        EXPECT_EQ(trash.opens().back(), open) << id;
    }

    // A path-like string is still just an unknown id: it throws before anything is opened.
    std::size_t opensBefore = trash.opens().size();
    try {
        scanner.moveContentsToTrash("/home/me/.ssh", home, caches);
        ADD_FAILURE() << "an unknown id must be refused";
    } catch (const SwapHeadroomError& e) {
        EXPECT_EQ(e.kind(), SwapHeadroomError::Kind::unknownCategory);
    }
    EXPECT_EQ(trash.opens().size(), opensBefore) << "nothing is opened for an unknown id";
}

TEST(SwapHeadroomCacheScanner, RescueRefusalsAndFailuresBecomeErrors) {
    FakeTrash trash;
    platform::ScopedOverride<platform::Trash> guard(trash);
    const fs::path home = "/home/me";
    const fs::path folder = home / ".cache/pip";
    struct Case {
        const char* name;
        std::optional<TrashOutcome> open;
        std::optional<TrashOutcome> listing;
        SwapHeadroomError expected;
    };
    // The first three cases script the folder's open and the last scripts the listing after a
    // successful open. Each outcome maps to one SwapHeadroomError, and unreadableFolder keeps the
    // errno, ENOENT or EACCES.
    const std::vector<Case> cases = {
        {"outside home", TrashOutcome{TrashStatus::outsideRoot, EPERM}, std::nullopt, SwapHeadroomError::outsideHome()},
        {"a link on the way", TrashOutcome{TrashStatus::symbolicLink, ELOOP}, std::nullopt,
         SwapHeadroomError::symbolicLink()},
        {"gone", TrashOutcome{TrashStatus::notFound, ENOENT}, std::nullopt, SwapHeadroomError::unreadableFolder(ENOENT)},
        {"unlistable", std::nullopt, TrashOutcome{TrashStatus::failed, EACCES},
         SwapHeadroomError::unreadableFolder(EACCES)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake per case stops scripted outcomes and recorded attempts from carrying over
        // between cases.
        FakeTrash fresh;
        platform::ScopedOverride<platform::Trash> inner(fresh);
        fresh.addFolder(folder, {"wheel"});
        if (c.open) fresh.scriptOpen(folder, *c.open);
        if (c.listing) fresh.scriptListing(folder, *c.listing);
        try {
            SwapHeadroomCacheScanner().moveContentsToTrash("pip-cache", home, home / ".cache");
            ADD_FAILURE() << "expected an error";
        } catch (const SwapHeadroomError& e) {
            EXPECT_EQ(e, c.expected);
            EXPECT_STREQ(e.domain(), "Hivelo.SwapHeadroom");
        }
        // The open or listing failure is thrown before any child is moved, although the folder
        // holds "wheel".
        EXPECT_TRUE(fresh.attempts().empty()) << "nothing is touched";
    }

    // Besides its kind, each error carries a numeric code, an English what() text and a localized
    // text chosen by the QuilLanguage passed in; outsideHome has code 1.
    auto outside = SwapHeadroomError::outsideHome();
    EXPECT_EQ(outside.code(), 1);
    EXPECT_STREQ(outside.what(), "Refused to touch path outside user home directory.");
    EXPECT_EQ(outside.localizedDescription(quil::QuilLanguage::tr),
              "Kullanıcı ana klasörü dışındaki bir yola dokunulmadı.");
    EXPECT_EQ(SwapHeadroomError::symbolicLink().localizedDescription(quil::QuilLanguage::tr),
              "Kullanıcı ana klasöründeki sembolik bağlantı izlenmedi.");
    EXPECT_EQ(SwapHeadroomError::unknownCategory("x").localizedDescription(quil::QuilLanguage::en),
              "Unknown cache category: x.");
}

// The real freedesktop.org Trash in a temporary home: what a file manager would list and restore.
TEST(SwapHeadroomCacheScanner, RescueInARealHomeFillsTheTrashWithRestorableItems) {
    ScopedHome scoped;
    // Resolved with canonical so the expected original paths compare equal, as text, with the
    // Path= values in the info files.
    const fs::path home = fs::canonical(scoped.path());
    const fs::path cache = home / ".npm/_cacache";
    const fs::path outside = home / "outside/target.txt";
    writeTextFile(outside, "keep me");
    writeTextFile(cache / "index-v5/aa/bb", "index");
    writeTextFile(cache / "content.bin", "content");
    writeTextFile(cache / ".hidden", "hidden");
    writeTextFile(cache / "name with spaces %ç.txt", "odd name");
    fs::create_symlink(outside, cache / "link");
    // Something of the same name is already in the trash.
    const fs::path trash = scoped.dataHome() / "Trash";
    // A trashed content.bin and its info file already exist, so the moved content.bin must take
    // another name and the older entry must survive.
    writeTextFile(trash / "files/content.bin", "older");
    writeTextFile(trash / "info/content.bin.trashinfo", "[Trash Info]\nPath=/old/content.bin\nDeletionDate=2020-01-01T00:00:00\n");

    // Deletion dates have whole-second precision in local time, so the window is taken around the
    // call in whole seconds.
    const std::time_t before = std::time(nullptr);
    auto result = SwapHeadroomCacheScanner().moveContentsToTrash("npm-cache", home);
    const std::time_t after = std::time(nullptr);
    // Five children move, counting the hidden file, the odd name and the link.
    EXPECT_EQ(result, (SwapHeadroomCacheScanner::TrashResult{5, 0}));

    EXPECT_TRUE(fs::is_directory(cache)) << "the folder itself stays";
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_EQ(platform::testing::readTextFile(outside), "keep me") << "the link's target is never touched";
    EXPECT_EQ(platform::testing::readTextFile(trash / "files/content.bin"), "older");

    std::map<std::string, std::string> trashedFrom;  // trashed name -> original path
    for (const auto& entry : fs::directory_iterator(trash / "info")) {
        std::string infoName = entry.path().filename().string();
        // The info file written before the rescue is skipped; every other one belongs to an item
        // moved by the call.
        if (infoName == "content.bin.trashinfo") continue;
        ASSERT_TRUE(infoName.ends_with(".trashinfo")) << infoName;
        // 10 is the length of ".trashinfo"; what remains is the item's name under files/.
        std::string trashedName = infoName.substr(0, infoName.size() - 10);
        // symlink_status is used so the moved link counts as present without being followed.
        EXPECT_TRUE(fs::exists(fs::symlink_status(trash / "files" / trashedName))) << trashedName;
        TrashInfo info = readTrashInfo(entry.path());
        // Fixed-width local-time strings sort in time order, so lexical bounds suffice.
        EXPECT_TRUE(info.deletionDate >= localNow(before) && info.deletionDate <= localNow(after)) << info.deletionDate;
        trashedFrom[trashedName] = info.path;
    }
    // content.bin collided and was stored as content.2.bin. The name with spaces, a percent sign
    // and ç keeps its form under files/ and is decoded back from the Path= line.
    EXPECT_EQ(trashedFrom, (std::map<std::string, std::string>{
                               {"index-v5", (cache / "index-v5").string()},
                               {"content.2.bin", (cache / "content.bin").string()},
                               {".hidden", (cache / ".hidden").string()},
                               {"name with spaces %ç.txt", (cache / "name with spaces %ç.txt").string()},
                               {"link", (cache / "link").string()},
                           }));
    EXPECT_TRUE(fs::is_symlink(trash / "files/link")) << "moved as the link itself";
    EXPECT_EQ(fs::read_symlink(trash / "files/link"), outside);

    // Restoring the way a file manager does brings every item back where it was.
    for (const auto& [trashedName, original] : trashedFrom) fs::rename(trash / "files" / trashedName, original);
    EXPECT_EQ(platform::testing::readTextFile(cache / "index-v5/aa/bb"), "index");
    EXPECT_EQ(platform::testing::readTextFile(cache / "name with spaces %ç.txt"), "odd name");
}

TEST(SwapHeadroomCacheScanner, RescueInARealHomeRefusesLinksOnTheWay) {
    ScopedHome scoped;
    const fs::path home = scoped.path();
    const SwapHeadroomCacheScanner scanner;
    // Each refused call must throw the symbolicLink kind; what() is printed to explain a wrong
    // kind.
    auto expectRefused = [&](const char* id) {
        try {
            scanner.moveContentsToTrash(id, home);
            ADD_FAILURE() << id << " must be refused";
        } catch (const SwapHeadroomError& e) {
            EXPECT_EQ(e.kind(), SwapHeadroomError::Kind::symbolicLink) << id << ": " << e.what();
        }
    };

    // The category folder itself is a link.
    writeTextFile(home / "elsewhere/pip/wheel.whl", "wheel");
    fs::create_directories(scoped.cacheHome());
    // pip's folder under the caches folder is itself a directory link pointing elsewhere in home.
    fs::create_directory_symlink(home / "elsewhere/pip", scoped.cacheHome() / "pip");
    expectRefused("pip-cache");
    EXPECT_TRUE(fs::exists(home / "elsewhere/pip/wheel.whl"));

    // A folder above it is a link.
    writeTextFile(home / "real-npm/_cacache/tarball", "tarball");
    fs::create_directory_symlink(home / "real-npm", home / ".npm");
    expectRefused("npm-cache");
    EXPECT_TRUE(fs::exists(home / "real-npm/_cacache/tarball"));
    // Nothing under the linked .npm reached the trash.
    EXPECT_FALSE(fs::exists(scoped.dataHome() / "Trash/files/tarball"));

    // homebrew-cache's folder was never created under the caches folder, so listing fails and the
    // error keeps ENOENT.
    try {
        scanner.moveContentsToTrash("homebrew-cache", home);
        ADD_FAILURE() << "a missing folder cannot be listed";
    } catch (const SwapHeadroomError& e) {
        EXPECT_EQ(e, SwapHeadroomError::unreadableFolder(ENOENT));
    }
}

// The caches folder is the platform's ($XDG_CACHE_HOME), and only what the rescue can empty is
// offered: every listed category moves, every folder under a link is left out and refused.
TEST(SwapHeadroomCacheScanner, EveryOfferedCategoryCanBeEmptied) {
    ScopedHome scoped;
    const fs::path home = scoped.path();
    // The caches folder may itself be reached through a link.
    const fs::path caches = home / "caches-link";
    fs::create_directories(home / "real-caches");
    // The caches folder is reached through a link. Unlike a category folder this link is accepted,
    // and paths are reported as written, not resolved.
    fs::create_directory_symlink(home / "real-caches", caches);
    // Points the platform's caches folder at the link for this scope, so .cache under home is no
    // longer the caches folder.
    platform::testing::ScopedEnv cacheEnv("XDG_CACHE_HOME", caches.string());
    // 6,000,000 bytes is enough for a single file to clear the 5,000,000-byte floor.
    const std::string sixMegabytes(6'000'000, 'x');

    writeTextFile(caches / "pip/wheel.whl", sixMegabytes);
    // Twice as large, so xcode-derived sorts before pip-cache.
    writeTextFile(home / "Library/Developer/Xcode/DerivedData/index", sixMegabytes + sixMegabytes);
    writeTextFile(home / ".cache/Homebrew/bottle", sixMegabytes);  // not the caches folder
    // A category folder that is a link, and one below a link.
    writeTextFile(home / "elsewhere/uv/wheel", sixMegabytes);
    fs::create_directory_symlink(home / "elsewhere/uv", caches / "uv");
    writeTextFile(home / "real-npm/_cacache/tarball", sixMegabytes);
    fs::create_directory_symlink(home / "real-npm", home / ".npm");

    const SwapHeadroomCacheScanner scanner;
    // Homebrew is missing because its folder is looked for under the caches folder, not .cache; uv
    // and npm are left out because one is a link and the other lies below one.
    const auto categories = scanner.scan(home);
    EXPECT_EQ(idsOf(categories), (std::vector<std::string>{"xcode-derived", "pip-cache"}));
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[1].path, (caches / "pip").string()) << "as the caches folder is written";

    for (const auto& category : categories) {
        SCOPED_TRACE(category.id);
        // Each offered folder holds one item, so one moves and none fail, leaving the folder
        // empty.
        EXPECT_EQ(scanner.moveContentsToTrash(category.id, home), (SwapHeadroomCacheScanner::TrashResult{1, 0}));
        EXPECT_TRUE(fs::is_empty(category.path));
    }
    for (const char* id : {"uv-cache", "npm-cache"}) {
        try {
            scanner.moveContentsToTrash(id, home);
            ADD_FAILURE() << id << " must be refused";
        } catch (const SwapHeadroomError& e) {
            EXPECT_EQ(e.kind(), SwapHeadroomError::Kind::symbolicLink) << id;
        }
    }
    // The link targets and the file outside the caches folder are untouched.
    EXPECT_TRUE(fs::exists(home / "elsewhere/uv/wheel"));
    EXPECT_TRUE(fs::exists(home / "real-npm/_cacache/tarball"));
    EXPECT_TRUE(fs::exists(home / ".cache/Homebrew/bottle"));

    // A caches folder outside the home folder is neither offered nor emptied.
    TempDir outside;
    writeTextFile(outside / "pip/wheel.whl", sixMegabytes);
    // Once the caches folder lies outside home, its pip folder is neither listed nor moved, and
    // the refusal is outsideHome rather than a missing folder.
    platform::testing::ScopedEnv outsideEnv("XDG_CACHE_HOME", outside.path().string());
    EXPECT_TRUE(scanner.scan(home).empty());
    try {
        scanner.moveContentsToTrash("pip-cache", home);
        ADD_FAILURE() << "a caches folder outside home must be refused";
    } catch (const SwapHeadroomError& e) {
        EXPECT_EQ(e, SwapHeadroomError::outsideHome());
    }
    EXPECT_TRUE(fs::exists(outside / "pip/wheel.whl"));
}

/*
 * Tests a store that keeps security bookmarks in a user-defaults entry, as a JSON object keyed by
 * standardized path. Each test saves through the store and then reads the raw stored value through
 * the fixture, so the test checks both the store's calls and the shape it writes. The fixture
 * builds its members in declaration order: first the temporary directory, then defaults backed by
 * a file inside it, then the store bound to those defaults under the key grantedFolders.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/Services/QuilSecurityBookmarkStore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

using namespace quil;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

class BookmarkTest : public ::testing::Test {
protected:
    TempDir dir;
    platform::UserDefaults defaults{"BookmarkTest", dir / "defaults.json"};
    QuilSecurityBookmarkStore store{"grantedFolders", defaults};

    // Reads the entry straight from defaults and gives JSON null when nothing is stored, so the
    // tests see exactly the shape the store wrote.
    nlohmann::json stored() const { return defaults.value("grantedFolders").value_or(nullptr); }
};

}  // namespace

TEST_F(BookmarkTest, EntriesAreKeyedByTheStandardizedPathAndRemovedOnlyByItExactly) {
    fs::create_directories(dir / "Docs");
    writeTextFile(dir / "Docs" / "report.txt", "r");
    // Dot and dot-dot components that lead to the same file as `standard`, so saving must collapse
    // them to one key.
    const std::string winding = (dir / "Docs" / ".." / "Docs" / "." / "report.txt").string();
    const std::string standard = (dir / "Docs" / "report.txt").string();

    store.saveBookmark(winding);
    ASSERT_TRUE(stored().is_object());
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(stored().contains(standard));

    EXPECT_TRUE(store.removeBookmark(winding));  // not standardized: matches nothing
    EXPECT_TRUE(stored().contains(standard));
    EXPECT_TRUE(store.removeBookmark(standard));
    EXPECT_TRUE(stored().is_object());
    EXPECT_TRUE(stored().empty());

    // A trailing empty component adds a trailing separator, which standardizing drops; the root
    // keeps its only slash.
    EXPECT_EQ(QuilSecurityBookmarkStore::standardizedPath(dir / "Docs" / ""), (dir / "Docs").string());
    EXPECT_EQ(QuilSecurityBookmarkStore::standardizedPath("/"), "/");
}

TEST_F(BookmarkTest, SavingAgainReplacesTheEntryWithTheNewerBookmark) {
    writeTextFile(dir / "a.txt", "1");
    store.saveBookmark(dir / "a.txt");
    // Copied before the second save so it can later be compared with the replacement and resolved
    // on its own.
    const auto first = stored()[(dir / "a.txt").string()];
    writeTextFile(dir / "b.txt", "2");
    fs::rename(dir / "b.txt", dir / "a.txt");  // another file under the same name
    store.saveBookmark(dir / "a.txt");
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_NE(stored()[(dir / "a.txt").string()], first);
    // The kept bookmark is the one of the file there now.
    EXPECT_TRUE(platform::resolveFileBookmark(platform::FileBookmark::fromJson(first))->isStale);
    EXPECT_FALSE(
        platform::resolveFileBookmark(platform::FileBookmark::fromJson(stored()[(dir / "a.txt").string()]))->isStale);
}

TEST_F(BookmarkTest, ResolvingSortsByPathAndLeavesOutGoneItemsWithoutForgettingThem) {
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "a");
    writeTextFile(dir / "b" / "x", "x");
    writeTextFile(dir / "a" / "y", "y");
    fs::create_directories(dir / "B");  // upper case sorts before lower case
    store.saveBookmark(dir / "b" / "x");
    store.saveBookmark(dir / "a" / "y");
    store.saveBookmark(dir / "B");

    // The order follows the path strings byte by byte, so B comes before a, and a/y comes before
    // b/x.
    EXPECT_EQ(store.resolveAllBookmarks(),
              (std::vector<fs::path>{dir / "B", dir / "a" / "y", dir / "b" / "x"}));

    fs::remove(dir / "a" / "y");
    EXPECT_EQ(store.resolveAllBookmarks(), (std::vector<fs::path>{dir / "B", dir / "b" / "x"}));
    EXPECT_EQ(stored().size(), 3u);  // the gone one stays until removed
}

TEST_F(BookmarkTest, AnItemThatCannotBeBookmarkedChangesNothing) {
    writeTextFile(dir / "kept", "k");
    store.saveBookmark(dir / "kept");
    const auto before = stored();
    // Saving a missing file throws std::system_error, and the stored object stays exactly as it
    // was.
    EXPECT_THROW(store.saveBookmark(dir / "missing"), std::system_error);
    EXPECT_EQ(stored(), before);
}

TEST_F(BookmarkTest, AStoredValueOfTheWrongShapeReadsAsEmptyAndIsOverwritten) {
    writeTextFile(dir / "f", "f");
    // Four values that are not a map of bookmarks: plain text, an array, an object whose value is
    // text, and an object whose value holds only a path.
    for (const auto& wrong : {nlohmann::json("text"), nlohmann::json::array({1, 2}),
                              nlohmann::json{{"/somewhere", "not a bookmark"}},
                              nlohmann::json{{(dir / "f").string(), {{"path", (dir / "f").string()}}}}}) {
        SCOPED_TRACE(wrong.dump());
        // Reset on each pass so each shape is tested alone, not against what the previous pass
        // rewrote.
        defaults.set("grantedFolders", wrong);
        EXPECT_TRUE(store.resolveAllBookmarks().empty());
        // Saving over a wrong shape replaces the whole value and leaves exactly one entry, which
        // resolves.
        store.saveBookmark(dir / "f");
        EXPECT_EQ(stored().size(), 1u);
        EXPECT_EQ(store.resolveAllBookmarks(), std::vector<fs::path>{dir / "f"});
    }
}

TEST(ScopedAccess, RunsTheBodyAndPassesItsResultOrError) {
    int runs = 0;
    // The body runs once, and its value, 1 times 21, is passed back unchanged.
    EXPECT_EQ(QuilSecurityBookmarkStore::withScopedAccess("/tmp", [&] { return ++runs * 21; }), 21);
    EXPECT_THROW(QuilSecurityBookmarkStore::withScopedAccess("/tmp", [&]() -> int {
                     ++runs;
                     throw std::runtime_error("body failed");
                 }),
                 std::runtime_error);
    // Both bodies ran, so the throwing body was called before its exception came out of
    // withScopedAccess.
    EXPECT_EQ(runs, 2);
}

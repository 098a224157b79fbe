/*
 * Tests LinuxDataFiles against the real file system. It must do exclusive creation with an exact
 * mode that never follows a link, open without blocking, map files that stay valid after the file
 * object is gone, create nameless scratch files and reserve space. It must also run removeIfSame,
 * which deletes only the file it identified, in the folder it opened. errnoOf turns a thrown
 * std::system_error into its errno value, so each refusal is checked by code. FaultyDataFiles runs
 * a hook at a named step inside removeIfSame so the folder can be changed in the middle of the
 * call.
 */
#include "Platform/src/linux/data_files.h"
#include "Platform/testing/faulty_data_files.h"
#include "Platform/testing/scoped_tmpfs.h"
#include "Platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace platform;
using platform::testing::DataFileStep;
using platform::testing::FaultyDataFiles;
using platform::testing::ScopedTmpfs;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// Returns 0 when the call does not throw. Exceptions of other types are not caught and fail the
// test.
template <class Call>
int errnoOf(Call call) {
    try {
        call();
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    // Lists only the folder's direct entries, by file name.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(DataFiles, ExclusiveCreationHasExactlyTheModeAndNeverFollowsOrReplaces) {
    TempDir dir;
    LinuxDataFiles files;
    // Under a umask of 0277, a mode passed through it would lose every bit but owner read. Getting
    // exactly 0600 requires the mode to be set regardless of the umask. The old umask is restored
    // straight after the call.
    const mode_t previous = ::umask(0277);
    auto file = files.createExclusive(dir / "pool", 0600);
    ::umask(previous);
    auto status = file->status();
    EXPECT_EQ(status.permissions, 0600u);
    EXPECT_TRUE(status.isRegularFile);
    EXPECT_TRUE(status.ownedByCurrentUser);
    EXPECT_EQ(status, *files.status(dir / "pool"));

    // A second creation at an existing name fails with EEXIST. So does creation at a link whose
    // target is missing, and that target must not appear.
    EXPECT_EQ(errnoOf([&] { files.createExclusive(dir / "pool", 0600); }), EEXIST);
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_EQ(errnoOf([&] { files.createExclusive(dir / "link", 0600); }), EEXIST);
    EXPECT_FALSE(fs::exists(dir / "target"));
    // openExisting refuses to follow a final symbolic link and reports ELOOP.
    EXPECT_EQ(errnoOf([&] { files.openExisting(dir / "link"); }), ELOOP);
}

TEST(DataFiles, OpeningAFifoDoesNotBlockAndReportsItsType) {
    TempDir dir;
    // No writer ever opens this FIFO, so openExisting must return anyway. Both the handle's status
    // and the path's status must say it is not a regular file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    LinuxDataFiles files;
    auto fifo = files.openExisting(dir / "fifo");
    EXPECT_FALSE(fifo->status().isRegularFile);
    EXPECT_FALSE(files.status(dir / "fifo")->isRegularFile);
    // A path that does not exist gives an empty status rather than throwing.
    EXPECT_FALSE(files.status(dir / "missing"));
}

TEST(DataFiles, MappingsWriteThroughToTheFileAndOutliveTheDescriptor) {
    TempDir dir;
    LinuxDataFiles files;
    std::unique_ptr<MemoryMapping> mapping;
    {
        auto file = files.createExclusive(dir / "pool", 0600);
        file->setLength(1 << 20);
        EXPECT_EQ(file->status().sizeBytes, 1 << 20);
        // After setLength the size is 1 MiB but fewer bytes are allocated. Only reserveSpace must
        // bring the allocation up to the full length.
        EXPECT_LT(file->status().allocatedBytes, 1 << 20);  // sparse so far
        file->reserveSpace(0, 1 << 20);
        EXPECT_GE(file->status().allocatedBytes, 1 << 20);
        // The mapping is made inside the block, and the file object is destroyed at its end. The
        // writes below must still reach the file.
        mapping = file->mapShared(1 << 20);
    }
    std::memcpy(mapping->data() + 4096, "hello", 5);
    mapping->flush(mapping->length());
    std::string contents = platform::testing::readTextFile(dir / "pool");
    EXPECT_EQ(contents.substr(4096, 5), "hello");
    // A mapping of zero bytes is refused with EINVAL.
    EXPECT_EQ(errnoOf([&] { files.mapAnonymous(0); }), EINVAL);
}

TEST(DataFiles, ScratchFilesLeaveNoNameBehind) {
    TempDir dir;
    LinuxDataFiles files;
    auto file = files.createScratch(dir.path(), "scratch.tmp", 0600);
    // The scratch file has no directory entry, yet reads and writes by offset work. Reading at
    // offset 4, the end of the data, returns 0 bytes.
    EXPECT_TRUE(entriesOf(dir.path()).empty());
    char buffer[4] = {};
    EXPECT_EQ(file->writeAt("data", 4, 0), 4);
    EXPECT_EQ(file->readAt(buffer, 4, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "data");
    EXPECT_EQ(file->readAt(buffer, 4, 4), 0);
    // A folder that does not exist gives ENOENT.
    EXPECT_EQ(errnoOf([&] { files.createScratch(dir / "missing", "x.tmp", 0600); }), ENOENT);
}

TEST(DataFiles, RemoveIfSameSparesAFileThatTookTheName) {
    TempDir dir;
    LinuxDataFiles files;
    auto identity = files.createExclusive(dir / "pool", 0600)->status().identity;
    writeTextFile(dir / "other", "other");
    fs::rename(dir / "other", dir / "pool");
    // Another file was renamed onto the name, so the identity taken at creation no longer matches.
    // The call must return false and keep that file. With the current identity it deletes the
    // file, and once the name is gone it returns false again.
    EXPECT_FALSE(files.removeIfSame(dir / "pool", identity));
    EXPECT_TRUE(fs::exists(dir / "pool"));
    EXPECT_TRUE(files.removeIfSame(dir / "pool", files.status(dir / "pool")->identity));
    EXPECT_FALSE(fs::exists(dir / "pool"));
    EXPECT_FALSE(files.removeIfSame(dir / "pool", identity));

    // A link as the folder is not followed, not even to the very file asked for.
    auto linkedIdentity = files.createExclusive(dir / "linked-pool", 0600)->status().identity;
    fs::create_directory_symlink(dir.path(), dir / "link");
    // The path runs through a link to the test's own folder, and the file's identity does match.
    // The call still refuses with ELOOP and leaves the file in place.
    EXPECT_EQ(errnoOf([&] { files.removeIfSame(dir / "link" / "linked-pool", linkedIdentity); }), ELOOP);
    EXPECT_TRUE(fs::exists(dir / "linked-pool"));
}

// The folder is renamed, or replaced by a link, once it is opened: the check and the unlink
// still land in the folder that was opened, and the file now at the old path stays.
TEST(DataFiles, RemoveIfSameUnlinksInTheFolderItChecked) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& pools, const fs::path& other)> swap;
    };
    const Case cases[] = {
        {"another folder put in its place",
         [](const fs::path& pools, const fs::path& other) {
             fs::rename(pools, pools.parent_path() / "moved");
             fs::rename(other, pools);
         }},
        {"a link to another folder put in its place",
         [](const fs::path& pools, const fs::path& other) {
             fs::rename(pools, pools.parent_path() / "moved");
             fs::create_directory_symlink(other, pools);
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path pools = dir / "pools";
        const fs::path other = dir / "other";
        fs::create_directories(pools);
        fs::create_directories(other);
        FaultyDataFiles files;
        const auto identity = files.createExclusive(pools / "pool", 0600)->status().identity;
        writeTextFile(other / "pool", "not a pool");
        // The hook runs once the call has opened the pools folder, and then swaps what sits at
        // that path.
        files.onStep(DataFileStep::removeFolderOpened, [&] { c.swap(pools, other); });

        EXPECT_TRUE(files.removeIfSame(pools / "pool", identity)) << c.name;
        EXPECT_EQ(files.calls(DataFileStep::removeFolderOpened), 1) << c.name;
        // The file that was checked now lives under moved/ and must be deleted there. This shows
        // the unlink used the opened folder and not the path.
        EXPECT_FALSE(fs::exists(dir / "moved" / "pool")) << c.name << ": the file that was checked is deleted";
        const bool kept = fs::exists(pools / "pool");
        // Whether pools/pool is now a file in the replacing folder or reached through the link,
        // the "not a pool" file must survive. Reporting "(deleted)" makes the comparison fail when
        // it is gone.
        EXPECT_EQ(kept ? platform::testing::readTextFile(pools / "pool") : "(deleted)", "not a pool") << c.name;
    }
}

TEST(DataFiles, DirectIOIsRefusedOnTmpfs) {
    ScopedTmpfs tmpfs(1 << 20);
    // Mounting a tmpfs can fail, for example without the needed privilege. The test is then
    // skipped with the reason rather than failed.
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << tmpfs.error();
    LinuxDataFiles files;
    auto file = files.createScratch(tmpfs.path(), "x.tmp", 0600);
    EXPECT_FALSE(file->enableDirectIO());
    // Reserving 2 MiB on a tmpfs of 1 MiB must fail with ENOSPC.
    EXPECT_EQ(errnoOf([&] { file->reserveSpace(0, 2 << 20); }), ENOSPC);
}

/*
 * Checks the folder measurer: measureFolder walks a folder, stopping at a file cap, and returns
 * the allocated bytes and the count of the regular files it met. Expected sizes come from each
 * file's allocated blocks, not its length, so the tests hold for whatever the filesystem
 * allocates.
 */
#include "Platform/testing/test_support.h"
#include "platform/disk_usage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

std::int64_t allocatedBytesOf(const fs::path& file) {
    struct stat st{};
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    // st_blocks counts 512-byte units; lstat reports a link itself rather than the file it leads
    // to.
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

}  // namespace

TEST(DiskUsage, CountsAllocatedSpaceOfRegularFilesOnly) {
    TempDir dir;
    const fs::path root = dir / "cache";
    writeTextFile(root / "a.bin", std::string(100'000, 'a'));
    writeTextFile(root / ".hidden/deep/b.bin", std::string(10'000, 'b'));
    writeTextFile(dir / "outside/huge.bin", std::string(1'000'000, 'h'));
    fs::create_symlink(dir / "outside/huge.bin", root / "file-link");
    fs::create_directory_symlink(dir / "outside", root / "folder-link");
    int fd = ::open((root / "sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The length is set without writing data, so the file counts as one file but adds only the
    // blocks it really holds.
    ASSERT_EQ(::ftruncate(fd, 500'000'000), 0);  // a length, no blocks
    ::close(fd);

    const std::int64_t expected =
        allocatedBytesOf(root / "a.bin") + allocatedBytesOf(root / ".hidden/deep/b.bin") + allocatedBytesOf(root / "sparse");
    // Three files are expected: a.bin, the hidden b.bin and sparse. The links are not followed, so
    // huge.bin outside is never reached.
    EXPECT_EQ(diskUsage().measureFolder(root, 80'000), (FolderUsage{expected, 3}));
    EXPECT_LT(expected, 1'000'000) << "links are not followed and a sparse file counts its blocks";

    // The folder itself may be a link; it is measured where it leads.
    fs::create_directory_symlink(root, dir / "root-link");
    EXPECT_EQ(diskUsage().measureFolder(dir / "root-link", 80'000), (FolderUsage{expected, 3}));

    // A missing path and a regular file both give an empty FolderUsage.
    EXPECT_EQ(diskUsage().measureFolder(dir / "missing", 80'000), FolderUsage{});
    EXPECT_EQ(diskUsage().measureFolder(root / "a.bin", 80'000), FolderUsage{}) << "a file is not a folder";
}

TEST(DiskUsage, StopsAtTheFileCap) {
    TempDir dir;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i) writeTextFile(dir / ("d" + std::to_string(f)) / std::to_string(i), "x");
    // Twelve one-byte files sit in three folders: a cap of 5 stops the walk at five, a cap of 12
    // or more counts all twelve, and a cap of 0 yields nothing at all.
    EXPECT_EQ(diskUsage().measureFolder(dir.path(), 5).fileCount, 5);
    EXPECT_EQ(diskUsage().measureFolder(dir.path(), 12).fileCount, 12);
    EXPECT_EQ(diskUsage().measureFolder(dir.path(), 100).fileCount, 12);
    EXPECT_EQ(diskUsage().measureFolder(dir.path(), 0), FolderUsage{});
}

/*
 * Checks the private-file reader on real files and its status check on synthetic `stat` records.
 * `readPrivateFileChecked` returns a verdict plus contents, and the contents are present only when
 * accepted. `readOwnedPrivateFile` yields contents in exactly the same cases.
 * `checkPrivateFileStatus` applies the rules to a `stat` and an expected owner uid, and its table
 * fixes the order in which the rules are applied.
 */
#include "Platform/src/linux/private_files.h"
#include "Platform/testing/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempDir;
using platform::testing::writeTextFile;

namespace {

std::filesystem::path privateFile(const TempDir& dir, const std::string& name, const std::string& content,
                                  mode_t mode = 0600) {
    auto file = dir / name;
    writeTextFile(file, content);
    ::chmod(file.c_str(), mode);
    return file;
}

}  // namespace

TEST(PrivateFiles, ReadsOnlyOurOwnPrivateRegularFiles) {
    TempDir dir;
    const std::string body = R"({"kind":"hiveloThawAll"})";
    auto good = privateFile(dir, "good.json", body);
    auto readOnly = privateFile(dir, "readonly.json", body, 0444);
    auto worldWritable = privateFile(dir, "world.json", body, 0666);
    auto groupWritable = privateFile(dir, "group.json", body, 0620);
    auto link = dir / "link.json";
    std::filesystem::create_symlink(good, link);
    auto fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto folder = dir / "folder.json";
    std::filesystem::create_directory(folder);
    // One byte over the limit and exactly at it: the limit is inclusive, so `big` is refused and
    // `atLimit` is accepted.
    auto big = privateFile(dir, "big.json", std::string(kPrivateFileMaxBytes + 1, 'x'));
    auto atLimit = privateFile(dir, "limit.json", std::string(kPrivateFileMaxBytes, 'x'));

    struct Case {
        std::filesystem::path file;
        PrivateFileVerdict verdict;
    } cases[] = {
        {good, PrivateFileVerdict::accepted},
        {readOnly, PrivateFileVerdict::accepted},
        {atLimit, PrivateFileVerdict::accepted},
        {worldWritable, PrivateFileVerdict::writableByOthers},
        {groupWritable, PrivateFileVerdict::writableByOthers},
        {link, PrivateFileVerdict::symbolicLink},
        {fifo, PrivateFileVerdict::notRegularFile},  // must not block either
        {folder, PrivateFileVerdict::notRegularFile},
        {big, PrivateFileVerdict::tooLarge},
        {dir / "missing.json", PrivateFileVerdict::missing},
        {dir / "no-folder" / "x.json", PrivateFileVerdict::missing},
    };
    // Links, FIFOs, folders and missing parents each get their own verdict. The FIFO case also
    // expects the read to return rather than wait for a writer.
    for (const auto& c : cases) {
        auto read = readPrivateFileChecked(c.file);
        EXPECT_EQ(read.verdict, c.verdict) << c.file;
        // Contents come back only with an accepted verdict, and the optional-returning reader must
        // agree case by case.
        EXPECT_EQ(read.contents.has_value(), c.verdict == PrivateFileVerdict::accepted) << c.file;
        EXPECT_EQ(readOwnedPrivateFile(c.file).has_value(), c.verdict == PrivateFileVerdict::accepted) << c.file;
    }
    EXPECT_EQ(readOwnedPrivateFile(good), body);
}

TEST(PrivateFiles, RefusesAFileOfAnotherOwner) {
    TempDir dir;
    auto file = privateFile(dir, "cmd.json", "{}");
    // Ours when read as its owner; refused for anybody else.
    EXPECT_EQ(readPrivateFileChecked(file, kPrivateFileMaxBytes, ::geteuid()).verdict, PrivateFileVerdict::accepted);
    // Passing `geteuid() + 1` as the expected owner makes our own file count as another owner's.
    EXPECT_EQ(readPrivateFileChecked(file, kPrivateFileMaxBytes, ::geteuid() + 1).verdict,
              PrivateFileVerdict::otherOwner);

    // Only root can hand the file to uid 65534. After that, the default owner check refuses it.
    if (::geteuid() == 0) {
        // As root the file can really belong to someone else.
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        EXPECT_EQ(readPrivateFileChecked(file).verdict, PrivateFileVerdict::otherOwner);
        EXPECT_FALSE(readOwnedPrivateFile(file));
    }
}

// Each case copies `base` and overwrites mode, uid and size, and the expected uid is 1000. The
// order is: ownership is checked before write bits, so 0666 owned by 1001 is `otherOwner`. Group
// or world write is refused while world read is accepted. Non-regular types are refused. In these
// cases 65536 bytes passes and 65537 is too large.
TEST(PrivateFiles, StatusChecksInOrder) {
    struct stat base {};
    base.st_mode = S_IFREG | 0600;
    base.st_uid = 1000;
    base.st_size = 10;
    struct Case {
        const char* what;
        mode_t mode;
        uid_t uid;
        off_t size;
        PrivateFileVerdict verdict;
    } cases[] = {
        {"private file", S_IFREG | 0600, 1000, 10, PrivateFileVerdict::accepted},
        {"other owner", S_IFREG | 0600, 1001, 10, PrivateFileVerdict::otherOwner},
        {"other owner wins over mode", S_IFREG | 0666, 1001, 10, PrivateFileVerdict::otherOwner},
        {"world-writable", S_IFREG | 0602, 1000, 10, PrivateFileVerdict::writableByOthers},
        {"group-writable", S_IFREG | 0660, 1000, 10, PrivateFileVerdict::writableByOthers},
        {"world-readable is fine", S_IFREG | 0644, 1000, 10, PrivateFileVerdict::accepted},
        {"socket", S_IFSOCK | 0600, 1000, 0, PrivateFileVerdict::notRegularFile},
        {"too large", S_IFREG | 0600, 1000, 65537, PrivateFileVerdict::tooLarge},
        {"exactly the limit", S_IFREG | 0600, 1000, 65536, PrivateFileVerdict::accepted},
    };
    for (const auto& c : cases) {
        struct stat st = base;
        st.st_mode = c.mode;
        st.st_uid = c.uid;
        st.st_size = c.size;
        EXPECT_EQ(checkPrivateFileStatus(st, 1000), c.verdict) << c.what;
    }
}

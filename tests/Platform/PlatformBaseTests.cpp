/*
 * Tests the platform base layer: time conversion and ISO 8601 parsing, errno texts, UUIDs, JSON
 * accessors, atomic and link-following file writes, bounded reads, file locks, moving files aside,
 * XDG path resolution, user defaults shared between processes, hashing and OS facts. Most tests
 * work in a TempDir or ScopedHome and change environment variables through ScopedEnv, so nothing
 * leaks between tests. Several fork: the child execs flock, writes defaults concurrently, or drops
 * to another uid, and the parent judges the result from waitpid. Table-driven cases loop with
 * SCOPED_TRACE or streamed context so a failure names its case.
 */
#include "Platform/testing/test_support.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/os_info.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/user_defaults.h"
#include "platform/uuid.h"

#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

using namespace platform;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;

namespace {
// Uses lstat, so a link reports its own mode rather than its target's; the 07777 mask keeps
// permission, set-id and sticky bits and drops the file type. A failed lstat is recorded as a
// failure and returns 0.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st{};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}
}  // namespace

// The reference instant is the start of 2001 UTC: it converts to 0.0, and 86400.5 seconds after it
// is one day and half a second later.
TEST(Dates, ReferenceSecondsRoundTrip) {
    using namespace std::chrono;
    auto t = sys_days(year(2001) / 1 / 1) + 0s;
    EXPECT_DOUBLE_EQ(dates::toReferenceSeconds(time_point_cast<system_clock::duration>(t)), 0.0);
    auto later = dates::fromReferenceSeconds(86400.5);
    // The true argument gives millisecond output, as the .500 shows.
    EXPECT_EQ(dates::iso8601(later, true), "2001-01-02T00:00:00.500Z");
}

// Each accepted text is printed back in UTC with three fraction digits: +02:00 is subtracted
// (11:15 becomes 09:15), and a fourth fraction digit is truncated, not rounded (.9999 gives .999).
TEST(Dates, Iso8601FormatsAndParses) {
    struct Case {
        const char* text;
        const char* canonicalMillis;
    } cases[] = {
        {"2026-03-01T09:15:42Z", "2026-03-01T09:15:42.000Z"},
        {"2026-03-01T09:15:42.120Z", "2026-03-01T09:15:42.120Z"},
        {"2026-03-01T11:15:42+02:00", "2026-03-01T09:15:42.000Z"},
        {"1999-12-31T23:59:59.9999Z", "1999-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        auto t = dates::parseIso8601(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(dates::iso8601(*t, true), c.canonicalMillis) << c.text;
    }
    // Rejected in order: empty, date only, month 13, no zone, a dot without digits, February 30,
    // and text after the zone.
    for (const char* bad : {"", "2026-03-01", "2026-13-01T00:00:00Z", "2026-03-01T09:15:42", "2026-03-01T09:15:42.Z",
                            "2026-02-30T00:00:00Z", "2026-03-01T09:15:42Zjunk"})
        EXPECT_FALSE(dates::parseIso8601(bad)) << bad;
    // The whole-seconds parser refuses any fraction but accepts the same time without one.
    EXPECT_FALSE(dates::parseIso8601WholeSeconds("2026-03-01T09:15:42.120Z"));
    EXPECT_TRUE(dates::parseIso8601WholeSeconds("2026-03-01T09:15:42Z"));
    // An instant 0.75 s before 1970 must print as 23:59:59.250, so the fraction stays correct for
    // negative times.
    auto before1970 = dates::parseIso8601("1969-12-31T23:59:59.250Z");
    ASSERT_TRUE(before1970);
    EXPECT_EQ(dates::iso8601(*before1970, true), "1969-12-31T23:59:59.250Z");
}

// secondsBetween returns later minus earlier, so reversing the arguments flips the sign.
TEST(Dates, SecondsBetweenIsSignedAndNeverOverflows) {
    using namespace std::chrono;
    const dates::TimePoint t0 = dates::fromReferenceSeconds(1000);
    const dates::TimePoint earliest = dates::TimePoint::min(), latest = dates::TimePoint::max();
    // Expected values for the extremes convert each end to double seconds first and subtract in
    // floating point, which cannot overflow.
    struct Case {
        dates::TimePoint earlier, later;
        double seconds;
    } cases[] = {
        {t0, t0 + 1500ms, 1.5},
        {t0 + 1500ms, t0, -1.5},
        {t0, t0, 0},
        // The tick difference of the extremes does not fit in 64 bits; the answer is still about 584 years.
        {earliest, latest, duration<double>(latest.time_since_epoch()).count() -
                               duration<double>(earliest.time_since_epoch()).count()},
        {latest, earliest, duration<double>(earliest.time_since_epoch()).count() -
                               duration<double>(latest.time_since_epoch()).count()},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(dates::secondsBetween(c.earlier, c.later), c.seconds) << c.seconds;
    // 1.8e10 seconds is roughly 570 years, a floor just under the full span of the clock.
    EXPECT_GT(dates::secondsBetween(earliest, latest), 1.8e10);
}

// Codes the C library does not know, negative ones included, get "Unknown error N" rather than an
// empty text.
TEST(Errors, DescriptionsAreTheCLibrarysEnglishTexts) {
    EXPECT_EQ(errnoDescription(ENOENT), "No such file or directory");
    EXPECT_EQ(errnoDescription(ENOSPC), "No space left on device");
    EXPECT_EQ(errnoDescription(987654), "Unknown error 987654");
    EXPECT_EQ(errnoDescription(-1), "Unknown error -1");
}

// Index 14 is the first character of the third group in the 8-4-4-4-12 layout, where a version 4
// UUID has its version digit.
TEST(Uuid, UpperCaseVersion4) {
    auto a = newUUIDString();
    auto b = newUUIDString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(isUUIDString(a));
    EXPECT_EQ(a[14], '4');
    for (char c : a) EXPECT_FALSE(c >= 'a' && c <= 'z') << a;
    // A hyphenated lower-case UUID is upper-cased; the same digits without hyphens give an empty
    // string rather than being accepted.
    EXPECT_EQ(canonicalUUIDString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(canonicalUUIDString("e621e1f8c36c495a93fc0c247a3e6e5f"), "");
}

// json::value falls back unless the value converts without loss: 2.0 gives int 2, but 2.5, a
// string, null, a missing key, 1e300 beyond int64 and -3 for an unsigned type all give the
// fallback; an int is not taken as bool but is as double.
TEST(Json, LenientAndStrictAccessors) {
    auto j = *json::parse(R"({"i": 5, "f": 2.0, "half": 2.5, "s": "x", "b": true, "n": null, "big": 1e300, "neg": -3})");
    EXPECT_EQ(json::value<int>(j, "i", 0), 5);
    EXPECT_EQ(json::value<int>(j, "f", 0), 2);
    EXPECT_EQ(json::value<int>(j, "half", 7), 7);
    EXPECT_EQ(json::value<int>(j, "s", 7), 7);
    EXPECT_EQ(json::value<int>(j, "n", 7), 7);
    EXPECT_EQ(json::value<int>(j, "missing", 7), 7);
    EXPECT_EQ(json::value<std::int64_t>(j, "big", 7), 7);
    EXPECT_EQ(json::value<std::uint32_t>(j, "neg", 9u), 9u);
    EXPECT_EQ(json::value<bool>(j, "i", false), false);
    EXPECT_DOUBLE_EQ(json::value<double>(j, "i", 0.0), 5.0);
    EXPECT_EQ(json::value<std::string>(j, "s", ""), "x");
    // require throws DecodeError where value would have returned the fallback.
    EXPECT_THROW(json::require<std::string>(j, "i"), json::DecodeError);
    EXPECT_FALSE(json::parse("{nope"));
    // Compact output sorts keys and leaves out spaces, so the same object always prints the same
    // text.
    EXPECT_EQ(json::dumpCompact(*json::parse(R"({"b":1,"a":[1,2]})")), R"({"a":[1,2],"b":1})");
}

// ensurePrivateDirectory creates the missing parent too, each folder with mode 0700.
TEST(Files, AtomicWriteIsPrivateAndReplaces) {
    TempDir dir;
    auto folder = dir / "a/b";
    ensurePrivateDirectory(folder);
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    auto file = folder / "state.json";
    writeFileAtomically(file, "one");
    writeFileAtomically(file, "two");
    EXPECT_EQ(readFile(file), "two");
    EXPECT_EQ(modeOf(file), 0600u);
    // After two writes to one target exactly one entry remains, so each write's temporary file is
    // renamed or removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left behind";
}

TEST(Files, AtomicWriteFailsWithoutFolderAndLeavesTargetAlone) {
    TempDir dir;
    // Fails because the parent folder is missing; it is not created.
    EXPECT_THROW(writeFileAtomically(dir / "missing/x", "data"), std::system_error);
    // A non-empty folder where the file should go makes the final rename fail, for root as well
    // (permission bits would not stop root).
    auto target = dir / "kept";
    std::filesystem::create_directories(target);
    writeFileAtomically(target / "inside", "old");
    // Renaming onto a non-empty directory fails, so the write throws; the directory and its
    // content survive and the temporary file is removed, leaving only kept in dir.
    EXPECT_THROW(writeFileAtomically(target, "new"), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(readFile(target / "inside"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left behind";
}

// The second argument caps the bytes: five bytes pass a cap of 5 but not 4. A missing path and a
// directory both give no value; with noFollow a link is refused instead of followed.
TEST(Files, ReadFileLimitsAndRefusals) {
    TempDir dir;
    writeFileAtomically(dir / "f", "12345");
    EXPECT_EQ(readFile(dir / "f", 5), "12345");
    EXPECT_FALSE(readFile(dir / "f", 4));
    EXPECT_FALSE(readFile(dir / "nope"));
    EXPECT_FALSE(readFile(dir.path()));
    std::filesystem::create_symlink(dir / "f", dir / "link");
    EXPECT_EQ(readFile(dir / "link"), "12345");
    EXPECT_FALSE(readFile(dir / "link", SIZE_MAX, /*noFollow=*/true));
}

// FileReader keeps its file open: after another file is renamed over the name, size and reads
// still see the original ten bytes.
TEST(Files, FileReaderReadsOneOpenFileAtAnyOffset) {
    TempDir dir;
    const auto file = dir / "data";
    platform::testing::writeTextFile(file, "0123456789");
    FileReader reader(file);
    // The name now points at another file; the open one keeps its size and bytes.
    platform::testing::writeTextFile(dir / "other", "abc");
    std::filesystem::rename(dir / "other", file);
    EXPECT_EQ(reader.size(), 10);

    char buffer[16] = {};
    // readAt takes a count then an offset: 3 bytes from offset 7 are "789"; at offset 10, the end,
    // it reads 0.
    ASSERT_EQ(reader.readAt(buffer, 3, 7), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(reader.readAt(buffer, 4, 10), 0u) << "at the end";
    ASSERT_EQ(reader.read(buffer, 4), 4u) << "positional reads leave the position alone";
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // The sequential read resumes at 4, where the previous read stopped, and returns only the 6
    // bytes left, then 0 at the end.
    ASSERT_EQ(reader.read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(reader.read(buffer, sizeof buffer), 0u);

    // A missing file throws at construction with ENOENT and the path; a directory opens without
    // error and only reading it throws.
    try {
        FileReader missing(dir / "missing");
        ADD_FAILURE() << "a missing file opened";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
        EXPECT_EQ(error.path1(), dir / "missing");
    }
    std::filesystem::create_directory(dir / "folder");
    FileReader folder(dir / "folder");
    EXPECT_THROW(folder.read(buffer, sizeof buffer), std::filesystem::filesystem_error);
}

TEST(Files, MoveAsideCorruptKeepsTheBytes) {
    TempDir dir;
    auto file = dir / "config.json";
    writeFileAtomically(file, "{broken");
    using namespace std::chrono;
    // The instant is 2026-03-01 09:15:42 UTC, which becomes 20260301T091542Z in the new name.
    auto now = time_point_cast<system_clock::duration>(sys_days(year(2026) / 3 / 1) + 9h + 15min + 42s);
    auto aside = moveAsideCorrupt(file, now);
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->filename(), "config.json.corrupt-20260301T091542Z");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readFile(*aside), "{broken");
    writeFileAtomically(file, "{again");
    // Moving aside at the same instant again must pick a different name instead of replacing the
    // first copy.
    auto second = moveAsideCorrupt(file, now);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *aside);
}

// The lock lives in its own file named by lockPathFor, created with mode 0600.
TEST(Files, FileLockExcludesAnotherProcess) {
    TempDir dir;
    auto target = dir / "frozen.json";
    auto lock = std::make_unique<FileLock>(target);
    ASSERT_TRUE(lock->locked());
    EXPECT_EQ(modeOf(FileLock::lockPathFor(target)), 0600u);
    // flock(1) in another process must wait until we let go (exec drops our O_CLOEXEC descriptor).
    pid_t child = fork();
    if (child == 0) {
        execl("/usr/bin/flock", "flock", "-x", FileLock::lockPathFor(target).c_str(), "true", (char*)nullptr);
        _exit(127);
    }
    // The 200 ms pause gives the child time to exec and block on the lock; WNOHANG then returns 0
    // while it still runs.
    usleep(200000);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the other process must still be waiting";
    // Releasing the lock lets flock take it and run true, so the child exits with 0.
    lock.reset();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Under ScopedHome the data, config and cache homes are its folders, and application support
// equals the data home; a relative XDG_DATA_HOME is ignored in favour of HOME/.local/share.
TEST(Paths, FollowXdgAndRefuseRelativeValues) {
    ScopedHome home;
    EXPECT_EQ(paths::dataHome(), home.dataHome());
    EXPECT_EQ(paths::applicationSupportDirectory(), home.dataHome());
    EXPECT_EQ(paths::configHome(), home.configHome());
    EXPECT_EQ(paths::cacheHome(), home.cacheHome());
    platform::testing::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(paths::dataHome(), home.path() / ".local/share");
    auto tmp = paths::privateTemporaryDirectory();
    // The private temporary directory must have no group or other permission bits.
    EXPECT_EQ(modeOf(tmp) & 0077, 0u);
    EXPECT_TRUE(paths::runningFromBuildTree());
    EXPECT_TRUE(paths::resourcesDirectory());
}

// The data home comes first, then each XDG_DATA_DIRS entry with applications appended; the empty
// and relative entries are dropped, so "a::relative:b/" yields three folders. The trailing slash
// survives, hence the normalised comparison.
TEST(Paths, ApplicationDirectoriesFollowXdg) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    ScopedEnv dirs("XDG_DATA_DIRS", (dir / "a").string() + "::relative:" + (dir / "b").string() + "/");
    auto folders = paths::applicationDirectories();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], dir / "data/applications");
    EXPECT_EQ(folders[1], dir / "a/applications");
    EXPECT_EQ(folders[2].lexically_normal(), (dir / "b/applications").lexically_normal());

    // With XDG_DATA_DIRS unset the list still has three entries, the last one
    // /usr/share/applications.
    ScopedEnv unset("XDG_DATA_DIRS", std::nullopt);
    folders = paths::applicationDirectories();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[2].lexically_normal(), std::filesystem::path("/usr/share/applications"));
}

// The folder goes under the base given, or under the private temporary directory when no base is
// given.
TEST(Paths, HiveloFolderIsInTheBaseElseInThePrivateTemporaryFolder) {
    ScopedHome home;
    EXPECT_EQ(paths::hiveloFolder(home.dataHome()), home.dataHome() / "Hivelo");
    EXPECT_EQ(paths::hiveloFolder(std::nullopt), paths::privateTemporaryDirectory() / "Hivelo");
}

// Two instances on one file: each set rereads the file first, so b's write keeps a's key, a sees
// b's value, and b sees a's removal.
TEST(UserDefaults, ReadModifyWriteKeepsOtherKeys) {
    ScopedHome home;
    UserDefaults a("Hivelo"), b("Hivelo");
    EXPECT_FALSE(a.value("x"));
    ASSERT_TRUE(a.set("com.nivaro.preferredLanguage", "de"));
    ASSERT_TRUE(b.set("other", 3));
    EXPECT_EQ(a.string("com.nivaro.preferredLanguage"), "de");
    EXPECT_EQ(a.value("other"), 3);
    EXPECT_EQ(*a.file(), home.configHome() / "Hivelo/defaults.json");
    // The stored file is created private, mode 0600.
    EXPECT_EQ(modeOf(*a.file()), 0600u);
    ASSERT_TRUE(a.remove("other"));
    EXPECT_FALSE(b.value("other"));
}

// Parent and forked child write 25 distinct keys each through their own instance at the same time;
// all 50 must survive, so each read-modify-write must exclude the other process.
TEST(UserDefaults, ConcurrentWritersLoseNothing) {
    ScopedHome home;
    auto writer = [](int from) {
        UserDefaults d("Hivelo");
        for (int i = from; i < from + 25; ++i) d.set("k" + std::to_string(i), i);
    };
    pid_t child = fork();
    if (child == 0) {
        writer(100);
        _exit(0);
    }
    writer(0);
    int status = 0;
    waitpid(child, &status, 0);
    UserDefaults d("Hivelo");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(d.value("k" + std::to_string(i)), i);
    for (int i = 100; i < 125; ++i) EXPECT_EQ(d.value("k" + std::to_string(i)), i);
}

// The empty input must still give a full digest, not an empty string.
TEST(Sha256, MatchesKnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The description must contain ", Linux " followed by the kernel release, and at least one
// processor must be reported online.
TEST(OsInfo, DescriptionNamesTheKernelRelease) {
    auto text = osDescription();
    EXPECT_NE(text.find(", Linux "), std::string::npos) << text;
    EXPECT_GE(onlineProcessorCount(), 1);
}

TEST(Files, MoveAsideNeverReplacesAndKeepsTheCopyPrivate) {
    TempDir dir;
    using namespace std::chrono;
    const auto now = time_point_cast<system_clock::duration>(sys_days(year(2026) / 3 / 1) + 9h + 15min + 42s);
    const auto file = dir / "state.json";
    platform::testing::writeTextFile(file, "first");
    ::chmod(file.c_str(), 0666);
    // The moved copy is made 0600 although the original was 0666.
    const auto first = moveAside(file, "refused", now);
    EXPECT_EQ(first.filename(), "state.json.refused-20260301T091542Z");
    EXPECT_EQ(readFile(first), "first");
    EXPECT_EQ(modeOf(first), 0600u) << "it was refused for being open to others";
    EXPECT_FALSE(std::filesystem::exists(file));

    platform::testing::writeTextFile(file, "second");
    // Same instant and tag as before: "-1" is appended rather than replacing the first copy, whose
    // content stays.
    const auto second = moveAside(file, "refused", now);
    EXPECT_EQ(second.filename(), "state.json.refused-20260301T091542Z-1");
    EXPECT_EQ(readFile(first), "first");

    // A link is moved itself; what it points at stays as it was.
    platform::testing::writeTextFile(dir / "target", "target");
    ::chmod((dir / "target").c_str(), 0644);
    std::filesystem::create_symlink(dir / "target", file);
    // The link itself is renamed; its target keeps mode 0644.
    const auto link = moveAside(file, "refused", now);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(modeOf(dir / "target"), 0644u);

    // A missing file throws instead of returning a path.
    EXPECT_THROW(moveAside(dir / "missing", "refused", now), std::system_error);
}

TEST(Files, StaleTemporaryFilesOfOneTargetAreRemoved) {
    TempDir dir;
    const auto file = dir / "frozen.json";
    writeFileAtomically(file, "[]");
    for (const char* name : {".frozen.json.tmp-A", ".frozen.json.tmp-B", ".other.json.tmp-C", "frozen.json.tmp-D"})
        platform::testing::writeTextFile(dir / name, "x");
    // Only names of the form .<target name>.tmp-* count: two match; another target's temporary
    // file and one without the leading dot stay.
    EXPECT_EQ(removeStaleTemporaryFiles(file), 2);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"frozen.json", ".other.json.tmp-C", "frozen.json.tmp-D"}));
}

// Making lockPathFor's path a directory makes the lock fail with EISDIR; a target under a regular
// file gives ENOTDIR. error() is 0 after success.
TEST(Files, FileLockSaysWhyItCouldNotLock) {
    TempDir dir;
    std::filesystem::create_directories(FileLock::lockPathFor(dir / "a.json"));
    platform::testing::writeTextFile(dir / "file", "x");
    struct Case {
        std::filesystem::path target;
        int error;
    } cases[] = {{dir / "a.json", EISDIR}, {dir / "file" / "b.json", ENOTDIR}};
    for (const auto& c : cases) {
        FileLock lock(c.target);
        EXPECT_FALSE(lock.locked()) << c.target;
        EXPECT_EQ(lock.error(), c.error) << c.target;
    }
    FileLock good(dir / "c.json");
    EXPECT_TRUE(good.locked());
    EXPECT_EQ(good.error(), 0);
}

// sysfs files claim 4096 bytes whatever they hold; a cap is about what a file holds.
TEST(Files, KernelFilesAreReadForWhatTheyHoldNotForTheSizeTheyClaim) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // The removable attribute of each block device plus one memory setting; missing paths are
    // skipped, and the test skips if none was read.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/block", error))
        files.push_back(entry.path() / "removable");
    files.emplace_back("/sys/kernel/mm/transparent_hugepage/enabled");
    int tried = 0;
    for (const auto& file : files) {
        struct stat st{};
        if (::stat(file.c_str(), &st) != 0) continue;
        SCOPED_TRACE(file.string());
        std::ifstream in(file);
        const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(held.empty());
        ASSERT_GT(static_cast<std::size_t>(st.st_size), held.size()) << "it claims no more than it holds";
        // A cap equal to the real length reads the file and a cap one byte less reports tooLarge,
        // so the cap is judged on bytes read, not on the claimed size.
        const auto read = readFileChecked(file, held.size());
        EXPECT_EQ(read.outcome, FileRead::Outcome::read) << read.reason();
        EXPECT_EQ(read.contents, held);
        EXPECT_EQ(readFileChecked(file, held.size() - 1).outcome, FileRead::Outcome::tooLarge);
        ++tried;
    }
    if (tried == 0) GTEST_SKIP() << "no sysfs here";
}

// Files a user or an installer places as links (dotfile managers): the file at the end of the
// link is replaced in its own folder, the link stays. A file that was there keeps its permission
// bits and its group (one of another group as root); a new one gets the mode asked for.
TEST(Files, WritesThroughLinksReplaceTheFileTheyLeadTo) {
    namespace fs = std::filesystem;
    // A fixed group id given to placed files only when running as root, so the writer has to keep
    // a group other than its own.
    constexpr gid_t kOtherGroup = 24680;
    struct Case {
        const char* what;
        // Lays out the name `file` in `dir`; returns where the write must land (empty: refused).
        std::function<fs::path(const fs::path& dir, const fs::path& file)> layout;
        int error = 0;      // of a refused write
        mode_t placed = 0;  // the mode of the file that was there
    };
    // Each case lays out the name, the landing file and any links, and gives the mode the landing
    // file is set to before the write.
    const std::vector<Case> cases{
        {"a plain file", [](const fs::path&, const fs::path& file) {
             platform::testing::writeTextFile(file, "old");
             return file;
         }, 0, 0644},
        {"nothing yet", [](const fs::path&, const fs::path& file) { return file; }},
        {"a link to a file elsewhere", [](const fs::path& dir, const fs::path& file) {
             platform::testing::writeTextFile(dir / "dotfiles" / "config", "old");
             fs::create_symlink(dir / "dotfiles" / "config", file);
             return dir / "dotfiles" / "config";
         }, 0, 0644},
        {"a chain of relative links", [](const fs::path& dir, const fs::path& file) {
             platform::testing::writeTextFile(dir / "store" / "data" / "config", "old");
             fs::create_symlink("../store/data/config", dir / "store" / "current");
             // Relative targets resolve from each link's own folder: config/defaults.json leads to
             // store/current, which leads to store/data/config.
             fs::create_symlink("../store/current", file);
             return dir / "store" / "data" / "config";
         }, 0, 0604},
        // Set-id and sticky bits say nothing about who may read settings: they are dropped.
        {"a link through a linked folder, to a file with set-id bits", [](const fs::path& dir, const fs::path& file) {
             platform::testing::writeTextFile(dir / "real" / "config", "old");
             fs::create_directory_symlink(dir / "real", dir / "alias");
             fs::create_symlink(dir / "alias" / "config", file);
             return dir / "real" / "config";
         }, 0, 07755},
        {"a link to nothing yet", [](const fs::path& dir, const fs::path& file) {
             fs::create_directories(dir / "dotfiles");
             fs::create_symlink(dir / "dotfiles" / "config", file);
             return dir / "dotfiles" / "config";
         }},
        {"a link to a FIFO", [](const fs::path& dir, const fs::path& file) {
             fs::create_directories(dir / "dotfiles");
             EXPECT_EQ(::mkfifo((dir / "dotfiles" / "config").c_str(), 0600), 0);
             fs::create_symlink(dir / "dotfiles" / "config", file);
             // An empty path marks a refused write; a FIFO or folder at the end gives EINVAL, a
             // loop gives ELOOP.
             return fs::path();
         }, EINVAL},
        {"a link to a folder", [](const fs::path& dir, const fs::path& file) {
             fs::create_directories(dir / "dotfiles" / "config");
             fs::create_symlink(dir / "dotfiles" / "config", file);
             return fs::path();
         }, EINVAL},
        {"a loop of links", [](const fs::path& dir, const fs::path& file) {
             fs::create_symlink(dir / "other", file);
             fs::create_symlink(file, dir / "other");
             return fs::path();
         }, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "config");
        const fs::path file = dir / "config" / "defaults.json";
        const fs::path lands = c.layout(dir.path(), file);
        // The link state is recorded before the write so the check after it can show the link
        // itself was left untouched.
        const bool wasLink = fs::is_symlink(fs::symlink_status(file));
        const fs::path linkTarget = wasLink ? fs::read_symlink(file) : fs::path();
        if (lands.empty()) {
            try {
                writeFileThroughLinks(file, "new", 0640);
                ADD_FAILURE() << "written";
            } catch (const std::system_error& refused) {
                EXPECT_EQ(refused.code().value(), c.error) << refused.what();
            }
        } else {
            // Expected group: the writer's effective group for a new file, else whatever group the
            // placed file has after the optional chown.
            gid_t group = ::getegid();
            if (c.placed) {
                ASSERT_EQ(::chmod(lands.c_str(), c.placed), 0);
                if (::geteuid() == 0) {
                    ASSERT_EQ(::chown(lands.c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
                }
                struct stat st{};
                ASSERT_EQ(::stat(lands.c_str(), &st), 0);
                group = st.st_gid;
            }
            // Folders above each name stay as written; they lead to the same place.
            EXPECT_EQ(fs::weakly_canonical(finalLinkTarget(file)), fs::weakly_canonical(lands));
            writeFileThroughLinks(file, "new", 0640);
            // Read without following links, so this checks the landing file itself.
            EXPECT_EQ(readFile(lands, SIZE_MAX, /*noFollow=*/true), "new");
            // A placed file keeps its permission bits with set-id and sticky bits dropped, so
            // 07755 becomes 0755; a new file gets the 0640 asked for.
            EXPECT_EQ(modeOf(lands), c.placed ? c.placed & 0777u : 0640u);
            struct stat written{};
            ASSERT_EQ(::lstat(lands.c_str(), &written), 0);
            EXPECT_EQ(written.st_gid, group);
            EXPECT_EQ(written.st_uid, ::geteuid());
            // No dot-named temporary file may remain beside the landing file.
            for (const auto& entry : fs::directory_iterator(lands.parent_path()))
                EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
        }
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), wasLink);
        if (wasLink) {
            EXPECT_EQ(fs::read_symlink(file), linkTarget) << "the link was changed";
        }
        // Only the name itself remains in config: nothing was put beside the link.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config"), {}), 1) << "nothing else in the link's folder";
    }
}

// A user who is not in the group of the file they replace cannot give it that group: the new
// file has the user's own group, and its members may do no more than everyone else could. A
// member of the group keeps it. The writer is a child that becomes a user of its own.
TEST(Files, AWriterWhoMayNotKeepTheGroupGivesItNoMoreThanOthersHad) {
    namespace fs = std::filesystem;
    // Changing to another uid needs root, so the test skips otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as another user";
    // Fixed ids for the writing user, that user's primary group, and a separate group that owns
    // the file.
    constexpr uid_t kUser = 24681;
    constexpr gid_t kUsersGroup = 24681, kFileGroup = 24680;
    struct Case {
        const char* what;
        mode_t placed;
        bool member;  // of the file's group
        mode_t mode;
        gid_t group;
    } cases[] = {
        {"readable by its group only", 0640, false, 0600, kUsersGroup},
        {"readable by everyone, writable by its group", 0664, false, 0644, kUsersGroup},
        {"written by a member of its group", 0640, true, 0640, kFileGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The temporary folder is opened to 0755 so the child, once no longer root, can reach the
        // folder inside.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const fs::path folder = dir / "dotfiles";
        fs::create_directories(folder);
        // The folder belongs to the writer so the writer can create the replacement file in it.
        ASSERT_EQ(::chown(folder.c_str(), kUser, kUsersGroup), 0);
        const fs::path file = folder / "defaults.json";
        platform::testing::writeTextFile(file, "old");
        ASSERT_EQ(::chown(file.c_str(), kUser, kFileGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.placed), 0);

        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const gid_t groups[] = {kFileGroup};
            // Supplementary groups are set first, holding the file's group only for a member, then
            // the group, then the user; after setuid the child could no longer change groups. Exit
            // 2 marks a failed setup, 1 a refused write.
            if (::setgroups(c.member ? 1 : 0, groups) != 0 || ::setgid(kUsersGroup) != 0 || ::setuid(kUser) != 0)
                ::_exit(2);
            try {
                writeFileThroughLinks(file, "new", 0600);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(platform::testing::readTextFile(file), "new");
        struct stat st{};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        // A non-member's group bits become what others had: 0640 gives 0600 and 0664 gives 0644; a
        // member keeps 0640 and the group.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_uid, kUser);
    }
}

// Dotfile managers place defaults.json as a link: read through it, written through it, and the
// file keeps the mode it was placed with.
TEST(UserDefaults, ALinkedFileIsReadAndWrittenThrough) {
    namespace fs = std::filesystem;
    ScopedHome home;
    const fs::path dotfile = home.path() / "dotfiles" / "hivelo.json";
    platform::testing::writeTextFile(dotfile, R"({"com.nivaro.preferredLanguage": "de"})");
    ASSERT_EQ(::chmod(dotfile.c_str(), 0644), 0);
    const fs::path file = home.configHome() / "Hivelo" / "defaults.json";
    fs::create_directories(file.parent_path());
    // A relative link, resolved from the link's own folder to the dotfile.
    fs::create_symlink("../../dotfiles/hivelo.json", file);

    UserDefaults defaults("Hivelo");
    EXPECT_EQ(defaults.string("com.nivaro.preferredLanguage"), "de");
    ASSERT_TRUE(defaults.set("other", 3));
    // The link text is unchanged, so the write went through it to the dotfile.
    EXPECT_EQ(fs::read_symlink(file), "../../dotfiles/hivelo.json") << "the link itself was replaced";
    // Only the link and the lock file remain in its folder; nothing was moved aside.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 2) << "the link and its lock, nothing aside";
    EXPECT_EQ(json::parse(platform::testing::readTextFile(dotfile)),
              (nlohmann::json{{"com.nivaro.preferredLanguage", "de"}, {"other", 3}}));
    // The dotfile keeps its 0644 rather than the 0600 a new defaults file gets.
    EXPECT_EQ(modeOf(dotfile), 0644u);

    // The dotfile changed elsewhere (a checkout) is seen at once.
    platform::testing::writeTextFile(dotfile, R"({"com.nivaro.preferredLanguage": "tr"})");
    // The value comes from the file's current content, so the external rewrite shows at once and
    // other is gone.
    EXPECT_EQ(defaults.string("com.nivaro.preferredLanguage"), "tr");
    EXPECT_FALSE(defaults.value("other"));
}

namespace {

// Reads of the stored file that fail as the system can make them fail for a user (EACCES) or
// for a disk (EIO); root reads past permission bits.
class UnreadableDefaults : public UserDefaults {
public:
    // Every read reports the given errno as unreadable without touching the disk, so the failure
    // shows even for root, who reads past permission bits.
    explicit UnreadableDefaults(int error) : UserDefaults("Hivelo"), error_(error) {}

protected:
    FileRead readStoredFile(const std::filesystem::path& file) const override {
        FileRead read;
        read.errnoCode = error_;
        read.outcome = FileRead::Outcome::unreadable;
        // 4 MiB, which the padded text in the test below exceeds.
        read.maxBytes = 4u * 1024u * 1024u;
        (void)file;
        return read;
    }

private:
    int error_;
};

}  // namespace

// A file the change cannot read is never replaced unseen: what was read but cannot be used is
// kept beside it, what could not be read at all is left alone and the change refused.
TEST(UserDefaults, AFileThatCannotBeUsedIsKeptAndOneThatCannotBeReadIsLeftAlone) {
    namespace fs = std::filesystem;
    // 4 MiB of padding plus the surrounding JSON, so the text is just over 4 MiB.
    const std::string tooLarge =
        R"({"com.nivaro.preferredLanguage": "de", "pad": ")" + std::string(4 * 1024 * 1024, 'x') + "\"}";
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> place;
        int readError = 0;          // put in by the fault hook
        const char* keptAs = "";    // "refused", "corrupt", or none: the change refused
        std::string keptBytes = {};  // what the kept file holds
    };
    const std::vector<Case> cases{
        {"larger than defaults may be", [&](const fs::path& file) { platform::testing::writeTextFile(file, tooLarge); },
         0, "refused", tooLarge},
        {"not JSON", [](const fs::path& file) { platform::testing::writeTextFile(file, "{broken"); }, 0, "corrupt",
         "{broken"},
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }, 0, "refused"},
        {"unreadable for this user",
         [](const fs::path& file) { platform::testing::writeTextFile(file, R"({"com.nivaro.preferredLanguage": "de"})"); },
         EACCES},
        {"on a failing disk",
         [](const fs::path& file) { platform::testing::writeTextFile(file, R"({"com.nivaro.preferredLanguage": "de"})"); },
         EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedHome home;
        const fs::path file = home.configHome() / "Hivelo" / "defaults.json";
        fs::create_directories(file.parent_path());
        c.place(file);
        struct stat before{};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        // Only a regular file has bytes to compare later; the folder case records none.
        const std::string bytesBefore = fs::is_regular_file(file) ? platform::testing::readTextFile(file) : "";

        std::unique_ptr<UserDefaults> defaults =
            c.readError ? std::make_unique<UnreadableDefaults>(c.readError) : std::make_unique<UserDefaults>("Hivelo");
        ::testing::internal::CaptureStderr();
        const bool changed = defaults->set("com.nivaro.aiModelsURL", "https://example.test/models.json");
        const std::string said = ::testing::internal::GetCapturedStderr();

        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with("defaults.json.")) kept.push_back(entry.path());
        // The lock file shares the prefix, so it is dropped from the list of kept copies.
        std::erase_if(kept, [](const fs::path& p) { return p.extension() == ".lock"; });
        // Cases that keep a copy: set succeeds, exactly one copy named with the tag and a dash
        // exists, and the new file holds only the new key, nothing from the unusable old one.
        if (*c.keptAs) {
            EXPECT_TRUE(changed);
            EXPECT_EQ(kept.size(), 1u) << "nothing kept beside it";
            for (const auto& aside : kept) {
                EXPECT_TRUE(aside.filename().string().starts_with(std::string("defaults.json.") + c.keptAs + "-"))
                    << aside;
                if (!c.keptBytes.empty()) {
                    EXPECT_EQ(platform::testing::readTextFile(aside), c.keptBytes);
                }
            }
            EXPECT_EQ(json::parse(platform::testing::readTextFile(file)),
                      (nlohmann::json{{"com.nivaro.aiModelsURL", "https://example.test/models.json"}}));
        } else {
            // Cases that cannot read: set reports no change, nothing is kept, and the file has the
            // same inode and bytes as before.
            EXPECT_FALSE(changed) << "set said it changed what it could not read";
            EXPECT_TRUE(kept.empty());
            struct stat after{};
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
            EXPECT_EQ(platform::testing::readTextFile(file), bytesBefore);
            EXPECT_NE(said.find(file.string()), std::string::npos) << said;
            EXPECT_NE(said.find(errnoDescription(c.readError)), std::string::npos) << said;
        }
    }
}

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
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

using namespace platform;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using platform::testing::TempDir;

namespace {
mode_t modeOf(const std::filesystem::path& p) {
    struct stat st{};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}
}  // namespace

TEST(Dates, ReferenceSecondsRoundTrip) {
    using namespace std::chrono;
    auto t = sys_days(year(2001) / 1 / 1) + 0s;
    EXPECT_DOUBLE_EQ(dates::toReferenceSeconds(time_point_cast<system_clock::duration>(t)), 0.0);
    auto later = dates::fromReferenceSeconds(86400.5);
    EXPECT_EQ(dates::iso8601(later, true), "2001-01-02T00:00:00.500Z");
}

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
    for (const char* bad : {"", "2026-03-01", "2026-13-01T00:00:00Z", "2026-03-01T09:15:42", "2026-03-01T09:15:42.Z",
                            "2026-02-30T00:00:00Z", "2026-03-01T09:15:42Zjunk"})
        EXPECT_FALSE(dates::parseIso8601(bad)) << bad;
    EXPECT_FALSE(dates::parseIso8601WholeSeconds("2026-03-01T09:15:42.120Z"));
    EXPECT_TRUE(dates::parseIso8601WholeSeconds("2026-03-01T09:15:42Z"));
    auto before1970 = dates::parseIso8601("1969-12-31T23:59:59.250Z");
    ASSERT_TRUE(before1970);
    EXPECT_EQ(dates::iso8601(*before1970, true), "1969-12-31T23:59:59.250Z");
}

TEST(Dates, SecondsBetweenIsSignedAndNeverOverflows) {
    using namespace std::chrono;
    const dates::TimePoint t0 = dates::fromReferenceSeconds(1000);
    const dates::TimePoint earliest = dates::TimePoint::min(), latest = dates::TimePoint::max();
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
    EXPECT_GT(dates::secondsBetween(earliest, latest), 1.8e10);
}

TEST(Errors, DescriptionsAreTheCLibrarysEnglishTexts) {
    EXPECT_EQ(errnoDescription(ENOENT), "No such file or directory");
    EXPECT_EQ(errnoDescription(ENOSPC), "No space left on device");
    EXPECT_EQ(errnoDescription(987654), "Unknown error 987654");
    EXPECT_EQ(errnoDescription(-1), "Unknown error -1");
}

TEST(Uuid, UpperCaseVersion4) {
    auto a = newUUIDString();
    auto b = newUUIDString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(isUUIDString(a));
    EXPECT_EQ(a[14], '4');
    for (char c : a) EXPECT_FALSE(c >= 'a' && c <= 'z') << a;
    EXPECT_EQ(canonicalUUIDString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(canonicalUUIDString("e621e1f8c36c495a93fc0c247a3e6e5f"), "");
}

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
    EXPECT_THROW(json::require<std::string>(j, "i"), json::DecodeError);
    EXPECT_FALSE(json::parse("{nope"));
    EXPECT_EQ(json::dumpCompact(*json::parse(R"({"b":1,"a":[1,2]})")), R"({"a":[1,2],"b":1})");
}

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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left behind";
}

TEST(Files, AtomicWriteFailsWithoutFolderAndLeavesTargetAlone) {
    TempDir dir;
    EXPECT_THROW(writeFileAtomically(dir / "missing/x", "data"), std::system_error);
    // A non-empty folder where the file should go makes the final rename fail, for root as well
    // (permission bits would not stop root).
    auto target = dir / "kept";
    std::filesystem::create_directories(target);
    writeFileAtomically(target / "inside", "old");
    EXPECT_THROW(writeFileAtomically(target, "new"), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(readFile(target / "inside"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left behind";
}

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
    ASSERT_EQ(reader.readAt(buffer, 3, 7), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(reader.readAt(buffer, 4, 10), 0u) << "at the end";
    ASSERT_EQ(reader.read(buffer, 4), 4u) << "positional reads leave the position alone";
    EXPECT_EQ(std::string(buffer, 4), "0123");
    ASSERT_EQ(reader.read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(reader.read(buffer, sizeof buffer), 0u);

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
    auto now = time_point_cast<system_clock::duration>(sys_days(year(2026) / 3 / 1) + 9h + 15min + 42s);
    auto aside = moveAsideCorrupt(file, now);
    ASSERT_TRUE(aside);
    EXPECT_EQ(aside->filename(), "config.json.corrupt-20260301T091542Z");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readFile(*aside), "{broken");
    writeFileAtomically(file, "{again");
    auto second = moveAsideCorrupt(file, now);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *aside);
}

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
    usleep(200000);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the other process must still be waiting";
    lock.reset();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Paths, FollowXdgAndRefuseRelativeValues) {
    ScopedHome home;
    EXPECT_EQ(paths::dataHome(), home.dataHome());
    EXPECT_EQ(paths::applicationSupportDirectory(), home.dataHome());
    EXPECT_EQ(paths::configHome(), home.configHome());
    EXPECT_EQ(paths::cacheHome(), home.cacheHome());
    platform::testing::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(paths::dataHome(), home.path() / ".local/share");
    auto tmp = paths::privateTemporaryDirectory();
    EXPECT_EQ(modeOf(tmp) & 0077, 0u);
    EXPECT_TRUE(paths::runningFromBuildTree());
    EXPECT_TRUE(paths::resourcesDirectory());
}

TEST(Paths, ApplicationDirectoriesFollowXdg) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    ScopedEnv dirs("XDG_DATA_DIRS", (dir / "a").string() + "::relative:" + (dir / "b").string() + "/");
    auto folders = paths::applicationDirectories();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], dir / "data/applications");
    EXPECT_EQ(folders[1], dir / "a/applications");
    EXPECT_EQ(folders[2].lexically_normal(), (dir / "b/applications").lexically_normal());

    ScopedEnv unset("XDG_DATA_DIRS", std::nullopt);
    folders = paths::applicationDirectories();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[2].lexically_normal(), std::filesystem::path("/usr/share/applications"));
}

TEST(Paths, HiveloFolderIsInTheBaseElseInThePrivateTemporaryFolder) {
    ScopedHome home;
    EXPECT_EQ(paths::hiveloFolder(home.dataHome()), home.dataHome() / "Hivelo");
    EXPECT_EQ(paths::hiveloFolder(std::nullopt), paths::privateTemporaryDirectory() / "Hivelo");
}

TEST(UserDefaults, ReadModifyWriteKeepsOtherKeys) {
    ScopedHome home;
    UserDefaults a("Hivelo"), b("Hivelo");
    EXPECT_FALSE(a.value("x"));
    ASSERT_TRUE(a.set("com.nivaro.preferredLanguage", "de"));
    ASSERT_TRUE(b.set("other", 3));
    EXPECT_EQ(a.string("com.nivaro.preferredLanguage"), "de");
    EXPECT_EQ(a.value("other"), 3);
    EXPECT_EQ(*a.file(), home.configHome() / "Hivelo/defaults.json");
    EXPECT_EQ(modeOf(*a.file()), 0600u);
    ASSERT_TRUE(a.remove("other"));
    EXPECT_FALSE(b.value("other"));
}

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

TEST(Sha256, MatchesKnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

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
    const auto first = moveAside(file, "refused", now);
    EXPECT_EQ(first.filename(), "state.json.refused-20260301T091542Z");
    EXPECT_EQ(readFile(first), "first");
    EXPECT_EQ(modeOf(first), 0600u) << "it was refused for being open to others";
    EXPECT_FALSE(std::filesystem::exists(file));

    platform::testing::writeTextFile(file, "second");
    const auto second = moveAside(file, "refused", now);
    EXPECT_EQ(second.filename(), "state.json.refused-20260301T091542Z-1");
    EXPECT_EQ(readFile(first), "first");

    // A link is moved itself; what it points at stays as it was.
    platform::testing::writeTextFile(dir / "target", "target");
    ::chmod((dir / "target").c_str(), 0644);
    std::filesystem::create_symlink(dir / "target", file);
    const auto link = moveAside(file, "refused", now);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(modeOf(dir / "target"), 0644u);

    EXPECT_THROW(moveAside(dir / "missing", "refused", now), std::system_error);
}

TEST(Files, StaleTemporaryFilesOfOneTargetAreRemoved) {
    TempDir dir;
    const auto file = dir / "frozen.json";
    writeFileAtomically(file, "[]");
    for (const char* name : {".frozen.json.tmp-A", ".frozen.json.tmp-B", ".other.json.tmp-C", "frozen.json.tmp-D"})
        platform::testing::writeTextFile(dir / name, "x");
    EXPECT_EQ(removeStaleTemporaryFiles(file), 2);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"frozen.json", ".other.json.tmp-C", "frozen.json.tmp-D"}));
}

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

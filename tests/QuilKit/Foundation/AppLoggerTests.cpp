/*
 * Tests the app logger from end to end. Each entry becomes one sorted, compact JSON line in a
 * per-app file and one journal message, with the message redacted first. The file rotates into
 * numbered copies once it reaches its byte threshold, and recentEntries and exportPlainText read
 * the entries back with a level filter. LoggerTest gives each logger a temporary folder and routes
 * the journal to a fake, so both outputs can be compared. Other tests cover the shared registry,
 * folder and file modes, planted links, unwritable folders, two processes writing and rotating one
 * file, and opening the folder through xdg-open.
 */
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "platform/provider.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <numeric>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quil;
namespace fs = std::filesystem;
using platform::JournalPriority;
using platform::testing::FakeJournal;
using platform::testing::ScopedHome;
using platform::testing::TempDir;

// environ is passed to posix_spawn so the helpers inherit this process's environment.
extern char** environ;

namespace {

// lstat reads the path itself, not a link's target, and the mask keeps the permission, setuid,
// setgid and sticky bits.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Splits on line feeds, drops empty lines and keeps a last line that has no final line feed;
// "a\n\nb" gives two lines.
std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::string text = platform::testing::readTextFile(file);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A file of `size` bytes, so a test can put the log right below or at its threshold.
void fillFile(const fs::path& file, std::size_t size) {
    fs::create_directories(file.parent_path());
    platform::testing::writeTextFile(file, std::string(size, 'x'));
}

// A complete entry with every key the decoder requires. Only level, message and timestamp vary, so
// tests can write log files by hand.
std::string entryLine(const char* level, const char* message, const char* timestamp = "2026-03-01T09:15:42.120Z") {
    return fmt::format(
        R"({{"build":"7","category":"cat","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","level":"{}","message":"{}","timestamp":"{}","version":"2.0.0"}})",
        level, message, timestamp);
}

class LoggerTest : public ::testing::Test {
protected:
    // Defaults to 4096 bytes per file and 5 rotations under the temporary folder's logs directory,
    // with version 1.4.2 and build 42.
    std::unique_ptr<QuilAppLogger> makeLogger(std::uint64_t maxFileBytes = 4096, int maxRotatedFiles = 5,
                                              const std::string& name = "My App") {
        return std::make_unique<QuilAppLogger>(name, dir / "logs", maxFileBytes, maxRotatedFiles,
                                               [] { return QuilAppVersion{"1.4.2", "42"}; });
    }

    TempDir dir;
    FakeJournal journal;
    // Declared after journal, so the override is torn down before the fake it points to.
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
};

}  // namespace

TEST_F(LoggerTest, WritesOneSortedCompactJsonLinePerEntry) {
    auto logger = makeLogger();
    // The file name is the app name lower-cased with its space turned into a hyphen: My App gives
    // my-app.log.
    EXPECT_EQ(logger->currentLogFileURL(), dir / "logs" / "my-app.log");
    logger->info("copied /usr/bin/top \"as is\"\n\ttab é", "lifecycle");

    auto text = platform::testing::readTextFile(logger->currentLogFileURL());
    // Keys in sorted order and an upper-case version-4 UUID as id. Slashes, quotes, line feeds and
    // tabs are escaped while é stays as it is, and the timestamp carries milliseconds in UTC.
    std::regex shape(
        R"(\{"build":"42","category":"lifecycle","id":"[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}",)"
        R"("level":"info","message":"copied \\/usr\\/bin\\/top \\"as is\\"\\n\\ttab é",)"
        R"("timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","version":"1\.4\.2"\}\n)");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;

    // Reading back undoes the escaping and returns the exact message.
    auto entries = logger->recentEntries(10, QuilLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "copied /usr/bin/top \"as is\"\n\ttab é");
    EXPECT_EQ(entries[0].version, "1.4.2");
    EXPECT_EQ(entries[0].build, "42");
}

TEST_F(LoggerTest, EachLevelReachesTheJournalAndTheFile) {
    auto logger = makeLogger();
    logger->debug("d", "one");
    logger->info("i", "two");
    logger->warn("w", "three");
    logger->error("e", "four");

    using E = FakeJournal::Entry;
    // warn reaches the journal at error priority, like error. Each journal message is the category
    // in brackets followed by the text.
    EXPECT_EQ(journal.entries(), (std::vector<E>{{"com.nivaro.my-app", JournalPriority::debug, "[one] d"},
                                                 {"com.nivaro.my-app", JournalPriority::info, "[two] i"},
                                                 {"com.nivaro.my-app", JournalPriority::error, "[three] w"},
                                                 {"com.nivaro.my-app", JournalPriority::error, "[four] e"}}));
    auto entries = logger->recentEntries(10, QuilLogLevel::debug);
    ASSERT_EQ(entries.size(), 4u);
    // recentEntries is newest first, so the error comes first and the debug entry last.
    EXPECT_EQ(entries[0].level, QuilLogLevel::error);
    EXPECT_EQ(entries[0].category, "four");
    EXPECT_EQ(entries[3].level, QuilLogLevel::debug);
    EXPECT_EQ(entries[3].message, "d");
    std::set<std::string> ids;
    for (const auto& e : entries) ids.insert(e.id);
    // Each entry gets an id of its own.
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(LoggerTest, LevelsAndEntryDecoding) {
    std::vector<std::string> raws, labels;
    for (auto level : kAllQuilLogLevels) {
        raws.emplace_back(rawValue(level));
        labels.push_back(label(level));
    }
    EXPECT_EQ(raws, (std::vector<std::string>{"debug", "info", "warn", "error"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"DEBUG", "INFO", "WARN", "ERROR"}));
    // Levels compare in order of severity, which the minimum level filter relies on.
    EXPECT_LT(QuilLogLevel::debug, QuilLogLevel::info);
    EXPECT_LT(QuilLogLevel::warn, QuilLogLevel::error);
    // An unknown level name is rejected rather than mapped to some level.
    EXPECT_ANY_THROW(nlohmann::json("fatal").get<QuilLogLevel>());

    auto good = nlohmann::json::parse(entryLine("warn", "m"));
    EXPECT_EQ(QuilLogEntry::fromJson(good).level, QuilLogLevel::warn);
    // Removing any one of the seven keys makes decoding throw, so none of them has a default.
    for (const char* key : {"build", "category", "id", "level", "message", "timestamp", "version"}) {
        auto missing = good;
        missing.erase(key);
        EXPECT_ANY_THROW(QuilLogEntry::fromJson(missing)) << key;
    }
}

// 100 bytes is raised to 4096 and zero rotations to one. The constructor creates no folder, so the
// folder first appears on a write.
TEST_F(LoggerTest, InitialiserClampsAndCreatesNothing) {
    auto logger = makeLogger(100, 0);
    EXPECT_EQ(logger->maxFileBytes(), 4096u);
    EXPECT_EQ(logger->maxRotatedFiles(), 1);
    EXPECT_FALSE(fs::exists(dir / "logs"));
}

TEST(LoggerPaths, DefaultFolderIsPerExactApplicationName) {
    ScopedHome home;
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride(journal);
    auto provider = [] { return QuilAppVersion{"1", "1"}; };
    // Without a folder, each logger uses one under the data home named by the exact app name,
    // while the file name is lower-cased in both.
    QuilAppLogger upper("Hivelo", std::nullopt, 2'097'152, 5, provider);
    QuilAppLogger lower("hivelo", std::nullopt, 2'097'152, 5, provider);
    EXPECT_EQ(upper.currentLogFileURL(), home.dataHome() / "Nivaro" / "Hivelo" / "logs" / "hivelo.log");
    EXPECT_EQ(lower.currentLogFileURL(), home.dataHome() / "Nivaro" / "hivelo" / "logs" / "hivelo.log");
    upper.info("from Hivelo", "c");
    lower.info("from hivelo", "c");
    // The folders differ only by case, and each logger reads back only its own entry.
    EXPECT_EQ(upper.recentEntries(5, QuilLogLevel::debug).at(0).message, "from Hivelo");
    EXPECT_EQ(lower.recentEntries(5, QuilLogLevel::debug).at(0).message, "from hivelo");
    EXPECT_EQ(journal.entries().at(0).identifier, "com.nivaro.hivelo");
}

// The registry lives for the whole process, so these names are used by this test alone.
TEST(LoggerRegistry, OneLoggerPerExactNameWithTheSharedDefaults) {
    ScopedHome home;
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride(journal);

    // shared keys its registry by exact name. The same name returns the first instance with its
    // first provider, and a name differing only in case gets another instance.
    auto& first = QuilAppLogger::shared("Registry Probe", [] { return QuilAppVersion{"3.0.0", "300"}; });
    auto& again = QuilAppLogger::shared("Registry Probe", [] { return QuilAppVersion{"9.9.9", "999"}; });
    auto& otherCase = QuilAppLogger::shared("registry probe");
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first, &otherCase);
    // Shared loggers use 2'097'152 bytes, two mebibytes, and 5 rotations.
    EXPECT_EQ(first.maxFileBytes(), 2'097'152u);
    EXPECT_EQ(first.maxRotatedFiles(), 5);
    EXPECT_EQ(first.logDirectoryURL(), home.dataHome() / "Nivaro" / "Registry Probe" / "logs");
    EXPECT_EQ(otherCase.logDirectoryURL(), home.dataHome() / "Nivaro" / "registry probe" / "logs");
    EXPECT_EQ(first.currentLogFileURL().filename(), "registry-probe.log");
    // Both names give the same file name, but the folders differ, so the two files stay apart.
    EXPECT_EQ(otherCase.currentLogFileURL().filename(), "registry-probe.log");

    again.info("m", "c");
    otherCase.info("m", "c");
    auto kept = first.recentEntries(1, QuilLogLevel::debug).at(0);
    EXPECT_EQ(kept.version + "#" + kept.build, "3.0.0#300");  // the second provider was ignored
    auto own = otherCase.recentEntries(1, QuilLogLevel::debug).at(0);
    // Without a provider, the version and build come from the build's version and build-number
    // macros.
    EXPECT_EQ(own.version + "#" + own.build, std::string(HIVELO_VERSION) + "#" + HIVELO_BUILD_NUMBER);
}

TEST(LoggerRegistry, SharedLoggerRotatesOnceTheFileReachesTwoMebibytes) {
    ScopedHome home;
    FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride(journal);
    auto& logger = QuilAppLogger::shared("Threshold Probe");
    ASSERT_EQ(logger.maxFileBytes(), 2'097'152u);
    const fs::path current = logger.currentLogFileURL();
    const fs::path rotated = current.string() + ".1";

    // One byte under the threshold, so this entry goes into the current file and takes it past
    // 2'097'152.
    fillFile(current, 2'097'151);
    logger.info("below", "c");
    EXPECT_FALSE(fs::exists(rotated));
    EXPECT_GT(fs::file_size(current), 2'097'152u);  // a file may pass the threshold by one entry

    // The file is now over the threshold, so this write first moves it to .1 and starts a fresh
    // file holding one line.
    logger.info("after", "c");
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_EQ(linesOf(current).size(), 1u);
    EXPECT_EQ(logger.recentEntries(5, QuilLogLevel::debug).at(0).message, "after");
}

TEST_F(LoggerTest, RotatesAtExactlyTheThresholdAndNotOneByteBelow) {
    struct Case {
        std::size_t size;
        bool rotates;
    } cases[] = {{4095, false}, {4096, true}, {5000, true}};
    for (const auto& c : cases) {
        TempDir folder;
        QuilAppLogger logger("Edge", folder.path(), 4096, 5, [] { return QuilAppVersion{"1", "1"}; });
        fillFile(logger.currentLogFileURL(), c.size);
        logger.info("next", "c");
        const fs::path first = logger.currentLogFileURL().string() + ".1";
        EXPECT_EQ(fs::exists(first), c.rotates) << c.size;
        if (c.rotates) {
            // The rotated file is the old file unchanged, at the size it was filled to.
            EXPECT_EQ(fs::file_size(first), c.size);
            EXPECT_EQ(linesOf(logger.currentLogFileURL()).size(), 1u);
        }
    }
}

TEST_F(LoggerTest, KeepsTheNewestRotationsInOrder) {
    auto logger = makeLogger(4096, 3);
    const std::string padding(150, 'p');
    // Each line is a few hundred bytes of JSON around the 150-character padding, so 200 lines fill
    // many 4096-byte files while only three rotations are kept.
    for (int i = 0; i < 200; ++i) logger->info(fmt::format("{} {}", i, padding), "c");

    const fs::path current = logger->currentLogFileURL();
    // With maxRotatedFiles at 3, a fourth copy is never left behind.
    EXPECT_FALSE(fs::exists(current.string() + ".4"));
    // ".3" oldest ... ".1" newest, then the current file: one unbroken run of numbers ending at 199.
    std::vector<int> numbers;
    for (const fs::path& file : {fs::path(current.string() + ".3"), fs::path(current.string() + ".2"),
                                 fs::path(current.string() + ".1"), current}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        if (file != current) {
            // A rotated file was at or over the threshold when it was moved.
            EXPECT_GE(fs::file_size(file), 4096u) << file;
        }
        for (const auto& line : linesOf(file)) {
            auto entry = QuilLogEntry::fromJson(nlohmann::json::parse(line));
            // The message begins with the line number, which stoi reads up to the space.
            numbers.push_back(std::stoi(entry.message));
        }
    }
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 199);
    // Consecutive numbers across the files show that no line was dropped or reordered by rotation.
    for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << i;
    // A current file holds fewer than twenty of these lines, so a first number below 180 shows the
    // rotated files contributed.
    EXPECT_LT(numbers.front(), 180);  // more than the current file's worth was kept
}

TEST_F(LoggerTest, OneRotatedFileReplacesTheOldRotation) {
    auto logger = makeLogger(4096, 1);
    const fs::path current = logger->currentLogFileURL();
    // A stale .1 exists beforehand; with one rotation allowed it is overwritten by the full file.
    platform::testing::writeTextFile(current.string() + ".1", "old rotation\n");
    fillFile(current, 4096);
    logger->info("fresh", "c");
    // The new .1 is the 4096 filler bytes, not the old rotation.
    EXPECT_EQ(platform::testing::readTextFile(current.string() + ".1"), std::string(4096, 'x'));
    EXPECT_FALSE(fs::exists(current.string() + ".2"));
    EXPECT_EQ(logger->recentEntries(5, QuilLogLevel::debug).size(), 1u);
}

TEST(LoggerRedaction, FourPasses) {
    // long8 is exactly the bearer minimum and google16 exactly the Google minimum, so dropping one
    // character, as substr(1) does, falls just under it.
    const std::string long8 = "abcdefgh", google16 = "0123456789abcDEF";
    struct Case {
        std::string in, out;
    } cases[] = {
        // Bearer credentials: 8 token characters or more.
        {"Authorization: Bearer " + long8, "Authorization: Bearer [REDACTED]"},
        {"bearer\t\tab.c_d-9XYZ rest", "bearer\t\t[REDACTED] rest"},
        {"BEARER 12345678!", "BEARER [REDACTED]!"},
        {"Bearer abcdefg", "Bearer abcdefg"},
        {"Bearer: abcdefghij", "Bearer: abcdefghij"},
        // OpenAI keys: "sk-" and at least 10 characters, whole words only.
        {"key sk-abcdefghij end", "key [REDACTED_KEY] end"},
        {"key sk-abc_DEF-123456789,", "key [REDACTED_KEY],"},
        {"key sk-abcdefghi end", "key sk-abcdefghi end"},
        {"xsk-abcdefghijkl", "xsk-abcdefghijkl"},
        {"\xC3\xA9sk-abcdefghijkl", "\xC3\xA9sk-abcdefghijkl"},  // é is a letter: no word boundary
        {"(sk-abcdefghij-)", "([REDACTED_KEY]-)"},
        {"SK-abcdefghijkl", "SK-abcdefghijkl"},
        // Google keys: "AIza" and at least 16 characters.
        {"k=AIza" + google16, "k=[REDACTED_KEY]"},
        {"k AIza" + google16.substr(1), "k AIza" + google16.substr(1)},
        {"AIza" + google16 + "_-xyz", "[REDACTED_KEY]"},
        // Named secrets: the value up to white space, comma, semicolon or a quote.
        {"password=hunter2, next", "password=[REDACTED], next"},
        {"access_token : abc123;x", "access_token : [REDACTED];x"},
        {"Secret= s3cr3t\"more", "Secret= [REDACTED]\"more"},
        {"apikey=1 API_KEY:2 api-key = 3 TOKEN:'q'", "apikey=[REDACTED] API_KEY:[REDACTED] api-key = [REDACTED] TOKEN:'q'"},
        {"tokens=5 token rest", "tokens=5 token rest"},
        // The passes run in order over each other's output.
        {"api_key=sk-abcdefghijklmn", "api_key=[REDACTED]"},
        {"nothing secret here", "nothing secret here"},
    };
    // Each input goes through redactSecrets alone, with no logger involved.
    for (const auto& c : cases) EXPECT_EQ(QuilAppLogger::redactSecrets(c.in), c.out) << c.in;
}

TEST(LoggerRedaction, VeryLongValuesAreHandled) {
    // A 200'000-character run checks that long values are handled; text with no secret comes back
    // at its full length.
    const std::string run(200'000, 'a');
    EXPECT_EQ(QuilAppLogger::redactSecrets("token=" + run + " tail"), "token=[REDACTED] tail");
    EXPECT_EQ(QuilAppLogger::redactSecrets("Bearer " + run), "Bearer [REDACTED]");
    EXPECT_EQ(QuilAppLogger::redactSecrets("sk-" + run), "[REDACTED_KEY]");
    EXPECT_EQ(QuilAppLogger::redactSecrets(run).size(), run.size());
}

TEST_F(LoggerTest, TheMessageIsRedactedBeforeBothWritesAndTheCategoryWrittenAsGiven) {
    auto logger = makeLogger();
    // A secret appears in both the message and the category, and only the message is redacted.
    logger->warn("login with password=hunter2", "auth token=abc");
    auto entry = logger->recentEntries(1, QuilLogLevel::debug).at(0);
    EXPECT_EQ(entry.message, "login with password=[REDACTED]");
    EXPECT_EQ(entry.category, "auth token=abc");
    EXPECT_EQ(journal.entries().at(0).message, "[auth token=abc] login with password=[REDACTED]");
    // The raw file holds no trace of the password.
    EXPECT_EQ(platform::testing::readTextFile(logger->currentLogFileURL()).find("hunter2"), std::string::npos);
}

TEST_F(LoggerTest, RecentEntriesFiltersNewestFirstAndSkipsBadLines) {
    auto logger = makeLogger();
    // Bad JSON, an unknown level, an empty line and an entry missing keys are each skipped. The
    // last line has no line feed and still counts.
    platform::testing::writeTextFile(logger->currentLogFileURL(),
                                     entryLine("info", "one") + "\n" + "not json\n" + entryLine("fatal", "bad") +
                                         "\n\n" + entryLine("error", "two") + "\n" +
                                         R"({"level":"warn","message":"no other keys"})" + "\n" +
                                         entryLine("debug", "three"));  // no final line feed
    auto messages = [&](int limit, QuilLogLevel minimum) {
        std::vector<std::string> out;
        for (const auto& e : logger->recentEntries(limit, minimum)) out.push_back(e.message);
        return out;
    };
    EXPECT_EQ(messages(10, QuilLogLevel::debug), (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(messages(2, QuilLogLevel::debug), (std::vector<std::string>{"three", "two"}));
    EXPECT_EQ(messages(10, QuilLogLevel::info), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(messages(10, QuilLogLevel::error), (std::vector<std::string>{"two"}));
    // A limit of zero returns nothing.
    EXPECT_TRUE(messages(0, QuilLogLevel::debug).empty());

    // Invalid UTF-8 anywhere makes the whole file unreadable, so even the good first line is not
    // returned.
    platform::testing::writeTextFile(logger->currentLogFileURL(), entryLine("info", "one") + "\n\xFF\xFE\n");
    EXPECT_TRUE(logger->recentEntries(10, QuilLogLevel::debug).empty());  // not UTF-8 as a whole
    // clear removes the file, and reading a missing file gives an empty list.
    logger->clear();
    EXPECT_TRUE(logger->recentEntries(10, QuilLogLevel::debug).empty());
}

TEST_F(LoggerTest, RecentEntriesWithTheScreensLimit) {
    auto logger = makeLogger(10'000'000);
    const QuilLogLevel cycle[] = {QuilLogLevel::debug, QuilLogLevel::info, QuilLogLevel::warn, QuilLogLevel::error};
    // The levels cycle in fours, so i % 4 == 3 is error and i % 4 == 2 is warn.
    for (int i = 0; i < 400; ++i) logger->log(cycle[i % 4], "c", fmt::format("{}", i));
    // With warn as the minimum, 200 of the 400 entries qualify, and the limit of 120 cuts them.
    auto entries = logger->recentEntries(120, QuilLogLevel::warn);
    ASSERT_EQ(entries.size(), 120u);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Newest first: 399 (error), 398 (warn), 395, 394, ...
        int expected = 399 - static_cast<int>(k / 2) * 4 - static_cast<int>(k % 2);
        EXPECT_EQ(entries[k].message, fmt::format("{}", expected)) << k;
        EXPECT_GE(entries[k].level, QuilLogLevel::warn);
    }
}

TEST_F(LoggerTest, ExportPlainTextOldestFirst) {
    auto logger = makeLogger();
    platform::testing::writeTextFile(logger->currentLogFileURL(),
                                     entryLine("info", "first", "2026-03-01T09:15:42.120Z") + "\n" +
                                         entryLine("debug", "hidden", "2026-03-01T09:15:43.000Z") + "\n" +
                                         entryLine("error", "second", "2026-03-01T09:15:44.500Z") + "\n");
    // Export is oldest first and filtered by level, with lines joined and no final line feed. Each
    // line holds the timestamp, the label, v version#build, the category and the message.
    EXPECT_EQ(logger->exportPlainText(10, QuilLogLevel::info),
              "[2026-03-01T09:15:42.120Z] [INFO] [v2.0.0#7] [cat] first\n"
              "[2026-03-01T09:15:44.500Z] [ERROR] [v2.0.0#7] [cat] second");
    // The limit keeps the newest entries, here only the error.
    EXPECT_EQ(logger->exportPlainText(1, QuilLogLevel::info), "[2026-03-01T09:15:44.500Z] [ERROR] [v2.0.0#7] [cat] second");
    logger->clear();
    // An empty log exports as an empty string.
    EXPECT_EQ(logger->exportPlainText(10, QuilLogLevel::debug), "");
}

TEST_F(LoggerTest, ClearDeletesTheCurrentAndRotatedFilesOnly) {
    auto logger = makeLogger(4096, 2);
    const std::string current = logger->currentLogFileURL().string();
    // .3 lies beyond maxRotatedFiles of 2, and .bak is not a numbered rotation.
    for (const std::string& f : {current, current + ".1", current + ".2", current + ".3", current + ".bak"})
        platform::testing::writeTextFile(f, "x\n");
    logger->clear();
    EXPECT_FALSE(fs::exists(current));
    EXPECT_FALSE(fs::exists(current + ".1"));
    EXPECT_FALSE(fs::exists(current + ".2"));
    EXPECT_TRUE(fs::exists(current + ".3"));  // beyond maxRotatedFiles: not ours
    EXPECT_TRUE(fs::exists(current + ".bak"));
    // After clear, a write starts a new current file.
    logger->info("again", "c");
    EXPECT_EQ(logger->recentEntries(5, QuilLogLevel::debug).size(), 1u);
}

TEST_F(LoggerTest, PrivateFolderAndFileModes) {
    QuilAppLogger logger("Modes", dir / "a" / "b" / "logs", 4096, 2, [] { return QuilAppVersion{"1", "1"}; });
    // With a zero umask, created files and folders take exactly the modes the logger asks for.
    mode_t previous = ::umask(0);  // the modes must not come from the umask
    logger.info("one", "c");
    ::umask(previous);
    // Every folder the logger creates, not only the last one, is private.
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a" / "b" / "logs"), 0700u);
    EXPECT_EQ(modeOf(logger.currentLogFileURL()), 0600u);

    // Filling to the threshold makes the next write rotate, so both the moved file and the new one
    // can be checked.
    fillFile(logger.currentLogFileURL(), 4096);
    ::chmod(logger.currentLogFileURL().c_str(), 0600);
    logger.info("two", "c");
    EXPECT_EQ(modeOf(logger.currentLogFileURL()), 0600u);
    EXPECT_EQ(modeOf(logger.currentLogFileURL().string() + ".1"), 0600u);
}

TEST_F(LoggerTest, UnwritableFolderReportsEachFailedWriteOnceAndStillReachesTheJournal) {
    platform::testing::writeTextFile(dir / "plain-file", "");
    // The folder path runs through a plain file, so creating the folder and every write fail.
    QuilAppLogger logger("Blocked", dir / "plain-file" / "logs", 4096, 5, [] { return QuilAppVersion{"1", "1"}; });
    ::testing::internal::CaptureStderr();
    logger.error("first", "c");
    logger.error("second", "c");
    std::string err = ::testing::internal::GetCapturedStderr();

    // Each failed write is reported as one line naming the app, and the captured output must be
    // those lines and nothing else.
    std::regex line(R"(\[QuilAppLogger:Blocked\] write failed: [^\n]+\n)");
    std::vector<std::string> reported;
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it) reported.push_back(it->str());
    EXPECT_EQ(reported.size(), 2u) << err;
    EXPECT_EQ(std::accumulate(reported.begin(), reported.end(), std::string()), err);
    // The journal still gets both entries, though the file gets none.
    EXPECT_EQ(journal.entries().size(), 2u);
    EXPECT_EQ(journal.entries().at(1).message, "[c] second");
    EXPECT_TRUE(logger.recentEntries(5, QuilLogLevel::debug).empty());
}

TEST_F(LoggerTest, DoesNotFollowALinkPlantedAsTheLogFile) {
    auto logger = makeLogger();
    fs::create_directories(logger->logDirectoryURL());
    platform::testing::writeTextFile(dir / "elsewhere", "untouched");
    // The log file's name is a link to another file, so the write must refuse it instead of
    // appending to the target.
    fs::create_symlink(dir / "elsewhere", logger->currentLogFileURL());
    ::testing::internal::CaptureStderr();
    logger->info("m", "c");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("write failed"), std::string::npos) << err;
    // The link's target is left unchanged.
    EXPECT_EQ(platform::testing::readTextFile(dir / "elsewhere"), "untouched");
}

namespace {

// Starts `count` log helpers at once (they wait for end of input on stdin) and waits for them.
void runLogHelpersTogether(const fs::path& folder, std::uint64_t maxFileBytes, int maxRotatedFiles,
                           const std::vector<std::string>& tags, int linesEach) {
    // The pipe is a gate: each helper reads stdin from its read end, and the helpers see end of
    // input and start together only once the parent closes both ends.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    const std::string helper = std::string(TEST_HELPERS_DIR) + "/quil_log_lines";
    for (const auto& tag : tags) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, gate[0], STDIN_FILENO);
        // Each child closes its copy of the write end; a child still holding it open would never
        // see end of input.
        posix_spawn_file_actions_addclose(&actions, gate[1]);
        std::vector<std::string> args = {helper,
                                         folder.string(),
                                         "Hivelo",
                                         fmt::format("{}", linesEach),
                                         fmt::format("{}", maxFileBytes),
                                         fmt::format("{}", maxRotatedFiles),
                                         tag};
        std::vector<char*> argv;
        // posix_spawn takes a null-terminated array of mutable char pointers into args, which
        // stays alive until the call returns.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << helper;
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // end of input: every helper starts now
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Each helper must exit normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Every line of the current and rotated files must decode; returns the messages.
std::vector<std::string> allLoggedMessages(const fs::path& folder, int maxRotatedFiles, int& filesSeen) {
    std::vector<std::string> messages;
    filesSeen = 0;
    // The helpers log under an app name whose file is hivelo.log.
    const std::string current = (folder / "hivelo.log").string();
    // i == 0 is the current file, and 1 through maxRotatedFiles are the rotations.
    for (int i = 0; i <= maxRotatedFiles; ++i) {
        fs::path file = i == 0 ? fs::path(current) : fs::path(fmt::format("{}.{}", current, i));
        if (!fs::exists(file)) continue;
        ++filesSeen;
        std::string text = platform::testing::readTextFile(file);
        // Each file ends on a line feed, so no write was cut off mid-line.
        EXPECT_TRUE(text.empty() || text.back() == '\n') << file;
        for (const auto& line : linesOf(file)) {
            // Parsing without exceptions lets a broken line be reported and skipped while the
            // count checks still run on the rest.
            auto json = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(json.is_discarded()) << "broken line in " << file << ": " << line;
            if (json.is_discarded()) continue;
            messages.push_back(QuilLogEntry::fromJson(json).message);
        }
    }
    return messages;
}

void expectEveryLineOnce(const std::vector<std::string>& messages, const std::vector<std::string>& tags,
                         int linesEach) {
    std::set<std::string> unique(messages.begin(), messages.end());
    // The total equals tags times lines with no duplicates, so together with the membership check
    // every line appears exactly once.
    EXPECT_EQ(messages.size(), tags.size() * static_cast<std::size_t>(linesEach));
    EXPECT_EQ(unique.size(), messages.size());
    for (const auto& tag : tags)
        for (int i = 0; i < linesEach; ++i)
            if (!unique.count(fmt::format("{} {}", tag, i))) {
                ADD_FAILURE() << "lost: " << tag << " " << i;
                // Stops at the first lost line so a bad run does not flood the output.
                return;
            }
}

}  // namespace

TEST(LoggerProcesses, TwoProcessesAppendToOneFileWithoutLosingLines) {
    TempDir dir;
    const std::vector<std::string> tags = {"A", "B"};
    // 2'097'152 bytes is far more than 2000 lines take, so everything stays in one file.
    runLogHelpersTogether(dir.path(), 2'097'152, 5, tags, 1000);
    int files = 0;
    auto messages = allLoggedMessages(dir.path(), 5, files);
    EXPECT_EQ(files, 1);  // well below the threshold: no rotation
    expectEveryLineOnce(messages, tags, 1000);
}

TEST(LoggerProcesses, TwoProcessesRotatingTogetherLoseNoLines) {
    TempDir dir;
    const std::vector<std::string> tags = {"A", "B"};
    // About fifty rotations while both are writing, all of them kept.
    runLogHelpersTogether(dir.path(), 8192, 80, tags, 1000);
    int files = 0;
    auto messages = allLoggedMessages(dir.path(), 80, files);
    // 8192-byte files and 2000 lines of a few hundred bytes each rotate many times, and more than
    // 25 files show rotations ran while both helpers wrote.
    EXPECT_GT(files, 25);
    // The rotations stayed below 80, so none was dropped for lack of room and every line can still
    // be found.
    EXPECT_FALSE(fs::exists(dir / "hivelo.log.80"));
    expectEveryLineOnce(messages, tags, 1000);
}

TEST_F(LoggerTest, RevealOpensTheFolderWithoutWaitingForTheFileManager) {
    // A stand-in xdg-open that records its arguments and its pid, then stays running.
    const fs::path tools = dir / "tools";
    const fs::path opened = dir / "opened";
    // The script writes its pid and arguments to a temporary file and renames it, so the test
    // never reads a half-written record. It then execs sleep, so the same pid keeps running.
    platform::testing::writeTextFile(tools / "xdg-open", fmt::format("#!/bin/sh\n"
                                                                      "printf '%s\\n' $$ \"$@\" > '{0}.tmp'\n"
                                                                      "/bin/mv '{0}.tmp' '{0}'\n"
                                                                      "exec /bin/sleep 30\n",
                                                                      opened.string()));
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);
    // PATH holds only the tools folder, so the recording script is the xdg-open that is found.
    platform::testing::ScopedEnv path("PATH", tools.string());

    auto logger = makeLogger();
    logger->revealInFinder();
    EXPECT_EQ(modeOf(logger->logDirectoryURL()), 0700u);  // created when missing
    // Polls up to 500 times 10 ms, five seconds, for the record to appear.
    for (int i = 0; i < 500 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto lines = linesOf(opened);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], logger->logDirectoryURL().string());
    const pid_t pid = std::stoi(lines[0]);
    // kill with signal 0 only checks that the process still exists.
    EXPECT_EQ(::kill(pid, 0), 0);  // revealInFinder returned while the file manager still runs

    // Destroying the logger ends the launch that is still running, so the pid is gone afterwards.
    logger.reset();  // stops the launch it still owns
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(LoggerTest, RevealWithoutXdgOpenStartsNothing) {
    const fs::path tools = dir / "tools";
    fs::create_directories(tools);
    platform::testing::ScopedEnv path("PATH", tools.string());
    auto logger = makeLogger();
    logger->revealInFinder();
    // With no xdg-open on PATH, the folder is still created and the call returns without throwing.
    EXPECT_TRUE(fs::is_directory(logger->logDirectoryURL()));
}

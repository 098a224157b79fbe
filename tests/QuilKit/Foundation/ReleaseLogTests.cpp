#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilReleaseLog.h"
#include "platform/json.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using platform::testing::TempDir;
using platform::testing::writeTextFile;
using quil::QuilLanguage;
using quil::QuilReleaseLogReader;
using quil::QuilReleaseLogRecord;

namespace {

const std::filesystem::path kMixed = std::filesystem::path(TEST_FIXTURES_DIR) / "release-log" / "mixed-apps.jsonl";

std::vector<std::string> versions(const std::vector<QuilReleaseLogRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.app + " " + r.toVersion);
    return out;
}

QuilReleaseLogRecord decoded(const char* line) {
    auto json = platform::json::parse(line);
    EXPECT_TRUE(json) << line;
    auto record = json ? QuilReleaseLogRecord::fromJson(*json) : std::nullopt;
    EXPECT_TRUE(record) << line;
    return record.value_or(QuilReleaseLogRecord{});
}

}  // namespace

TEST(ReleaseLog, LoadKeepsOneApplicationNewestFirstAndSkipsBadLines) {
    // The fixture mixes the four good records with lines of every kind the reader must skip:
    // a build given as text, a cut-off object, a list, a number among the details, a null
    // translation, a Boolean build, a build beyond 64 bits, a numeric app and plain text.
    EXPECT_EQ(versions(QuilReleaseLogReader::load(kMixed, "hivelo")),
              (std::vector<std::string>{"hivelo 1.1.0", "HIVELO 1.0.1", "Hivelo 1.0.0"}));
    EXPECT_EQ(versions(QuilReleaseLogReader::load(kMixed, "HiVeLo")),
              (std::vector<std::string>{"hivelo 1.1.0", "HIVELO 1.0.1", "Hivelo 1.0.0"}));
    EXPECT_EQ(versions(QuilReleaseLogReader::load(kMixed)),
              (std::vector<std::string>{"hivelo 1.1.0", "HIVELO 1.0.1", "Telmar 2.0.0", "Hivelo 1.0.0"}));
    EXPECT_TRUE(QuilReleaseLogReader::load(kMixed, "varnok").empty());
}

TEST(ReleaseLog, EveryKeyDecodesIntoItsField) {
    auto records = QuilReleaseLogReader::load(kMixed, "hivelo");
    ASSERT_EQ(records.size(), 3u);
    const QuilReleaseLogRecord first{"2026-03-01T09:15:42Z",
                                     "Hivelo",
                                     "0.9.0",
                                     "1.0.0",
                                     90,
                                     100,
                                     "major",
                                     "Added",
                                     "First release",
                                     {"Freezer", "Offload"},
                                     {{"en", "First release"}, {"tr", "İlk sürüm"}},
                                     {{"tr", {"Dondurucu", "Boşaltma"}}},
                                     "abc1234"};
    EXPECT_EQ(records[2], first);
    // Null keys take the defaults.
    EXPECT_EQ(records[0].section, "Changed");
    EXPECT_EQ(records[0].gitCommit, "");
    EXPECT_EQ(records[0].toBuild, 110);
}

TEST(ReleaseLog, EmptyObjectTakesEveryDefault) {
    auto r = decoded("{}");
    EXPECT_EQ(r, QuilReleaseLogRecord{});
    EXPECT_EQ(r.fromVersion, "0.0.0");
    EXPECT_EQ(r.toVersion, "1.0.0");
    EXPECT_EQ(r.fromBuild, 0);
    EXPECT_EQ(r.toBuild, 100);
    EXPECT_EQ(r.bumpKind, "patch");
    EXPECT_EQ(r.section, "Changed");
    EXPECT_EQ(r.id(), "--1.0.0-100");
    // Free text in bumpKind is kept, unknown keys are ignored.
    auto odd = decoded(R"({"bumpKind":"hotfix","timestamp":"yesterday","extra":[1,2]})");
    EXPECT_EQ(odd.bumpKind, "hotfix");
    EXPECT_EQ(odd.timestamp, "yesterday");
}

TEST(ReleaseLog, EncodingWritesAllThirteenKeysAndRoundTrips) {
    QuilReleaseLogRecord r;
    auto json = r.toJson();
    EXPECT_EQ(json.size(), 13u);
    for (const char* key : {"timestamp", "app", "fromVersion", "toVersion", "fromBuild", "toBuild", "bumpKind", "section",
                            "summary", "details", "summary_i18n", "details_i18n", "gitCommit"})
        EXPECT_TRUE(json.contains(key)) << key;

    r = decoded(R"({"app":"Hivelo","summary_i18n":{"tr":"Özet"},"details_i18n":{"de":["Eins"]},"toBuild":-3})");
    EXPECT_EQ(QuilReleaseLogRecord::fromJson(r.toJson()), r);
}

TEST(ReleaseLog, UnreadableFilesGiveNoRecords) {
    TempDir dir;
    EXPECT_TRUE(QuilReleaseLogReader::load(dir / "missing.jsonl").empty());
    EXPECT_TRUE(QuilReleaseLogReader::load(dir.path()).empty());

    writeTextFile(dir / "empty.jsonl", "");
    EXPECT_TRUE(QuilReleaseLogReader::load(dir / "empty.jsonl").empty());

    // A file that is not UTF-8 is not read at all, even where single lines would decode.
    writeTextFile(dir / "latin1.jsonl", "{\"app\":\"Hivelo\"}\n{\"app\":\"Hivelo\",\"summary\":\"caf\xE9\"}\n");
    EXPECT_TRUE(QuilReleaseLogReader::load(dir / "latin1.jsonl").empty());

    // Without a trailing line feed, with CR LF endings.
    writeTextFile(dir / "crlf.jsonl", "{\"toVersion\":\"1.0.0\"}\r\n{\"toVersion\":\"1.0.1\"}");
    EXPECT_EQ(versions(QuilReleaseLogReader::load(dir / "crlf.jsonl")), (std::vector<std::string>{" 1.0.1", " 1.0.0"}));
}

TEST(ReleaseLog, LoadBundledReadsTheResourcesFolder) {
    TempDir dir;
    EXPECT_TRUE(QuilReleaseLogReader::loadBundled("hivelo", dir.path()).empty());
    EXPECT_TRUE(QuilReleaseLogReader::loadBundled("hivelo", std::nullopt).empty());
    std::filesystem::copy_file(kMixed, dir / "release-log.jsonl");
    EXPECT_EQ(QuilReleaseLogReader::loadBundled("telmar", dir.path()).size(), 1u);
}

TEST(ReleaseLog, ShippedReleaseLogDecodesLineByLine) {
    // Run from the build tree, the resources folder is the source tree's resources/.
    auto shippedFile = std::filesystem::path(HIVELO_SOURCE_DIR) / "resources" / "release-log.jsonl";
    std::string text = platform::testing::readTextFile(shippedFile);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        ++lines;
        auto json = platform::json::parse(line);
        ASSERT_TRUE(json && QuilReleaseLogRecord::fromJson(*json)) << line;
    }
    auto shipped = QuilReleaseLogReader::loadBundled("hivelo");
    ASSERT_EQ(shipped.size(), lines);
    const auto& first = shipped.back();
    EXPECT_EQ(first.toVersion, "1.0.0");
    EXPECT_FALSE(first.localizedSummary(QuilLanguage::tr).empty());
    EXPECT_NE(first.localizedSummary(QuilLanguage::tr), first.localizedSummary(QuilLanguage::en));
    EXPECT_EQ(first.localizedDetails(QuilLanguage::tr).size(), first.localizedDetails(QuilLanguage::en).size());
}

TEST(ReleaseLog, LocalizedSummaryAndDetailsFallBackInOrder) {
    struct Case {
        const char* summaryI18n;
        QuilLanguage language;
        const char* expected;
    } cases[] = {
        {R"({"pt-PT":"PT","pt-BR":"BR","en":"EN"})", QuilLanguage::ptPT, "PT"},
        {R"({"pt-BR":"BR","en":"EN"})", QuilLanguage::ptPT, "BR"},
        {R"({"pt-PT":"","pt-BR":"BR","en":"EN"})", QuilLanguage::ptPT, "BR"},  // empty is passed over
        {R"({"en":"EN"})", QuilLanguage::ptPT, "EN"},
        {R"({"pt-PT":"PT","en":"EN"})", QuilLanguage::ptBR, "EN"},  // no fallback the other way
        {R"({"zh-Hans":"HANS","en":"EN"})", QuilLanguage::zhHant, "HANS"},
        {R"({"pt-BR":"BR","en":"EN"})", QuilLanguage::es, "EN"},
        {R"({"tr":"TR","en":"EN"})", QuilLanguage::tr, "TR"},
        {R"({"en":""})", QuilLanguage::de, "plain"},
        {R"({})", QuilLanguage::en, "plain"},
    };
    for (const auto& c : cases) {
        QuilReleaseLogRecord r;
        r.summary = "plain";
        r.summaryI18n = nlohmann::json::parse(c.summaryI18n).get<std::map<std::string, std::string>>();
        EXPECT_EQ(r.localizedSummary(c.language), c.expected) << c.summaryI18n << " " << quil::rawValue(c.language);
    }

    QuilReleaseLogRecord r;
    r.details = {"plain"};
    r.detailsI18n = {{"pt-PT", {}}, {"pt-BR", {"BR one", "BR two"}}, {"en", {"EN"}}, {"de", {}}};
    EXPECT_EQ(r.localizedDetails(QuilLanguage::ptPT), (std::vector<std::string>{"BR one", "BR two"}));
    EXPECT_EQ(r.localizedDetails(QuilLanguage::de), (std::vector<std::string>{"EN"}));
    r.detailsI18n.erase("en");
    EXPECT_EQ(r.localizedDetails(QuilLanguage::fr), (std::vector<std::string>{"plain"}));
}

TEST(ReleaseLog, IdAndShortDate) {
    QuilReleaseLogRecord r;
    r.timestamp = "2026-03-01T09:15:42Z";
    r.app = "Hivelo";
    r.toVersion = "1.2.0";
    r.toBuild = 120;
    EXPECT_EQ(r.id(), "2026-03-01T09:15:42Z-Hivelo-1.2.0-120");
    EXPECT_EQ(r.shortDate(), "2026-03-01");
    r.timestamp = "2026-03";
    EXPECT_EQ(r.shortDate(), "2026-03");
    // Characters, not bytes: a multi-byte letter is never cut in half.
    r.timestamp = "çççççççççççç";
    EXPECT_EQ(r.shortDate(), "çççççççççç");
}

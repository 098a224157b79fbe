/*
 * Tests the account token file: a JSON object whose member for the current gateway ("account-token
 * " plus the gateway URL) holds the token, with an optional legacy copy in a second folder. Saving
 * trims the token, keeps the other members, and writes indented, key-sorted JSON with owner-only
 * modes. It updates the legacy file only when that file already exists. Reading prefers the
 * primary file, clearing removes only this gateway's member, and a world-writable folder is
 * refused. The tests also check that no temporary file is left behind and that two processes
 * saving at once lose no entry.
 */
#include "CreditsTestSupport.h"
#include "platform/child_process.h"
#include "platform/json.h"
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quil;
using credits_test::CreditsTest;
using nlohmann::json;
using platform::testing::readTextFile;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;

namespace {

// Key of the token for the default gateway; tokens for other gateways sit beside it under keys
// that carry their own URLs.
constexpr const char* kKey = "account-token https://api.nivaro.app";

// Sets the process umask for one scope and restores the previous one, so the mode checks do not
// depend on the runner's umask.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Permission bits of the path itself, special bits included; lstat does not follow a symlink.
mode_t modeOf(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

json fileJson(const fs::path& file) { return json::parse(readTextFile(file)); }

// Every name in the folder, so a left-over temporary file shows.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class AccountTokenFileTest : public CreditsTest {
protected:
    fs::path primaryFolder() const { return folder / "nivaro"; }
    fs::path legacyFolder() const { return folder / "kestrin"; }
    fs::path primary() const { return primaryFolder() / "account.json"; }
    fs::path legacy() const { return legacyFolder() / "account.json"; }
    // Initialized after the CreditsTest base, so folder is already set when both paths are built.
    QuilCreditsAccountManager manager{primaryFolder(), legacyFolder()};
};

TEST_F(AccountTokenFileTest, SavingKeepsOtherMembersAndWritesSortedPrettyJson) {
    // Existing members, another gateway's token among them, must survive; "\n tok-1 \r\n" must be
    // stored as "tok-1".
    writeTextFile(primary(), R"({"zeta":"kept","account-token https://other.example":"t0"})");
    ASSERT_TRUE(manager.saveToken("\n tok-1 \r\n"));
    const json expected = {{"zeta", "kept"}, {"account-token https://other.example", "t0"}, {kKey, "tok-1"}};
    EXPECT_EQ(fileJson(primary()), expected);
    // A byte-for-byte match with a two-space-indented dump, whose object keys come out in sorted
    // order.
    EXPECT_EQ(readTextFile(primary()), expected.dump(2));
    EXPECT_EQ(manager.savedToken(), "tok-1");
}

TEST_F(AccountTokenFileTest, ModesUnderAUsualUmask) {
    // Under umask 022 a plainly created folder would be 0755 and the file 0644, so 0700 and 0600
    // show that the modes are set explicitly.
    ScopedUmask mask(022);
    ASSERT_TRUE(manager.saveToken("tok"));
    EXPECT_EQ(modeOf(primaryFolder()), 0700);
    EXPECT_EQ(modeOf(primary()), 0600);

    // A folder that was there keeps the mode its owner gave it; the file is still private.
    fs::create_directories(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(0755));
    QuilCreditsAccountManager inShared(folder / "shared");
    ASSERT_TRUE(inShared.saveToken("tok"));
    EXPECT_EQ(modeOf(folder / "shared"), 0755);
    EXPECT_EQ(modeOf(folder / "shared" / "account.json"), 0600);
}

TEST_F(AccountTokenFileTest, BlankTokenWritesNothing) {
    fs::create_directories(legacyFolder());
    writeTextFile(legacy(), "{}");
    // An all-blank token returns false before any folder is made, and the legacy file stays
    // byte-for-byte the same.
    EXPECT_FALSE(manager.saveToken(" \n\t"));
    EXPECT_FALSE(fs::exists(primaryFolder()));
    EXPECT_EQ(readTextFile(legacy()), "{}");
}

TEST_F(AccountTokenFileTest, LegacyFileIsUpdatedOnlyWhenItExists) {
    ASSERT_TRUE(manager.saveToken("tok-1"));
    // A missing legacy file is not created by saving.
    EXPECT_FALSE(fs::exists(legacyFolder()));

    writeTextFile(legacy(), R"({"kestrin-setting":"x"})");
    ASSERT_TRUE(manager.saveToken("\ntok-2\n"));
    EXPECT_EQ(fileJson(legacy()), (json{{"kestrin-setting", "x"}, {kKey, "tok-2"}}));
    EXPECT_EQ(fileJson(primary())[kKey], "tok-2");
}

TEST_F(AccountTokenFileTest, ReadOrderWithTheLegacyFile) {
    struct Row {
        const char* name;
        std::optional<std::string> primary, legacy;
        std::optional<std::string> expected;
    };
    const std::string legacyToken = std::string(R"({")") + kKey + R"(":"legacy-tok"})";
    // A primary value counts only if it trims to non-empty and the file decodes as an object of
    // strings. A number member or text that does not parse makes the read fall through to the
    // legacy file. A token kept for another gateway is never returned.
    const Row rows[] = {
        {"primary first", std::string(R"({")") + kKey + R"(":" primary-tok\n"})", legacyToken, "primary-tok"},
        {"blank primary value", std::string(R"({")") + kKey + R"(":"  "})", legacyToken, "legacy-tok"},
        {"primary with a number member", std::string(R"({"n":1,")") + kKey + R"(":"p"})", legacyToken, "legacy-tok"},
        {"primary not JSON", "{", legacyToken, "legacy-tok"},
        {"no primary file", std::nullopt, legacyToken, "legacy-tok"},
        {"another gateway only", R"({"account-token https://gw.example":"x"})", std::nullopt, std::nullopt},
        {"no files", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both folders are wiped for each row, so no file carries over from the previous case.
        fs::remove_all(primaryFolder());
        fs::remove_all(legacyFolder());
        if (row.primary) writeTextFile(primary(), *row.primary);
        if (row.legacy) writeTextFile(legacy(), *row.legacy);
        EXPECT_EQ(manager.savedToken(), row.expected);
    }
}

TEST_F(AccountTokenFileTest, UndecodableFileIsReplacedWholeOnSave) {
    // A number member keeps the file from decoding as strings, so saving replaces it with just the
    // token instead of merging.
    writeTextFile(primary(), R"({"count":3,"other":"x"})");
    ASSERT_TRUE(manager.saveToken("tok"));
    EXPECT_EQ(fileJson(primary()), (json{{kKey, "tok"}}));
}

TEST_F(AccountTokenFileTest, TokensAreKeptPerGateway) {
    ASSERT_TRUE(manager.saveToken("first"));
    // Changing the gateway setting changes the key. The first token is hidden but stays in the
    // file, and the second is stored under its own key.
    platform::UserDefaults::standard().set(QuilCreditsAccountManager::gatewayURLDefaultsKey, "https://gw2.example");
    EXPECT_EQ(manager.savedToken(), std::nullopt);
    EXPECT_EQ(fileJson(primary())[kKey], "first");
    ASSERT_TRUE(manager.saveToken("second"));
    EXPECT_EQ(manager.savedToken(), "second");
    EXPECT_EQ(fileJson(primary())[kKey], "first");
}

TEST_F(AccountTokenFileTest, ClearingRemovesOnlyThisGatewaysToken) {
    writeTextFile(legacy(), std::string(R"({"other":"o",")") + kKey + R"(":"t"})");
    ASSERT_TRUE(manager.saveToken("t"));
    // Clearing removes the member from both files and keeps the other legacy members; the emptied
    // primary file stays as an empty object.
    EXPECT_TRUE(manager.clearLocalToken());
    EXPECT_EQ(fileJson(primary()), json::object());
    EXPECT_EQ(fileJson(legacy()), (json{{"other", "o"}}));
    EXPECT_EQ(manager.savedToken(), std::nullopt);

    // A file without the token, or one that is no token file, is left exactly as it is.
    writeTextFile(primary(), R"({"b":"1",  "a":"2"})");
    writeTextFile(legacy(), R"({"n":1})");
    EXPECT_TRUE(manager.clearLocalToken());
    // Unchanged bytes, spacing included, show the file is not rewritten when there is nothing to
    // remove.
    EXPECT_EQ(readTextFile(primary()), R"({"b":"1",  "a":"2"})");
    EXPECT_EQ(readTextFile(legacy()), R"({"n":1})");
}

TEST_F(AccountTokenFileTest, WorldWritableFolderIsNotUsed) {
    fs::create_directories(primaryFolder());
    fs::permissions(primaryFolder(), fs::perms(0777));
    // A file someone else could have planted there is not read either.
    writeTextFile(primary(), std::string(R"({")") + kKey + R"(":"planted"})");
    fs::permissions(primary(), fs::perms(0600));
    // With a 0777 folder, reading, saving and clearing all refuse. The planted token is neither
    // returned nor replaced, and no lock or temporary file appears beside it.
    EXPECT_EQ(manager.savedToken(), std::nullopt);
    EXPECT_FALSE(manager.saveToken("tok"));
    EXPECT_EQ(fileJson(primary())[kKey], "planted");
    EXPECT_FALSE(manager.clearLocalToken());
    EXPECT_EQ(namesIn(primaryFolder()), std::set<std::string>{"account.json"});
}

TEST_F(AccountTokenFileTest, NoTemporaryFileIsLeftAfterAnyOutcome) {
    ASSERT_TRUE(manager.saveToken("tok"));
    ASSERT_TRUE(manager.clearLocalToken());
    // The lock file next to the token file is expected to stay; only temporary files must be gone.
    EXPECT_EQ(namesIn(primaryFolder()), (std::set<std::string>{"account.json", "account.json.lock"}));

    // The replacement itself fails: the token file's name is taken by a folder.
    fs::remove(primary());
    // A folder at the token file's path makes the final replacement fail; saveToken returns false
    // and the listing is unchanged.
    fs::create_directories(primary() / "inside");
    EXPECT_FALSE(manager.saveToken("tok"));
    EXPECT_EQ(namesIn(primaryFolder()), (std::set<std::string>{"account.json", "account.json.lock"}));

    // The folder cannot be made: its name is taken by a file.
    QuilCreditsAccountManager blocked(primary() / "inside" / "file" / "sub");
    writeTextFile(primary() / "inside" / "file", "x");
    EXPECT_FALSE(blocked.saveToken("tok"));
    EXPECT_EQ(namesIn(primary() / "inside"), std::set<std::string>{"file"});
}

// Two helper processes each save kPerWriter tokens under gateways of their own into the same
// folder. Every key written by either process must be in the final file.
TEST_F(AccountTokenFileTest, TwoProgramsSavingAtOnceLoseNothing) {
    constexpr int kPerWriter = 40;
    const fs::path helper = fs::path(TEST_HELPERS_DIR) / "account_token_writer";
    std::vector<std::unique_ptr<platform::ChildProcess>> writers;
    for (const char* tag : {"a", "b"}) {
        writers.push_back(std::make_unique<platform::ChildProcess>(platform::SpawnOptions{
            helper, {primaryFolder().string(), std::to_string(kPerWriter), tag}, std::nullopt, std::nullopt}));
        ASSERT_TRUE(writers.back()->launch());
    }
    for (auto& writer : writers) {
        std::string output;
        // Output is gathered only to show it when a helper exits badly.
        auto status = writer->readUntilExit([&](auto, std::string_view bytes, bool) { output += bytes; });
        EXPECT_TRUE(status.exited && status.code == 0) << output;
    }
    const json members = fileJson(primary());
    for (const char* tag : {"a", "b"})
        for (int i = 0; i < kPerWriter; ++i) {
            const std::string gateway = "https://gw-" + std::string(tag) + "-" + std::to_string(i) + ".example";
            EXPECT_EQ(members.value("account-token " + gateway, ""), "tok-" + std::string(tag) + "-" + std::to_string(i));
        }
    // Exactly 2 × 40 = 80 members: none lost and none extra.
    EXPECT_EQ(members.size(), 2u * kPerWriter);
}

}  // namespace

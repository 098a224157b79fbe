#include "Platform/testing/fake_secret_store.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Services/QuilKeychainStore.h"
#include "platform/paths.h"
#include "platform/provider.h"
#include "platform/tool_locator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace quil;
using platform::testing::FakeSecretStore;
using platform::testing::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSessionMarker = "HIVELO_KEYCHAIN_TEST_SESSION";

// Items of the pair in the keyring, asked of the Secret Service itself over the session bus.
int itemCount(const std::string& service, const std::string& account) {
    auto result = QuilProcessRunner::run("/usr/bin/busctl", {"--user", "call", "org.freedesktop.secrets",
                                                             "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                                             "SearchItems", "a{ss}", "2", "service", service, "account",
                                                             account});
    // "aoao <unlocked count> <paths...> <locked count> <paths...>"
    std::istringstream words(result.stdoutString());
    std::string signature;
    int unlocked = -1;
    words >> signature >> unlocked;
    return result.exitCode == 0 ? unlocked : -1;
}

// Runs one test of this program again inside a private session bus with an unlocked
// gnome-keyring, its keyring files in a folder of its own. Returns false (with the reason)
// when no such session can be started here.
bool runInKeyringSession(const std::string& testName, std::string& whyNot) {
    auto dbusRunSession = platform::tools::findOnSearchPath("dbus-run-session");
    auto keyringDaemon = platform::tools::findOnSearchPath("gnome-keyring-daemon");
    if (!dbusRunSession || !keyringDaemon || !fs::exists("/usr/bin/busctl")) {
        whyNot = "dbus-run-session, gnome-keyring-daemon or busctl is not installed";
        return false;
    }
    TempDir home;
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    // The daemon reads the login keyring's password from standard input and creates that
    // keyring unlocked; exit code 77 says it could not start.
    const std::string script = "printf hivelo-test | \"$0\" --unlock --components=secrets >/dev/null 2>&1 || exit 77\n"
                               "exec \"$1\" \"--gtest_filter=$2\"";
    auto result = QuilProcessRunner::run(
        *dbusRunSession,
        {"--", "/bin/sh", "-c", script, keyringDaemon->string(), platform::paths::executablePath().string(), testName},
        std::nullopt,
        std::map<std::string, std::string>{{kSessionMarker, "1"},
                                           {"HOME", home.path().string()},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()},
                                           {"XDG_RUNTIME_DIR", (home / "runtime").string()}},
        true);
    if (result.exitCode == 77) {
        whyNot = "gnome-keyring-daemon could not start: " + result.stderrString();
        return false;
    }
    EXPECT_EQ(result.exitCode, 0) << result.stdoutString() << result.stderrString();
    EXPECT_NE(result.stdoutString().find("[  PASSED  ] 1 test"), std::string::npos) << result.stdoutString();
    return true;
}

}  // namespace

TEST(KeychainLibsecret, SaveLoadReplaceAndDeleteInTheUsersKeyring) {
    if (!std::getenv(kSessionMarker)) {
        std::string whyNot;
        if (!runInKeyringSession("KeychainLibsecret.SaveLoadReplaceAndDeleteInTheUsersKeyring", whyNot))
            GTEST_SKIP() << whyNot;
        return;
    }
    // From here on this runs inside the private session.
    const std::string service = "com.nivaro.test.keychain";
    EXPECT_EQ(QuilKeychainStore::load(service, "ada"), std::nullopt);

    QuilKeychainStore::save("first secret", service, "ada");
    QuilKeychainStore::save("other account", service, "grace");
    QuilKeychainStore::save("other service", service + ".other", "ada");
    EXPECT_EQ(QuilKeychainStore::load(service, "ada"), "first secret");

    // Replaced in place: still one item, now with the second secret.
    QuilKeychainStore::save("şifre 🔑 ikinci", service, "ada");
    EXPECT_EQ(QuilKeychainStore::load(service, "ada"), "şifre 🔑 ikinci");
    EXPECT_EQ(itemCount(service, "ada"), 1);

    QuilKeychainStore::remove(service, "ada");
    EXPECT_EQ(QuilKeychainStore::load(service, "ada"), std::nullopt);
    EXPECT_EQ(itemCount(service, "ada"), 0);
    QuilKeychainStore::remove(service, "ada");  // nothing there: no error

    EXPECT_EQ(QuilKeychainStore::load(service, "grace"), "other account");
    EXPECT_EQ(QuilKeychainStore::load(service + ".other", "ada"), "other service");

    // Names the Secret Service cannot carry are refused, never sent.
    EXPECT_THROW(QuilKeychainStore::save("x", std::string("bad\0name", 8), "ada"), platform::SecretStoreError);
    EXPECT_THROW(QuilKeychainStore::save("x", "bad\xFFname", "ada"), platform::SecretStoreError);
}

TEST(KeychainStore, AFailedSaveKeepsTheOldSecret) {
    FakeSecretStore store;
    platform::ScopedOverride<platform::SecretStore> use(store);
    QuilKeychainStore::save("old", "svc", "acct");
    store.failNextStore(-128);
    try {
        QuilKeychainStore::save("new", "svc", "acct");
        ADD_FAILURE() << "saved";
    } catch (const platform::SecretStoreError& e) {
        EXPECT_EQ(e.code(), -128);
    }
    EXPECT_EQ(QuilKeychainStore::load("svc", "acct"), "old");
}

TEST(KeychainStore, LoadFoldsEveryFailureIntoNothingAndDeleteIgnoresThem) {
    FakeSecretStore store;
    platform::ScopedOverride<platform::SecretStore> use(store);
    QuilKeychainStore::save(std::string("\xC3\x28 not UTF-8"), "svc", "binary");
    EXPECT_EQ(QuilKeychainStore::load("svc", "binary"), std::nullopt);
    QuilKeychainStore::save("", "svc", "empty");
    EXPECT_EQ(QuilKeychainStore::load("svc", "empty"), "");

    store.setUnavailable(true);
    EXPECT_EQ(QuilKeychainStore::load("svc", "empty"), std::nullopt);
    EXPECT_NO_THROW(QuilKeychainStore::remove("svc", "empty"));
    EXPECT_THROW(QuilKeychainStore::save("x", "svc", "empty"), platform::SecretStoreError);
}

TEST(KeychainStore, SavesOfOnePairDoNotInterleave) {
    FakeSecretStore store;
    store.setStoreDuration(5ms);
    platform::ScopedOverride<platform::SecretStore> use(store);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([i] {
                for (int k = 0; k < 3; ++k) QuilKeychainStore::save("secret " + std::to_string(i), "svc", "acct");
            });
    }
    EXPECT_EQ(store.overlappingStores(), 0);
    EXPECT_EQ(store.items().size(), 1u);
}

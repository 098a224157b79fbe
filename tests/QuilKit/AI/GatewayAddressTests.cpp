#include "CreditsTestSupport.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "platform/paths.h"
#include "platform/user_defaults.h"

#include <gtest/gtest.h>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;
using M = QuilCreditsAccountManager;
namespace fs = std::filesystem;

namespace {

class GatewayAddressTest : public credits_test::CreditsTest {
protected:
    ScopedEnv noAccountVariable{"NIVARO_ACCOUNT_DIR", std::nullopt};
    ScopedEnv noLegacyVariable{"KESTRIN_ACCOUNT_DIR", std::nullopt};
};

TEST_F(GatewayAddressTest, GatewayCandidatesInOrderWithHttpsRequiredFromOutside) {
    struct Row {
        std::optional<std::string> override, environment, userDefault;
        std::string expected;
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, "https://api.nivaro.app"},
        {" https://a.example/gw// \n", "https://env.example", std::nullopt, "https://a.example/gw"},
        {" \t\n", "https://env.example//", std::nullopt, "https://env.example"},
        {"///", std::nullopt, "https://def.example", "https://def.example"},
        {std::nullopt, "", "https://def.example/", "https://def.example"},
        // From the environment or user defaults plain http reaches only this machine.
        {std::nullopt, "http://remote.example", "https://def.example", "https://def.example"},
        {std::nullopt, "http://127.0.0.1:9", std::nullopt, "http://127.0.0.1:9"},
        {std::nullopt, "http://LOCALHOST:8080/", std::nullopt, "http://LOCALHOST:8080"},
        {std::nullopt, "http://[::1]:80", std::nullopt, "http://[::1]:80"},
        {std::nullopt, "http://127.0.0.2", std::nullopt, "https://api.nivaro.app"},
        {std::nullopt, "https://user:secret@evil.example", std::nullopt, "https://api.nivaro.app"},
        {std::nullopt, "https://gw.example/?x=1", std::nullopt, "https://api.nivaro.app"},
        {std::nullopt, std::nullopt, "ftp://files.example", "https://api.nivaro.app"},
        {std::nullopt, std::nullopt, "gw.example", "https://api.nivaro.app"},
        // What a caller hands over in code is its own choice.
        {"http://remote.example", std::nullopt, std::nullopt, "http://remote.example"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.override.value_or("-") << " | " << row.environment.value_or("-")
                                          << " | " << row.userDefault.value_or("-"));
        ScopedEnv environment("NIVARO_API_URL", row.environment);
        if (row.userDefault)
            platform::UserDefaults::standard().set(M::gatewayURLDefaultsKey, *row.userDefault);
        else
            platform::UserDefaults::standard().remove(M::gatewayURLDefaultsKey);
        EXPECT_EQ(M::resolvedGatewayURL(row.override), row.expected);
    }
}

TEST_F(GatewayAddressTest, TokenKeyNamesTheResolvedGateway) {
    EXPECT_EQ(M(home.path() / "a").tokenKey(), "account-token https://api.nivaro.app");
    EXPECT_EQ(M(home.path() / "a", std::nullopt, "https://gw.example/").tokenKey(), "account-token https://gw.example");
}

TEST_F(GatewayAddressTest, AppHeaderNamesProgramVersionAndPlatform) {
    const std::string program = platform::paths::executablePath().filename().string();
    EXPECT_EQ(M::currentAppName(), program);
    EXPECT_EQ(M::currentAppHeader(), program + "/" + HIVELO_VERSION + " Linux");
}

TEST_F(GatewayAddressTest, PortalPagesFollowTheLanguage) {
    struct Row {
        std::string base;
        QuilLanguage language;
        std::optional<std::string> topUp, budgets;
    };
    const Row rows[] = {
        {"https://portal.example/", QuilLanguage::tr, "https://portal.example/kredi", "https://portal.example/kullanim"},
        {"https://portal.example", QuilLanguage::de, "https://portal.example/en/credits", "https://portal.example/en/usage"},
        {"https://portal.example/acc//", QuilLanguage::en, "https://portal.example/acc/en/credits",
         "https://portal.example/acc/en/usage"},
        {"not a portal", QuilLanguage::en, std::nullopt, std::nullopt},
        {"javascript:alert(1)", QuilLanguage::en, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base);
        EXPECT_EQ(M::topUpURL(row.base, row.language), row.topUp);
        EXPECT_EQ(M::budgetsURL(row.base, row.language), row.budgets);
    }
}

TEST_F(GatewayAddressTest, TokenFilePlacement) {
    const fs::path data = home.dataHome();
    struct Row {
        const char* name;
        std::optional<fs::path> accountDirectory, legacyDirectory;
        std::optional<std::string> nivaroVariable, kestrinVariable;
        fs::path primary;
        std::optional<fs::path> legacy;
    };
    const Row rows[] = {
        {"explicit folders", "/srv/a", "/srv/k", "/env/n", std::nullopt, "/srv/a/account.json", "/srv/k/account.json"},
        {"explicit folder alone", "/srv/a", std::nullopt, std::nullopt, std::nullopt, "/srv/a/account.json", std::nullopt},
        {"legacy folder alone is ignored", std::nullopt, "/srv/k", std::nullopt, std::nullopt,
         data / "Nivaro/account.json", data / "com.kestrin.kestrin/account.json"},
        {"Nivaro variable", std::nullopt, std::nullopt, "/env/n", "/env/k", "/env/n/account.json", std::nullopt},
        {"Kestrin variable", std::nullopt, std::nullopt, std::nullopt, "/env/k", "/env/k/account.json", std::nullopt},
        {"blank Nivaro variable does not fall through", std::nullopt, std::nullopt, " \n", "/env/k",
         data / "Nivaro/account.json", data / "com.kestrin.kestrin/account.json"},
        {"a leading blank stays", std::nullopt, std::nullopt, " /env/n", std::nullopt, " /env/n/account.json",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv nivaro("NIVARO_ACCOUNT_DIR", row.nivaroVariable);
        ScopedEnv kestrin("KESTRIN_ACCOUNT_DIR", row.kestrinVariable);
        const M manager(row.accountDirectory, row.legacyDirectory);
        EXPECT_EQ(manager.primaryAccountFile(), row.primary);
        EXPECT_EQ(manager.legacyKestrinAccountFile(), row.legacy);
    }
}

}  // namespace

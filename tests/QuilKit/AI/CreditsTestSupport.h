#pragma once
// Shared pieces of the credits tests: a private home (user defaults, logs, language), a token
// folder, and a gateway on 127.0.0.1.
#include "Platform/testing/fake_http_server.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace credits_test {

// A reply with this status and body, and nothing else.
inline platform::testing::FakeHttpServer::Reply reply(int status, std::string body = {}) {
    platform::testing::FakeHttpServer::Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// The header names of a recorded request, lower-cased.
inline std::set<std::string> headerNames(const platform::testing::FakeHttpServer::RecordedRequest& request) {
    std::set<std::string> names;
    for (const auto& h : request.headers) {
        std::string name = h.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
    }
    return names;
}

// The QuilCreditsError that `call` throws; fails the test when it throws none.
inline std::optional<quil::QuilCreditsError> creditsErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const quil::QuilCreditsError& error) {
        return error;
    }
    ADD_FAILURE() << "no QuilCreditsError was thrown";
    return std::nullopt;
}

// The process-wide logger keeps the folder it was made with; it is made in a folder that lasts
// as long as the process, so no test's home is brought back after its removal.
inline void keepSharedLoggerOutOfTestHomes() {
    static platform::testing::TempDir loggerHome;
    platform::testing::ScopedEnv data("XDG_DATA_HOME", loggerHome.path().string());
    quil::QuilAppLogger::shared(quil::QuilCreditsAccountManager::currentAppName());
}

// A private home, with the machine's journal kept out of the credits code's warnings.
class CreditsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { keepSharedLoggerOutOfTestHomes(); }
    void SetUp() override { quil::language::setCurrent(quil::QuilLanguage::en); }

    platform::testing::FakeJournal journal;
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
    platform::testing::ScopedHome home;
    platform::testing::ScopedEnv noGatewayVariable{"NIVARO_API_URL", std::nullopt};
    platform::testing::TempDir folder;
};

class GatewayTest : public CreditsTest {
protected:
    platform::testing::FakeHttpServer server;
    quil::QuilCreditsAccountManager manager{folder / "account", std::nullopt, server.baseURL()};

    std::filesystem::path tokenFile() const { return folder / "account" / "account.json"; }
    std::string tokenKey() const { return "account-token " + server.baseURL(); }
    nlohmann::json requestBody(std::size_t index = 0) const {
        return nlohmann::json::parse(server.requests().at(index).body);
    }
};

}  // namespace credits_test

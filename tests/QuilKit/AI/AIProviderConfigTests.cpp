/*
 * Checks the AI provider table (raw names, English and Turkish display names, default endpoints
 * and models), how a provider config fills in defaults, its strict JSON round trip, and the texts
 * and equality of client errors. The fixture gives each test a fresh home folder and unsets the
 * gateway variable, so defaults come from the built-in table. The credits test sets that variable
 * for one scope to show the endpoint is read again at each call. Language is switched process-wide
 * with language::setCurrent, so the order of checks inside the loop matters.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/AI/QuilAIClientError.h"
#include "QuilKit/AI/QuilAIConfig.h"
#include "QuilKit/AI/QuilAIProvider.h"
#include "platform/json.h"

#include <gtest/gtest.h>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;

namespace {

// Each test runs with its own home folder and with the gateway URL variable unset, so the credits
// endpoint starts at its built-in default.
class AIProviderTest : public ::testing::Test {
protected:
    ScopedHome home;
    ScopedEnv noGatewayVariable{"NIVARO_API_URL", std::nullopt};
};

TEST_F(AIProviderTest, EachProviderHasItsNamesEndpointAndModel) {
    struct Row {
        QuilAIProvider provider;
        std::string raw, en, tr, endpoint, model;
    };
    const Row rows[] = {
        {QuilAIProvider::ollamaLocal, "ollamaLocal", "Local Ollama (100% Offline)", "Yerel Ollama (%100 Çevrimdışı)",
         "http://127.0.0.1:11434/api/chat", "llama3.2"},
        {QuilAIProvider::openAI, "openAI", "OpenAI-Compatible (BYO Key)", "OpenAI Uyumlu (Kendi Anahtarın)",
         "https://api.openai.com/v1/chat/completions", "gpt-4o-mini"},
        {QuilAIProvider::nivaroCredits, "nivaroCredits", "Nivaro Credits (nivaro.app)", "Nivaro Kredisi (nivaro.app)",
         "https://api.nivaro.app/v1/ai/chat/completions", "nivaro-auto"},
    };
    // The rows must follow allCases order one for one; ASSERT stops the test here if the counts
    // differ, before the loop could index past either list.
    ASSERT_EQ(aiProvider::allCases().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(aiProvider::allCases()[i], row.provider);
        EXPECT_EQ(rawValue(row.provider), row.raw);
        EXPECT_EQ(aiProvider::fromRawValue(row.raw), row.provider);
        // setCurrent changes the language for the whole process, so each displayName check must
        // come right after the switch it depends on.
        language::setCurrent(QuilLanguage::en);
        EXPECT_EQ(aiProvider::displayName(row.provider), row.en);
        language::setCurrent(QuilLanguage::tr);
        EXPECT_EQ(aiProvider::displayName(row.provider), row.tr);
        EXPECT_EQ(aiProvider::defaultEndpoint(row.provider), row.endpoint);
        EXPECT_EQ(aiProvider::defaultModel(row.provider), row.model);
    }
    // Raw values match case-sensitively: "OpenAI" differs from "openAI" only by case and is
    // rejected, as is the empty string.
    EXPECT_EQ(aiProvider::fromRawValue("OpenAI"), std::nullopt);
    EXPECT_EQ(aiProvider::fromRawValue(""), std::nullopt);
}

TEST_F(AIProviderTest, CreditsEndpointFollowsTheGatewayAtEachRead) {
    // Built before the variable is set, to show that a config keeps the endpoint it got at
    // construction.
    const QuilAIConfig before(QuilAIProvider::nivaroCredits);
    // The value has surrounding blanks and a trailing slash; the expected URL shows both are
    // dropped and the path is joined with a single slash.
    ScopedEnv gateway("NIVARO_API_URL", " https://gw.example.test/ \n");
    EXPECT_EQ(aiProvider::defaultEndpoint(QuilAIProvider::nivaroCredits),
              "https://gw.example.test/v1/ai/chat/completions");
    EXPECT_EQ(QuilAIConfig(QuilAIProvider::nivaroCredits).endpointURL, "https://gw.example.test/v1/ai/chat/completions");
    EXPECT_EQ(before.endpointURL, "https://api.nivaro.app/v1/ai/chat/completions");  // a made config keeps its own
}

TEST_F(AIProviderTest, OnlyAnAbsentEndpointOrModelTakesTheDefault) {
    EXPECT_EQ(QuilAIConfig(QuilAIProvider::ollamaLocal), QuilAIConfig(QuilAIProvider::ollamaLocal,
                                                                      "http://127.0.0.1:11434/api/chat", "llama3.2"));
    // An empty endpoint and a blank model are kept as given; only omitted arguments take the
    // provider's defaults.
    const QuilAIConfig blank(QuilAIProvider::openAI, "", " ");
    EXPECT_EQ(blank.endpointURL, "");
    EXPECT_EQ(blank.model, " ");
    EXPECT_NE(blank, QuilAIConfig(QuilAIProvider::openAI));
}

TEST(AIConfigCoding, EncodesInFieldOrderAndDecodesStrictly) {
    const QuilAIConfig config(QuilAIProvider::openAI, "https://llm.example/v1/chat/completions", "m-1");
    // Members come out as provider, endpointURL, model, which is not key-sorted order, and with no
    // spaces.
    EXPECT_EQ(config.toJson().dump(),
              R"({"provider":"openAI","endpointURL":"https://llm.example/v1/chat/completions","model":"m-1"})");
    EXPECT_EQ(QuilAIConfig::fromJson(nlohmann::json::parse(config.toJson().dump())), config);

    // fromJson must throw DecodeError for each of these. Every member is required and must be a
    // string, the provider must equal a raw value exactly, and a top-level array is refused.
    const char* rejected[] = {
        R"({"provider":"openAI","endpointURL":"e"})",                     // no model
        R"({"provider":"openAI","endpointURL":null,"model":"m"})",        // null
        R"({"provider":"openAI","endpointURL":"e","model":7})",           // another type
        R"({"provider":"OpenAI","endpointURL":"e","model":"m"})",         // provider in another case
        R"({"provider":"lmStudio","endpointURL":"e","model":"m"})",       // unknown provider
        R"({"provider":1,"endpointURL":"e","model":"m"})",
        R"(["openAI","e","m"])",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_THROW(QuilAIConfig::fromJson(nlohmann::json::parse(text)), platform::json::DecodeError);
    }
}

TEST(AIClientErrorText, MessagesInEnglishAndTurkish) {
    using E = QuilAIClientError;
    // Shared tails of the budget message; each expected text puts the app name in front, or a
    // default subject when the name is absent or blank.
    const std::string usageEN = " reached its Nivaro credit spending limit. Increase or remove the limit from the Credits "
                                "menu or nivaro.app/en/usage, or switch to your own API key / local Ollama.";
    const std::string usageTR = " için belirlediğiniz Nivaro kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                                "menüsünden veya nivaro.app/kullanim sayfasından limiti artırabilir ya da kendi API "
                                "anahtarınıza / yerel Ollama'ya geçebilirsiniz.";
    const std::string creditsEN = "Insufficient Nivaro Credits. Top up at nivaro.app/en/credits or switch to your own "
                                  "API key / local Ollama.";
    const std::string creditsTR = "Nivaro Krediniz yetersiz. nivaro.app/kredi üzerinden kredi yükleyebilir veya kendi "
                                  "API anahtarınıza / yerel Ollama'ya geçebilirsiniz.";
    struct Row {
        E error;
        std::string en, tr;
    };
    // A detail is trimmed, and if nothing remains (absent, "\n", "  \t") no suffix is added.
    // Otherwise it is appended in parentheses, so " low \n" gives " (low)". The HTTP message keeps
    // its text untrimmed.
    const Row rows[] = {
        {E::invalidEndpoint(), "Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi."},
        {E::missingAPIKey(), "API key or Nivaro credit token is required for this provider.",
         "Bu sağlayıcı için API anahtarı veya Nivaro kredi jetonu gereklidir."},
        {E::emptyResponse(), "Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü."},
        {E::insufficientCredits(std::nullopt), creditsEN, creditsTR},
        {E::insufficientCredits("\n"), creditsEN, creditsTR},
        {E::insufficientCredits(" low \n"), creditsEN + " (low)", creditsTR + " (low)"},
        {E::appBudgetExceeded(std::nullopt, std::nullopt), "This app" + usageEN, "Bu uygulama" + usageTR},
        {E::appBudgetExceeded("  \t", std::nullopt), "This app" + usageEN, "Bu uygulama" + usageTR},
        {E::appBudgetExceeded(" Hivelo\n", "  cap 5 "), "Hivelo" + usageEN + " (cap 5)", "Hivelo" + usageTR + " (cap 5)"},
        {E::httpError(503, " Busy "), "HTTP 503:  Busy ", "HTTP 503:  Busy "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.en);
        EXPECT_EQ(row.error.localizedDescription(QuilLanguage::en), row.en);
        EXPECT_EQ(row.error.localizedDescription(QuilLanguage::tr), row.tr);
        // what() returns the English text whatever the current language is.
        EXPECT_STREQ(row.error.what(), row.en.c_str());
    }
    // A language with no texts of its own, here de, still yields the HTTP text.
    EXPECT_EQ(E::httpError(503, "x").localizedDescription(QuilLanguage::de), "HTTP 503: x");
}

TEST(AIClientErrorText, EqualityTellsAbsentFromEmpty) {
    using E = QuilAIClientError;
    // Absent and empty details compare unequal, although a blank detail adds nothing to the
    // message.
    EXPECT_NE(E::insufficientCredits(std::nullopt), E::insufficientCredits(""));
    EXPECT_EQ(E::appBudgetExceeded("a", std::nullopt), E::appBudgetExceeded("a", std::nullopt));
    // The two optionals are compared by position, so swapping name and detail gives a different
    // error.
    EXPECT_NE(E::appBudgetExceeded("a", std::nullopt), E::appBudgetExceeded(std::nullopt, "a"));
    EXPECT_NE(E::httpError(500, "x"), E::httpError(502, "x"));
}

}  // namespace

#pragma once
// Shared pieces of the chat client tests: a client over a fake server that stands for Ollama,
// an OpenAI-compatible endpoint and the credits gateway at once, with a recording billing sink.
#include "CreditsTestSupport.h"
#include "QuilKit/AI/QuilAIClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ai_chat_test {

// The QuilAIClientError that `call` throws; fails the test when it throws none.
inline std::optional<quil::QuilAIClientError> clientErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const quil::QuilAIClientError& error) {
        return error;
    }
    ADD_FAILURE() << "no QuilAIClientError was thrown";
    return std::nullopt;
}

// Every piece of the stream; rethrows the error it ends with.
inline std::vector<std::string> pieces(quil::QuilAIChatStream stream) {
    std::vector<std::string> all;
    while (auto piece = stream.next()) all.push_back(std::move(*piece));
    return all;
}

inline std::string collect(quil::QuilAIChatStream stream) {
    std::string text;
    for (auto& piece : pieces(std::move(stream))) text += piece;
    return text;
}

class ChatClientTest : public credits_test::GatewayTest {
protected:
    std::mutex billingMutex;
    std::vector<quil::QuilAIBillingBalance> billed;
    quil::QuilAIClient client{nullptr, manager, [this](std::optional<double> usd, std::optional<double> credits) {
                                  std::lock_guard lock(billingMutex);
                                  billed.push_back({usd, credits});
                              }};

    std::vector<quil::QuilAIBillingBalance> billing() {
        std::lock_guard lock(billingMutex);
        return billed;
    }

    // Each provider's usual path on the fake server.
    quil::QuilAIConfig config(quil::QuilAIProvider provider) const {
        switch (provider) {
            case quil::QuilAIProvider::ollamaLocal: return quil::QuilAIConfig(provider, server.url("/api/chat"));
            case quil::QuilAIProvider::openAI: return quil::QuilAIConfig(provider, server.url("/v1/chat/completions"));
            case quil::QuilAIProvider::nivaroCredits:
                return quil::QuilAIConfig(provider, server.url("/v1/ai/chat/completions"));
        }
        return quil::QuilAIConfig(provider);
    }
};

}  // namespace ai_chat_test

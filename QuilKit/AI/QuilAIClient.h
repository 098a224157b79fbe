#pragma once
// One chat turn (a system prompt and a user prompt) sent to a local Ollama server, an
// OpenAI-compatible endpoint or the credits gateway, answered whole or as a stream of pieces.
// A credits reply may carry the account's balance; the client hands it to its billing sink and
// never to any store directly.
//
// A plain value, usable from any thread; it holds no lock and no mutable state. Copies share the
// HTTP client and the account manager, which must outlive the client and its streams.
#include "QuilKit/AI/QuilAIChatStream.h"
#include "QuilKit/AI/QuilAIClientError.h"
#include "QuilKit/AI/QuilAIConfig.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "platform/http_client.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quil {

// The spendable balance a credits reply reports; either figure may be missing.
struct QuilAIBillingBalance {
    std::optional<double> availableUSD;
    std::optional<double> creditsAvailable;

    bool hasAny() const { return availableUSD.has_value() || creditsAvailable.has_value(); }
    bool operator==(const QuilAIBillingBalance&) const = default;
};

class QuilAIClient {
public:
    // Receives the balance of a credits reply on the calling (or producer) thread.
    using BillingSink = std::function<void(std::optional<double> availableUSD, std::optional<double> creditsAvailable)>;

    // The longest stretch without a byte on the wire; the whole exchange has no limit of its
    // own, a caller ends it with its stop token.
    static constexpr std::chrono::seconds plainIdleTimeout{90};
    static constexpr std::chrono::seconds streamingIdleTimeout{180};
    // A failed streaming reply is read this far for its error.
    static constexpr std::size_t streamingErrorBodyLimit = 8192;
    // A streamed line longer than this ends the stream (platform::http::HttpError responseTooLarge).
    static constexpr std::size_t maxStreamLineBytes = std::size_t{1} << 20;
    // User-perceived characters of an error message.
    static constexpr std::size_t maxErrorMessageCharacters = 300;

    // `session`: none for the process-wide HTTP client at the time of each request.
    // `onBillingUpdate`: none for the process-wide default sink (see setDefaultBillingSink).
    QuilAIClient(platform::http::HttpClient* session, QuilCreditsAccountManager& accountManager,
                 BillingSink onBillingUpdate);

    // One plain request; returns the reply text, trimmed. `apiKey` is the user's own key for
    // openAI, an explicit account token for nivaroCredits, ignored for ollamaLocal.
    // Throws QuilAIClientError, platform::http::HttpError, or the JSON library's error when a
    // prompt cannot be serialised.
    std::string complete(std::string_view systemPrompt, std::string_view userPrompt, const QuilAIConfig& config,
                         const std::optional<std::string>& apiKey, std::stop_token stop = {}) const;

    // The streaming form: returns at once; every failure, building the request included, arrives
    // as the stream's error. A normal end without any text is emptyResponse; an error object
    // inside a successful stream ends it with httpError.
    QuilAIChatStream completeStreaming(std::string_view systemPrompt, std::string_view userPrompt,
                                       const QuilAIConfig& config, const std::optional<std::string>& apiKey) const;

    // The error for a failed status and its body: 402 is appBudgetExceeded or insufficientCredits,
    // every other status httpError with a message of at most 300 characters.
    static QuilAIClientError parseHTTPError(int statusCode, std::string_view data);

    // The balance of a credits reply: the body's "nivaro_billing" figures first, then the headers
    // "X-Nivaro-Available-Usd" and "X-Nivaro-Credits-Available", figure by figure. Only finite
    // numbers count.
    static QuilAIBillingBalance extractBillingBalance(const platform::http::Response* http,
                                                      const nlohmann::json* jsonObject);

    // Where balances go from clients made without a sink of their own; the shared credits store
    // puts itself here when it is made. None drops them.
    static void setDefaultBillingSink(BillingSink sink);

private:
    platform::http::Request buildRequest(std::string_view systemPrompt, std::string_view userPrompt,
                                         const QuilAIConfig& config, const std::optional<std::string>& apiKey,
                                         bool stream) const;
    void notifyBillingUpdate(const QuilAIBillingBalance& balance) const;
    void produceStream(const std::string& systemPrompt, const std::string& userPrompt, const QuilAIConfig& config,
                       const std::optional<std::string>& apiKey, std::stop_token stop,
                       QuilAIChatStream::Writer& out) const;
    platform::http::HttpClient& client() const;

    platform::http::HttpClient* session_;
    QuilCreditsAccountManager* accountManager_;
    BillingSink onBillingUpdate_;
};

}  // namespace quil

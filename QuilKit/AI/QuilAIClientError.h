#pragma once
// Every failure the chat client reports. Messages are resolved when asked, in the current
// interface language unless another is named.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <exception>
#include <optional>
#include <string>

namespace quil {

class QuilAIClientError : public std::exception {
public:
    enum class Case { appBudgetExceeded, insufficientCredits, httpError, invalidEndpoint, missingAPIKey, emptyResponse };

    // `app`: the application whose cap was reached; `detail`: the gateway's message.
    static QuilAIClientError appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail);
    static QuilAIClientError insufficientCredits(std::optional<std::string> detail);
    static QuilAIClientError httpError(int statusCode, std::string message);
    static QuilAIClientError invalidEndpoint();
    static QuilAIClientError missingAPIKey();
    static QuilAIClientError emptyResponse();

    Case kind() const { return case_; }
    const std::optional<std::string>& app() const { return app_; }        // appBudgetExceeded
    const std::optional<std::string>& detail() const { return detail_; }  // appBudgetExceeded, insufficientCredits
    int statusCode() const { return statusCode_; }                        // httpError
    const std::string& message() const { return message_; }              // httpError

    // httpError reads "HTTP <status>: <message>" in every language.
    std::string localizedDescription(std::optional<QuilLanguage> language = std::nullopt) const;
    std::string errorDescription() const { return localizedDescription(); }
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    // Absent and empty optional texts differ.
    bool operator==(const QuilAIClientError& other) const {
        return case_ == other.case_ && app_ == other.app_ && detail_ == other.detail_ &&
               statusCode_ == other.statusCode_ && message_ == other.message_;
    }

private:
    QuilAIClientError(Case c, std::optional<std::string> app, std::optional<std::string> detail, int statusCode,
                      std::string message);

    Case case_;
    std::optional<std::string> app_;
    std::optional<std::string> detail_;
    int statusCode_ = 0;
    std::string message_;
    std::string english_;
};

}  // namespace quil

#pragma once
// Every failure of the credits account layer. Messages are resolved when asked, in the current
// interface language unless another is named.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace quil {

class QuilCreditsError : public std::exception {
public:
    enum class Case {
        insufficientCredits,
        serverError,
        signInFailed,
        invalidGatewayURL,
        notSignedIn,
        unauthorized,
        signInTimedOut,
        signInCancelled,
    };

    // The amount is kept for callers; the message does not show it.
    static QuilCreditsError insufficientCredits(std::optional<std::int64_t> availableMicros);
    // Reads "HTTP <status>: <message>" in every language.
    static QuilCreditsError serverError(int status, std::string message);
    // `message` is already written for the user, in the language of the moment.
    static QuilCreditsError signInFailed(std::string message);
    static QuilCreditsError invalidGatewayURL();
    static QuilCreditsError notSignedIn();
    static QuilCreditsError unauthorized();
    static QuilCreditsError signInTimedOut();
    static QuilCreditsError signInCancelled();

    Case kind() const { return case_; }
    const std::optional<std::int64_t>& availableMicros() const { return availableMicros_; }  // insufficientCredits
    int status() const { return status_; }                                                    // serverError
    const std::string& message() const { return message_; }  // serverError, signInFailed

    std::string localizedDescription(std::optional<QuilLanguage> language = std::nullopt) const;
    std::string errorDescription() const { return localizedDescription(); }
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const QuilCreditsError& other) const {
        return case_ == other.case_ && availableMicros_ == other.availableMicros_ && status_ == other.status_ &&
               message_ == other.message_;
    }

private:
    QuilCreditsError(Case c, std::optional<std::int64_t> availableMicros, int status, std::string message);

    Case case_;
    std::optional<std::int64_t> availableMicros_;
    int status_ = 0;
    std::string message_;
    std::string english_;
};

}  // namespace quil

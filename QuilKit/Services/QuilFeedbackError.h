#pragma once
// Why a feedback upload did not go through. Descriptions are resolved when asked, in the
// current interface language unless another is named.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <exception>
#include <optional>
#include <string>

namespace quil {

class QuilFeedbackError : public std::exception {
public:
    enum class Kind {
        tooManyScreenshots,
        screenshotTooLarge,
        serverRejected,
        networkFailure,
        invalidEndpoint,
        invalidEmail,
        messageTooShort,
    };

    static QuilFeedbackError tooManyScreenshots(int max);
    static QuilFeedbackError screenshotTooLarge(int maxMB);
    // The server's own message, shown as it is in every language.
    static QuilFeedbackError serverRejected(std::string message);
    // `detail` says what went wrong on the way, in English and Turkish.
    static QuilFeedbackError networkFailure(std::string detailEN, std::string detailTR);
    static QuilFeedbackError invalidEndpoint();
    static QuilFeedbackError invalidEmail();
    static QuilFeedbackError messageTooShort();

    Kind kind() const { return kind_; }
    int max() const { return number_; }    // tooManyScreenshots
    int maxMB() const { return number_; }  // screenshotTooLarge
    const std::string& serverMessage() const { return detailEN_; }  // serverRejected
    std::string detail(std::optional<QuilLanguage> language = std::nullopt) const;  // networkFailure

    std::string localizedDescription(std::optional<QuilLanguage> language = std::nullopt) const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const QuilFeedbackError& other) const {
        return kind_ == other.kind_ && number_ == other.number_ && detailEN_ == other.detailEN_ &&
               detailTR_ == other.detailTR_;
    }

private:
    QuilFeedbackError(Kind kind, int number, std::string detailEN, std::string detailTR);

    Kind kind_;
    int number_ = 0;
    std::string detailEN_;
    std::string detailTR_;
    std::string english_;
};

}  // namespace quil

/*
 * Builds feedback errors through named factories that all fill one private constructor, and turns
 * each kind into text through quilText, given the English and Turkish forms and the language. The
 * integer slot holds the limit for the two screenshot kinds. The English detail slot holds the
 * server's message for serverRejected and the English network detail for networkFailure. The
 * English description is fixed at construction, so what() can hand out a pointer that stays valid
 * as long as the error does.
 */
#include "QuilKit/Services/QuilFeedbackError.h"

#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilText.h"

#include <fmt/format.h>

namespace quil {

QuilFeedbackError::QuilFeedbackError(Kind kind, int number, std::string detailEN, std::string detailTR)
    : kind_(kind), number_(number), detailEN_(std::move(detailEN)), detailTR_(std::move(detailTR)) {
    // Runs after the initialiser list, so every field localizedDescription reads is already set.
    english_ = localizedDescription(QuilLanguage::en);
}

// The limit goes into number_, which both max() and maxMB() read; kinds without a limit keep 0.
QuilFeedbackError QuilFeedbackError::tooManyScreenshots(int max) { return {Kind::tooManyScreenshots, max, {}, {}}; }

QuilFeedbackError QuilFeedbackError::screenshotTooLarge(int maxMB) { return {Kind::screenshotTooLarge, maxMB, {}, {}}; }

// Stored in the English slot only, so detail() returns it unchanged whatever language is asked
// for.
QuilFeedbackError QuilFeedbackError::serverRejected(std::string message) {
    return {Kind::serverRejected, 0, std::move(message), {}};
}

QuilFeedbackError QuilFeedbackError::networkFailure(std::string detailEN, std::string detailTR) {
    return {Kind::networkFailure, 0, std::move(detailEN), std::move(detailTR)};
}

QuilFeedbackError QuilFeedbackError::invalidEndpoint() { return {Kind::invalidEndpoint, 0, {}, {}}; }

QuilFeedbackError QuilFeedbackError::invalidEmail() { return {Kind::invalidEmail, 0, {}, {}}; }

QuilFeedbackError QuilFeedbackError::messageTooShort() { return {Kind::messageTooShort, 0, {}, {}}; }

// Only networkFailure has a Turkish form. For serverRejected this is the server message, and for
// every other kind it is empty.
std::string QuilFeedbackError::detail(std::optional<QuilLanguage> language) const {
    if (kind_ != Kind::networkFailure) return detailEN_;
    return quilText(detailEN_, detailTR_, std::nullopt, language);
}

std::string QuilFeedbackError::localizedDescription(std::optional<QuilLanguage> language) const {
    // The host of the built-in website, whatever base URL the upload used.
    const std::string host = makerWebsite::host();
    switch (kind_) {
        case Kind::tooManyScreenshots:
            return quilText(fmt::format("You can attach up to {} screenshots.", number_),
                            fmt::format("En fazla {} ekran görüntüsü ekleyebilirsiniz.", number_), std::nullopt,
                            language);
        case Kind::screenshotTooLarge:
            return quilText(fmt::format("Each screenshot must be smaller than {} MB.", number_),
                            fmt::format("Her ekran görüntüsü en fazla {} MB olabilir.", number_), std::nullopt,
                            language);
        case Kind::serverRejected: return detailEN_;
        // Each language's text embeds the detail in that same language, so a Turkish description
        // never carries the English detail.
        case Kind::networkFailure:
            return quilText(
                fmt::format("Could not reach {} ({}). You can open the feedback page in your browser instead.", host,
                            detail(QuilLanguage::en)),
                fmt::format("{} adresine ulaşılamadı ({}). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz.", host,
                            detail(QuilLanguage::tr)),
                std::nullopt, language);
        case Kind::invalidEndpoint:
            return quilText("Feedback server address could not be resolved.",
                            "Geri bildirim sunucu adresi çözümlenemedi.", std::nullopt, language);
        case Kind::invalidEmail:
            return quilText("Please enter a valid email address.", "Lütfen geçerli bir e-posta adresi girin.",
                            std::nullopt, language);
        case Kind::messageTooShort:
            return quilText("Please write a bit more detail (at least 10 characters).",
                            "Lütfen en az 10 karakterlik kısa bir açıklama yazın.", std::nullopt, language);
    }
    // Reached only when kind_ holds a value outside the enum; what() then gives an empty string.
    return {};
}

}  // namespace quil

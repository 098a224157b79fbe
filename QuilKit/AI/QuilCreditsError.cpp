/*
 * Builds credits errors through named factories that fill only the fields their case uses, and
 * turns each case into a user-facing message on request. The private constructor also renders the
 * English message once and keeps it for what(). The website host is read each time a message is
 * built.
 */
#include "QuilKit/AI/QuilCreditsError.h"

#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilText.h"

namespace quil {

// Cases without an amount, status or message get nullopt, 0 and an empty string. Because
// operator== compares every field, two errors of the same fieldless case always compare equal.
QuilCreditsError::QuilCreditsError(Case c, std::optional<std::int64_t> availableMicros, int status, std::string message)
    : case_(c), availableMicros_(availableMicros), status_(status), message_(std::move(message)) {
    // Rendered once here so that the noexcept what() only returns a pointer into a member string
    // that lives as long as the error. This copy keeps the host as it was at construction.
    english_ = localizedDescription(QuilLanguage::en);
}

QuilCreditsError QuilCreditsError::insufficientCredits(std::optional<std::int64_t> availableMicros) {
    return {Case::insufficientCredits, availableMicros, 0, {}};
}

// serverError(503, "busy") later reads "HTTP 503: busy" whatever language is asked for.
QuilCreditsError QuilCreditsError::serverError(int status, std::string message) {
    return {Case::serverError, std::nullopt, status, std::move(message)};
}

// The message is stored as given and returned verbatim, so `language` has no effect on it.
QuilCreditsError QuilCreditsError::signInFailed(std::string message) {
    return {Case::signInFailed, std::nullopt, 0, std::move(message)};
}

QuilCreditsError QuilCreditsError::invalidGatewayURL() { return {Case::invalidGatewayURL, std::nullopt, 0, {}}; }
QuilCreditsError QuilCreditsError::notSignedIn() { return {Case::notSignedIn, std::nullopt, 0, {}}; }
QuilCreditsError QuilCreditsError::unauthorized() { return {Case::unauthorized, std::nullopt, 0, {}}; }
QuilCreditsError QuilCreditsError::signInTimedOut() { return {Case::signInTimedOut, std::nullopt, 0, {}}; }
QuilCreditsError QuilCreditsError::signInCancelled() { return {Case::signInCancelled, std::nullopt, 0, {}}; }

// For each translated case, the English and Turkish wordings are passed with `language` to
// quilText.
std::string QuilCreditsError::localizedDescription(std::optional<QuilLanguage> language) const {
    // Read on every call, so the text reflects the host at that moment rather than at
    // construction.
    const std::string host = makerWebsite::host();
    switch (case_) {
        case Case::insufficientCredits:
            return quilText("Insufficient Nivaro Credits. Top up at " + host +
                                " or switch to your own API key / local Ollama.",
                            "Nivaro Krediniz yetersiz. " + host +
                                " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya "
                                "geçebilirsiniz.",
                            std::nullopt, language);
        // Only serverError and signInFailed use message_.
        case Case::serverError: return "HTTP " + std::to_string(status_) + ": " + message_;
        case Case::signInFailed: return message_;
        case Case::invalidGatewayURL:
            return quilText("Invalid Nivaro API gateway URL.", "Geçersiz Nivaro API geçit adresi.", std::nullopt,
                            language);
        case Case::notSignedIn:
            return quilText("Connect your " + host + " account first to use Nivaro Credits.",
                            "Nivaro Kredisi kullanmak için önce " + host + " hesabınızı bağlayın.", std::nullopt,
                            language);
        case Case::unauthorized:
            return quilText("Your Nivaro session expired. Please reconnect your " + host + " account.",
                            "Nivaro oturumunuzun süresi doldu. Lütfen " + host + " hesabınızı yeniden bağlayın.",
                            std::nullopt, language);
        case Case::signInTimedOut:
            return quilText("Browser sign-in timed out. Please try connecting again.",
                            "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin.",
                            std::nullopt, language);
        case Case::signInCancelled:
            return quilText("Sign-in was cancelled.", "Hesap bağlantısı iptal edildi.", std::nullopt, language);
    }
    // Reached only when case_ holds a value outside the enumerators; the description is then
    // empty.
    return {};
}

}  // namespace quil

/*
 * Builds the chat client's error values through named factories that all fill one private
 * constructor, and turns each case into a user-facing message only when asked. The constructor
 * renders the English description once, so what() can hand out a pointer that stays valid for the
 * error's lifetime. The two credit cases choose English or Turkish wording through quilText, embed
 * the maker website's host, and append the gateway's detail in parentheses when it is not blank.
 * httpError reads the same in every language and never carries a detail.
 */
#include "QuilKit/AI/QuilAIClientError.h"

#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace quil {

namespace {
// The trimmed text when it has any, else none.
std::optional<std::string> usable(const std::optional<std::string>& text) {
    // Absent, empty and whitespace-only texts all count as missing, so "  \n" gives none while "
    // low balance " gives "low balance".
    if (!text) return std::nullopt;
    std::string trimmed = unicode::trimmedWhitespaceAndNewlines(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Example: "Insufficient credits." with detail " code 7 " becomes "Insufficient credits. (code
// 7)"; a blank detail leaves the message untouched.
std::string withDetail(std::string message, const std::optional<std::string>& detail) {
    if (auto d = usable(detail)) message += " (" + *d + ")";
    return message;
}

}  // namespace

QuilAIClientError::QuilAIClientError(Case c, std::optional<std::string> app, std::optional<std::string> detail,
                                     int statusCode, std::string message)
    : case_(c), app_(std::move(app)), detail_(std::move(detail)), statusCode_(statusCode), message_(std::move(message)) {
    // english_ is declared last, so every field localizedDescription reads is already set here;
    // the English text is kept because what() must return a stable C string and cannot allocate.
    english_ = localizedDescription(QuilLanguage::en);
}

// Cases other than httpError store status 0 and an empty message, so operator== compares these
// fields consistently across the factories.
QuilAIClientError QuilAIClientError::appBudgetExceeded(std::optional<std::string> app, std::optional<std::string> detail) {
    return {Case::appBudgetExceeded, std::move(app), std::move(detail), 0, {}};
}

QuilAIClientError QuilAIClientError::insufficientCredits(std::optional<std::string> detail) {
    return {Case::insufficientCredits, std::nullopt, std::move(detail), 0, {}};
}

QuilAIClientError QuilAIClientError::httpError(int statusCode, std::string message) {
    return {Case::httpError, std::nullopt, std::nullopt, statusCode, std::move(message)};
}

QuilAIClientError QuilAIClientError::invalidEndpoint() {
    return {Case::invalidEndpoint, std::nullopt, std::nullopt, 0, {}};
}

QuilAIClientError QuilAIClientError::missingAPIKey() {
    return {Case::missingAPIKey, std::nullopt, std::nullopt, 0, {}};
}

QuilAIClientError QuilAIClientError::emptyResponse() {
    return {Case::emptyResponse, std::nullopt, std::nullopt, 0, {}};
}

std::string QuilAIClientError::localizedDescription(std::optional<QuilLanguage> language) const {
    // Fetched on every call, including for cases whose text does not use it.
    const std::string host = makerWebsite::host();
    switch (case_) {
        case Case::appBudgetExceeded: {
            std::string message;
            // A blank app name falls back to the generic wording, which names no application.
            if (auto name = usable(app_)) {
                message = quilText(
                    *name + " reached its Nivaro credit spending limit. Increase or remove the limit from the Credits "
                            "menu or " + host + "/en/usage, or switch to your own API key / local Ollama.",
                    *name + " için belirlediğiniz Nivaro kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                            "menüsünden veya " + host + "/kullanim sayfasından limiti artırabilir ya da kendi API "
                            "anahtarınıza / yerel Ollama'ya geçebilirsiniz.",
                    std::nullopt, language);
            } else {
                message = quilText(
                    "This app reached its Nivaro credit spending limit. Increase or remove the limit from the Credits "
                    "menu or " + host + "/en/usage, or switch to your own API key / local Ollama.",
                    "Bu uygulama için belirlediğiniz Nivaro kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                    "menüsünden veya " + host + "/kullanim sayfasından limiti artırabilir ya da kendi API "
                    "anahtarınıza / yerel Ollama'ya geçebilirsiniz.",
                    std::nullopt, language);
            }
            return withDetail(std::move(message), detail_);
        }
        case Case::insufficientCredits:
            return withDetail(
                quilText("Insufficient Nivaro Credits. Top up at " + host +
                             "/en/credits or switch to your own API key / local Ollama.",
                         "Nivaro Krediniz yetersiz. " + host +
                             "/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya "
                             "geçebilirsiniz.",
                         std::nullopt, language),
                detail_);
        // Not localised and takes no detail; httpError(500, "boom") gives "HTTP 500: boom".
        case Case::httpError: return "HTTP " + std::to_string(statusCode_) + ": " + message_;
        case Case::invalidEndpoint:
            return quilText("Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi.", std::nullopt, language);
        case Case::missingAPIKey:
            return quilText("API key or Nivaro credit token is required for this provider.",
                            "Bu sağlayıcı için API anahtarı veya Nivaro kredi jetonu gereklidir.", std::nullopt,
                            language);
        case Case::emptyResponse:
            return quilText("Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü.", std::nullopt,
                            language);
    }
    // Reached only when case_ holds a value outside the enumerators; the description is then
    // empty.
    return {};
}

}  // namespace quil

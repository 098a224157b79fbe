/*
 * Builds the rescue's errors through named factories, each of which fixes the kind, errno code and
 * extra text. Messages are rendered in English or Turkish through quilText. The English text is
 * rendered once at construction, so what() can return a pointer to a stored string.
 */
#include "HiveloCore/Insights/SwapHeadroomError.h"

#include "QuilKit/Foundation/QuilText.h"

#include <fmt/format.h>
#include <system_error>
#include <utility>

namespace hivelo {

SwapHeadroomError::SwapHeadroomError(Kind kind, std::string categoryID, int errnoCode, std::string explanation)
    : kind_(kind), categoryID_(std::move(categoryID)), errnoCode_(errnoCode), explanation_(std::move(explanation)) {
    // The English text is built here because what() is noexcept and returns english_.c_str(). It
    // depends on the fields set just above, and english_ is declared after them, so they are
    // already set.
    english_ = localizedDescription(quil::QuilLanguage::en);
}

SwapHeadroomError SwapHeadroomError::outsideHome() { return SwapHeadroomError(Kind::outsideHome, {}, 0); }

SwapHeadroomError SwapHeadroomError::unknownCategory(std::string categoryID) {
    return SwapHeadroomError(Kind::unknownCategory, std::move(categoryID), 0);
}

SwapHeadroomError SwapHeadroomError::symbolicLink() { return SwapHeadroomError(Kind::symbolicLink, {}, 0); }

SwapHeadroomError SwapHeadroomError::unreadableFolder(int errnoCode) {
    return SwapHeadroomError(Kind::unreadableFolder, {}, errnoCode);
}

SwapHeadroomError SwapHeadroomError::foreignFolder(std::string explanation) {
    // The errno code is fixed to EPERM, so errnoCode() is nonzero even though the message uses
    // only the explanation.
    return SwapHeadroomError(Kind::foreignFolder, {}, EPERM, std::move(explanation));
}

std::string SwapHeadroomError::localizedDescription(std::optional<quil::QuilLanguage> language) const {
    using quil::quilText;
    switch (kind_) {
        case Kind::outsideHome:
            return quilText("Refused to touch path outside user home directory.",
                            "Kullanıcı ana klasörü dışındaki bir yola dokunulmadı.", std::nullopt, language);
        case Kind::unknownCategory:
            return quilText(fmt::format("Unknown cache category: {}.", categoryID_),
                            fmt::format("Bilinmeyen önbellek kategorisi: {}.", categoryID_), std::nullopt, language);
        case Kind::symbolicLink:
            return quilText("Refused to follow a symbolic link inside the user home directory.",
                            "Kullanıcı ana klasöründeki sembolik bağlantı izlenmedi.", std::nullopt, language);
        case Kind::unreadableFolder: {
            // generic_category turns the stored errno value into the standard message, which is
            // then placed in both language variants.
            std::string reason = std::generic_category().message(errnoCode_);
            return quilText(fmt::format("The cache folder could not be read ({}).", reason),
                            fmt::format("Önbellek klasörü okunamadı ({}).", reason), std::nullopt, language);
        }
        case Kind::foreignFolder:
            // The explanation is inserted unchanged, so the Turkish message carries it in English.
            return quilText(fmt::format("Nothing was moved to the Trash: {}", explanation_),
                            fmt::format("Çöp Sepetine hiçbir şey taşınmadı: {}", explanation_), std::nullopt, language);
    }
    // Reached only for a Kind outside the listed enumerators, such as one made by a cast. It then
    // gives an empty string.
    return {};
}

}  // namespace hivelo

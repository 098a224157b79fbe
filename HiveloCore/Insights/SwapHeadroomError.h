#pragma once
// Why the cache rescue refused or failed, with English and Turkish descriptions
// (error domain "Hivelo.SwapHeadroom").
#include "QuilKit/Foundation/QuilLanguage.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace hivelo {

class SwapHeadroomError : public std::exception {
public:
    enum class Kind {
        outsideHome = 1,      // the folder is not strictly inside the home folder
        unknownCategory = 2,  // no category has this id
        symbolicLink = 3,     // the folder, or a folder between home and it, is a symbolic link
        unreadableFolder = 4, // the folder is gone or cannot be opened or listed
        foreignFolder = 5,    // run as root, the folder or the Trash is another user's: nothing moved
    };

    static constexpr const char* kDomain = "Hivelo.SwapHeadroom";

    static SwapHeadroomError outsideHome();
    static SwapHeadroomError unknownCategory(std::string categoryID);
    static SwapHeadroomError symbolicLink();
    static SwapHeadroomError unreadableFolder(int errnoCode);
    // `explanation` is platform::describe() of the folder, English in every language.
    static SwapHeadroomError foreignFolder(std::string explanation);

    Kind kind() const { return kind_; }
    const char* domain() const { return kDomain; }
    int code() const { return static_cast<int>(kind_); }
    const std::string& categoryID() const { return categoryID_; }  // unknownCategory
    int errnoCode() const { return errnoCode_; }                   // unreadableFolder

    // Resolved through quilText; a nullopt language means the current one.
    std::string localizedDescription(std::optional<quil::QuilLanguage> language = std::nullopt) const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const SwapHeadroomError& other) const {
        return kind_ == other.kind_ && categoryID_ == other.categoryID_ && errnoCode_ == other.errnoCode_ &&
               explanation_ == other.explanation_;
    }

private:
    SwapHeadroomError(Kind kind, std::string categoryID, int errnoCode, std::string explanation = {});

    Kind kind_;
    std::string categoryID_;
    int errnoCode_ = 0;
    std::string explanation_;  // foreignFolder
    std::string english_;
};

}  // namespace hivelo

#pragma once
// The text to show: each text of the kit and the engine comes as an English and a Turkish twin;
// other languages come from the language packs of QuilLocalizationStore.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <optional>
#include <string>
#include <string_view>

namespace quil {

// A custom override (by key, then by English text) in every language; the English text for en;
// the Turkish (or English when empty) for tr; otherwise the language's pack, then its parent's
// pack, then English. A nullopt language means QuilLanguage current.
std::string quilText(std::string_view en, std::string_view tr, std::optional<std::string_view> key = std::nullopt,
                     std::optional<QuilLanguage> language = std::nullopt);

}  // namespace quil

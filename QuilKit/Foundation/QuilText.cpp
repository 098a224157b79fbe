#include "QuilKit/Foundation/QuilText.h"

#include "QuilKit/Foundation/QuilLocalizationStore.h"

namespace quil {

std::string quilText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     std::optional<QuilLanguage> language) {
    auto& store = QuilLocalizationStore::shared();
    // Overrides win in every language, so the stored preference need not be read for them.
    if (auto overridden = store.overrideFor(key, en)) return std::move(*overridden);
    return store.resolve(key, en, tr, language ? *language : language::current());
}

}  // namespace quil

/*
 * Maps the model browser's filter categories to their raw ids and localized titles, and tests a
 * row against a category plus a free-text query. `fromRawValue` reverses `rawValue` by scanning
 * `allCases` for an exact match.
 */
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace quil {
namespace modelFilterCategory {

std::string_view rawValue(QuilAIModelFilterCategory category) {
    switch (category) {
        case QuilAIModelFilterCategory::all: return "all";
        case QuilAIModelFilterCategory::nivaro: return "nivaro";
        case QuilAIModelFilterCategory::cloud: return "cloud";
        case QuilAIModelFilterCategory::local: return "local";
        case QuilAIModelFilterCategory::installed: return "installed";
        case QuilAIModelFilterCategory::reasoning: return "reasoning";
        case QuilAIModelFilterCategory::vision: return "vision";
    }
    // Reached only for a value outside the enumerators, which falls back to the id of all.
    return "all";
}

// A linear scan over the seven cases; an unknown string, or a known one in other case, gives
// nullopt.
std::optional<QuilAIModelFilterCategory> fromRawValue(std::string_view raw) {
    for (const auto category : allCases) {
        if (rawValue(category) == raw) return category;
    }
    return std::nullopt;
}

std::string title(QuilAIModelFilterCategory category, QuilLanguage language) {
    switch (category) {
        case QuilAIModelFilterCategory::all: return quilText("All", "Tümü", std::nullopt, language);
        case QuilAIModelFilterCategory::nivaro: return "Nivaro";
        case QuilAIModelFilterCategory::cloud: return quilText("Cloud", "Bulut", std::nullopt, language);
        case QuilAIModelFilterCategory::local: return quilText("Local", "Yerel", std::nullopt, language);
        case QuilAIModelFilterCategory::installed: return quilText("Installed", "Yüklü", std::nullopt, language);
        case QuilAIModelFilterCategory::reasoning:
            return quilText("Reasoning", "Akıl Yürütme", std::nullopt, language);
        case QuilAIModelFilterCategory::vision: return quilText("Vision", "Görsel", std::nullopt, language);
    }
    return {};
}

}  // namespace modelFilterCategory

// The category works as a gate before the query is looked at; all lets every row through.
bool QuilUnifiedModelRowItem::matches(QuilAIModelFilterCategory category, std::string_view query) const {
    bool passes = true;
    switch (category) {
        case QuilAIModelFilterCategory::all: break;
        case QuilAIModelFilterCategory::nivaro: passes = isNivaroManaged; break;
        case QuilAIModelFilterCategory::cloud: passes = !isLocal; break;
        case QuilAIModelFilterCategory::local: passes = isLocal; break;
        case QuilAIModelFilterCategory::installed: passes = isInstalledLocally; break;
        case QuilAIModelFilterCategory::reasoning: passes = supportsReasoning; break;
        case QuilAIModelFilterCategory::vision: passes = supportsVision; break;
    }
    if (!passes) return false;
    // The query is trimmed and lower-cased once, and each field is lower-cased at compare time, so
    // "  Pro " finds "Agent Pro" in the name.
    const std::string needle = unicode::lowercased(unicode::trimmedWhitespaceAndNewlines(query));
    // A blank query accepts every row that passed the category.
    if (needle.empty()) return true;
    const auto contains = [&](std::string_view field) { return unicode::lowercased(field).find(needle) != std::string::npos; };
    if (contains(displayName) || contains(apiModelId) || contains(vendor) || contains(providerId) ||
        contains(summaryText)) {
        return true;
    }
    // Tags are checked last, only when none of the main fields matched.
    for (const auto& tag : tags) {
        if (contains(tag)) return true;
    }
    return false;
}

}  // namespace quil

#pragma once
// How the AI settings card turns a chosen model row into a chat configuration, tells which rows
// the configuration names, finds the rows of its four quick picks and words its catalogue status.
#include "QuilKit/AI/QuilAIConfig.h"
#include "QuilKit/AI/QuilAIModelCatalogDocument.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil::QuilAIModelSelection {

// The configured model (trimmed, ignoring case) is the row's API model id, its id or its Ollama tag.
bool isRowSelected(const QuilAIConfig& config, const QuilUnifiedModelRowItem& row);

// The whole new configuration for a chosen row. Managed rows go to the credits gateway; Ollama rows
// to the local Ollama server; other local rows (LM Studio and the like) to their OpenAI-compatible
// local server, which takes no key; catalogue cloud rows stay on the gateway while it is the
// configured provider (with the row's full id), else go to their provider's OpenAI-compatible
// endpoint, or OpenAI's own when the catalogue has none.
QuilAIConfig applyModelSelection(const QuilUnifiedModelRowItem& row, const QuilAIConfig& current,
                                 const QuilAIModelCatalogDocument& document);

// Whether the host's own key, saved while the configuration named `savedForEndpoint`, may go with
// `config`: only to an OpenAI-compatible endpoint of that same origin (scheme, host and port).
// A model choice that moves the configuration to a local server or to an address the catalogue
// names therefore goes without the key until one is saved for it.
bool ownKeyApplies(const QuilAIConfig& config, std::string_view savedForEndpoint);

// The first row whose id or API model id equals one of `identifiers` (ignoring case), tried in order.
std::optional<QuilUnifiedModelRowItem> preferredRow(const std::vector<QuilUnifiedModelRowItem>& rows,
                                                    const std::vector<std::string_view>& identifiers);

struct QuickPickRows {
    std::optional<QuilUnifiedModelRowItem> automatic;
    std::optional<QuilUnifiedModelRowItem> fastAndEconomical;
    std::optional<QuilUnifiedModelRowItem> mostCapable;
    // The first installed local row, else a known local model.
    std::optional<QuilUnifiedModelRowItem> freeLocal;
};
QuickPickRows quickPickRows(const std::vector<QuilUnifiedModelRowItem>& rows);

// The first selected row's name; else the configured model as it stands; "Nivaro Auto" when empty.
std::string activeModelName(const QuilAIConfig& config, const std::vector<QuilUnifiedModelRowItem>& rows);

// "V · 42 models · 3 local installed".
std::string catalogStatusLine(std::string_view catalogVersion, std::size_t rowCount, std::size_t localModelCount,
                              QuilLanguage language);

}  // namespace quil::QuilAIModelSelection

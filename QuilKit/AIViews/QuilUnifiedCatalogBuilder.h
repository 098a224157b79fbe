#pragma once
// Builds the AI settings' one sorted model list: the credits gateway's three managed models
// first, then local models that the catalogue does not know, then the catalogue's models
// (installed, cloud, local but not installed), each key (provider and model id, ignoring case)
// listed once, the first one winning.
#include "QuilKit/AI/QuilAIDiscoveredLocalModel.h"
#include "QuilKit/AI/QuilAIModelCatalogDocument.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/AIViews/QuilUnifiedModelRowItem.h"

#include <vector>

namespace quil::QuilUnifiedCatalogBuilder {

// Reads the machine's physical memory for the catalogue models' fit.
std::vector<QuilUnifiedModelRowItem> buildRows(const QuilAIModelCatalogDocument& document,
                                               const std::vector<QuilAIDiscoveredLocalModel>& discoveredLocal,
                                               QuilLanguage language);
// The same for a machine of `hostRamGB` binary gigabytes.
std::vector<QuilUnifiedModelRowItem> buildRows(const QuilAIModelCatalogDocument& document,
                                               const std::vector<QuilAIDiscoveredLocalModel>& discoveredLocal,
                                               QuilLanguage language, double hostRamGB);

}  // namespace quil::QuilUnifiedCatalogBuilder

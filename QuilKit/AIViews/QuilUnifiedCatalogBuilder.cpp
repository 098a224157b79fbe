/*
 * Merges three sources into one list of rows: a fixed table of three managed models, the
 * discovered local models, and the catalogue document's models. A `seen` set of lower-cased keys
 * is filled in that order, so a later duplicate is dropped and the first source wins. Discovered
 * local models are also indexed by catalogue id and by name, so catalogue rows can be marked
 * installed. Each source gets its own range of sort priorities (managed 0 to 2, unmatched local 10
 * plus index, catalogue 20, 100 or 200 plus its sort order), and a final stable sort orders by
 * priority, then by name.
 */
#include "QuilKit/AIViews/QuilUnifiedCatalogBuilder.h"

#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/kernel_memory.h"
#include "platform/saturating_arithmetic.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quil::QuilUnifiedCatalogBuilder {
namespace {

// Fallback facts for one managed model, used when the catalogue lacks its entry; `order` becomes
// the row's sort priority, which keeps these rows at 0, 1 and 2, ahead of everything else.
struct ManagedModel {
    std::string_view modelId;
    std::string_view nameEn;
    std::string_view nameTr;
    bool autoRouter;
    std::int64_t contextWindow;
    bool vision;
    bool reasoning;
    std::string_view summaryEn;
    std::string_view summaryTr;
    std::vector<std::string> tags;
    std::int64_t order;
};

// Built once, on the first call, as a function-local static; the string_views point at string
// literals, so they stay valid for the whole run.
const std::vector<ManagedModel>& managedModels() {
    static const std::vector<ManagedModel> table{
        {"nivaro-auto", "Nivaro Auto (Smart Cost Router)", "Nivaro Auto (Akıllı Maliyet Yönlendirici)", true, 200'000,
         true, true,
         "Automatically routes each prompt to the best price/quality model on your shared Nivaro Credits.",
         "Her istemi görev zorluğuna göre en verimli fiyat/kalite modeline otomatik yönlendirir.",
         {"nivaro", "auto", "router", "smart", "credits", "recommended"}, 0},
        {"nivaro-agent-pro", "Nivaro Agent Pro", "Nivaro Agent Pro", false, 200'000, true, true,
         "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.",
         "Karmaşık akıl yürütme, kodlama ve çok adımlı ajan görevleri için üst seviye yönetilen model.",
         {"nivaro", "agent", "pro", "coding", "vision", "tools"}, 1},
        {"nivaro-doc-fast", "Nivaro Doc Fast", "Nivaro Doc Fast", false, 128'000, true, false,
         "Ultra-fast, low-cost managed model tuned for summaries, translations, email drafts, and documents.",
         "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model.",
         {"nivaro", "fast", "doc", "summary", "cheap"}, 2},
    };
    return table;
}

// The key used to find duplicates and to look models up: both parts lower-cased and joined by a
// colon, e.g. provider "ABC" and model "Mod-1" give "abc:mod-1".
std::string keyOf(std::string_view providerId, std::string_view modelId) {
    return unicode::lowercased(providerId) + ":" + unicode::lowercased(modelId);
}

bool isNivaro(std::string_view providerId) { return unicode::lowercased(providerId) == "nivaro"; }

}  // namespace

std::vector<QuilUnifiedModelRowItem> buildRows(const QuilAIModelCatalogDocument& document,
                                               const std::vector<QuilAIDiscoveredLocalModel>& discoveredLocal,
                                               QuilLanguage language) {
    // Physical bytes divided by 2^30, so 17179869184 bytes gives 16.0.
    const double hostRamGB = static_cast<double>(platform::kernel().physicalMemoryBytes()) / 1073741824.0;
    return buildRows(document, discoveredLocal, language, hostRamGB);
}

std::vector<QuilUnifiedModelRowItem> buildRows(const QuilAIModelCatalogDocument& document,
                                               const std::vector<QuilAIDiscoveredLocalModel>& discoveredLocal,
                                               QuilLanguage language, double hostRamGB) {
    std::unordered_set<std::string> seen;
    std::vector<QuilUnifiedModelRowItem> rows;
    // An upper bound, since each source may add at most one row per entry.
    rows.reserve(managedModels().size() + discoveredLocal.size() + document.models.size());

    for (const auto& managed : managedModels()) {
        // When the catalogue has an entry for the managed model, its capabilities replace the
        // table's fallback values.
        const auto entry = document.model(managed.modelId);
        QuilUnifiedModelRowItem row;
        // The row id is the model id prefixed with the provider and a slash, while `apiModelId`
        // keeps the bare id.
        row.id = "nivaro/" + std::string(managed.modelId);
        row.apiModelId = std::string(managed.modelId);
        // Only the auto router's name is translated; the other managed models keep their English
        // name in every language.
        row.displayName = managed.autoRouter ? quilText(managed.nameEn, managed.nameTr, std::nullopt, language)
                                             : std::string(managed.nameEn);
        row.providerId = "nivaro";
        row.vendor = "Nivaro";
        row.isNivaroManaged = true;
        row.isManagedAutoRouter = managed.autoRouter;
        row.ramFit = QuilAIRamFit::cloud;
        row.summaryText = quilText(managed.summaryEn, managed.summaryTr, std::nullopt, language);
        row.tags = managed.tags;
        row.sortPriority = managed.order;
        if (entry) {
            row.contextWindow = entry->contextWindow;
            row.supportsVision = entry->capabilities.vision;
            row.supportsReasoning = entry->capabilities.reasoning;
            row.supportsTools = entry->capabilities.toolCalling;
            // The router's cost depends on where it routes, so no single price is shown for it.
            if (!managed.autoRouter) row.pricing = entry->pricing;
        } else {
            row.contextWindow = managed.contextWindow;
            row.supportsVision = managed.vision;
            row.supportsReasoning = managed.reasoning;
            // Without a catalogue entry, every managed model claims tool support and gets no
            // pricing.
            row.supportsTools = true;
        }
        // Both the bare model id and the prefixed row id go into `seen`, so the catalogue loop's
        // first test can skip a managed-provider entry that uses either form.
        seen.insert(unicode::lowercased(managed.modelId));
        seen.insert(unicode::lowercased(row.id));
        rows.push_back(std::move(row));
    }

    // Lookup tables for marking catalogue rows as installed: one by lower-cased catalogue match
    // id, one by name, both as a provider:model key and as a bare model id. A later model with the
    // same key overwrites an earlier one.
    std::unordered_map<std::string, const QuilAIDiscoveredLocalModel*> byCatalogId;
    std::unordered_map<std::string, const QuilAIDiscoveredLocalModel*> byName;
    for (const auto& model : discoveredLocal) {
        if (model.catalogMatch) byCatalogId[unicode::lowercased(model.catalogMatch->id)] = &model;
        byName[keyOf(model.providerId, model.apiModelId)] = &model;
        byName[unicode::lowercased(model.apiModelId)] = &model;
    }

    // Only discovered models without a catalogue match get a row of their own; a matched model
    // appears through its catalogue row instead.
    for (std::size_t i = 0; i < discoveredLocal.size(); ++i) {
        const auto& model = discoveredLocal[i];
        if (model.catalogMatch) continue;
        // insert returns false for a key already present, e.g. the same provider and model
        // reported twice, so only the first is kept.
        if (!seen.insert(keyOf(model.providerId, model.apiModelId)).second) continue;
        QuilUnifiedModelRowItem row;
        row.id = model.id;
        row.apiModelId = model.apiModelId;
        row.displayName = model.displayName;
        row.providerId = model.providerId;
        // The vendor label comes from an exact, case-sensitive compare of the provider id; any
        // other provider gets the second label.
        row.vendor = model.providerId == "ollama" ? "Ollama" : "LM Studio";
        row.isLocal = true;
        row.isInstalledLocally = true;
        row.localSizeBytes = model.sizeBytes;
        // These rows are given a comfortable RAM fit without any check against the host's memory.
        row.ramFit = QuilAIRamFit::comfortable;
        row.supportsTools = true;
        row.summaryText = quilText("Installed locally on this computer (" + model.providerId + "). 100% offline.",
                                   "Bu bilgisayarda yerel olarak kurulu (" + model.providerId + "). %100 çevrimdışı.",
                                   std::nullopt, language);
        row.tags = {"local", "installed", model.providerId};
        // Ten plus the discovery index keeps these rows after the managed ones and in discovery
        // order, e.g. the third discovered model gets 12; from the eleventh on, they share values
        // with installed catalogue rows, and the name decides between them.
        row.sortPriority = static_cast<std::int64_t>(i) + 10;
        if (model.providerId == "ollama") row.ollamaTag = model.apiModelId;
        rows.push_back(std::move(row));
    }

    for (const auto& model : document.models) {
        // A catalogue entry of the managed provider whose model id already has a managed row is
        // dropped here; the key test below would not catch it, because managed rows put bare and
        // prefixed ids in `seen`, not provider:model keys.
        if (isNivaro(model.providerId) && seen.contains(unicode::lowercased(model.apiModelId))) continue;
        // Skips catalogue entries whose key was already used, including the keys of unmatched
        // local models added above.
        if (!seen.insert(keyOf(model.providerId, model.apiModelId)).second) continue;
        const QuilAIDiscoveredLocalModel* installed = nullptr;
        // Installed state is looked up by catalogue id first, then by provider:model key, then by
        // the local specs' tag matched against bare model ids.
        if (auto it = byCatalogId.find(unicode::lowercased(model.id)); it != byCatalogId.end()) {
            installed = it->second;
        } else if (auto byKey = byName.find(keyOf(model.providerId, model.apiModelId)); byKey != byName.end()) {
            installed = byKey->second;
        } else if (model.localSpecs && model.localSpecs->ollamaTag) {
            if (auto byTag = byName.find(unicode::lowercased(*model.localSpecs->ollamaTag)); byTag != byName.end()) {
                installed = byTag->second;
            }
        }
        const bool local = unicode::lowercased(model.deployment) == "local";
        // Base priority is 20 for installed, 100 for cloud and 200 for local but not installed,
        // e.g. a cloud model with sortOrder 5 sorts at 105.
        const std::int64_t base = installed ? 20 : (local ? 200 : 100);
        QuilUnifiedModelRowItem row;
        row.id = model.id;
        row.apiModelId = model.apiModelId;
        row.displayName = model.displayName;
        row.providerId = model.providerId;
        row.vendor = model.vendor;
        row.contextWindow = model.contextWindow;
        row.isNivaroManaged = isNivaro(model.providerId);
        row.isLocal = local;
        row.isInstalledLocally = installed != nullptr;
        row.pricing = model.pricing;
        if (model.localSpecs) {
            row.minRamGb = model.localSpecs->minRamGb;
            row.recommendedRamGb = model.localSpecs->recommendedRamGb;
            row.ollamaTag = model.localSpecs->ollamaTag;
        }
        if (installed) row.localSizeBytes = installed->sizeBytes;
        row.ramFit = model.ramFit(hostRamGB);
        row.supportsVision = model.capabilities.vision;
        row.supportsReasoning = model.capabilities.reasoning;
        row.supportsTools = model.capabilities.toolCalling;
        row.summaryText = model.summary.resolved(language);
        row.tags.reserve(model.tags.size() + 1);
        // The family goes first among the tags, so a search on the family name also matches the
        // row.
        row.tags.push_back(model.family);
        row.tags.insert(row.tags.end(), model.tags.begin(), model.tags.end());
        // The saturating add makes a huge sortOrder stop at the int64 limit instead of wrapping
        // negative and jumping to the top.
        row.sortPriority = platform::saturatingAdd(base, model.sortOrder);
        rows.push_back(std::move(row));
    }

    // stable_sort keeps build order for rows whose priority is equal and whose names compare equal
    // ignoring case.
    std::stable_sort(rows.begin(), rows.end(), [](const QuilUnifiedModelRowItem& a, const QuilUnifiedModelRowItem& b) {
        if (a.sortPriority != b.sortPriority) return a.sortPriority < b.sortPriority;
        return unicode::localizedCaseInsensitiveCompare(a.displayName, b.displayName) < 0;
    });
    return rows;
}

}  // namespace quil::QuilUnifiedCatalogBuilder

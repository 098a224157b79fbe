#pragma once
// One entry of the AI settings' single model list (managed credits models, local models the
// catalogue lacks, catalogue models), and the filter categories of the model browser.
#include "QuilKit/AI/QuilAIModelSpec.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

enum class QuilAIModelFilterCategory { all, nivaro, cloud, local, installed, reasoning, vision };

namespace modelFilterCategory {
inline constexpr std::array<QuilAIModelFilterCategory, 7> allCases{
    QuilAIModelFilterCategory::all,       QuilAIModelFilterCategory::nivaro,    QuilAIModelFilterCategory::cloud,
    QuilAIModelFilterCategory::local,     QuilAIModelFilterCategory::installed, QuilAIModelFilterCategory::reasoning,
    QuilAIModelFilterCategory::vision};
// The raw value is also the id.
std::string_view rawValue(QuilAIModelFilterCategory category);
// Exactly one of the seven raw values, case-sensitive.
std::optional<QuilAIModelFilterCategory> fromRawValue(std::string_view raw);
// The maker's name for nivaro in every language; the others through quilText.
std::string title(QuilAIModelFilterCategory category, QuilLanguage language);
}  // namespace modelFilterCategory

struct QuilUnifiedModelRowItem {
    std::string id;
    std::string apiModelId;
    std::string displayName;
    std::string providerId;
    std::string vendor;
    bool isNivaroManaged = false;
    bool isManagedAutoRouter = false;
    bool isLocal = false;
    bool isInstalledLocally = false;
    std::int64_t contextWindow = 0;
    std::optional<QuilAIModelPricing> pricing;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<std::int64_t> localSizeBytes;
    QuilAIRamFit ramFit = QuilAIRamFit::cloud;
    bool supportsVision = false;
    bool supportsReasoning = false;
    bool supportsTools = false;
    std::string summaryText;
    std::vector<std::string> tags;
    std::int64_t sortPriority = 0;
    std::optional<std::string> ollamaTag;

    // The row passes the category, and the query (trimmed, ignoring case) is empty or found in its
    // name, model id, vendor, provider, summary or one of its tags.
    bool matches(QuilAIModelFilterCategory category, std::string_view query) const;

    bool operator==(const QuilUnifiedModelRowItem&) const = default;
};

}  // namespace quil

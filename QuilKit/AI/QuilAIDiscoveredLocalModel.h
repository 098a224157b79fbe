#pragma once
// One model that a local Ollama or LM Studio server reports, with its catalogue entry when one
// matches.
#include "QuilKit/AI/QuilAIModelSpec.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quil {

struct QuilAIDiscoveredLocalModel {
    std::string id;          // providerId + "/" + apiModelId, e.g. "ollama/llama3.2:3b"
    std::string providerId;  // "ollama" or "lmstudio"
    std::string apiModelId;  // as the server reports it
    std::string displayName;
    std::optional<std::int64_t> sizeBytes;  // Ollama reports it, LM Studio does not
    std::optional<QuilAIModelSpec> catalogMatch;

    bool operator==(const QuilAIDiscoveredLocalModel&) const = default;
};

}  // namespace quil

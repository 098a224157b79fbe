#pragma once
// One standard size of local AI model and the memory it needs.
#include <cstdint>
#include <string>
#include <vector>

namespace hivelo {

struct LocalAIModelTier {
    std::string id;
    std::string label;
    std::string examples;            // model names
    std::int64_t requiredBytes = 0;  // decimal gigabytes

    bool operator==(const LocalAIModelTier&) const = default;

    // The five tiers, smallest first: 8B, 14B, 32B, 70B and 120B+ at 4-bit quantisation.
    static const std::vector<LocalAIModelTier>& standardTiers();
};

}  // namespace hivelo

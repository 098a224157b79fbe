/*
 * Holds the fixed table of standard local AI model tiers, built once and handed out by reference.
 */
#include "HiveloCore/Insights/LocalAIModelTier.h"

namespace hivelo {

const std::vector<LocalAIModelTier>& LocalAIModelTier::standardTiers() {
    // A function-local static is initialised once, on first call, with thread-safe initialisation,
    // so every caller shares the same vector.
    static const std::vector<LocalAIModelTier> tiers{
        {"8b-q4", "7B\u20138B (Q4)", "Llama 3.1 / Qwen 3 / Gemma 3", 7'000'000'000},
        {"14b-q4", "14B (Q4)", "Qwen 2.5 / DeepSeek R1 14B", 11'500'000'000},
        {"32b-q4", "32B (Q4)", "Qwen Coder / Gemma 27B / QwQ", 22'500'000'000},
        {"70b-q4", "70B (Q4)", "Llama 3.3 70B / DeepSeek 70B", 44'000'000'000},
        {"120b-q4", "120B+ (Q4/Q8)", "Frontier / 70B Q8 / MoE", 78'000'000'000},
    };
    return tiers;
}

}  // namespace hivelo

/*
 * Describes one model of the catalogue as plain structs. A QuilAIModelSpec always holds its
 * modalities and capabilities, while pricing, performance and local specs may be absent. Each
 * record lists its JSON keys and fields once in forEachField, compares member by member with a
 * defaulted ==, and has a std::hash specialisation defined in the .cpp. ramFit combines the
 * model's deployment with its local specs and a host memory figure to produce a QuilAIRamFit.
 */
#pragma once
// One model of the AI model catalogue and the records it is made of: modalities, capability
// flags, prices, performance estimates and what a local model needs. JSON keys are the field
// names; decoding is strict (see QuilAICatalogCoding.h) and fills in no defaults.
#include "QuilKit/AI/QuilAILocalizedText.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

// How a model fits the host's memory. Raw values are the case names.
enum class QuilAIRamFit { comfortable, tight, exceeds, cloud };

// The two functions round-trip: ramFitFromRawValue(rawValue(f)) gives back f for each of the four
// cases.
std::string_view rawValue(QuilAIRamFit fit);
std::optional<QuilAIRamFit> ramFitFromRawValue(std::string_view raw);

struct QuilAIModelModalities {
    std::vector<std::string> input;
    std::vector<std::string> output;

    bool operator==(const QuilAIModelModalities&) const = default;

    // Self may be const or non-const, so the same list of key and field pairs serves both reading
    // a record and filling one. The visitor is called in the order written here.
    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("input", self.input);
        visit("output", self.output);
    }

    nlohmann::ordered_json toJson() const;
    static QuilAIModelModalities fromJson(const nlohmann::json& json);
};

struct QuilAIModelCapabilities {
    // These initialisers give a record built in code every capability switched off.
    bool toolCalling = false;
    bool parallelToolCalling = false;
    bool vision = false;
    bool reasoning = false;
    bool structuredOutputs = false;
    bool jsonMode = false;
    bool streaming = false;
    bool systemPrompt = false;
    bool promptCaching = false;
    bool webSearch = false;
    bool computerUse = false;
    bool codeExecution = false;
    bool pdfInput = false;
    bool audioInput = false;
    bool audioOutput = false;

    bool operator==(const QuilAIModelCapabilities&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("toolCalling", self.toolCalling);
        visit("parallelToolCalling", self.parallelToolCalling);
        visit("vision", self.vision);
        visit("reasoning", self.reasoning);
        visit("structuredOutputs", self.structuredOutputs);
        visit("jsonMode", self.jsonMode);
        visit("streaming", self.streaming);
        visit("systemPrompt", self.systemPrompt);
        visit("promptCaching", self.promptCaching);
        visit("webSearch", self.webSearch);
        visit("computerUse", self.computerUse);
        visit("codeExecution", self.codeExecution);
        visit("pdfInput", self.pdfInput);
        visit("audioInput", self.audioInput);
        visit("audioOutput", self.audioOutput);
    }

    nlohmann::ordered_json toJson() const;
    static QuilAIModelCapabilities fromJson(const nlohmann::json& json);
};

struct QuilAIModelPricing {
    // `currency` is a free string; isFree ignores it, along with every price other than input and
    // output.
    std::string currency;
    std::optional<double> inputPer1M;
    std::optional<double> outputPer1M;
    std::optional<double> cachedInputPer1M;
    std::optional<double> cacheWritePer1M;
    std::optional<double> batchInputPer1M;
    std::optional<double> batchOutputPer1M;
    bool freeTierAvailable = false;

    // No input price or 0, and no output price or 0; nothing else counts.
    bool isFree() const;

    bool operator==(const QuilAIModelPricing&) const = default;

    // The keys match the member names exactly, including the "Per1M" suffixes.
    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("currency", self.currency);
        visit("inputPer1M", self.inputPer1M);
        visit("outputPer1M", self.outputPer1M);
        visit("cachedInputPer1M", self.cachedInputPer1M);
        visit("cacheWritePer1M", self.cacheWritePer1M);
        visit("batchInputPer1M", self.batchInputPer1M);
        visit("batchOutputPer1M", self.batchOutputPer1M);
        visit("freeTierAvailable", self.freeTierAvailable);
    }

    nlohmann::ordered_json toJson() const;
    static QuilAIModelPricing fromJson(const nlohmann::json& json);
};

struct QuilAIModelPerformance {
    // `speedTier` is a free string, and every score and estimate is optional.
    std::string speedTier;
    std::optional<std::int64_t> tokensPerSecEstimate;
    std::optional<std::int64_t> ttftMsEstimate;
    std::optional<std::int64_t> qualityScore;
    std::optional<std::int64_t> codingScore;
    std::optional<std::int64_t> agenticScore;
    std::optional<std::int64_t> visionScore;
    std::optional<std::int64_t> reasoningScore;

    bool operator==(const QuilAIModelPerformance&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("speedTier", self.speedTier);
        visit("tokensPerSecEstimate", self.tokensPerSecEstimate);
        visit("ttftMsEstimate", self.ttftMsEstimate);
        visit("qualityScore", self.qualityScore);
        visit("codingScore", self.codingScore);
        visit("agenticScore", self.agenticScore);
        visit("visionScore", self.visionScore);
        visit("reasoningScore", self.reasoningScore);
    }

    nlohmann::ordered_json toJson() const;
    static QuilAIModelPerformance fromJson(const nlohmann::json& json);
};

// Every field optional, so {} is a valid value.
struct QuilAILocalModelSpecs {
    std::optional<double> parameterSizeB;
    std::optional<double> activeParametersB;
    std::optional<std::string> architecture;
    std::optional<std::string> quantizationDefault;
    std::optional<std::vector<std::string>> quantizations;
    // ramFit falls back to 8 GB when minRamGb is absent, and to minRamGb × 1.5 when
    // recommendedRamGb is absent.
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<double> diskSizeGb;
    std::optional<std::int64_t> kvCacheMbPer4k;
    std::optional<bool> appleSiliconOptimized;
    std::optional<std::string> ollamaTag;
    std::optional<std::string> lmStudioId;
    std::optional<std::string> mlxRepo;
    std::optional<std::string> huggingFaceRepo;

    bool operator==(const QuilAILocalModelSpecs&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("parameterSizeB", self.parameterSizeB);
        visit("activeParametersB", self.activeParametersB);
        visit("architecture", self.architecture);
        visit("quantizationDefault", self.quantizationDefault);
        visit("quantizations", self.quantizations);
        visit("minRamGb", self.minRamGb);
        visit("recommendedRamGb", self.recommendedRamGb);
        visit("diskSizeGb", self.diskSizeGb);
        visit("kvCacheMbPer4k", self.kvCacheMbPer4k);
        visit("appleSiliconOptimized", self.appleSiliconOptimized);
        visit("ollamaTag", self.ollamaTag);
        visit("lmStudioId", self.lmStudioId);
        visit("mlxRepo", self.mlxRepo);
        visit("huggingFaceRepo", self.huggingFaceRepo);
    }

    nlohmann::ordered_json toJson() const;
    static QuilAILocalModelSpecs fromJson(const nlohmann::json& json);
};

struct QuilAIModelSpec {
    // askServer looks up a discovered model by "provider/name" and then by its bare name.
    std::string id;
    std::string providerId;
    std::string apiModelId;
    std::vector<std::string> aliases;
    std::string displayName;
    std::string family;
    std::string vendor;
    std::string tier;
    std::string deployment;  // "local" in any letter case: runs on the user's machine
    std::string status;
    std::optional<std::string> releaseDate;
    std::optional<std::string> knowledgeCutoff;
    std::optional<std::string> license;
    // A zero here only ever comes from a value built in code, because decoding fills in no
    // defaults.
    std::int64_t contextWindow = 0;
    std::int64_t maxOutputTokens = 0;
    std::int64_t defaultMaxOutputTokens = 0;
    double defaultTemperature = 0;
    bool supportsTemperature = false;
    bool usesMaxCompletionTokens = false;
    QuilAIModelModalities modalities;
    QuilAIModelCapabilities capabilities;
    std::vector<std::string> reasoningEffortLevels;
    std::optional<QuilAIModelPricing> pricing;
    std::optional<QuilAIModelPerformance> performance;
    // ramFit gives cloud when this is absent, even for a local model.
    std::optional<QuilAILocalModelSpecs> localSpecs;
    std::vector<std::string> recommendedFor;
    std::vector<std::string> tags;
    std::int64_t sortOrder = 0;
    QuilAILocalizedText summary;
    QuilAILocalizedList strengths;
    QuilAILocalizedList limitations;

    // The deployment, lower-cased and untrimmed, is "local".
    bool isLocal() const;
    // cloud for a model that is not local or has no local specs; otherwise comfortable from the
    // recommended memory (minimum × 1.5 when unstated), tight from the minimum (8 GB when
    // unstated), else exceeds (also for a host figure that is not a number).
    QuilAIRamFit ramFit(double hostRamGB) const;

    // The default == compares every member, including the localised texts, so two specs differing
    // only in summary are unequal.
    bool operator==(const QuilAIModelSpec&) const = default;

    // The order here is the order in which the fields are visited when a spec is encoded.
    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("providerId", self.providerId);
        visit("apiModelId", self.apiModelId);
        visit("aliases", self.aliases);
        visit("displayName", self.displayName);
        visit("family", self.family);
        visit("vendor", self.vendor);
        visit("tier", self.tier);
        visit("deployment", self.deployment);
        visit("status", self.status);
        visit("releaseDate", self.releaseDate);
        visit("knowledgeCutoff", self.knowledgeCutoff);
        visit("license", self.license);
        visit("contextWindow", self.contextWindow);
        visit("maxOutputTokens", self.maxOutputTokens);
        visit("defaultMaxOutputTokens", self.defaultMaxOutputTokens);
        visit("defaultTemperature", self.defaultTemperature);
        visit("supportsTemperature", self.supportsTemperature);
        visit("usesMaxCompletionTokens", self.usesMaxCompletionTokens);
        visit("modalities", self.modalities);
        visit("capabilities", self.capabilities);
        visit("reasoningEffortLevels", self.reasoningEffortLevels);
        visit("pricing", self.pricing);
        visit("performance", self.performance);
        visit("localSpecs", self.localSpecs);
        visit("recommendedFor", self.recommendedFor);
        visit("tags", self.tags);
        visit("sortOrder", self.sortOrder);
        visit("summary", self.summary);
        visit("strengths", self.strengths);
        visit("limitations", self.limitations);
    }

    nlohmann::ordered_json toJson() const;
    // Strict; throws platform::json::DecodeError naming the failing field.
    static QuilAIModelSpec fromJson(const nlohmann::json& json);
};

}  // namespace quil

// Declared here and defined in the .cpp, these let each record be used as a key in unordered
// containers.
template <>
struct std::hash<quil::QuilAIModelModalities> {
    std::size_t operator()(const quil::QuilAIModelModalities& value) const noexcept;
};
template <>
struct std::hash<quil::QuilAIModelCapabilities> {
    std::size_t operator()(const quil::QuilAIModelCapabilities& value) const noexcept;
};
template <>
struct std::hash<quil::QuilAIModelPricing> {
    std::size_t operator()(const quil::QuilAIModelPricing& value) const noexcept;
};
template <>
struct std::hash<quil::QuilAIModelPerformance> {
    std::size_t operator()(const quil::QuilAIModelPerformance& value) const noexcept;
};
template <>
struct std::hash<quil::QuilAILocalModelSpecs> {
    std::size_t operator()(const quil::QuilAILocalModelSpecs& value) const noexcept;
};
template <>
struct std::hash<quil::QuilAIModelSpec> {
    std::size_t operator()(const quil::QuilAIModelSpec& value) const noexcept;
};

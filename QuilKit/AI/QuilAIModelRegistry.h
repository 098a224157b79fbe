#pragma once
// Where the AI model catalogue comes from and how it stays usable offline: the catalogue address
// (argument, NIVARO_AI_MODELS_URL, the user default "com.nivaro.aiModelsURL", the built-in
// address), the last good download cached as "models.json" with its "sync-meta.json", a
// conditional download at most once per time-to-live, and the built-in catalogue of the kit's
// resources when there is nothing better. It also asks the local Ollama and LM Studio servers
// which models they have.
//
// Thread-safe: the catalogue in memory and the cache files are touched under one mutex; requests
// run without it, so a discovery or a second sync may go on while one waits for the network (the
// one that finishes last wins). Nothing fails: every problem leaves the catalogue in use.
#include "QuilKit/AI/QuilAIDiscoveredLocalModel.h"
#include "QuilKit/AI/QuilAIModelCatalogDocument.h"
#include "QuilKit/AI/QuilAIModelSyncMeta.h"
#include "platform/dates.h"
#include "platform/http_client.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

class QuilAIModelRegistry {
public:
    using Clock = std::function<platform::dates::TimePoint()>;

    static constexpr std::string_view defaultCatalogURL = "https://nivaro.app/api/v1/ai/models.json";
    static constexpr std::string_view catalogURLDefaultsKey = "com.nivaro.aiModelsURL";
    static constexpr std::string_view catalogURLEnvironmentVariable = "NIVARO_AI_MODELS_URL";
    // The built-in catalogue among the kit's resources.
    static constexpr std::string_view bundledResourceFileName = "ai-models-default.json";
    static constexpr std::string_view userAgent = "QuilKit-AICatalog/1.0";
    static constexpr std::chrono::seconds syncTimeout{8};
    // A catalogue is checked again at most this often, whatever its own time-to-live says.
    static constexpr std::int64_t minimumTTLSeconds = 300;
    static constexpr std::chrono::milliseconds discoveryTimeout{1400};
    static constexpr std::string_view defaultOllamaBaseURL = "http://127.0.0.1:11434";
    static constexpr std::string_view defaultLMStudioBaseURL = "http://127.0.0.1:1234/v1";
    // Larger cache files and replies are not read.
    static constexpr std::size_t maxCatalogueBytes = std::size_t{16} << 20;

    struct Current {
        QuilAIModelCatalogDocument document;
        QuilAIModelSyncMeta meta;
        bool operator==(const Current&) const = default;
    };
    struct SyncResult {
        QuilAIModelCatalogDocument document;
        QuilAIModelSyncMeta meta;
        bool updated = false;  // a new catalogue was received
        bool operator==(const SyncResult&) const = default;
    };

    // The process-wide registry: the default cache folder, no override, the platform's client.
    static QuilAIModelRegistry& shared();

    // `cacheDirectory` itself holds the cache files; without one, "Nivaro/AI" in the data home
    // (Application Support). `session`: none for the process-wide client at each request.
    // `clock` stamps and measures the checks. Nothing is read or created here.
    explicit QuilAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                                 std::optional<std::string> remoteURLOverride = std::nullopt,
                                 platform::http::HttpClient* session = nullptr, Clock clock = nullptr);
    virtual ~QuilAIModelRegistry() = default;
    QuilAIModelRegistry(const QuilAIModelRegistry&) = delete;
    QuilAIModelRegistry& operator=(const QuilAIModelRegistry&) = delete;

    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }
    const std::optional<std::string>& remoteURLOverride() const { return remoteURLOverride_; }
    std::filesystem::path modelsFileURL() const;  // "models.json" in the cache folder
    std::filesystem::path metaFileURL() const;    // "sync-meta.json" in the cache folder

    // The catalogue in memory; on the first call, the cached one (its metadata, or new metadata
    // of origin localCache) when it decodes and has models, else the built-in one (origin
    // bundled, cached metadata dropped). Nothing is written.
    virtual Current loadCurrent();
    // Asks the catalogue address when `force`, or when the last check is not within the larger
    // of the catalogue's time-to-live and 300 seconds, was made for another address, or lies in
    // the future (a clock set back). A known etag goes along as If-None-Match unless forced or
    // the address changed. A 304 renews the check; a usable 200 replaces the catalogue and writes
    // "models.json", then (only once that is written) "sync-meta.json". Failures change nothing.
    virtual SyncResult syncIfNeeded(bool force, std::stop_token stop = {});
    // The models of the Ollama server ("/api/tags") and then of the LM Studio server ("/models"),
    // each in the server's order and matched against the catalogue in memory; a server that is
    // not there, slow (discoveryTimeout), failing or answering otherwise adds none.
    virtual std::vector<QuilAIDiscoveredLocalModel> discoverLocalModels(std::string_view ollamaBaseURL,
                                                                        std::string_view lmStudioBaseURL,
                                                                        std::stop_token stop = {});

    // The first of `override`, NIVARO_AI_MODELS_URL, the user default, that is not empty once
    // trimmed of white space and line breaks, trimmed; else defaultCatalogURL. The environment
    // and the user default count only with https (plain http only for a loopback host); the
    // caller's address is taken as it is.
    static std::string resolvedCatalogURL(const std::optional<std::string>& override = std::nullopt);
    // The built-in catalogue from the kit's resources, read anew on every call; the empty
    // fallback document when it is missing, unreadable or does not decode.
    static QuilAIModelCatalogDocument loadBundledFallback();
    static QuilAIModelCatalogDocument loadBundledFallback(const std::optional<std::filesystem::path>& resourcesDirectory,
                                                          platform::dates::TimePoint now);

private:
    platform::http::HttpClient& client() const;
    Current loadCurrentLocked();
    // False when the file could not be written whole; the earlier file then stays.
    bool persistAtomic(std::string_view data, const std::filesystem::path& target);
    bool persistMeta(const QuilAIModelSyncMeta& meta);
    std::vector<QuilAIDiscoveredLocalModel> askServer(std::string_view baseURL, std::string_view path,
                                                      std::string_view listKey, std::string_view nameKey,
                                                      std::string_view providerId, std::string_view providerName,
                                                      bool withSize, const QuilAIModelCatalogDocument& document,
                                                      std::stop_token stop);

    std::filesystem::path cacheDirectory_;
    std::optional<std::string> remoteURLOverride_;
    platform::http::HttpClient* session_;
    Clock clock_;

    std::mutex mutex_;
    std::optional<QuilAIModelCatalogDocument> inMemoryDocument_;
    std::optional<QuilAIModelSyncMeta> inMemoryMeta_;
    // "models.json" on disk is the catalogue in memory, so metadata written beside it (with its
    // etag) describes the file that is really there.
    bool cacheFileMatchesMemory_ = false;
};

}  // namespace quil

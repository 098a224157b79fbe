#pragma once
// The store behind quilText: custom text overrides that win in every language, and one catalog
// per pack language, built from "<code>.json.lzfse" / "<code>.json" files on first use and kept
// until the cache is emptied. Packs are keyed by the English text and may carry templates with
// "{0}", "{1}", ... placeholders for texts whose numbers are filled in at the call site.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quil {

// A language pack file. Every key may be missing; a present key of the wrong type rejects the file.
struct QuilLocalizationPack {
    std::string code;
    std::string nativeName;
    std::string englishName;
    bool isRTL = false;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;

    bool operator==(const QuilLocalizationPack&) const = default;

    nlohmann::json toJson() const;
    // None when the value is not an object or a present key has the wrong type.
    static std::optional<QuilLocalizationPack> fromJson(const nlohmann::json& j);
};

// Thrown by QuilLocalizationStore::loadJSONPack.
struct QuilLocalizationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One English pattern compiled for matching. Internal to the store; visible for its tests.
struct CompiledTemplate {
    std::vector<std::string> sourceLiterals;  // placeholderCount + 1 pieces, first and last may be empty
    int placeholderCount = 0;
    std::string targetTemplate;
    std::size_t literalWeight = 0;  // characters (grapheme clusters) of all literals

    // None for an unusable pattern: no "{0}", or fewer than 2 fixed characters.
    static std::optional<CompiledTemplate> compile(std::string_view source, std::string_view target);
    // The target filled with the pieces of `en` that stand where the placeholders stand.
    std::optional<std::string> apply(std::string_view en) const;
};

// One language's translations. Internal to the store; visible for its tests.
struct LoadedLanguageCatalog {
    std::unordered_map<std::string, std::string> strings;
    std::unordered_map<std::string, std::vector<CompiledTemplate>> byPrefix;
    std::unordered_map<std::string, std::vector<CompiledTemplate>> bySuffix;

    LoadedLanguageCatalog() = default;
    LoadedLanguageCatalog(std::map<std::string, std::string> strings, const std::map<std::string, std::string>& templates);

    static const std::shared_ptr<const LoadedLanguageCatalog>& empty();

    bool isEmpty() const { return strings.empty() && byPrefix.empty() && bySuffix.empty(); }
    std::optional<std::string> lookup(std::optional<std::string_view> key, std::string_view en) const;
};

class QuilLocalizationStore {
public:
    // Pack files larger than this are not read; decompressed packs are capped too.
    static constexpr std::size_t kMaxPackFileBytes = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxDecompressedPackBytes = 64u * 1024u * 1024u;

    // The built-in folders after the custom one; by default they come from the platform.
    struct BuiltInFolders {
        std::optional<std::filesystem::path> bundleLocalizations;       // <resources>/Localizations
        std::optional<std::filesystem::path> developmentLocalizations;  // source tree, builds run from it only
        static BuiltInFolders fromPlatform();
    };

    // The process-wide store; it also loads the pack of each language the user switches to.
    static QuilLocalizationStore& shared();

    explicit QuilLocalizationStore(std::vector<std::filesystem::path> searchDirectories = {});
    // Tests pin the built-in folders so installed packs cannot leak in.
    QuilLocalizationStore(std::vector<std::filesystem::path> searchDirectories, BuiltInFolders builtInFolders);

    QuilLocalizationStore(const QuilLocalizationStore&) = delete;
    QuilLocalizationStore& operator=(const QuilLocalizationStore&) = delete;

    // Nivaro/Localizations in Application Support (none without a home folder) and its "Custom".
    static std::optional<std::filesystem::path> sharedSuiteLocalizationsDirectory();
    static std::optional<std::filesystem::path> customLanguagePacksDirectory();

    void registerSearchDirectory(const std::filesystem::path& directory);

    // Replaces the custom overrides with one file (flat form, or a pack's strings). Throws
    // QuilLocalizationError, saying why, and keeps the current overrides when the file cannot be
    // used. A symbolic link is followed; a FIFO or anything else that is not a regular file (at
    // the end of a link too) is refused unread, as the catalogs skip such pack files.
    void loadJSONPack(const std::filesystem::path& file);
    void clearCustomPack();
    void reloadCatalogs();
    void preloadIfNeeded(QuilLanguage language);

    std::string resolve(std::optional<std::string_view> key, std::string_view en, std::string_view tr,
                        QuilLanguage language);
    std::string string(std::optional<std::string_view> key, std::string_view en, std::string_view tr,
                       QuilLanguage language);

    // The override for the key (when given), then for the English text; non-empty only.
    std::optional<std::string> overrideFor(std::optional<std::string_view> key, std::string_view en);
    std::shared_ptr<const LoadedLanguageCatalog> catalog(QuilLanguage language);

    std::vector<std::filesystem::path> candidateDirectories();

private:
    std::shared_ptr<const LoadedLanguageCatalog> loadCatalogFromDisk(std::string_view code);

    std::mutex lock_;
    std::unordered_map<std::string, std::string> customOverrides_;
    std::unordered_map<std::string, std::shared_ptr<const LoadedLanguageCatalog>> loadedCatalogs_;
    std::vector<std::filesystem::path> extraSearchDirectories_;
    std::optional<BuiltInFolders> builtInFolders_;
};

}  // namespace quil

#pragma once
// The facts of the model catalogue's last synchronisation, kept in "sync-meta.json" beside the
// cached catalogue, and where the catalogue in use came from.
#include "platform/dates.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

// Raw values are the case names.
enum class QuilAICatalogOrigin {
    remote,      // downloaded from the catalogue address, with metadata written alongside
    localCache,  // read from the cached catalogue without readable metadata
    bundled,     // the built-in catalogue or the empty fallback
};

std::string_view rawValue(QuilAICatalogOrigin origin);
std::optional<QuilAICatalogOrigin> catalogOriginFromRawValue(std::string_view raw);
// For the catalogue coding: false for a text that names no case.
bool parseRawValue(std::string_view raw, QuilAICatalogOrigin& origin);

struct QuilAIModelSyncMeta {
    static constexpr std::string_view fileName = "sync-meta.json";

    std::optional<std::string> etag;           // the last download's "ETag", exactly as sent
    std::optional<std::string> lastSyncedAt;   // the last download that replaced the catalogue
    std::optional<std::string> lastCheckedAt;  // the last 304 or usable download
    std::string sourceUrl;                     // the catalogue address in force when written
    std::optional<std::string> catalogVersion;
    QuilAICatalogOrigin origin = QuilAICatalogOrigin::bundled;

    bool operator==(const QuilAIModelSyncMeta&) const = default;

    template <class Self, class Visit>
    static void forEachField(Self& self, Visit&& visit) {
        visit("etag", self.etag);
        visit("lastSyncedAt", self.lastSyncedAt);
        visit("lastCheckedAt", self.lastCheckedAt);
        visit("sourceUrl", self.sourceUrl);
        visit("catalogVersion", self.catalogVersion);
        visit("origin", self.origin);
    }

    // Times of the metadata: ISO 8601 in UTC, whole seconds, "Z" ("2026-03-01T09:15:42Z").
    static std::string timestamp(platform::dates::TimePoint time);
    // None for a text in any other form.
    static std::optional<platform::dates::TimePoint> parseTimestamp(std::string_view text);

    nlohmann::ordered_json toJson() const;
    // The file's text: pretty-printed, keys in alphabetical order, absent fields left out.
    std::string fileText() const;
    // Strict: "sourceUrl" and "origin" required, "origin" one of the raw values. Throws
    // platform::json::DecodeError.
    static QuilAIModelSyncMeta fromJson(const nlohmann::json& json);
    // None when the text is not JSON or does not decode: a broken file counts as absent.
    static std::optional<QuilAIModelSyncMeta> fromFileText(std::string_view text);
};

}  // namespace quil

template <>
struct std::hash<quil::QuilAICatalogOrigin> {
    std::size_t operator()(quil::QuilAICatalogOrigin origin) const noexcept {
        return std::hash<std::string_view>{}(quil::rawValue(origin));
    }
};

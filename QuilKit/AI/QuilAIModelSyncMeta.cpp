/*
 * Converts catalogue origins to and from their case-name text, and moves sync metadata between the
 * struct, JSON and file text. Encoding and decoding both go through catalogCoding, which walks the
 * struct's forEachField. fileText turns the ordered JSON into the plain sorted type before
 * pretty-printing. fromFileText maps parse failures and DecodeError to an empty optional, so a
 * broken file reads the same as a missing one.
 */
#include "QuilKit/AI/QuilAIModelSyncMeta.h"

#include "QuilKit/AI/QuilAICatalogCoding.h"
#include "platform/json.h"

namespace quil {

std::string_view rawValue(QuilAICatalogOrigin origin) {
    switch (origin) {
        case QuilAICatalogOrigin::remote: return "remote";
        case QuilAICatalogOrigin::localCache: return "localCache";
        case QuilAICatalogOrigin::bundled: return "bundled";
    }
    // Reached only for a value outside the three enumerators, such as a cast integer; it falls
    // back to the "bundled" spelling.
    return "bundled";
}

std::optional<QuilAICatalogOrigin> catalogOriginFromRawValue(std::string_view raw) {
    // Every enumerator must appear here, or its text could never decode. Matching is exact and
    // case-sensitive, so "Remote" yields none.
    for (auto origin : {QuilAICatalogOrigin::remote, QuilAICatalogOrigin::localCache, QuilAICatalogOrigin::bundled})
        if (rawValue(origin) == raw) return origin;
    return std::nullopt;
}

bool parseRawValue(std::string_view raw, QuilAICatalogOrigin& origin) {
    auto decoded = catalogOriginFromRawValue(raw);
    // On failure `origin` is left untouched, so the caller's prior value survives.
    if (decoded) origin = *decoded;
    return decoded.has_value();
}

std::string QuilAIModelSyncMeta::timestamp(platform::dates::TimePoint time) { return platform::dates::iso8601(time); }

std::optional<platform::dates::TimePoint> QuilAIModelSyncMeta::parseTimestamp(std::string_view text) {
    return platform::dates::parseIso8601WholeSeconds(text);
}

nlohmann::ordered_json QuilAIModelSyncMeta::toJson() const { return catalogCoding::encodeValue(*this); }

std::string QuilAIModelSyncMeta::fileText() const {
    // The plain (sorted) JSON type orders the keys alphabetically.
    return platform::json::dumpPretty(nlohmann::json(toJson()));
}

QuilAIModelSyncMeta QuilAIModelSyncMeta::fromJson(const nlohmann::json& json) {
    return catalogCoding::decode<QuilAIModelSyncMeta>(json, "catalogue sync metadata");
}

std::optional<QuilAIModelSyncMeta> QuilAIModelSyncMeta::fromFileText(std::string_view text) {
    auto json = platform::json::parse(text);
    if (!json) return std::nullopt;
    try {
        return fromJson(*json);
    } catch (const platform::json::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace quil

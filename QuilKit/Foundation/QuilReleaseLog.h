#pragma once
// The suite's release history: one JSON record per line of "release-log.jsonl" among the kit's
// resources, read newest first for the version-and-logs screen.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

struct QuilReleaseLogRecord {
    std::string timestamp;
    std::string app;
    std::string fromVersion = "0.0.0";
    std::string toVersion = "1.0.0";
    std::int64_t fromBuild = 0;
    std::int64_t toBuild = 100;
    std::string bumpKind = "patch";
    std::string section = "Changed";
    std::string summary;
    std::vector<std::string> details;
    std::map<std::string, std::string> summaryI18n;                // "summary_i18n"
    std::map<std::string, std::vector<std::string>> detailsI18n;  // "details_i18n"
    std::string gitCommit;

    // "<timestamp>-<app>-<toVersion>-<toBuild>".
    std::string id() const;
    // The first 10 characters of the timestamp: the date of an ISO 8601 time.
    std::string shortDate() const;

    // The translation for the language, then pt-BR for pt-PT and zh-Hans for zh-Hant, then the
    // English translation, then `summary`; empty translations are passed over.
    std::string localizedSummary(QuilLanguage language) const;
    // The same over `detailsI18n`, where an empty list is passed over, ending with `details`.
    std::vector<std::string> localizedDetails(QuilLanguage language) const;

    // Writes all thirteen keys.
    nlohmann::json toJson() const;
    // Missing or null keys take the defaults above; a key of the wrong JSON type (or a value
    // that is not an object) rejects the record.
    static std::optional<QuilReleaseLogRecord> fromJson(const nlohmann::json& value);

    bool operator==(const QuilReleaseLogRecord&) const = default;
};

struct QuilReleaseLogReader {
    QuilReleaseLogReader() = delete;

    static constexpr std::string_view resourceFileName = "release-log.jsonl";

    // The records of the file, the last line first; only those of `app` (ignoring letter case)
    // when one is given. A symbolic link is followed. Never throws: an unreadable file, one that is
    // not UTF-8, or anything that is not a regular file at the end of its links (looked at without
    // waiting) gives an empty list, and a line that does not decode is skipped.
    static std::vector<QuilReleaseLogRecord> load(const std::filesystem::path& file,
                                                  std::optional<std::string_view> app = std::nullopt);

    // The same for "release-log.jsonl" in the resources folder (platform::paths::resourcesDirectory()
    // when none is given); empty when there is no such file.
    static std::vector<QuilReleaseLogRecord> loadBundled(std::optional<std::string_view> app = std::nullopt);
    static std::vector<QuilReleaseLogRecord> loadBundled(std::optional<std::string_view> app,
                                                         const std::optional<std::filesystem::path>& resourcesDirectory);
};

}  // namespace quil

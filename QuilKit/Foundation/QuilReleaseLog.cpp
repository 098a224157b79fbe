/*
 * Reads the suite's release history: the file is read whole under a size cap and checked as UTF-8.
 * It is then split at newlines, and each non-empty line is parsed and decoded into a record
 * through one thirteen-key table that toJson shares. Records failing any step are dropped without
 * error, an app filter compares case-folded names, and the list is reversed so the last line comes
 * first. Each record resolves its text through a fixed chain of translation codes.
 */
#include "QuilKit/Foundation/QuilReleaseLog.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/files.h"
#include "platform/json_fields.h"
#include "platform/paths.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quil {
namespace {

using Json = nlohmann::json;

// The history of a whole suite stays far below this; a larger file is not a release log.
constexpr std::size_t kMaxFileBytes = 32u << 20;

using platform::json::field;
// Missing or null keys take the defaults; a key of the wrong JSON type rejects the record.
constexpr auto kCoding = platform::json::recordCoding<QuilReleaseLogRecord>(platform::json::Rule::optional,
    field("timestamp", &QuilReleaseLogRecord::timestamp),
    field("app", &QuilReleaseLogRecord::app),
    field("fromVersion", &QuilReleaseLogRecord::fromVersion),
    field("toVersion", &QuilReleaseLogRecord::toVersion),
    field("fromBuild", &QuilReleaseLogRecord::fromBuild),
    field("toBuild", &QuilReleaseLogRecord::toBuild),
    field("bumpKind", &QuilReleaseLogRecord::bumpKind),
    field("section", &QuilReleaseLogRecord::section),
    field("summary", &QuilReleaseLogRecord::summary),
    field("details", &QuilReleaseLogRecord::details),
    field("summary_i18n", &QuilReleaseLogRecord::summaryI18n),
    field("details_i18n", &QuilReleaseLogRecord::detailsI18n),
    field("gitCommit", &QuilReleaseLogRecord::gitCommit));

// The codes tried in turn before the untranslated text.
std::vector<std::string_view> translationCodes(QuilLanguage language) {
    // For ptPT the chain is its own code, then "pt-BR", then "en"; for zhHant its own, then
    // "zh-Hans", then "en"; every other language tries its own code and then "en".
    std::vector<std::string_view> codes{rawValue(language)};
    if (language == QuilLanguage::ptPT) codes.push_back("pt-BR");
    if (language == QuilLanguage::zhHant) codes.push_back("zh-Hans");
    codes.push_back("en");
    return codes;
}

}  // namespace

// Example: app "Tool", toVersion "2.1.0" and toBuild 210 give "<timestamp>-Tool-2.1.0-210"; the
// build is written in decimal.
std::string QuilReleaseLogRecord::id() const {
    return timestamp + "-" + app + "-" + toVersion + "-" + std::to_string(toBuild);
}

std::string QuilReleaseLogRecord::shortDate() const { return unicode::prefixCharacters(timestamp, 10); }

std::string QuilReleaseLogRecord::localizedSummary(QuilLanguage language) const {
    for (auto code : translationCodes(language)) {
        auto it = summaryI18n.find(std::string(code));
        // Present but empty strings are passed over, so a blank translation falls through to the
        // next code and finally to `summary`.
        if (it != summaryI18n.end() && !it->second.empty()) return it->second;
    }
    return summary;
}

std::vector<std::string> QuilReleaseLogRecord::localizedDetails(QuilLanguage language) const {
    for (auto code : translationCodes(language)) {
        auto it = detailsI18n.find(std::string(code));
        if (it != detailsI18n.end() && !it->second.empty()) return it->second;
    }
    return details;
}

Json QuilReleaseLogRecord::toJson() const { return kCoding.encode(*this); }

// Only the coding's DecodeError becomes nullopt; any other exception propagates to the caller.
std::optional<QuilReleaseLogRecord> QuilReleaseLogRecord::fromJson(const Json& value) {
    try {
        return kCoding.decode(value);
    } catch (const platform::json::DecodeError&) {
        return std::nullopt;
    }
}

std::vector<QuilReleaseLogRecord> QuilReleaseLogReader::load(const std::filesystem::path& file,
                                                             std::optional<std::string_view> app) {
    std::vector<QuilReleaseLogRecord> records;
    // An installed file, which packagers may place behind a link: followed to a regular file, never
    // waiting on a FIFO; anything else reads as no history.
    auto text = platform::readFile(file, kMaxFileBytes);
    // Invalid UTF-8 anywhere rejects the whole file rather than single lines.
    if (!text || text->empty() || !unicode::isValidUTF8(*text)) return records;

    std::optional<std::string> wanted;
    // Folded once, so each record costs only one fold of its own app name.
    if (app) wanted = unicode::caseFolded(*app);

    std::string_view rest(*text);
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // Without a trailing newline, the last line is taken whole and `rest` becomes empty,
        // ending the loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) continue;
        auto json = platform::json::parse(line);
        if (!json) continue;
        auto record = QuilReleaseLogRecord::fromJson(*json);
        if (!record) continue;
        if (wanted && unicode::caseFolded(record->app) != *wanted) continue;
        records.push_back(std::move(*record));
    }
    // Lines are kept in file order, so reversing puts the last line first.
    std::reverse(records.begin(), records.end());
    return records;
}

std::vector<QuilReleaseLogRecord> QuilReleaseLogReader::loadBundled(std::optional<std::string_view> app) {
    return loadBundled(app, platform::paths::resourcesDirectory());
}

std::vector<QuilReleaseLogRecord> QuilReleaseLogReader::loadBundled(
    std::optional<std::string_view> app, const std::optional<std::filesystem::path>& resourcesDirectory) {
    // With no resources folder there is no history. is_regular_file with an error_code follows
    // links and never throws, and load checks the file again when it reads it.
    if (!resourcesDirectory) return {};
    std::filesystem::path file = *resourcesDirectory / std::string(resourceFileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return load(file, app);
}

}  // namespace quil

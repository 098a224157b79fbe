#include "QuilKit/Foundation/QuilReleaseLog.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quil {
namespace {

using Json = nlohmann::json;

// The history of a whole suite stays far below this; a larger file is not a release log.
constexpr std::size_t kMaxFileBytes = 32u << 20;

// Decodes one present key: false when it is there with the wrong type. Missing and null leave
// the default in place.
template <class T>
bool decodeKey(const Json& object, const char* key, T& field) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    auto v = platform::json::as<T>(*it);
    if (!v) return false;
    field = std::move(*v);
    return true;
}

bool decodeStrings(const Json& value, std::vector<std::string>& out) {
    if (!value.is_array()) return false;
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_string()) return false;
        list.push_back(item.get<std::string>());
    }
    out = std::move(list);
    return true;
}

bool decodeDetails(const Json& object, const char* key, std::vector<std::string>& field) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    return decodeStrings(*it, field);
}

bool decodeSummaryMap(const Json& object, const char* key, std::map<std::string, std::string>& field) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_object()) return false;
    std::map<std::string, std::string> map;
    for (const auto& [code, text] : it->items()) {
        if (!text.is_string()) return false;
        map.emplace(code, text.get<std::string>());
    }
    field = std::move(map);
    return true;
}

bool decodeDetailsMap(const Json& object, const char* key, std::map<std::string, std::vector<std::string>>& field) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_object()) return false;
    std::map<std::string, std::vector<std::string>> map;
    for (const auto& [code, list] : it->items()) {
        std::vector<std::string> texts;
        if (!decodeStrings(list, texts)) return false;
        map.emplace(code, std::move(texts));
    }
    field = std::move(map);
    return true;
}

// The codes tried in turn before the untranslated text.
std::vector<std::string_view> translationCodes(QuilLanguage language) {
    std::vector<std::string_view> codes{rawValue(language)};
    if (language == QuilLanguage::ptPT) codes.push_back("pt-BR");
    if (language == QuilLanguage::zhHant) codes.push_back("zh-Hans");
    codes.push_back("en");
    return codes;
}

}  // namespace

std::string QuilReleaseLogRecord::id() const {
    return timestamp + "-" + app + "-" + toVersion + "-" + std::to_string(toBuild);
}

std::string QuilReleaseLogRecord::shortDate() const { return unicode::prefixCharacters(timestamp, 10); }

std::string QuilReleaseLogRecord::localizedSummary(QuilLanguage language) const {
    for (auto code : translationCodes(language)) {
        auto it = summaryI18n.find(std::string(code));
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

Json QuilReleaseLogRecord::toJson() const {
    return Json{
        {"timestamp", timestamp},     {"app", app},
        {"fromVersion", fromVersion}, {"toVersion", toVersion},
        {"fromBuild", fromBuild},     {"toBuild", toBuild},
        {"bumpKind", bumpKind},       {"section", section},
        {"summary", summary},         {"details", details},
        {"summary_i18n", summaryI18n}, {"details_i18n", detailsI18n},
        {"gitCommit", gitCommit},
    };
}

std::optional<QuilReleaseLogRecord> QuilReleaseLogRecord::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    QuilReleaseLogRecord r;
    bool ok = decodeKey(value, "timestamp", r.timestamp) && decodeKey(value, "app", r.app) &&
              decodeKey(value, "fromVersion", r.fromVersion) && decodeKey(value, "toVersion", r.toVersion) &&
              decodeKey(value, "fromBuild", r.fromBuild) && decodeKey(value, "toBuild", r.toBuild) &&
              decodeKey(value, "bumpKind", r.bumpKind) && decodeKey(value, "section", r.section) &&
              decodeKey(value, "summary", r.summary) && decodeDetails(value, "details", r.details) &&
              decodeSummaryMap(value, "summary_i18n", r.summaryI18n) &&
              decodeDetailsMap(value, "details_i18n", r.detailsI18n) && decodeKey(value, "gitCommit", r.gitCommit);
    if (!ok) return std::nullopt;
    return r;
}

std::vector<QuilReleaseLogRecord> QuilReleaseLogReader::load(const std::filesystem::path& file,
                                                             std::optional<std::string_view> app) {
    std::vector<QuilReleaseLogRecord> records;
    auto text = platform::readFile(file, kMaxFileBytes);
    if (!text || text->empty() || !unicode::isValidUTF8(*text)) return records;

    std::optional<std::string> wanted;
    if (app) wanted = unicode::caseFolded(*app);

    std::string_view rest(*text);
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) continue;
        auto json = platform::json::parse(line);
        if (!json) continue;
        auto record = QuilReleaseLogRecord::fromJson(*json);
        if (!record) continue;
        if (wanted && unicode::caseFolded(record->app) != *wanted) continue;
        records.push_back(std::move(*record));
    }
    std::reverse(records.begin(), records.end());
    return records;
}

std::vector<QuilReleaseLogRecord> QuilReleaseLogReader::loadBundled(std::optional<std::string_view> app) {
    return loadBundled(app, platform::paths::resourcesDirectory());
}

std::vector<QuilReleaseLogRecord> QuilReleaseLogReader::loadBundled(
    std::optional<std::string_view> app, const std::optional<std::filesystem::path>& resourcesDirectory) {
    if (!resourcesDirectory) return {};
    std::filesystem::path file = *resourcesDirectory / std::string(resourceFileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return load(file, app);
}

}  // namespace quil

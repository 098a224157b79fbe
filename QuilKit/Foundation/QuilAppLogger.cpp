/*
 * Writes each log entry to the system journal and, as one JSON line, to a size-rotated file, after
 * scrubbing credentials from the message with hand-written scanners that mirror four regular
 * expressions. log() builds an entry from the version provider, a fresh UUID and the current time,
 * sends it to the journal, then appendLine() hands the encoded line to the shared append file
 * under lock_. recentEntries() reads the current file under the same lock and walks it backwards
 * line by line, and exportPlainText() turns that result, reversed, into text. Loggers made by
 * shared() live in a registry keyed by application name that is never freed, and revealInFinder()
 * runs xdg-open on threads that the destructor cancels and joins.
 */
#include "QuilKit/Foundation/QuilAppLogger.h"

#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/dates.h"
#include "platform/files.h"
#include "platform/icu_library.h"
#include "platform/journal.h"
#include "platform/json_fields.h"
#include "platform/paths.h"
#include "platform/tool_locator.h"
#include "platform/uuid.h"

#include <chrono>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <system_error>

namespace quil {
namespace fs = std::filesystem;

namespace {

// MARK: - Redaction

// The scanners below match what the four patterns of the redaction table match with a
// regular-expression engine (\b and \s in their Unicode sense, names in any ASCII letter case),
// without the recursion that makes std::regex overflow the stack on long runs.

UChar32 codePointAt(std::string_view text, std::size_t index) {
    // Decodes the code point that starts at byte index, and gives U_SENTINEL past the end. U8_NEXT
    // advances its own copy of the index, which is discarded. An ill-formed sequence comes back as
    // U+FFFD, which the scanners below treat as neither a word character nor white space.
    if (index >= text.size()) return U_SENTINEL;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto i = static_cast<int32_t>(index);
    UChar32 c;
    U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : c;
}

// Decodes the code point that ends just before index, so isWordBoundary can compare both sides of
// a position. At index 0 it gives U_SENTINEL, which counts as a non-word character.
UChar32 codePointBefore(std::string_view text, std::size_t index) {
    if (index == 0) return U_SENTINEL;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto i = static_cast<int32_t>(index);
    // U8_PREV, with ICU's body for multi-byte sequences reached through the loaded library.
    UChar32 c = s[--i];
    // An ASCII byte is its own code point. For any other byte, the library's safe body walks back
    // over one sequence. Without the library the result is negative and becomes U+FFFD below.
    if (!U8_IS_SINGLE(c)) {
        const auto* icu = platform::icu::library();
        c = icu ? icu->utf8PrevCharSafeBody(s, 0, &i, c, -1) : U_SENTINEL;
    }
    return c < 0 ? 0xFFFD : c;
}

// Byte length of the sequence at index, as U8_NEXT consumes it: 1 for ASCII, up to 4 for a valid
// sequence, and at least 1 for an ill-formed one, so the loops that step by it always move
// forward.
std::size_t codePointLength(std::string_view text, std::size_t index) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto i = static_cast<int32_t>(index);
    UChar32 c;
    U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
    (void)c;
    return static_cast<std::size_t>(i) - index;
}

// \w: letters, marks, decimal digits, connector punctuation and the two joiners.
bool isWordCharacter(UChar32 c) {
    // Negative values, U_SENTINEL at either end of the text, are never word characters, so the
    // ends of the text behave as non-word characters do for \b.
    if (c < 0) return false;
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c == 0x200C || c == 0x200D) return true;
    // Beyond ASCII the answer needs the loaded ICU library. When it cannot be loaded, every
    // non-ASCII character other than the two joiners counts as a non-word character.
    const auto* icu = platform::icu::library();
    if (!icu) return false;
    if (icu->hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    switch (icu->charType(c)) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_CONNECTOR_PUNCTUATION: return true;
        default: return false;
    }
}

// True where exactly one side is a word character. For example, in "x sk-abc" index 2 is a
// boundary, because ' ' is not a word character and 's' is.
bool isWordBoundary(std::string_view text, std::size_t index) {
    return isWordCharacter(codePointBefore(text, index)) != isWordCharacter(codePointAt(text, index));
}

bool isWhiteSpace(UChar32 c) {
    if (c < 0) return false;
    const auto* icu = platform::icu::library();
    // Unicode White_Space when ICU is loaded; otherwise only space and the bytes from tab through
    // carriage return.
    return icu ? icu->isUWhiteSpace(c) : (c == ' ' || (c >= '\t' && c <= '\r'));
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t index) {
    while (index < text.size() && isWhiteSpace(codePointAt(text, index))) index += codePointLength(text, index);
    return index;
}

// Compares bytes and folds only A-Z, so lowerWord must be lower-case ASCII. index may equal
// text.size(), and a word that would run past the end never matches.
bool hasPrefixIgnoringCase(std::string_view text, std::size_t index, std::string_view lowerWord) {
    if (text.size() - index < lowerWord.size()) return false;
    for (std::size_t k = 0; k < lowerWord.size(); ++k) {
        char c = text[index + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[k]) return false;
    }
    return true;
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A match found at some index: the bytes [begin, end) become `replacement`.
struct Match {
    std::size_t begin, end;
};

// Replaces every non-overlapping match, searching left to right like a regex replace-all.
template <class Matcher>
std::string replaceAll(std::string_view text, std::string_view replacement, Matcher matchAt) {
    // Bytes from copied up to a match's begin are kept and the match's own bytes are dropped.
    // Because bearerAt and namedSecretAt return a range that starts after the name, the kept name
    // plays the part of $1.
    std::string out;
    std::size_t copied = 0, index = 0;
    while (index < text.size()) {
        if (auto m = matchAt(text, index)) {
            out.append(text.substr(copied, m->begin - copied));
            out.append(replacement);
            copied = m->end;
            // Scanning resumes after the match, and an empty match steps one byte instead of
            // repeating. For example, "Bearer abcdefgh12 x" matches {7,17}, out becomes "Bearer
            // [REDACTED]", and " x" is copied at the end.
            index = m->end > index ? m->end : index + 1;
        } else {
            ++index;
        }
    }
    out.append(text.substr(copied));
    return out;
}

// (?i)(bearer\s+)[A-Za-z0-9._\-]{8,}  ->  $1[REDACTED]
std::optional<Match> bearerAt(std::string_view text, std::size_t index) {
    if (!hasPrefixIgnoringCase(text, index, "bearer")) return std::nullopt;
    // \s+ needs at least one white-space character after "bearer", so "bearerabcdefgh12" is left
    // alone.
    std::size_t runBegin = skipWhiteSpace(text, index + 6);
    if (runBegin == index + 6) return std::nullopt;
    std::size_t runEnd = runBegin;
    while (runEnd < text.size() && (isAsciiAlnum(text[runEnd]) || text[runEnd] == '.' || text[runEnd] == '_' ||
                                    text[runEnd] == '-'))
        ++runEnd;
    // Fewer than 8 token characters is no match, so "Bearer abc" is kept.
    if (runEnd - runBegin < 8) return std::nullopt;
    return Match{runBegin, runEnd};
}

// \b<prefix>[A-Za-z0-9_\-]{minimum,}\b  ->  [REDACTED_KEY]
std::optional<Match> vendorKeyAt(std::string_view text, std::size_t index, std::string_view prefix,
                                 std::size_t minimum) {
    // The prefix is case-sensitive and must start at a word boundary. So the "sk-" inside
    // "ask-..." never matches: 'a' and 's' are both word characters.
    if (text.substr(index, prefix.size()) != prefix || !isWordBoundary(text, index)) return std::nullopt;
    std::size_t runBegin = index + prefix.size();
    std::size_t runEnd = runBegin;
    while (runEnd < text.size() && (isAsciiAlnum(text[runEnd]) || text[runEnd] == '_' || text[runEnd] == '-'))
        ++runEnd;
    // The longest run that still ends at a word boundary, as a backtracking engine finds it.
    for (std::size_t end = runEnd; end >= runBegin + minimum; --end)
        if (isWordBoundary(text, end)) return Match{index, end};
    // For example, "sk-0123456789-" at the end of the text has its run end after the '-', where
    // both sides are non-word characters. The loop then stops before that '-', giving the match
    // {0,13}, exactly the 10-character minimum.
    return std::nullopt;
}

// (?i)((?:api[_-]?key|token|secret|password)\s*[=:]\s*)[^\s,;"']+  ->  $1[REDACTED]
std::optional<Match> namedSecretAt(std::string_view text, std::size_t index) {
    // nameEnd stays 0 when no name matches. A matched name always ends after index, so 0 is never
    // a real end.
    std::size_t nameEnd = 0;
    if (hasPrefixIgnoringCase(text, index, "api")) {
        std::size_t k = index + 3;
        // Accepts api_key, api-key and apikey, each in any ASCII letter case.
        if (k < text.size() && (text[k] == '_' || text[k] == '-')) ++k;
        if (hasPrefixIgnoringCase(text, k, "key")) nameEnd = k + 3;
    } else if (hasPrefixIgnoringCase(text, index, "token")) {
        nameEnd = index + 5;
    } else if (hasPrefixIgnoringCase(text, index, "secret")) {
        nameEnd = index + 6;
    } else if (hasPrefixIgnoringCase(text, index, "password")) {
        nameEnd = index + 8;
    }
    if (nameEnd == 0) return std::nullopt;
    std::size_t k = skipWhiteSpace(text, nameEnd);
    // White space may sit on either side of the separator, as in "password : abc".
    if (k >= text.size() || (text[k] != '=' && text[k] != ':')) return std::nullopt;
    std::size_t valueBegin = skipWhiteSpace(text, k + 1);
    std::size_t valueEnd = valueBegin;
    // The value runs to the first comma, semicolon, quote or white space. It steps by whole code
    // points, so a multi-byte space such as U+3000 also ends it when ICU is loaded.
    while (valueEnd < text.size()) {
        char c = text[valueEnd];
        if (c == ',' || c == ';' || c == '"' || c == '\'' || isWhiteSpace(codePointAt(text, valueEnd))) break;
        valueEnd += codePointLength(text, valueEnd);
    }
    // An empty value, as in "token=,", is no match. The name, the separator and the spaces before
    // the value stay in the output.
    if (valueEnd == valueBegin) return std::nullopt;
    return Match{valueBegin, valueEnd};
}

// MARK: - Files

std::string fileBaseName(const std::string& appName) {
    // Lower-cases the name and turns only ASCII spaces into hyphens; for example "Port Scanner"
    // gives "port-scanner". The result names both the log file and the journal identifier.
    std::string name = unicode::lowercased(appName);
    for (char& c : name)
        if (c == ' ') c = '-';
    return name;
}

fs::path defaultLogDirectory(const std::string& appName) {
    auto support = platform::paths::applicationSupportDirectory();
    // Uses a private temporary directory when no application support directory is found. appName
    // goes into the path as given, not as the file base name.
    fs::path base = support ? *support : platform::paths::privateTemporaryDirectory();
    return base / "Nivaro" / appName / "logs";
}

platform::JournalPriority journalPriority(QuilLogLevel level) {
    // warn and error share the journal's error priority. The trailing return only covers values
    // outside the enum.
    switch (level) {
        case QuilLogLevel::debug: return platform::JournalPriority::debug;
        case QuilLogLevel::info: return platform::JournalPriority::info;
        case QuilLogLevel::warn:
        case QuilLogLevel::error: return platform::JournalPriority::error;
    }
    return platform::JournalPriority::error;
}

// Compact, keys sorted, and "/" written as "\/". A "/" byte in compact JSON can only be a
// character inside a string (UTF-8 never uses 0x2F within a multi-byte character).
std::string encodeLine(const QuilLogEntry& entry) {
    std::string compact = platform::json::dumpCompact(entry.toJson());
    std::string line;
    line.reserve(compact.size() + 8);
    for (char c : compact) {
        // Each '/' gets a backslash in front of it, so "/var/log" is written as "\/var\/log",
        // which a JSON reader decodes back to the same string.
        if (c == '/') line.push_back('\\');
        line.push_back(c);
    }
    // One entry per line; recentEntries splits the file on this line feed.
    line.push_back('\n');
    return line;
}

struct Registry {
    std::mutex mutex;
    // unique_ptr keeps each logger at a fixed address, so the references that shared() hands out
    // stay valid as the map grows.
    std::map<std::string, std::unique_ptr<QuilAppLogger>> loggers;
};

// Never destroyed, so loggers stay valid while other static objects shut down.
Registry& registry() {
    static Registry* shared = new Registry;
    return *shared;
}

}  // namespace

// MARK: - Level

std::string_view rawValue(QuilLogLevel level) {
    switch (level) {
        case QuilLogLevel::debug: return "debug";
        case QuilLogLevel::info: return "info";
        case QuilLogLevel::warn: return "warn";
        case QuilLogLevel::error: return "error";
    }
    return "info";
}

std::optional<QuilLogLevel> logLevelFromRawValue(std::string_view raw) {
    for (auto level : kAllQuilLogLevels)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

std::string label(QuilLogLevel level) {
    std::string text(rawValue(level));
    // Raw values are all lower-case ASCII letters, so shifting each byte upper-cases it: "warn"
    // gives "WARN".
    for (char& c : text) c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void to_json(nlohmann::json& json, QuilLogLevel level) { json = std::string(rawValue(level)); }

void from_json(const nlohmann::json& json, QuilLogLevel& level) {
    // A non-string value, or any string other than the four exact raw values, throws DecodeError.
    auto decoded = json.is_string() ? logLevelFromRawValue(json.get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) throw platform::json::DecodeError("not a log level");
    level = *decoded;
}

// MARK: - Entry

namespace {
using platform::json::field;
// All seven fields are required, and the level goes through its case-sensitive raw value. So a
// line holding "level":"WARN" fails to decode, and recentEntries skips it.
constexpr auto kLogEntryCoding = platform::json::recordCoding<QuilLogEntry>(
    platform::json::Rule::required, field("id", &QuilLogEntry::id), field("timestamp", &QuilLogEntry::timestamp),
    field("level", &QuilLogEntry::level)
        .coder(platform::json::rawValueCoder([](QuilLogLevel level) { return rawValue(level); }, logLevelFromRawValue)),
    field("category", &QuilLogEntry::category), field("message", &QuilLogEntry::message),
    field("version", &QuilLogEntry::version), field("build", &QuilLogEntry::build));
}  // namespace

nlohmann::json QuilLogEntry::toJson() const { return kLogEntryCoding.encode(*this); }

QuilLogEntry QuilLogEntry::fromJson(const nlohmann::json& json) { return kLogEntryCoding.decode(json); }

// MARK: - Logger

QuilAppLogger& QuilAppLogger::shared(const std::string& appName, VersionProvider versionProvider) {
    Registry& r = registry();
    // The lock covers both the lookup and the creation, so two threads asking for the same new
    // name get one logger, and only the first caller's provider is kept.
    std::lock_guard guard(r.mutex);
    auto it = r.loggers.find(appName);
    if (it != r.loggers.end()) return *it->second;
    // 2,097,152 bytes is 2 MiB per file, with 5 rotated files. std::nullopt selects the default
    // folder.
    auto logger = std::make_unique<QuilAppLogger>(appName, std::nullopt, 2'097'152, 5, std::move(versionProvider));
    return *r.loggers.emplace(appName, std::move(logger)).first->second;
}

// The initialiser list relies on declaration order: currentLogFileURL_ is built from
// logDirectoryURL_, and logFile_ receives the already clamped limits. For example, 100 bytes and 0
// files become 4096 and 1.
QuilAppLogger::QuilAppLogger(std::string appName, std::optional<fs::path> directory, std::uint64_t maxFileBytes,
                             int maxRotatedFiles, VersionProvider versionProvider)
    : appName_(std::move(appName)),
      logDirectoryURL_(directory ? *directory : defaultLogDirectory(appName_)),
      currentLogFileURL_(logDirectoryURL_ / (fileBaseName(appName_) + ".log")),
      maxFileBytes_(maxFileBytes < 4096 ? 4096 : maxFileBytes),
      maxRotatedFiles_(maxRotatedFiles < 1 ? 1 : maxRotatedFiles),
      logFile_(currentLogFileURL_, maxFileBytes_, maxRotatedFiles_),
      journalIdentifier_("com.nivaro." + fileBaseName(appName_)),
      versionProvider_(versionProvider ? std::move(versionProvider) : VersionProvider([] {
          // The default provider reads the build's own version and build number, with "1.0.0" and
          // "100" when those are blank.
          return QuilAppVersion::current(QuilBundleInfo::mainBundle(), "1.0.0", "100");
      })) {}

QuilAppLogger::~QuilAppLogger() {
    // Each running opener is asked to stop, and clearing the vector then destroys each jthread,
    // which joins it. So the destructor waits for every launch it still holds.
    std::lock_guard guard(revealLock_);
    for (auto& reveal : pendingReveals_) reveal.cancellation->cancel();
    pendingReveals_.clear();  // joins
}

void QuilAppLogger::log(QuilLogLevel level, std::string_view category, std::string_view message) {
    // The provider runs on every call, so a version change shows up from the next entry on. The
    // message passes through redactSecrets before either the journal or the file sees it.
    QuilAppVersion version = versionProvider_();
    QuilLogEntry entry{platform::newUUIDString(),
                       platform::dates::iso8601(std::chrono::system_clock::now(), true),
                       level,
                       std::string(category),
                       redactSecrets(message),
                       version.shortVersion,
                       version.buildNumber};
    // The journal gets "[category] message" before the file write is tried, so an entry whose file
    // write fails is still in the journal.
    platform::journal().send(journalIdentifier_, journalPriority(level), "[" + entry.category + "] " + entry.message);
    appendLine(encodeLine(entry));
}

void QuilAppLogger::debug(std::string_view message, std::string_view category) {
    log(QuilLogLevel::debug, category, message);
}
void QuilAppLogger::info(std::string_view message, std::string_view category) {
    log(QuilLogLevel::info, category, message);
}
void QuilAppLogger::warn(std::string_view message, std::string_view category) {
    log(QuilLogLevel::warn, category, message);
}
void QuilAppLogger::error(std::string_view message, std::string_view category) {
    log(QuilLogLevel::error, category, message);
}

std::string QuilAppLogger::redactSecrets(std::string_view text) {
    // The four passes run in order, each on the previous one's output. For example, "token=Bearer
    // abcdefgh12" becomes "token=Bearer [REDACTED]" after the first pass, and then
    // "token=[REDACTED] [REDACTED]" after the last.
    std::string result = replaceAll(text, "[REDACTED]", bearerAt);
    result = replaceAll(result, "[REDACTED_KEY]",
                        [](std::string_view t, std::size_t i) { return vendorKeyAt(t, i, "sk-", 10); });
    result = replaceAll(result, "[REDACTED_KEY]",
                        [](std::string_view t, std::size_t i) { return vendorKeyAt(t, i, "AIza", 16); });
    return replaceAll(result, "[REDACTED]", namedSecretAt);
}

void QuilAppLogger::appendLine(const std::string& line) {
    std::lock_guard guard(lock_);
    // Other processes (the command-line tool) append to the same file: the size check, the
    // rotation and the append must not interleave with theirs.
    try {
        logFile_.append(line);
    } catch (const platform::ForeignFolderError& e) {
        // Every line would fail the same way: one report, not one per line.
        if (foreignFolderReported_) return;
        foreignFolderReported_ = true;
        reportWriteFailure(e.what());
    } catch (const std::system_error& e) {
        // Other I/O errors are reported once for every line that fails.
        reportWriteFailure(e.what());
    }
}

void QuilAppLogger::reportWriteFailure(const std::string& description) const {
    std::string text = "[QuilAppLogger:" + appName_ + "] write failed: " + description + "\n";
    // Writes to standard error rather than back through the logger, so a failing log file does not
    // lead to more log writes.
    platform::writeToStandardError(text);
}

std::vector<QuilLogEntry> QuilAppLogger::recentEntries(int limit, QuilLogLevel minimumLevel) const {
    std::vector<QuilLogEntry> entries;
    // A zero or negative limit returns nothing, without reading the file.
    if (limit <= 0) return entries;
    std::optional<std::string> content;
    {
        // lock_ is held only for the read, so parsing does not hold up this logger's writers.
        std::lock_guard guard(lock_);
        content = logFile_.readCurrent();
    }
    // A missing or empty file gives no entries, and so does content that is not valid UTF-8 as a
    // whole, even if most lines are fine.
    if (!content || content->empty() || !unicode::isValidUTF8(*content)) return entries;

    std::string_view text(*content);
    std::size_t end = text.size();
    // Walks back one line per step and stops once limit entries are kept; skipped lines do not
    // count. For example, "A\nB\n" yields an empty line first (skipped), then B, then A.
    while (end > 0 && entries.size() < static_cast<std::size_t>(limit)) {
        std::size_t newline = text.rfind('\n', end - 1);
        std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        std::string_view line = text.substr(begin, end - begin);
        end = newline == std::string_view::npos ? 0 : newline;
        if (line.empty()) continue;
        auto json = platform::json::parse(line);
        if (!json) continue;
        try {
            QuilLogEntry entry = QuilLogEntry::fromJson(*json);
            // Levels compare in declaration order, debug < info < warn < error, so a minimumLevel
            // of warn keeps warn and error entries.
            if (entry.level >= minimumLevel) entries.push_back(std::move(entry));
        } catch (const platform::json::DecodeError&) {
        }
    }
    return entries;
}

std::string QuilAppLogger::exportPlainText(int limit, QuilLogLevel minimumLevel) const {
    auto entries = recentEntries(limit, minimumLevel);
    std::string text;
    // Entries arrive newest first, so this reverse walk writes them oldest first, with a line feed
    // only between lines.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!text.empty()) text.push_back('\n');
        text += fmt::format("[{}] [{}] [v{}#{}] [{}] {}", it->timestamp, label(it->level), it->version, it->build,
                            it->category, it->message);
    }
    return text;
}

void QuilAppLogger::clear() {
    // Holding lock_ keeps this logger's own appends from running while the files are removed.
    std::lock_guard guard(lock_);
    logFile_.removeAll();
}

void QuilAppLogger::revealInFinder() {
    try {
        // The folder is created first so that xdg-open has something to open. A failure here is
        // ignored, and the launch is still tried.
        platform::ensurePrivateDirectory(logDirectoryURL_);
    } catch (const std::system_error&) {
    }
    // xdg-open itself, not "/usr/bin/open": without xdg-open that path stays as it is, and on
    // Debian it may be openvt.
    auto opener = platform::tools::findOnSearchPath("xdg-open");
    // Without xdg-open on the search path, nothing happens.
    if (!opener) return;
    auto cancellation = std::make_shared<QuilProcessCancellation>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard guard(revealLock_);
    // Finished launches are dropped here, so the list only holds ones that may still be running.
    // Destroying a finished jthread joins at once.
    std::erase_if(pendingReveals_, [](const PendingReveal& r) { return r.finished->load(); });
    // The thread owns copies of all it uses, so it never touches this logger.
    std::jthread thread([opener = *opener, folder = logDirectoryURL_, cancellation, finished] {
        try {
            (void)QuilProcessRunner::run(opener, {folder.string()}, std::nullopt, std::nullopt, false, cancellation);
        } catch (...) {
            // Nothing is shown to the user; a missing xdg-open just opens nothing.
        }
        // Set last, so erase_if only drops a thread whose work is over.
        finished->store(true);
    });
    // Kept under revealLock_, so the destructor can cancel and join it.
    pendingReveals_.push_back({std::move(cancellation), std::move(finished), std::move(thread)});
}

}  // namespace quil

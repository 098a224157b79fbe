#pragma once
// The per-application logger: every entry goes to journald and, as one JSON line, to a
// size-rotated file under Nivaro/<application>/logs in the data home. Credentials are scrubbed
// from messages and categories before either write. The application and the command-line tool
// may log to the same file at once: each line is appended with one write, and rotation and
// appending happen under an flock on the file's sidecar lock.
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "platform/shared_append_file.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quil {

class QuilProcessCancellation;

enum class QuilLogLevel { debug, info, warn, error };  // ordered by severity

inline constexpr std::array<QuilLogLevel, 4> kAllQuilLogLevels{QuilLogLevel::debug, QuilLogLevel::info,
                                                               QuilLogLevel::warn, QuilLogLevel::error};

std::string_view rawValue(QuilLogLevel level);  // "debug", "info", "warn", "error"
std::optional<QuilLogLevel> logLevelFromRawValue(std::string_view raw);
std::string label(QuilLogLevel level);  // the raw value in upper case
void to_json(nlohmann::json& json, QuilLogLevel level);
void from_json(const nlohmann::json& json, QuilLogLevel& level);  // throws on an unknown value

struct QuilLogEntry {
    std::string id;         // upper-case UUID
    std::string timestamp;  // ISO 8601 UTC with milliseconds
    QuilLogLevel level = QuilLogLevel::info;
    std::string category;
    std::string message;
    std::string version;  // shortVersion at the time of the call
    std::string build;    // buildNumber at the time of the call

    nlohmann::json toJson() const;
    // Strict: all seven keys, as strings, and a known level. Throws platform::json::DecodeError.
    static QuilLogEntry fromJson(const nlohmann::json& json);

    bool operator==(const QuilLogEntry&) const = default;
};

class QuilAppLogger {
public:
    // Called once per entry, from whichever thread logs.
    using VersionProvider = std::function<QuilAppVersion()>;

    // One logger per application name (exact, case-sensitive), created on first use with the
    // default folder, 2,097,152 bytes per file and 5 rotated files, and kept for the rest of the
    // process. A later call's provider is ignored. Without a provider, entries carry this
    // program's own version and build.
    static QuilAppLogger& shared(const std::string& appName, VersionProvider versionProvider = nullptr);

    // `directory`: the folder of the log files itself; none for Nivaro/<appName>/logs in the data
    // home. `maxFileBytes` is at least 4096 and `maxRotatedFiles` at least 1. Creates nothing on disk.
    QuilAppLogger(std::string appName, std::optional<std::filesystem::path> directory, std::uint64_t maxFileBytes,
                  int maxRotatedFiles, VersionProvider versionProvider);
    // Stops a file-manager launch of revealInFinder() that is still running.
    ~QuilAppLogger();
    QuilAppLogger(const QuilAppLogger&) = delete;
    QuilAppLogger& operator=(const QuilAppLogger&) = delete;

    // Never throws. A failed file write prints one "write failed" line on standard error; the
    // entry has reached journald by then and is not retried.
    void log(QuilLogLevel level, std::string_view category, std::string_view message);
    void debug(std::string_view message, std::string_view category);
    void info(std::string_view message, std::string_view category);
    void warn(std::string_view message, std::string_view category);
    void error(std::string_view message, std::string_view category);

    // Bearer tokens, OpenAI and Google API keys, and values assigned to api_key, token, secret
    // or password, in that order.
    static std::string redactSecrets(std::string_view text);

    // From the current file only: newest first, at most `limit`, at least `minimumLevel`.
    // Lines that do not decode are skipped; a missing or unreadable file gives none, and so does
    // a symbolic link, a FIFO or anything else that is not a regular file (never waited on).
    std::vector<QuilLogEntry> recentEntries(int limit, QuilLogLevel minimumLevel) const;
    // The same entries oldest first, one "[time] [LEVEL] [v<version>#<build>] [category] message"
    // line each, without a line feed after the last.
    std::string exportPlainText(int limit, QuilLogLevel minimumLevel) const;

    // Deletes the current file and the rotated ones; errors are ignored. Run as root, nothing in
    // another user's log folder is deleted (see platform::foreignFolder); a line that cannot be
    // written there goes to the journal only, and standard error says so once.
    void clear();
    // Creates the log folder when missing and opens it in the file manager (xdg-open cannot
    // select the file itself). Returns at once; errors are ignored.
    void revealInFinder();

    const std::string& appName() const { return appName_; }
    const std::filesystem::path& logDirectoryURL() const { return logDirectoryURL_; }
    const std::filesystem::path& currentLogFileURL() const { return currentLogFileURL_; }
    std::uint64_t maxFileBytes() const { return maxFileBytes_; }
    int maxRotatedFiles() const { return maxRotatedFiles_; }

private:
    void appendLine(const std::string& line);
    void reportWriteFailure(const std::string& description) const;

    const std::string appName_;
    const std::filesystem::path logDirectoryURL_;
    const std::filesystem::path currentLogFileURL_;
    const std::uint64_t maxFileBytes_;
    const int maxRotatedFiles_;
    const platform::SharedAppendFile logFile_;  // the current file and its rotations
    const std::string journalIdentifier_;  // "com.nivaro." + the file base name
    const VersionProvider versionProvider_;
    mutable std::mutex lock_;  // every file operation of this logger
    bool foreignFolderReported_ = false;  // under lock_: a foreign log folder is told of once

    // File-manager launches still running; each is cancelled and joined by the destructor.
    struct PendingReveal {
        std::shared_ptr<QuilProcessCancellation> cancellation;
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::mutex revealLock_;  // guards pendingReveals_
    std::vector<PendingReveal> pendingReveals_;
};

}  // namespace quil

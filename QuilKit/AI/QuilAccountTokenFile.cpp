/*
 * Reads and rewrites the shared token files. token tries the primary file, then the legacy one,
 * and returns the first non-blank trimmed value. save and clear hold the in-process mutex and call
 * update once per file. update refuses open folders, creates the folder when needed, takes the
 * file lock, rereads the members and passes them to a change callback before writing the whole
 * object back. Unknown members survive because the full map is read and rewritten.
 */
#include "QuilKit/AI/QuilAccountTokenFile.h"

#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/files.h"
#include "platform/json.h"

#include <system_error>

namespace quil {

namespace fs = std::filesystem;

namespace {

void logProblem(const std::string& message) {
    QuilAppLogger::shared(appIdentity::resolvedCurrentAppName(appIdentity::kSuiteName)).warn(message, "credits");
}

bool isPresent(const fs::path& file) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as present; an error
    // counts as absent.
    return fs::exists(fs::symlink_status(file, ec));
}

}  // namespace

QuilAccountTokenFile::QuilAccountTokenFile(fs::path primary, std::optional<fs::path> legacy)
    : primary_(std::move(primary)), legacy_(std::move(legacy)) {}

bool QuilAccountTokenFile::isWorldWritableFolder(const fs::path& folder) {
    std::error_code ec;
    auto status = fs::status(folder, ec);
    // A missing or unreadable folder counts as not world-writable, so update goes on to create it.
    if (ec || !fs::is_directory(status)) return false;
    return (status.permissions() & fs::perms::others_write) != fs::perms::none;
}

std::optional<QuilAccountTokenFile::Members> QuilAccountTokenFile::readMembers(const fs::path& file) {
    // Refused before reading, so a file in a folder anyone may write to yields none.
    if (isWorldWritableFolder(platform::folderOf(file))) return std::nullopt;
    auto read = QuilStateFile(file, kMaxFileBytes).read();
    if (read.status != QuilStateFile::Status::read) return std::nullopt;
    auto json = platform::json::parse(read.bytes);
    if (!json || !json->is_object()) return std::nullopt;
    Members members;
    for (const auto& [key, value] : json->items()) {
        // One non-text member rejects the whole file. update then sees none: save replaces the
        // file whole and clear leaves it untouched.
        if (!value.is_string()) return std::nullopt;
        members[key] = value.get<std::string>();
    }
    return members;
}

std::optional<std::string> QuilAccountTokenFile::token(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // Array order sets priority: the legacy file is consulted only when the primary lacks a usable
    // value.
    std::optional<fs::path> files[] = {primary_, legacy_};
    for (const auto& file : files) {
        if (!file) continue;
        auto members = readMembers(*file);
        if (!members) continue;
        auto it = members->find(std::string(key));
        if (it == members->end()) continue;
        std::string trimmed = unicode::trimmedWhitespaceAndNewlines(it->second);
        // A blank value falls through to the next file.
        if (!trimmed.empty()) return trimmed;
    }
    return std::nullopt;
}

QuilAccountTokenFile::Outcome QuilAccountTokenFile::update(const fs::path& file, bool createMissing,
                                                           const std::function<bool(std::optional<Members>&)>& change) {
    const fs::path folder = platform::folderOf(file);
    if (isWorldWritableFolder(folder)) {
        logProblem("Not using the account token folder " + folder.string() + ": anyone may write to it.");
        return Outcome::failed;
    }
    // With createMissing false, a missing file returns unchanged; this is why the legacy file is
    // never created and why clearing an absent file still succeeds.
    if (!createMissing && !isPresent(file)) return Outcome::unchanged;
    try {
        // Only a folder made here gets 0700; one that exists keeps the mode its owner chose.
        platform::ensurePrivateDirectory(folder);
    } catch (const std::system_error& error) {
        logProblem(std::string("The account token folder could not be created: ") + error.what());
        return Outcome::failed;
    }
    platform::FileLock lock(file);
    // A second check is needed after taking the lock, because another process may have deleted the
    // file in between.
    if (!createMissing && !isPresent(file)) return Outcome::unchanged;  // removed while we waited
    std::optional<Members> members = readMembers(file);
    // Members is dereferenced below only after change returns true. put always fills it, and
    // remove returns false when it is empty.
    if (!change(members)) return Outcome::unchanged;
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : *members) object[key] = value;
    try {
        QuilStateFile(file).write(platform::json::dumpPretty(object));
    } catch (const std::system_error& error) {
        logProblem(std::string("The account token file could not be written: ") + error.what());
        return Outcome::failed;
    }
    return Outcome::written;
}

bool QuilAccountTokenFile::save(std::string_view key, std::string_view token) {
    const std::string trimmed = unicode::trimmedWhitespaceAndNewlines(token);
    if (trimmed.empty()) return false;
    std::lock_guard lock(mutex_);
    auto put = [&](std::optional<Members>& members) {
        if (!members) members.emplace();  // an unreadable file is replaced whole
        (*members)[std::string(key)] = trimmed;
        return true;
    };
    // The result reflects only the primary file; the legacy outcome is ignored apart from update's
    // own logging.
    const bool saved = update(primary_, /*createMissing=*/true, put) == Outcome::written;
    if (legacy_) update(*legacy_, /*createMissing=*/false, put);
    return saved;
}

bool QuilAccountTokenFile::clear(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto remove = [&](std::optional<Members>& members) {
        return members && members->erase(std::string(key)) > 0;
    };
    // Both written and unchanged count as success; only failed makes the result false.
    bool cleared = update(primary_, /*createMissing=*/false, remove) != Outcome::failed;
    if (legacy_ && update(*legacy_, /*createMissing=*/false, remove) == Outcome::failed) cleared = false;
    return cleared;
}

}  // namespace quil

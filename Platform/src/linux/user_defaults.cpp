#include "platform/user_defaults.h"

#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"

#include <mutex>
#include <sys/stat.h>

namespace platform {
namespace {
constexpr std::size_t kMaxDefaultsBytes = 4u * 1024u * 1024u;
std::mutex nameMutex;
std::string& defaultsName() {
    static std::string name = "Hivelo";
    return name;
}
}  // namespace

void setDefaultsApplicationName(std::string name) {
    std::lock_guard lock(nameMutex);
    defaultsName() = std::move(name);
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance([] {
        std::lock_guard lock(nameMutex);
        return defaultsName();
    }());
    return instance;
}

UserDefaults::UserDefaults(std::string applicationName, std::optional<std::filesystem::path> file)
    : applicationName_(std::move(applicationName)), file_(std::move(file)) {}

std::optional<std::filesystem::path> UserDefaults::file() const {
    if (file_) return file_;
    auto config = paths::configHome();
    if (!config) return std::nullopt;
    return *config / applicationName_ / "defaults.json";
}

nlohmann::json UserDefaults::load() const {
    auto f = file();
    if (!f) return nlohmann::json::object();
    // The text function reads the language preference on every call: reparse only when the file changed.
    // The entry itself, a link not followed, keys the cache; the read refuses a link, a FIFO or
    // anything else that is not a regular file, so those read as no defaults.
    struct stat st{};
    if (lstat(f->c_str(), &st) != 0) return nlohmann::json::object();
    std::lock_guard lock(cacheMutex_);
    if (cache_ && cache_->path == *f && cache_->inode == static_cast<std::uint64_t>(st.st_ino) &&
        cache_->size == static_cast<std::int64_t>(st.st_size) &&
        cache_->mtimeSec == static_cast<std::int64_t>(st.st_mtim.tv_sec) &&
        cache_->mtimeNsec == static_cast<std::int64_t>(st.st_mtim.tv_nsec))
        return cache_->object;
    auto text = readFile(*f, kMaxDefaultsBytes, /*noFollow=*/true);
    if (!text) return nlohmann::json::object();
    auto parsed = json::parse(*text);
    nlohmann::json object = parsed && parsed->is_object() ? *parsed : nlohmann::json::object();
    cache_ = Cache{*f, static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec), object};
    return object;
}

std::optional<nlohmann::json> UserDefaults::value(std::string_view key) const {
    auto object = load();
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

namespace {
template <class Change>
bool modify(const std::optional<std::filesystem::path>& f, Change change) {
    if (!f) return false;
    try {
        ensurePrivateDirectory(f->parent_path());
        FileLock lock(*f);
        nlohmann::json object = nlohmann::json::object();
        auto read = readFileChecked(*f, kMaxDefaultsBytes, /*noFollow=*/true);
        if (read.contents) {
            auto parsed = json::parse(*read.contents);
            if (parsed && parsed->is_object()) object = *parsed;
            else if (!read.contents->empty()) moveAsideCorrupt(*f);
        } else if (read.outcome == FileRead::Outcome::symbolicLink ||
                   read.outcome == FileRead::Outcome::notRegularFile) {
            // Kept beside it rather than replaced unread, like a file that does not decode.
            moveAside(*f, "refused");
        }
        change(object);
        writeFileAtomically(*f, json::dumpPretty(object) + "\n");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

bool UserDefaults::set(std::string_view key, nlohmann::json value) {
    return modify(file(), [&](nlohmann::json& o) { o[std::string(key)] = std::move(value); });
}

bool UserDefaults::remove(std::string_view key) {
    return modify(file(), [&](nlohmann::json& o) { o.erase(std::string(key)); });
}

}  // namespace platform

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

FileRead UserDefaults::readStoredFile(const std::filesystem::path& file) const {
    return readFileChecked(file, kMaxDefaultsBytes);
}

nlohmann::json UserDefaults::load() const {
    auto f = file();
    if (!f) return nlohmann::json::object();
    // The text function reads the language preference on every call: reparse only when the file changed.
    // The file a link leads to keys the cache, so a write through the link is seen; anything
    // but a regular file (a FIFO, a folder...) reads as no defaults.
    struct stat st{};
    if (::stat(f->c_str(), &st) != 0) return nlohmann::json::object();
    std::lock_guard lock(cacheMutex_);
    if (cache_ && cache_->path == *f && cache_->inode == static_cast<std::uint64_t>(st.st_ino) &&
        cache_->size == static_cast<std::int64_t>(st.st_size) &&
        cache_->mtimeSec == static_cast<std::int64_t>(st.st_mtim.tv_sec) &&
        cache_->mtimeNsec == static_cast<std::int64_t>(st.st_mtim.tv_nsec))
        return cache_->object;
    auto read = readStoredFile(*f);
    if (!read.contents) return nlohmann::json::object();
    auto parsed = json::parse(*read.contents);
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

template <class Change>
bool UserDefaults::modify(Change change) {
    const auto f = file();
    if (!f) return false;
    try {
        ensurePrivateDirectory(f->parent_path());
        FileLock lock(*f);
        nlohmann::json object = nlohmann::json::object();
        const FileRead read = readStoredFile(*f);
        switch (read.outcome) {
        case FileRead::Outcome::read: {
            auto parsed = json::parse(*read.contents);
            if (parsed && parsed->is_object()) object = *parsed;
            else if (!read.contents->empty()) moveAsideCorrupt(*f);
            break;
        }
        case FileRead::Outcome::missing: break;
        case FileRead::Outcome::symbolicLink:
        case FileRead::Outcome::notRegularFile:
        case FileRead::Outcome::tooLarge:
            // Kept beside it rather than replaced unread, like a file that does not decode. Of a
            // link, the link itself is moved: what it leads to stays as it is.
            moveAside(*f, "refused");
            break;
        case FileRead::Outcome::unreadable:
            // It may be whole and only unreadable for now (EIO, EMFILE...): replacing it, even with a
            // copy kept, would lose every other setting.
            writeToStandardError("cannot change the defaults in " + f->string() + ": they cannot be read (" +
                                 read.reason() + "), so they are left as they are\n");
            return false;
        }
        change(object);
        writeFileThroughLinks(*f, json::dumpPretty(object) + "\n");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool UserDefaults::set(std::string_view key, nlohmann::json value) {
    return modify([&](nlohmann::json& o) { o[std::string(key)] = std::move(value); });
}

bool UserDefaults::remove(std::string_view key) {
    return modify([&](nlohmann::json& o) { o.erase(std::string(key)); });
}

}  // namespace platform

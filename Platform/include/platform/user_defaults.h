#pragma once
// User defaults: one JSON object per application in $XDG_CONFIG_HOME/<application>/defaults.json,
// changed by read-modify-write under a flock and written atomically. The file is the user's:
// dotfile managers place it as a link, so a link is read through and written through (the file
// it leads to is replaced, the link stays).
#include "platform/files.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UserDefaults {
public:
    // `file` overrides the location (tests); otherwise it follows the config home at each call.
    explicit UserDefaults(std::string applicationName, std::optional<std::filesystem::path> file = std::nullopt);
    virtual ~UserDefaults() = default;

    // The defaults of the running program (see setDefaultsApplicationName).
    static UserDefaults& standard();

    std::optional<nlohmann::json> value(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // False when the change could not be written. A file that is not a regular file (at the end
    // of its link too) or is larger than the defaults may be, or one that does not decode, is kept
    // beside it ("defaults.json.refused-<UTC time>", ".corrupt-<UTC time>") before the change is
    // written; one that cannot be read at all (EACCES, EIO...) is left as it is, the change is not
    // made and the reason goes to standard error.
    bool set(std::string_view key, nlohmann::json value);
    bool remove(std::string_view key);

    std::optional<std::filesystem::path> file() const;
    const std::string& applicationName() const { return applicationName_; }

protected:
    // Reads the stored file (links followed); a test's subclass may put failures in.
    virtual FileRead readStoredFile(const std::filesystem::path& file) const;

private:
    nlohmann::json load() const;
    template <class Change>
    bool modify(Change change);
    std::string applicationName_;
    std::optional<std::filesystem::path> file_;

    struct Cache {
        std::filesystem::path path;
        // What tells a rewritten file apart: its inode, size and modification time.
        std::uint64_t inode;
        std::int64_t size;
        std::int64_t mtimeSec;
        std::int64_t mtimeNsec;
        nlohmann::json object;
    };
    mutable std::mutex cacheMutex_;
    mutable std::optional<Cache> cache_;
};

// The application whose folder standard() uses; "Hivelo" unless changed at start-up.
void setDefaultsApplicationName(std::string name);

}  // namespace platform

#pragma once
// User defaults: one JSON object per application in $XDG_CONFIG_HOME/<application>/defaults.json,
// changed by read-modify-write under a flock and written atomically.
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

    // The defaults of the running program (see setDefaultsApplicationName).
    static UserDefaults& standard();

    std::optional<nlohmann::json> value(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // False when the change could not be written.
    bool set(std::string_view key, nlohmann::json value);
    bool remove(std::string_view key);

    std::optional<std::filesystem::path> file() const;
    const std::string& applicationName() const { return applicationName_; }

private:
    nlohmann::json load() const;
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

#pragma once
// The shared account token files: small JSON objects whose members are all text, one token per
// gateway under its own key, read by every application of the suite on the machine. Members this
// code does not know are carried through every rewrite. Each change is a read-modify-write under
// an exclusive flock on the file's sidecar lock, written through a private temporary file
// (O_CREAT|O_EXCL|O_NOFOLLOW, 0600, fsync, rename), so two programs saving at once lose nothing
// and a reader never sees half a file. A folder that anyone may write to is not used at all.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

class QuilAccountTokenFile {
public:
    using Members = std::map<std::string, std::string>;

    // Files larger than this are not token files.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

    // `legacy` is read after the primary file, and updated and cleared alongside it, but only
    // while it exists: it is never created.
    QuilAccountTokenFile(std::filesystem::path primary, std::optional<std::filesystem::path> legacy);

    const std::filesystem::path& primaryFile() const { return primary_; }
    const std::optional<std::filesystem::path>& legacyFile() const { return legacy_; }

    // The first value under `key`, primary file first, that is not blank; trimmed.
    std::optional<std::string> token(std::string_view key) const;

    // Stores the token (trimmed) under `key`. A blank token writes nothing and returns false.
    // Returns whether the primary file now holds it; the primary file's folder is created (0700)
    // when missing. A legacy file that could not be updated is logged, not reported.
    bool save(std::string_view key, std::string_view token);

    // Removes `key` from both files; a file that cannot be read as a token file, or does not
    // hold the key, is left untouched. Returns false when a file holding the key could not be
    // rewritten.
    bool clear(std::string_view key);

    // The file's members; none when it is missing, unreadable, refused (a symbolic link, another
    // owner's file, writable by others, too large) or not a JSON object of texts.
    static std::optional<Members> readMembers(const std::filesystem::path& file);

    // True when the folder exists and anyone may write to it.
    static bool isWorldWritableFolder(const std::filesystem::path& folder);

private:
    enum class Outcome { written, unchanged, failed };
    // `change` gets the current members (none when unreadable) and returns whether to write.
    Outcome update(const std::filesystem::path& file, bool createMissing,
                   const std::function<bool(std::optional<Members>&)>& change);

    std::filesystem::path primary_;
    std::optional<std::filesystem::path> legacy_;
    mutable std::mutex mutex_;  // one change at a time within the process; the flock covers others
};

}  // namespace quil

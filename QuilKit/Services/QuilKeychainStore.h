#pragma once
// Short secret texts of a suite application, kept in the user's keyring instead of a file: one
// item per (service, account), the secret stored as its UTF-8 bytes. The callers choose both
// names.
#include <optional>
#include <string>
#include <string_view>

namespace quil {

class QuilKeychainStore {
public:
    QuilKeychainStore() = delete;

    // Replaces the pair's secret in place (or creates the item), so a failed save keeps the
    // old secret. Saves and removals are serialised within the process, so two saves of one pair
    // cannot interleave. Throws platform::SecretStoreError with the keyring's code.
    static void save(std::string_view secret, std::string_view service, std::string_view account);

    // The pair's secret; none when no item matches, when its bytes are not UTF-8, or when the
    // keyring cannot be asked.
    static std::optional<std::string> load(std::string_view service, std::string_view account);

    // Removes every item of the pair; reports nothing, also when there was none.
    static void remove(std::string_view service, std::string_view account);
};

}  // namespace quil

#pragma once
// Short secrets kept in the user's keyring (in place of the keychain's generic passwords): one
// item per (service, account), found by those two attributes under a schema of our own. The
// Linux backend speaks the Secret Service D-Bus API through libsecret (gnome-keyring, KWallet);
// it lives in the `platform_services` library. There is no fallback to a plain file: without
// a keyring, storing fails.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// What the keyring answered when it refused; `code` is its own error code (0 when it gave none).
class SecretStoreError : public std::runtime_error {
public:
    SecretStoreError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores `secret` (bytes) for the pair, replacing the item's secret in place when there is one,
    // so a failed store leaves the old secret as it was. Throws SecretStoreError.
    virtual void store(std::string_view service, std::string_view account, std::string_view secret) = 0;

    // The pair's secret; none when no item matches. Throws SecretStoreError when the keyring
    // cannot be asked (no keyring, locked and cannot be unlocked, ...).
    virtual std::optional<std::string> lookup(std::string_view service, std::string_view account) = 0;

    // Removes every item of the pair; no item is no error. Throws SecretStoreError.
    virtual void remove(std::string_view service, std::string_view account) = 0;
};

// The process-wide keyring (libsecret unless a test put a fake in place).
SecretStore& secretStore();

}  // namespace platform

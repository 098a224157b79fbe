/*
 * Stores, reads and removes keyring secrets through the platform secret store. Saves and removals
 * share one process-wide lock, while reads take no lock. A failed save propagates its
 * SecretStoreError; reads and removals swallow it.
 */
#include "QuilKit/Services/QuilKeychainStore.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/secret_store.h"

#include <mutex>

namespace quil {

namespace {

// One lock for every change: keyring calls are short, and so no two changes of one pair meet.
std::mutex& changeLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void QuilKeychainStore::save(std::string_view secret, std::string_view service, std::string_view account) {
    std::lock_guard lock(changeLock());
    platform::secretStore().store(service, account, secret);
}

std::optional<std::string> QuilKeychainStore::load(std::string_view service, std::string_view account) {
    try {
        auto secret = platform::secretStore().lookup(service, account);
        // A secret whose bytes are not valid UTF-8 reads the same as a missing one, so callers
        // only ever get text.
        if (!secret || !unicode::isValidUTF8(*secret)) return std::nullopt;
        return secret;
    } catch (const platform::SecretStoreError&) {
        return std::nullopt;
    }
}

void QuilKeychainStore::remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(changeLock());
    try {
        // An empty catch, so a failure to remove looks the same as success to the caller.
        platform::secretStore().remove(service, account);
    } catch (const platform::SecretStoreError&) {
    }
}

}  // namespace quil

/*
 * An in-memory keyring behind one mutex. store() marks its key as in flight in a multiset, sleeps
 * for storeDuration without the lock, then writes the secret and clears the mark. A second store
 * of the same key that starts during that sleep finds the mark and counts as overlapping. Lookups
 * and removals never wait.
 */
#include "Platform/testing/fake_secret_store.h"

#include <thread>

namespace platform::testing {

void FakeSecretStore::store(std::string_view service, std::string_view account, std::string_view secret) {
    std::pair<std::string, std::string> key{std::string(service), std::string(account)};
    std::chrono::milliseconds duration;
    {
        std::lock_guard lock(mutex_);
        // Checked before failNext, so while the keyring is unavailable a queued failure is not
        // used up.
        if (unavailable_) throw SecretStoreError(2, "no keyring");
        if (failNext_) {
            int code = *failNext_;
            failNext_.reset();
            throw SecretStoreError(code, "the keyring refused to store");
        }
        // Each store that starts while another of the same key is in flight adds one. For three at
        // once the second and third each add one, giving 2.
        if (storing_.count(key)) ++overlapping_;
        storing_.insert(key);
        duration = storeDuration_;
    }
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
    std::lock_guard lock(mutex_);
    // Erasing through find removes only this store's copy of the key, so other stores of the key
    // still in flight stay marked.
    storing_.erase(storing_.find(key));
    // Of overlapping stores of one key, the one that finishes last leaves its secret.
    items_[key] = std::string(secret);
}

std::optional<std::string> FakeSecretStore::lookup(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    if (unavailable_) throw SecretStoreError(2, "no keyring");
    auto it = items_.find({std::string(service), std::string(account)});
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void FakeSecretStore::remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    if (unavailable_) throw SecretStoreError(2, "no keyring");
    // Removing an absent item does nothing.
    items_.erase({std::string(service), std::string(account)});
}

void FakeSecretStore::failNextStore(int code) {
    std::lock_guard lock(mutex_);
    failNext_ = code;
}

void FakeSecretStore::setUnavailable(bool unavailable) {
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

void FakeSecretStore::setStoreDuration(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    storeDuration_ = duration;
}

std::map<std::pair<std::string, std::string>, std::string> FakeSecretStore::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

int FakeSecretStore::overlappingStores() const {
    std::lock_guard lock(mutex_);
    return overlapping_;
}

}  // namespace platform::testing

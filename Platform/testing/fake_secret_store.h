#pragma once
// An in-memory keyring: items keyed by (service, account), with switches that make the next
// store fail or the whole keyring unreachable, and a count of stores that overlapped (each store
// lingers for `storeDuration` so overlapping callers would meet).
// Put it in place with platform::ScopedOverride<platform::SecretStore>.
#include "platform/secret_store.h"

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace platform::testing {

class FakeSecretStore final : public SecretStore {
public:
    void store(std::string_view service, std::string_view account, std::string_view secret) override;
    std::optional<std::string> lookup(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;

    // The next store throws SecretStoreError(code) and changes nothing.
    void failNextStore(int code);
    // Every call throws, as when there is no keyring to talk to.
    void setUnavailable(bool unavailable);
    void setStoreDuration(std::chrono::milliseconds duration);

    std::map<std::pair<std::string, std::string>, std::string> items() const;
    // Stores of one pair that were running at the same time as another store of that pair.
    int overlappingStores() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
    std::optional<int> failNext_;
    bool unavailable_ = false;
    std::chrono::milliseconds storeDuration_{0};
    std::multiset<std::pair<std::string, std::string>> storing_;
    int overlapping_ = 0;
};

}  // namespace platform::testing

#pragma once
#include "platform/secret_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// libsecret: schema "com.nivaro.QuilKeychain" with the string attributes "service" and
// "account", items in the default collection, labelled "<service> (<account>)". Service and
// account texts must be valid UTF-8 without NUL (D-Bus strings); other texts are refused.
class LibsecretStore final : public SecretStore {
public:
    static constexpr const char* kSchemaName = "com.nivaro.QuilKeychain";

    void store(std::string_view service, std::string_view account, std::string_view secret) override;
    std::optional<std::string> lookup(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;
};

}  // namespace platform

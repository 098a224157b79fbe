/*
 * Keeps secrets in the session's secret service through libsecret, keyed by a service text and an
 * account text. Each of store, lookup and remove first builds an Attributes value, which checks
 * both texts and builds the attribute table libsecret matches items by. It then makes one blocking
 * libsecret call with the shared schema and turns a reported GError into a SecretStoreError that
 * carries the error's code. secretStore hands out one process-wide LibsecretStore through provide.
 */
#include "Platform/src/linux/services/libsecret_store.h"

#include "platform/provider.h"

#include <libsecret/secret.h>

#include <memory>

namespace platform {

namespace {

// One schema for the whole process, built on the first call; the attribute list ends with the
// null-named entry that marks its end, and the trailing zeros fill the reserved fields.
const SecretSchema* schema() {
    static const SecretSchema s = {
        LibsecretStore::kSchemaName,
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

// These deleters let unique_ptr release libsecret and GLib objects with their own release calls on
// every way out, throws included.
struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// D-Bus strings: valid UTF-8 without NUL.
bool isDBusString(std::string_view text) {
    // A NUL inside would cut the text short at libsecret's C interface, so it is refused along
    // with invalid UTF-8.
    return text.find('\0') == std::string_view::npos &&
           g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// The attribute table keeps pointers into these strings, which outlive every call below.
struct Attributes {
    std::string service;
    std::string account;
    std::unique_ptr<GHashTable, HashTableDeleter> table;

    Attributes(std::string_view s, std::string_view a) : service(s), account(a) {
        if (!isDBusString(service) || !isDBusString(account))
            throw SecretStoreError(0, "service and account must be UTF-8 text without NUL");
        // The table is made without free functions: its keys are string literals and its values
        // point into the members above, so it must not free either.
        table.reset(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(table.get(), const_cast<char*>("service"), service.data());
        g_hash_table_insert(table.get(), const_cast<char*>("account"), account.data());
    }
};

// Takes ownership of the GError so it is freed while the exception leaves; a null error still
// throws, with code 0.
[[noreturn]] void fail(GError* raw, const char* what) {
    ErrorPtr error(raw);
    if (!error) throw SecretStoreError(0, std::string(what) + " failed");
    throw SecretStoreError(error->code, std::string(what) + ": " + error->message);
}

}  // namespace

void LibsecretStore::store(std::string_view service, std::string_view account, std::string_view secret) {
    Attributes attributes(service, account);
    // For example, service "mail" and account "ann" give the label "mail (ann)".
    std::string label = attributes.service + " (" + attributes.account + ")";
    std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* error = nullptr;
    // Stores into the item whose attributes match, or creates one: the replace happens in the
    // keyring itself, so nothing is deleted first.
    if (!secret_service_store_sync(nullptr, schema(), attributes.table.get(), SECRET_COLLECTION_DEFAULT,
                                   label.c_str(), value.get(), nullptr, &error))
        fail(error, "storing the secret");
}

std::optional<std::string> LibsecretStore::lookup(std::string_view service, std::string_view account) {
    Attributes attributes(service, account);
    GError* error = nullptr;
    std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_service_lookup_sync(nullptr, schema(), attributes.table.get(), nullptr, &error));
    // The error is checked before the value; a search that finds no item gives a null value
    // without an error, and that becomes nullopt.
    if (error) fail(error, "looking up the secret");
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Built from pointer and length, so a secret holding NUL bytes comes back whole; a null byte
    // pointer gives an empty string.
    return std::string(bytes ? bytes : "", bytes ? length : 0);
}

void LibsecretStore::remove(std::string_view service, std::string_view account) {
    Attributes attributes(service, account);
    GError* error = nullptr;
    // False without an error means nothing matched.
    if (!secret_service_clear_sync(nullptr, schema(), attributes.table.get(), nullptr, &error) && error)
        fail(error, "removing the secret");
}

SecretStore& secretStore() {
    static LibsecretStore real;
    return provide<SecretStore>(real);
}

}  // namespace platform

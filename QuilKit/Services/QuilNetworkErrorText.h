#pragma once
// What the user is told when an HTTP exchange fails on the way: one short sentence per kind of
// failure, in English and Turkish, never the technical detail (which may name hosts or files).
#include "platform/http_client.h"

#include <string_view>

namespace quil {

struct QuilNetworkErrorText {
    std::string_view en;
    std::string_view tr;

    static QuilNetworkErrorText of(platform::http::HttpError::Kind kind);
    // A reply that is not HTTP at all.
    static QuilNetworkErrorText invalidResponse();
};

}  // namespace quil

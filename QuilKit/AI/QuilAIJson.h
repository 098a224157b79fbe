#pragma once
// Reading the gateway's reply bodies; the AI layer's records code themselves through field
// tables (platform/json_fields.h).
#include "platform/json.h"

#include <string_view>

namespace quil::aiJson {

using platform::json::DecodeError;
using Json = nlohmann::json;

// Parses a reply body; throws DecodeError when it is not JSON.
inline Json parseBody(std::string_view body) {
    auto json = platform::json::parse(body);
    if (!json) throw DecodeError("the reply is not JSON");
    return std::move(*json);
}

}  // namespace quil::aiJson

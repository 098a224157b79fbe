#include "platform/json.h"

namespace platform::json {

std::optional<Json> parse(std::string_view text) {
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::string dumpPretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }
std::string dumpCompact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace platform::json

/*
 * Converts a hot key descriptor to and from a JSON object with two keys.
 */
#include "QuilKit/UI/Desktop/QuilHotkeyDescriptor.h"

#include "platform/json.h"

namespace quil {

nlohmann::json QuilHotkeyDescriptor::toJson() const {
    return {{"keyCode", keyCode}, {"carbonModifiers", carbonModifiers}};
}

QuilHotkeyDescriptor QuilHotkeyDescriptor::fromJson(const nlohmann::json& json) {
    namespace pj = platform::json;
    // A non-object, such as an array or null, is rejected before any key is read.
    if (!json.is_object()) throw pj::DecodeError("a hot key descriptor is a JSON object");
    return {pj::require<std::uint32_t>(json, "keyCode"), pj::require<std::uint32_t>(json, "carbonModifiers")};
}

}  // namespace quil

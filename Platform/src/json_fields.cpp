#include "platform/json_fields.h"

#include "platform/uuid.h"

namespace platform::json {

Json encodeDate(dates::TimePoint value, DateStyle style) {
    if (style == DateStyle::secondsSince2001) return dates::toReferenceSeconds(value);
    return dates::iso8601(value, false);
}

std::optional<dates::TimePoint> decodeDate(const Json& value, DateStyle style) {
    switch (style) {
    case DateStyle::secondsSince2001:
        if (!value.is_number()) return std::nullopt;
        return dates::fromReferenceSeconds(value.get<double>());
    case DateStyle::iso8601:
        if (!value.is_string()) return std::nullopt;
        return dates::parseIso8601(value.get_ref<const std::string&>());
    case DateStyle::iso8601WholeSeconds:
        if (!value.is_string()) return std::nullopt;
        return dates::parseIso8601WholeSeconds(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<std::string> UUIDText::decode(const Json& value, const Context&) const {
    if (!value.is_string() || !isUUIDString(value.get_ref<const std::string&>())) return std::nullopt;
    return canonicalUUIDString(value.get_ref<const std::string&>());
}

std::optional<dates::TimePoint> DateIn::decode(const Json& value, const Context&) const {
    return decodeDate(value, style);
}

}  // namespace platform::json

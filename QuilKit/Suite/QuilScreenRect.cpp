/*
 * Builds window frames and codes them to JSON. The constructor limits width and height to 0 or
 * more, while fromJson keeps values as they stand, so a decoded rect can hold a negative size that
 * the constructor would have raised to 0.
 */
#include "QuilKit/Suite/QuilScreenRect.h"

#include <limits>

namespace quil {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

constexpr auto kCoding = recordCoding<QuilScreenRect>(Rule::required,
    field("x", &QuilScreenRect::x),
    field("y", &QuilScreenRect::y),
    field("width", &QuilScreenRect::width),
    field("height", &QuilScreenRect::height));
}  // namespace

QuilScreenRect::QuilScreenRect(double x, double y, double width, double height)
    : x(x),
      y(y),
      width(live::clamp(width, 0.0, std::numeric_limits<double>::infinity())),
      height(live::clamp(height, 0.0, std::numeric_limits<double>::infinity())) {}

live::Json QuilScreenRect::toJson() const { return kCoding.encode(*this, live::kContext); }

QuilScreenRect QuilScreenRect::fromJson(const live::Json& json) {
    return kCoding.decode(json, live::kContext);
}

}  // namespace quil

#include "QuilKit/Suite/QuilScreenRect.h"

#include <limits>

namespace quil {

using platform::json::require;

QuilScreenRect::QuilScreenRect(double x, double y, double width, double height)
    : x(x),
      y(y),
      width(live::clamp(width, 0.0, std::numeric_limits<double>::infinity())),
      height(live::clamp(height, 0.0, std::numeric_limits<double>::infinity())) {}

live::Json QuilScreenRect::toJson() const {
    return {
        {"x", live::finite(x, "x")},
        {"y", live::finite(y, "y")},
        {"width", live::finite(width, "width")},
        {"height", live::finite(height, "height")},
    };
}

QuilScreenRect QuilScreenRect::fromJson(const live::Json& json) {
    live::requireObject(json);
    QuilScreenRect r;
    r.x = require<double>(json, "x");
    r.y = require<double>(json, "y");
    r.width = require<double>(json, "width");
    r.height = require<double>(json, "height");
    return r;
}

}  // namespace quil

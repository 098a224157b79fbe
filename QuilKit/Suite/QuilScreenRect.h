#pragma once
// A window frame in screen coordinates, as the task-bar sibling publishes its panels.
#include "QuilKit/Suite/QuilLiveRecordSupport.h"

namespace quil {

struct QuilScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    QuilScreenRect() = default;
    // A negative (or NaN) width or height becomes 0.
    QuilScreenRect(double x, double y, double width, double height);

    live::Json toJson() const;                             // throws live::EncodeError
    static QuilScreenRect fromJson(const live::Json& json);  // strict, values as they stand

    bool operator==(const QuilScreenRect&) const = default;
};

}  // namespace quil

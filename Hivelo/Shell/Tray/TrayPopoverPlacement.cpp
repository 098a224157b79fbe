/*
 * Computes the popover's top-left corner in whole pixels from an anchor rectangle and the screen's
 * available area.
 */
#include "Hivelo/Shell/Tray/TrayPopoverPlacement.h"

#include <algorithm>

namespace hivelo {

namespace {

constexpr int kGap = 4;

// If the popover is larger than the area, the range is inverted, and `low` keeps the popover's top
// or left edge on screen.
int clampInto(int value, int low, int high) { return high < low ? low : std::clamp(value, low, high); }

}  // namespace

QPoint trayPopoverPosition(QSize popover, std::optional<QRect> itemGeometry, QPoint pointer, QRect available) {
    const QRect anchor = itemGeometry && itemGeometry->isValid() ? *itemGeometry : QRect(pointer, QSize(1, 1));
    const int x0 = anchor.center().x() - popover.width() / 2;
    const bool upperHalf = anchor.center().y() < available.center().y();
    // QRect's bottom is inclusive, so an anchor spanning y 0..23 gives y0 = 24 + 4 = 28.
    const int y0 = upperHalf ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - popover.height();
    // This is the last x at which the popover still fits; an area spanning 0..1919 with width 300
    // gives 1620.
    const int x = clampInto(x0, available.left(), available.right() + 1 - popover.width());
    const int y = clampInto(y0, available.top(), available.bottom() + 1 - popover.height());
    return QPoint(x, y);
}

}  // namespace hivelo

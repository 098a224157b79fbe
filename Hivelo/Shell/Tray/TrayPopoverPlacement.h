#pragma once
// Where the popover goes: beside the tray item when the host reports where the item is (below
// an item in the upper half of its screen, above one in the lower half, centred on it), else
// near the pointer; always inside the screen's available area.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace hivelo {

// `itemGeometry` is the item's rectangle on the screen, none when the host does not say;
// `available` the available area of the screen that holds the item (or the pointer).
QPoint trayPopoverPosition(QSize popover, std::optional<QRect> itemGeometry, QPoint pointer, QRect available);

}  // namespace hivelo

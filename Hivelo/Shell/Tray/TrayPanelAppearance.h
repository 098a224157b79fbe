#pragma once
// Whether the panel that hosts the tray item is dark, and the colour of its text. A desktop
// theme that turns the application palette dark says so plainly; otherwise the panel's own
// background, read at the edge of the item, decides. Neither known: a light panel.
#include <QColor>
#include <QRect>

#include <optional>

class QPalette;

namespace hivelo {

struct TrayPanelAppearance {
    bool isDark = false;
    // What template images are tinted with.
    QColor textColor = Qt::black;

    bool operator==(const TrayPanelAppearance&) const = default;

    // The theme's word when its palette is dark, else the background's lightness, else light.
    static TrayPanelAppearance resolve(const QPalette& themePalette, std::optional<QColor> panelBackground);
    // The mean colour of the screen just inside the left and right edges of `itemGeometry` (where
    // the item's own picture leaves the panel showing); none without a screen or a geometry.
    static std::optional<QColor> samplePanelBackground(const QRect& itemGeometry);
    // resolve() with the application palette and the sample at `itemGeometry`.
    static TrayPanelAppearance current(const QRect& itemGeometry);
};

}  // namespace hivelo

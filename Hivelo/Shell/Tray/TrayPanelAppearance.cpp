/*
 * Decides whether the tray panel is light or dark, either from the theme palette or from the
 * screen pixels under the item. samplePanelBackground averages the outermost columns of a grab of
 * the item's rectangle, and current feeds that sample together with the application palette into
 * resolve.
 */
#include "Hivelo/Shell/Tray/TrayPanelAppearance.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

namespace hivelo {

namespace {

// A colour whose HSL lightness is below one half counts as dark.
bool isDarkColor(const QColor& color) { return color.lightnessF() < 0.5; }

}  // namespace

TrayPanelAppearance TrayPanelAppearance::resolve(const QPalette& themePalette, std::optional<QColor> panelBackground) {
    // Qt's own fallback palette is light, so only a dark palette is a theme's deliberate word.
    if (isDarkColor(themePalette.color(QPalette::Window))) {
        // A dark palette also supplies the text colour, its own window text.
        return {true, themePalette.color(QPalette::WindowText)};
    }
    if (panelBackground && isDarkColor(*panelBackground)) return {true, QColor(Qt::white)};
    return {false, QColor(Qt::black)};
}

std::optional<QColor> TrayPanelAppearance::samplePanelBackground(const QRect& itemGeometry) {
    if (!itemGeometry.isValid()) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(itemGeometry.center());
    if (!screen) return std::nullopt;
    // grabWindow with window 0 takes coordinates relative to the screen, hence the translation.
    const QRect local = itemGeometry.translated(-screen->geometry().topLeft());
    const QImage grab = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
    if (grab.isNull() || grab.width() < 1 || grab.height() < 1) return std::nullopt;
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < grab.height(); ++y) {
        // Reads two columns per row; a grab one pixel wide reads the same column twice. With at
        // least one row, count is at least 2, so the division below never divides by zero.
        for (const int x : {0, grab.width() - 1}) {
            const QColor pixel = grab.pixelColor(x, y);
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++count;
        }
    }
    return QColor::fromRgbF(float(red / count), float(green / count), float(blue / count));
}

TrayPanelAppearance TrayPanelAppearance::current(const QRect& itemGeometry) {
    return resolve(QGuiApplication::palette(), samplePanelBackground(itemGeometry));
}

}  // namespace hivelo

// Renders the application's desktop icon at build time: the Hivelo emblem on a rounded square of
// the default palette's ground, as a PNG of the side given.
//
//   render_icon <output.png> <side>
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Emblems/QuilEmblemRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>
#include <iostream>

namespace {

QColor qcolor(const quil::QuilColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: render_icon <output.png> <side>\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and the range check below then rejects it.
    const int side = std::atoi(argv[2]);
    if (side < 16 || side > 1024) {
        std::cerr << "render_icon: the side must lie within 16...1024\n";
        return 2;
    }
    // The emblem is 78% of the side, truncated: a side of 512 asks for int(399.36) = 399 px.
    const auto emblem = quil::QuilEmblemRenderer::pngData(quil::QuilAppIdentity::hivelo, int(side * 0.78));
    QImage emblemImage;
    // A renderer that returns nothing and bytes that fail to decode as PNG both exit with 1, apart
    // from the usage errors' 2.
    if (!emblem || !emblemImage.loadFromData(*emblem, "PNG")) {
        std::cerr << "render_icon: the emblem could not be rendered\n";
        return 1;
    }

    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so the corners outside the rounded square stay see-through in the
    // saved PNG.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto stops = quil::groundStops(quil::QuilProductPalette::deepCobalt);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, qcolor(stops.topLeft));
    gradient.setColorAt(0.5, qcolor(stops.middle));
    gradient.setColorAt(1, qcolor(stops.bottomRight));
    QPainterPath square;
    // For side 512: inset 20.48, so the square is 471.04 wide with corners of radius 112.64.
    const double inset = side * 0.04;
    square.addRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side * 0.22, side * 0.22);
    painter.fillPath(square, gradient);
    // Centres the emblem whatever size it decoded to: side 512 and a 399 px emblem put its corner
    // at (56.5, 56.5).
    const QPointF corner((side - emblemImage.width()) / 2.0, (side - emblemImage.height()) / 2.0);
    painter.drawImage(corner, emblemImage);
    // Painting is finished before the image is saved, so the saved image holds every stroke.
    painter.end();
    if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::cerr << "render_icon: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

/*
 * Checks the conventions of the quil::ui port: fonts resolving to fixed families and pixel sizes,
 * symbol names mapping to code points present in the icon font, symbol drawing with a dot for
 * unknown names, rounded-rectangle and capsule paths including degenerate radii, a one-pixel inner
 * border, leading and trailing points flipping for right-to-left layouts in linear and radial
 * gradients, and colours built from tokens. Every painting test draws onto the transparent image
 * from blank, so any pixel with non-zero alpha was painted.
 */
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>
#include <limits>

using namespace quil;

namespace {

QImage blank(int w, int h) {
    // The premultiplied format with a transparent fill means alpha 0 marks a pixel nothing
    // touched.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

TEST(PortConventions, FontsResolveToTheChosenFamiliesAtPixelSizes) {
    struct Row {
        QFont font;
        const char* family;
        int pixelSize;
    } rows[] = {
        {ui::font(13), "Inter", 13},
        {ui::font(12.5, QuilFontWeight::medium), "Inter", 13},
        {ui::font(10, QuilFontWeight::semibold, QuilFontDesign::monospaced), "DejaVu Sans Mono", 10},
        {ui::font(QuilTextStyle::callout), "Inter", 12},
        {ui::font(QuilTextStyle::largeTitle, QuilFontWeight::bold), "Inter", 26},
        {ui::symbolFont(24), "Material Icons", 24},
    };
    for (const auto& row : rows) {
        const QFontInfo info(row.font);
        EXPECT_EQ(info.family(), QString::fromLatin1(row.family)) << row.family;
        EXPECT_EQ(info.pixelSize(), row.pixelSize) << row.family;
    }
    EXPECT_EQ(ui::font(QuilTextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(ui::font(QuilTextStyle::headline, QuilFontWeight::regular).weight(), QFont::Normal);
    // QFontInfo reports the weight of the face actually matched, so the check only asks for at
    // least bold.
    EXPECT_GE(QFontInfo(ui::font(13, QuilFontWeight::bold)).weight(), QFont::Bold);
}

TEST(PortConventions, EveryMappedSymbolExistsInTheIconFont) {
    // A raw font built from the symbol font reports which characters its glyph table covers.
    const QRawFont raw = QRawFont::fromFont(ui::symbolFont(24));
    ASSERT_TRUE(raw.isValid());
    const auto names = ui::symbolNames();
    ASSERT_FALSE(names.empty());
    for (auto name : names) {
        const auto cp = ui::symbolCodepoint(name);
        ASSERT_TRUE(cp.has_value()) << name;
        EXPECT_TRUE(raw.supportsCharacter(QChar(*cp))) << name;
    }
    EXPECT_EQ(ui::symbolCodepoint("checkmark.circle.fill"), u'\ue86c');
    EXPECT_FALSE(ui::symbolCodepoint("no.such.symbol").has_value());
    EXPECT_FALSE(ui::symbolCodepoint("").has_value());
}

TEST(PortConventions, SymbolsDrawInTheGivenColourAndUnknownNamesAsADot) {
    const QColor colour(62, 230, 168);
    QImage known = blank(24, 24), unknown = blank(24, 24);
    {
        QPainter p(&known);
        ui::drawSymbol(p, QRectF(0, 0, 24, 24), "exclamationmark.triangle.fill", colour);
        QPainter q(&unknown);
        ui::drawSymbol(q, QRectF(0, 0, 24, 24), "no.such.symbol", colour);
    }
    int painted = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (known.pixelColor(x, y).alpha() == 255) {
                ++painted;
                // Only fully opaque pixels are compared, since anti-aliased edge pixels carry a
                // reduced, premultiplied colour.
                EXPECT_EQ(known.pixelColor(x, y).rgb(), colour.rgb());
            }
    EXPECT_GT(painted, 60) << "a filled triangle, not a dot";
    // An unknown name paints an opaque dot at the centre (12, 12), while (12, 3) and (3, 12) stay
    // clear, so the dot does not fill the box.
    EXPECT_EQ(unknown.pixelColor(12, 12).rgb(), colour.rgb());
    EXPECT_EQ(unknown.pixelColor(12, 12).alpha(), 255);
    EXPECT_EQ(unknown.pixelColor(12, 3).alpha(), 0);
    EXPECT_EQ(unknown.pixelColor(3, 12).alpha(), 0);
}

TEST(PortConventions, RoundedRectanglesAndCapsules) {
    // The rectangle spans x 10 to 110 and y 20 to 80, so its shorter side is 60.
    const QRectF r(10, 20, 100, 60);
    struct Row {
        const char* what;
        QPainterPath path;
        bool cornerInside;
    } rows[] = {
        {"continuous corners", ui::continuousRoundedRect(r, 12), false},
        {"radius 0 is a plain rectangle", ui::continuousRoundedRect(r, 0), true},
        {"negative radius too", ui::continuousRoundedRect(r, -4), true},
        {"NaN radius too", ui::continuousRoundedRect(r, std::numeric_limits<double>::quiet_NaN()), true},
        {"a radius too large for the sides gives a capsule", ui::continuousRoundedRect(r, 500), false},
        {"capsule", ui::capsule(r), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.path.boundingRect(), r) << row.what;
        // The point (10.5, 20.5) lies half a pixel inside the top-left corner. It is cut off by
        // any real rounding and kept only when the radius is 0, negative or NaN, each treated as a
        // plain rectangle.
        EXPECT_EQ(row.path.contains(QPointF(10.5, 20.5)), row.cornerInside) << row.what;
        EXPECT_TRUE(row.path.contains(r.center())) << row.what;
        EXPECT_TRUE(row.path.contains(QPointF(60, 20.5))) << row.what << ": the top edge is straight mid-way";
    }
    // A radius of 500 is more than half the 60 px side, so it is clamped to a capsule and the two
    // paths are identical.
    EXPECT_EQ(ui::continuousRoundedRect(r, 500), ui::capsule(r));
    // The eased corner leaves the edge earlier and more gently than a circular one: near the end of
    // a circular corner it is still further from the edge.
    const QRectF big(0, 0, 1000, 1000);
    QPainterPath circular;
    circular.addRoundedRect(big, 200, 200);
    // This point lies inside a circular corner of radius 200 but outside the eased one. The point
    // (310, 0.5) shows that the eased curve has reached the top edge by x = 310.
    const QPointF nearEdge(169.4, 3.8);
    EXPECT_TRUE(circular.contains(nearEdge));
    EXPECT_FALSE(ui::continuousRoundedRect(big, 200).contains(nearEdge));
    EXPECT_TRUE(ui::continuousRoundedRect(big, 200).contains(QPointF(310, 0.5)));
}

TEST(PortConventions, InnerBorderStaysInsideTheShape) {
    QImage image = blank(60, 40);
    {
        QPainter p(&image);
        // The rectangle covers pixels 10 to 49 across and 10 to 29 down.
        ui::strokeInnerBorder(p, QRectF(10, 10, 40, 20), 0, Qt::white);
    }
    // A width-0 border fills only the outermost pixel ring inside the rectangle: columns 10 and 49
    // and rows 10 and 29. Pixels 9, 11, 50 and 30 stay clear.
    EXPECT_EQ(image.pixelColor(9, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(10, 20).alpha(), 255);
    EXPECT_EQ(image.pixelColor(11, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(49, 20).alpha(), 255);
    EXPECT_EQ(image.pixelColor(50, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(30, 9).alpha(), 0);
    EXPECT_EQ(image.pixelColor(30, 10).alpha(), 255);
    EXPECT_EQ(image.pixelColor(30, 29).alpha(), 255);
    EXPECT_EQ(image.pixelColor(30, 30).alpha(), 0);
}

TEST(PortConventions, LeadingAndTrailingFlipRightToLeft) {
    const QRectF r(0, 0, 200, 100);
    struct Row {
        QuilUnitPoint point;
        QPointF ltr, rtl;
    } rows[] = {
        {QuilUnitPoint::topLeading, {0, 0}, {200, 0}},      {QuilUnitPoint::topTrailing, {200, 0}, {0, 0}},
        {QuilUnitPoint::bottomTrailing, {200, 100}, {0, 100}}, {QuilUnitPoint::leading, {0, 50}, {200, 50}},
        {QuilUnitPoint::top, {100, 0}, {100, 0}},           {QuilUnitPoint::center, {100, 50}, {100, 50}},
    };
    for (const auto& row : rows) {
        // In right-to-left layouts, leading and trailing swap x between 0 and 200, while top and
        // center stay put.
        EXPECT_EQ(ui::unitPoint(r, row.point, Qt::LeftToRight), row.ltr);
        EXPECT_EQ(ui::unitPoint(r, row.point, Qt::RightToLeft), row.rtl);
    }
    const QLinearGradient g = ui::linearGradient(r, QuilUnitPoint::topLeading, QuilUnitPoint::bottomTrailing,
                                                 Qt::RightToLeft, ui::evenStops({Qt::red, Qt::green, Qt::blue}));
    EXPECT_EQ(g.start(), QPointF(200, 0));
    EXPECT_EQ(g.finalStop(), QPointF(0, 100));
    EXPECT_EQ(g.stops(), (QGradientStops{{0, Qt::red}, {0.5, Qt::green}, {1, Qt::blue}}));
}

TEST(PortConventions, RadialGradientStartsAtItsInnerRadius) {
    QImage image = blank(600, 10);
    {
        QPainter p(&image);
        // The centre is at topLeading, (0, 0). Alpha stays at 200 up to radius 20, then falls
        // linearly to 0 at radius 520, so at x = 270 it is 200 × (1 − 250/500) = 100.
        p.fillRect(image.rect(), ui::radialGradient(QRectF(0, 0, 600, 10), QuilUnitPoint::topLeading, Qt::LeftToRight,
                                                    20, 520, QColor(255, 255, 255, 200), QColor(255, 255, 255, 0)));
    }
    EXPECT_NEAR(image.pixelColor(5, 0).alpha(), 200, 2);    // inside the inner radius
    EXPECT_NEAR(image.pixelColor(19, 0).alpha(), 200, 2);
    EXPECT_NEAR(image.pixelColor(270, 0).alpha(), 100, 3);  // half-way from 20 to 520
    EXPECT_EQ(image.pixelColor(560, 0).alpha(), 0);         // beyond the outer radius
}

TEST(PortConventions, ColoursFromTokens) {
    EXPECT_EQ(ui::color(QuilGlassTokens::success), QColor(62, 230, 168));
    EXPECT_NEAR(ui::color(QuilGlassTokens::surface2).alphaF(), 0.10, 1e-4);
    // Each component is clamped: 2 gives 255, -1 and NaN give 0, and alpha 1.5 gives 255.
    EXPECT_EQ(ui::color(QuilColor{2, -1, std::numeric_limits<double>::quiet_NaN(), 1.5}), QColor(255, 0, 0, 255));
    // withAlpha replaces the alpha, here 128 with 0.25, rather than scaling it, and keeps the RGB.
    const QColor half = ui::withAlpha(QColor(10, 20, 30, 128), 0.25);
    EXPECT_EQ(half.rgb(), QColor(10, 20, 30).rgb());
    EXPECT_NEAR(half.alphaF(), 0.25, 1e-4);
    // Non-ASCII characters must pass through ui::text unchanged.
    EXPECT_EQ(ui::text("Geri bildirim gönder"), QStringLiteral("Geri bildirim gönder"));
}

// The screens' check box in pixels: a checked box differs from an unchecked one and carries a tick
// that stands out from every palette's accent; an unchecked box shows against the card; and the
// look is the same whatever the desktop's palette, light or dark.
#include "Hivelo/Screens/Shared/GlassCheckBox.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using hivelo::GlassCheckBox;

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(QColor c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The box drawn over the studio's card surface.
QImage render(bool checked, QColor accent) {
    GlassCheckBox box;
    box.setFont(quil::ui::font(quil::QuilTextStyle::caption));
    box.setText("Launch at Login");
    box.setAccent(accent);
    box.setChecked(checked);
    box.resize(box.sizeHint());
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x16, 0x22, 0x3A));
    {
        QPainter painter(&image);
        quil::QuilGlassCard::paintSurface(painter, QRectF(image.rect()), 0);
    }
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A desktop's palette, light or dark.
QPalette desktopPalette(bool dark) {
    QPalette desktop;
    const QColor window = dark ? QColor(0x20, 0x20, 0x24) : QColor(0xF4, 0xF4, 0xF4);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) desktop.setColor(role, window);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) desktop.setColor(role, text);
    return desktop;
}

class GlassCheckBoxLook : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        saved = QApplication::palette();
        QApplication::setPalette(desktopPalette(GetParam()));
    }
    void TearDown() override { QApplication::setPalette(saved); }
    QPalette saved;
};

TEST_P(GlassCheckBoxLook, ACheckedBoxCarriesAReadableTickAndAnUncheckedOneShows) {
    for (auto palette : quil::productPalette::allCases()) {
        const QColor accent = quil::ui::color(quil::accentColor(palette));
        SCOPED_TRACE(std::string(quil::rawValue(palette)));
        const QImage on = render(true, accent), off = render(false, accent);
        ASSERT_EQ(on.size(), off.size());
        const int top = (on.height() - GlassCheckBox::kBoxSide) / 2;
        const QRect box(0, top, GlassCheckBox::kBoxSide, GlassCheckBox::kBoxSide);
        int differing = 0;
        double tick = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (on.pixel(x, y) != off.pixel(x, y)) ++differing;
                tick = std::max(tick, contrast(on.pixelColor(x, y), accent));
            }
        EXPECT_GT(differing, box.width() * box.height() / 2);
        // A tick, not a plain filled square.
        EXPECT_GE(tick, 3.0);
        // The empty box's outline stands out from the card beside it.
        const QColor card = off.pixelColor(0, 0);
        EXPECT_GE(contrast(off.pixelColor(box.left(), box.center().y()), card), 1.3);
    }
}

TEST_P(GlassCheckBoxLook, TheDesktopsPaletteDoesNotChangeIt) {
    const QColor accent = quil::ui::color(quil::accentColor(quil::QuilProductPalette::deepCobalt));
    const QImage here[2] = {render(false, accent), render(true, accent)};
    // The same pictures under the other palette.
    QApplication::setPalette(desktopPalette(!GetParam()));
    EXPECT_EQ(render(false, accent), here[0]);
    EXPECT_EQ(render(true, accent), here[1]);
}

INSTANTIATE_TEST_SUITE_P(LightAndDarkDesktops, GlassCheckBoxLook, testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace

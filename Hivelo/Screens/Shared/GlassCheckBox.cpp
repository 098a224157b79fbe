/*
 * Paints a check box of its own and picks the tick's ink from the accent. The ink comes from the
 * relative luminance of sRGB colours and the contrast ratio between them. sizeHint, boxRect and
 * hitButton share kBoxSide and kSpacing, so the drawn box, the measured width and the clickable
 * area agree.
 */
#include "Hivelo/Screens/Shared/GlassCheckBox.h"

#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

// Measuring and drawing both use this flag, so an ampersand in the title shows as a mnemonic
// underline and the measured size matches what is drawn.
constexpr Qt::TextFlag kTitleFlags = Qt::TextShowMnemonic;
// The ground the studio draws everything on, as the dark ink.
const QColor kDarkInk(0x0B, 0x11, 0x1E);

// Turns a 0 to 1 sRGB channel into linear light; below the cut at 0.04045 very dark values stay on
// a straight line.
double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(QColor color) {
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The lighter luminance plus 0.05 over the darker plus 0.05: 1 for equal colours, up to 21 for
// black against white.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

GlassCheckBox::GlassCheckBox(QWidget* parent) : QCheckBox(parent), accent_(qcolor(T::accentViolet)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlassCheckBox::setAccent(QColor accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
}

QColor GlassCheckBox::tickColor(QColor accent) {
    const QColor light(Qt::white);
    // Dark ink wins ties and any accent whose luminance is about 0.19 or more. Pure black gets
    // white (21 against about 1.1), and pure white gets the dark ink.
    return contrast(accent, kDarkInk) >= contrast(accent, light) ? kDarkInk : light;
}

QSize GlassCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    const QSize title = text().isEmpty() ? QSize(0, metrics.height()) : metrics.size(kTitleFlags, text());
    // The height is at least 14, so the box gets a pixel above and below it; for example, a 60 by
    // 16 title gives 79 by 16.
    return {kBoxSide + (text().isEmpty() ? 0 : kSpacing + title.width()), std::max(kBoxSide + 2, title.height())};
}

QRect GlassCheckBox::boxRect() const { return {0, (height() - kBoxSide) / 2, kBoxSide, kBoxSide}; }

bool GlassCheckBox::hitButton(const QPoint& pos) const {
    return QRect(0, 0, std::min(width(), sizeHint().width()), height()).contains(pos);
}

void GlassCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset lays the 1 pt outline on pixel centres, so the line stays sharp.
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    QPainterPath shape;
    shape.addRoundedRect(box, 3, 3);
    painter.fillPath(shape, on ? accent_ : qcolor(T::surface2));
    // A focused box is outlined in the accent, so the keyboard shows where it is.
    painter.setPen(QPen(on || hasFocus() ? accent_ : qcolor(T::borderStrong), 1));
    painter.drawPath(shape);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + 2.6, box.top() + 5.9);
        tick.lineTo(box.left() + 4.8, box.top() + 8.1);
        tick.lineTo(box.left() + 8.9, box.top() + 3.4);
        painter.setPen(QPen(tickColor(accent_), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(qcolor(T::textPrimary));
        const QRect title(kBoxSide + kSpacing, 0, width() - kBoxSide - kSpacing, height());
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | kTitleFlags, text());
    }
}

}  // namespace hivelo

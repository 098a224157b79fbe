/*
 * Draws the running version as a capsule. The static text, font, size and paint functions let
 * other widgets draw the same badge; the widget itself only asks size for its hint and paint for
 * its picture.
 */
#include "QuilKit/UI/Chrome/QuilVersionBadge.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quil {

QuilVersionBadge::QuilVersionBadge(QuilAppVersion version, bool showBuild, QWidget* parent)
    : QWidget(parent), version_(std::move(version)), showBuild_(showBuild) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The same string feeds both measuring and drawing, so the capsule always fits its text.
QString QuilVersionBadge::text(const QuilAppVersion& version, bool showBuild) {
    return ui::text(showBuild ? version.detailedDisplay() : version.tag());
}

QFont QuilVersionBadge::textFont() { return ui::font(10, QuilFontWeight::semibold, QuilFontDesign::monospaced); }

// Text advance plus 7 on each side, and line height plus 2.5 above and below: a text 40 wide and
// 13 high gives 54 × 18.
QSizeF QuilVersionBadge::size(const QuilAppVersion& version, bool showBuild) {
    const QFontMetricsF metrics(textFont());
    return {metrics.horizontalAdvance(text(version, showBuild)) + 2 * kHorizontalPadding,
            metrics.height() + 2 * kVerticalPadding};
}

void QuilVersionBadge::paint(QPainter& painter, const QRectF& rect, const QuilAppVersion& version, bool showBuild) {
    // save and restore leave the caller's painter settings as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::capsule(rect), ui::color(QuilGlassTokens::surface2));
    ui::strokeInnerCapsuleBorder(painter, rect, ui::color(QuilGlassTokens::borderSubtle));
    painter.setFont(textFont());
    painter.setPen(ui::color(QuilGlassTokens::textSecondary));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text(version, showBuild));
    painter.restore();
}

QSize QuilVersionBadge::sizeHint() const {
    const QSizeF s = size(version_, showBuild_);
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void QuilVersionBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF s = size(version_, showBuild_);
    // The capsule keeps its natural size and is centred however large the widget is laid out.
    const QRectF r(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    paint(painter, r, version_, showBuild_);
}

}  // namespace quil

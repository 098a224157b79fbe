#include "QuilKit/UI/Look/QuilToastBanner.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quil {
namespace {

constexpr double kSpacing = 8;
constexpr double kHorizontalPadding = 16;
constexpr double kVerticalPadding = 10;

QFont messageFont() { return ui::font(QuilTextStyle::callout, QuilFontWeight::medium); }
double symbolSide() { return ui::textStyleSize(QuilTextStyle::callout); }

}  // namespace

QuilToastBanner::QuilToastBanner(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent), message_(message), isError_(isError) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuilToastBanner::setMessage(const QString& message, bool isError) {
    if (message == message_ && isError == isError_) return;
    if (message != message_) {
        message_ = message;
        updateGeometry();
    }
    isError_ = isError;
    update();
}

const char* QuilToastBanner::symbolName() const {
    return isError_ ? "exclamationmark.triangle.fill" : "checkmark.circle.fill";
}

QSize QuilToastBanner::sizeHint() const {
    const QFontMetricsF metrics(messageFont());
    const double w = symbolSide() + kSpacing + metrics.horizontalAdvance(message_) + 2 * kHorizontalPadding;
    const double h = std::max(symbolSide(), metrics.height()) + 2 * kVerticalPadding;
    const QMargins m = kShadowMargins;
    return {static_cast<int>(std::ceil(w)) + m.left() + m.right(), static_cast<int>(std::ceil(h)) + m.top() + m.bottom()};
}

QRectF QuilToastBanner::capsuleRect() const { return QRectF(rect()).marginsRemoved(QMarginsF(kShadowMargins)); }

void QuilToastBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF pill = capsuleRect();
    if (pill.isEmpty()) return;
    const QPainterPath shape = ui::capsule(pill);
    ui::paintShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.35f), 12, QPointF(0, 4));
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.84f));
    ui::strokeInnerCapsuleBorder(painter, pill, ui::color(QuilGlassTokens::borderSubtle));

    const QRectF content = pill.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double side = symbolSide();
    const QRectF symbolRect(rtl ? content.right() - side : content.left(), content.center().y() - side / 2, side, side);
    ui::drawSymbol(painter, symbolRect, symbolName(),
                   ui::color(isError_ ? QuilGlassTokens::warning : QuilGlassTokens::success));

    const QRectF textRect = rtl ? content.adjusted(0, 0, -(side + kSpacing), 0) : content.adjusted(side + kSpacing, 0, 0, 0);
    const QFont font = messageFont();
    const QString shown = QFontMetricsF(font).elidedText(message_, Qt::ElideRight, std::max(textRect.width(), 0.0));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, shown);
}

}  // namespace quil

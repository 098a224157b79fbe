/*
 * Sizes and paints the banner. The width hint is the message on one line, and heightForWidth wraps
 * it through ui::wrappedLines into at most kMaximumLines. paintEvent wraps again at the actual
 * width, so the lines drawn match the height that was asked for. Every measure uses the same
 * messageFont, symbolSide and padding constants, so changing one of them moves size and paint
 * together. The shadow, blurred by 12 and shifted down by 4, fits kShadowMargins: 18 is the
 * 1.5-times-blur room that paintShadow pads by, and 22 at the bottom adds the offset.
 */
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

// The room the text has in a widget of `width`.
double textWidthFor(int width) {
    // A 300-pixel widget leaves 300 - 36 - 32 - 12 - 8 = 212 pixels for text. A narrower widget
    // bottoms out at 0.
    const QMargins m = QuilToastBanner::kShadowMargins;
    return std::max(0.0, width - m.left() - m.right() - 2 * kHorizontalPadding - symbolSide() - kSpacing);
}

double heightOf(int lineCount) {
    const QFontMetricsF metrics(messageFont());
    // Never shorter than the symbol, so a single line still holds the symbol with its padding.
    return std::max(symbolSide(), metrics.height() * lineCount) + 2 * kVerticalPadding;
}

}  // namespace

QuilToastBanner::QuilToastBanner(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent), message_(message), isError_(isError) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuilToastBanner::setMessage(const QString& message, bool isError) {
    // Only a new message changes the size, so only that asks the layout again; a change of look
    // alone just repaints.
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
    const QMargins m = kShadowMargins;
    return {static_cast<int>(std::ceil(w)) + m.left() + m.right(),
            static_cast<int>(std::ceil(heightOf(1))) + m.top() + m.bottom()};
}

int QuilToastBanner::heightForWidth(int width) const {
    const auto lines = ui::wrappedLines(message_, messageFont(), textWidthFor(width), kMaximumLines);
    const QMargins m = kShadowMargins;
    // Counts at least one line, so an empty message still gets a full one-line capsule.
    return static_cast<int>(std::ceil(heightOf(std::max(1, static_cast<int>(lines.size()))))) + m.top() + m.bottom();
}

QStringList QuilToastBanner::shownLines() const {
    return ui::wrappedLines(message_, messageFont(), textWidthFor(width()), kMaximumLines);
}

QRectF QuilToastBanner::capsuleRect() const { return QRectF(rect()).marginsRemoved(QMarginsF(kShadowMargins)); }

void QuilToastBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF pill = capsuleRect();
    if (pill.isEmpty()) return;
    const QStringList lines = shownLines();
    // One line is a capsule; more keep its ends' curve rather than turn into a disc.
    const QPainterPath shape =
        lines.size() > 1 ? ui::continuousRoundedRect(pill, heightOf(1) / 2) : ui::capsule(pill);
    ui::paintShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.35f), 12, QPointF(0, 4));
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.84f));
    ui::strokeInnerCapsuleBorder(painter, pill, ui::color(QuilGlassTokens::borderSubtle));

    const QRectF content = pill.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double side = symbolSide();
    const QFontMetricsF metrics(messageFont());
    // The symbol stands by the first line.
    const double firstLineMiddle = lines.size() > 1 ? content.top() + metrics.height() / 2 : content.center().y();
    const QRectF symbolRect(rtl ? content.right() - side : content.left(), firstLineMiddle - side / 2, side, side);
    ui::drawSymbol(painter, symbolRect, symbolName(),
                   ui::color(isError_ ? QuilGlassTokens::warning : QuilGlassTokens::success));

    // In right to left, the symbol sits at the right, so the text gives up room on that side
    // instead.
    const QRectF textRect = rtl ? content.adjusted(0, 0, -(side + kSpacing), 0) : content.adjusted(side + kSpacing, 0, 0, 0);
    painter.setFont(messageFont());
    painter.setPen(Qt::white);
    // The block of lines is centred in the text area. At the height heightForWidth gave, it fills
    // the content exactly.
    const double top = textRect.center().y() - metrics.height() * static_cast<double>(lines.size()) / 2;
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF lineRect(textRect.left(), top + metrics.height() * i, textRect.width(), metrics.height());
        painter.drawText(lineRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                         lines[i]);
    }
}

}  // namespace quil

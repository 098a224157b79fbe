/*
 * Draws twelve round-capped spokes around the centre of the largest square that fits, each dimmer
 * the further it is behind the phase. A QBasicTimer runs only between show and hide and advances
 * the phase every 1000 / 12 = 83 ms, so the bright spoke goes round about once a second. paint is
 * static, so QuilButton draws the same spinner with its own phase.
 */
#include "QuilKit/UI/Look/QuilActivityIndicator.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace quil {

QuilActivityIndicator::QuilActivityIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuilActivityIndicator::sizeHint() const { return {kSmallSide, kSmallSide}; }

void QuilActivityIndicator::paint(QPainter& painter, const QRectF& rect, int phase, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    // Also rejects a NaN side; an empty rect draws nothing.
    if (!(side > 0)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    // Stroke width scales with the side but never drops below one: at 16 it is 1.76, with spokes
    // from 3.84 out to 7.12.
    const double width = std::max(side * 0.11, 1.0);
    const double outer = side / 2 - width / 2, inner = side * 0.24;
    for (int i = 0; i < kSpokes; ++i) {
        // The brightest spoke leads; the ones behind it fade towards a quarter.
        const int behind = ((phase - i) % kSpokes + kSpokes) % kSpokes;
        const double alpha = 1.0 - 0.75 * behind / (kSpokes - 1);
        QColor c = color;
        c.setAlphaF(static_cast<float>(color.alphaF() * alpha));
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        // Angles start a quarter turn back, so spoke 0 points straight up.
        const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter.drawLine(dir * inner, dir * outer);
    }
    painter.restore();
}

void QuilActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = std::min(width(), height());
    const QRectF square(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    paint(painter, square, phase_, ui::color(QuilGlassTokens::textPrimary));
}

void QuilActivityIndicator::showEvent(QShowEvent*) { timer_.start(1000 / kSpokes, this); }

void QuilActivityIndicator::hideEvent(QHideEvent*) { timer_.stop(); }

void QuilActivityIndicator::timerEvent(QTimerEvent* event) {
    // Timer events that are not this timer's go to QWidget.
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    phase_ = (phase_ + 1) % kSpokes;
    update();
}

}  // namespace quil

/*
 * Draws a rounded button whose look comes from a style variant. The primary style animates a press
 * progress from 0 to 1 with a QVariantAnimation, while other styles switch looks directly on
 * isDown. An optional leading symbol, or a spinner driven by its own timer while activity is
 * shown, sits beside the text and is sized from the label font. Label measurements are cached
 * until the text or font changes. Size hints, hit testing and painting all use the current look's
 * padding and corner radius.
 */
#include "QuilKit/UI/Look/QuilButton.h"

#include "QuilKit/UI/Look/QuilActivityIndicator.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimerEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quil {

QuilButton::QuilButton(const QString& text, QuilButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(text);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(QuilPrimaryButtonStyle::kPressAnimationMilliseconds);
    animation_->setEasingCurve(QuilPrimaryButtonStyle::pressCurve());
    // Each animation frame stores progress_ for currentLook and repaints.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { pressChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressChanged(false); });
    // Dragging off a held button releases it (and back on presses it again), so the look follows.
    updateGeometry();
}

void QuilButton::setButtonStyle(QuilButtonStyle style) {
    // The same style again must not cut short a press under way.
    if (style == style_) return;
    style_ = style;
    animation_->stop();
    // A changed style drops any running animation and jumps to the end state that matches the
    // button now.
    progress_ = isDown() ? 1 : 0;
    updateGeometry();
    update();
}

void QuilButton::pressChanged(bool down) {
    const double target = down ? 1 : 0;
    // Only the primary style animates; the others take the target at once.
    if (std::holds_alternative<QuilPrimaryButtonStyle>(style_)) {
        // From wherever the previous animation got to, so a quick tap reverses smoothly.
        animation_->stop();
        animation_->setStartValue(progress_);
        animation_->setEndValue(target);
        animation_->start();
    } else {
        progress_ = target;
        update();
    }
}

QuilButtonLook QuilButton::currentLook() const {
    return std::visit(
        [this](const auto& s) {
            // The primary style gets the fractional progress_; the others get only whether the
            // button is down.
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, QuilPrimaryButtonStyle>)
                return s.look(progress_);
            else
                return s.look(isDown());
        },
        style_);
}

void QuilButton::setLabelFont(std::optional<QFont> font) {
    if (font == labelFont_) return;
    labelFont_ = std::move(font);
    updateGeometry();
    update();
}

// Without an override the font follows the current look.
QFont QuilButton::labelFont() const { return labelFont_ ? *labelFont_ : currentLook().font; }

void QuilButton::setSymbolColor(std::optional<QColor> color) {
    if (color == symbolColor_) return;
    symbolColor_ = color;
    update();
}

void QuilButton::setSymbolName(std::string name) {
    if (name == symbol_) return;
    symbol_ = std::move(name);
    updateGeometry();
    update();
}

void QuilButton::setShowsActivity(bool shows) {
    if (activity_ == shows) return;
    activity_ = shows;
    if (shows) {
        // The same 1000 / 12 ms tick as the standalone spinner. The phase keeps its value across
        // stop and start.
        activityTimer_.start(1000 / QuilActivityIndicator::kSpokes, this);
    } else {
        activityTimer_.stop();
    }
    // The spinner takes the symbol slot, so a button with no symbol grows wider.
    updateGeometry();
    update();
}

void QuilButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != activityTimer_.timerId()) return QAbstractButton::timerEvent(event);
    activityPhase_ = (activityPhase_ + 1) % QuilActivityIndicator::kSpokes;
    update();
}

double QuilButton::symbolSide() const {
    // No symbol and no spinner means no leading slot at all. Otherwise, for example, a 9-point Qt
    // font gives a 9 * 96 / 72 = 12 point symbol.
    if (symbol_.empty() && !activity_) return 0;
    // Back from the Qt point size to the kit's points (ui::font scales by 72 / 96).
    return labelFont().pointSizeF() * 96.0 / 72.0;
}

const QuilButton::Measured& QuilButton::measured() const {
    const QFont font = labelFont();
    const QString shown = text();
    // The cache is rebuilt only when the shown text or the resolved font differs from the last
    // measure.
    if (!measured_ || measured_->text != shown || measured_->font != font) {
        const QFontMetricsF metrics(font);
        // The ellipsis width is kept for minimumSizeHint.
        measured_ = Measured{shown, font, metrics.horizontalAdvance(shown), metrics.height(),
                             metrics.horizontalAdvance(QString(QChar(0x2026)))};
    }
    return *measured_;
}

QSize QuilButton::sizeHint() const {
    const QuilButtonLook look = currentLook();
    const Measured& label = measured();
    const double symbol = symbolSide();
    const double lead = symbol > 0 ? symbol + kSymbolSpacing : 0;
    // Example: a 12-point symbol, a 60-point label and 16 of horizontal padding give 12 +
    // kSymbolSpacing + 60 + 32. Height is the taller of label and symbol plus both vertical
    // paddings.
    return {static_cast<int>(std::ceil(lead + label.width + 2 * look.horizontalPadding)),
            static_cast<int>(std::ceil(std::max(label.height, symbol) + 2 * look.verticalPadding))};
}

QSize QuilButton::minimumSizeHint() const {
    const QuilButtonLook look = currentLook();
    const double symbol = symbolSide();
    const double lead = symbol > 0 ? symbol + kSymbolSpacing : 0;
    // The narrowest width keeps room for just the ellipsis that elidedText falls back to in
    // paintEvent.
    return {static_cast<int>(std::ceil(lead + measured().ellipsisWidth + 2 * look.horizontalPadding)),
            sizeHint().height()};
}

bool QuilButton::hitButton(const QPoint& pos) const {
    // Presses in the corners outside the rounded shape do not count; the half-pixel shift tests
    // pixel centres.
    return ui::continuousRoundedRect(QRectF(rect()), currentLook().cornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void QuilButton::paintEvent(QPaintEvent*) {
    const QuilButtonLook look = currentLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A button that cannot be pressed now is dimmed, as the desktop's own controls are.
    painter.setOpacity(isEnabled() ? look.opacity : look.opacity * 0.45);
    const QRectF bounds(rect());
    // Scales about the centre so a scaled look shrinks in place; at 1 the transform is skipped.
    if (look.scale != 1) {
        painter.translate(bounds.center());
        painter.scale(look.scale, look.scale);
        painter.translate(-bounds.center());
    }
    painter.fillPath(ui::continuousRoundedRect(bounds, look.cornerRadius), look.fill);
    if (look.border) ui::strokeInnerBorder(painter, bounds, look.cornerRadius, *look.border);

    const QRectF content = bounds.adjusted(look.horizontalPadding, look.verticalPadding, -look.horizontalPadding,
                                           -look.verticalPadding);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double symbol = symbolSide();
    const double lead = symbol > 0 ? symbol + kSymbolSpacing : 0;
    // Elides to the width left after the symbol; a negative width is clamped to zero.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(content.width() - lead, 0.0));
    // Symbol and text travel together, centred as one piece.
    const double used = std::min(lead + metrics.horizontalAdvance(shown), content.width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double start = content.center().x() - used / 2;
    // In left-to-right layouts the text starts after the symbol. In right-to-left layouts it
    // starts at the group's start, and the symbol moves to the far end.
    QRectF textRect(start + (rtl ? 0 : lead), content.top(), used - lead, content.height());
    if (symbol > 0) {
        const double sx = rtl ? start + used - symbol : start;
        const QRectF symbolRect(sx, content.center().y() - symbol / 2, symbol, symbol);
        // While activity is shown the spinner replaces the symbol and is drawn in the foreground
        // colour, not symbolColor.
        if (activity_) {
            QuilActivityIndicator::paint(painter, symbolRect, activityPhase_, look.foreground);
        } else {
            ui::drawSymbol(painter, symbolRect, symbol_, symbolColor_.value_or(look.foreground));
        }
    }
    painter.setFont(font);
    painter.setPen(look.foreground);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace quil

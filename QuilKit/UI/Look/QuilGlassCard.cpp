/*
 * Paints a rounded glass surface behind a padded content widget. The static paintSurface lets
 * other painters draw the same surface into any rect.
 */
#include "QuilKit/UI/Look/QuilGlassCard.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quil {

QuilGlassCard::QuilGlassCard(double padding, double cornerRadius, QWidget* content, QWidget* parent)
    : QWidget(parent), padding_(padding), cornerRadius_(cornerRadius), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // Non-finite or non-positive padding becomes 0, and 10.5 rounds to 11 before it is used as the
    // layout's margins.
    const int m = std::isfinite(padding) && padding > 0 ? static_cast<int>(std::lround(padding)) : 0;
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
}

void QuilGlassCard::paintSurface(QPainter& painter, const QRectF& rect, double cornerRadius) {
    // save and restore keep the antialiasing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect, cornerRadius), ui::color(QuilGlassTokens::surface1));
    ui::strokeInnerBorder(painter, rect, cornerRadius, ui::color(QuilGlassTokens::borderSubtle));
    painter.restore();
}

void QuilGlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), cornerRadius_);
}

}  // namespace quil

/*
 * Builds a collapsible glass card: a private header button paints a chevron and the card's title
 * and, when pressed, only emits toggleRequested with the opposite state. The owner answers through
 * setExpanded, which builds the content from the stored builder on the first opening, appends it
 * under the header, and afterwards only shows or hides it.
 */
#include "QuilKit/AIViews/QuilAISettingsDisclosureCard.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QVBoxLayout>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Chevron in a 12 pt column, 7 pt gap, the title; the whole row takes clicks.
class Header final : public QAbstractButton {
public:
    // The header reads the title and the open state from the card each time it paints, so the card
    // only needs to call update() or updateGeometry() on it.
    Header(QuilAISettingsDisclosureCard& card) : card_(card) {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(ui::font(12, QuilFontWeight::semibold));
        // Width is the 12 pt chevron column plus the 7 pt gap plus the title's advance; height is
        // one line of the title font.
        return {static_cast<int>(std::ceil(12 + 7 + metrics.horizontalAdvance(card_.title()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }
    // The minimum keeps the chevron column and gap, so the title can elide down to nothing.
    QSize minimumSizeHint() const override { return {19, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool open = card_.isExpanded();
        const double h = height();
        // The 10.5 pt chevron is centred vertically; the title starts at x = 19, after the chevron
        // column and gap.
        ui::drawSymbol(painter, QRectF(1, (h - 10.5) / 2, 10.5, 10.5), open ? "chevron.down" : "chevron.right",
                       ui::color(T::textSecondary));
        painter.setFont(ui::font(12, QuilFontWeight::semibold));
        painter.setPen(ui::color(open ? T::textPrimary : T::textSecondary));
        const QRectF titleRect(19, 0, width() - 19, h);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(painter.font()).elidedText(card_.title(), Qt::ElideRight, titleRect.width()));
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QuilAISettingsDisclosureCard& card_;
};

}  // namespace

QuilAISettingsDisclosureCard::QuilAISettingsDisclosureCard(ContentBuilder content, QWidget* parent)
    : QWidget(parent), build_(std::move(content)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* inner = ui::clearWidget();
    stack_ = ui::column(inner, 0);
    auto* header = new Header(*this);
    header_ = header;
    stack_->addWidget(header);
    // The click only asks; the state changes only if the owner calls setExpanded.
    connect(header, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!isExpanded()); });
    auto* outer = ui::column(this, 0);
    outer->addWidget(new QuilGlassCard(12, 14, inner));
}

void QuilAISettingsDisclosureCard::setExpanded(bool expanded) {
    // Returning early on an unchanged state means a repeated call neither builds twice nor changes
    // the spacing.
    if (expanded == isExpanded()) return;
    expanded_ = expanded;
    // Made on the first opening and kept: closing hides it, so what it holds stays for the next.
    if (expanded && !content_) {
        content_ = build_();
        stack_->addWidget(content_);
    } else if (content_) {
        content_->setVisible(expanded);
    }
    // Spacing is 12 between header and content while open, and 0 when closed so the hidden content
    // leaves no gap.
    stack_->setSpacing(expanded ? 12 : 0);
    header_->update();
}

void QuilAISettingsDisclosureCard::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    // updateGeometry is needed because the header's sizeHint width depends on the title.
    header_->updateGeometry();
    header_->update();
}

}  // namespace quil

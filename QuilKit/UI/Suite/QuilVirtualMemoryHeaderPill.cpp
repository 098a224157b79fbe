/*
 * Draws the virtual-memory capsule and handles its clicks. The constructor and setSummary keep the
 * button's text equal to title() of the held summary, and sizeHint measures that same text.
 * paintEvent then lays out a dot, a symbol and the elided title from the leading edge, in the
 * colour tint() picks. A click reaches tapped(), which calls onTap when one was given and
 * otherwise asks the environment to launch Hivelo.
 */
#include "QuilKit/UI/Suite/QuilVirtualMemoryHeaderPill.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quil {

QuilVirtualMemoryHeaderPill::QuilVirtualMemoryHeaderPill(QuilVirtualMemorySummary summary, QuilLanguage language,
                                                         std::function<void()> onTap,
                                                         QuilSuiteQuickActionsEnvironment& environment, QWidget* parent)
    : QAbstractButton(parent),
      summary_(std::move(summary)),
      language_(language),
      onTap_(std::move(onTap)),
      environment_(environment) {
    // Only the capsule painted in paintEvent shows; Fixed sizing holds the pill at its sizeHint,
    // and NoFocus keeps the button from taking keyboard focus.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(ui::text(helpText(language_)));
    setText(ui::text(title(summary_, language_)));
    // The text set here is the string sizeHint measures and paintEvent draws, so both always work
    // from one title.
    connect(this, &QAbstractButton::clicked, this, [this] { tapped(); });
}

void QuilVirtualMemoryHeaderPill::setSummary(QuilVirtualMemorySummary summary) {
    summary_ = std::move(summary);
    setText(ui::text(title(summary_, language_)));
    // The width follows the title, so the layout has to ask sizeHint again; update alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

std::string QuilVirtualMemoryHeaderPill::title(const QuilVirtualMemorySummary& summary, QuilLanguage language) {
    std::string title = quilText("VM", "Sanal Bellek", std::nullopt, language);
    const std::string badge = summary.compactBadgeText();
    // An empty compact badge gives "VM ON" (or "Sanal Bellek ON"); any other badge follows a
    // colon.
    return badge.empty() ? title + " ON" : title + ": " + badge;
}

QuilColor QuilVirtualMemoryHeaderPill::tint(const QuilVirtualMemorySummary& summary) {
    // Order matters: critical pressure wins even while Hivelo's expansion is active, and the
    // expansion's violet hides a warning.
    if (summary.pressureLevel == "critical") return QuilGlassTokens::danger;
    if (summary.isHiveloVirtualExpansionActive()) return QuilGlassTokens::accentViolet;
    if (summary.pressureLevel == "warning") return QuilGlassTokens::warning;
    return QuilGlassTokens::accentCyan;
}

std::string_view QuilVirtualMemoryHeaderPill::symbolName(const QuilVirtualMemorySummary& summary) {
    return summary.isHiveloVirtualExpansionActive() ? "externaldrive.badge.timemachine" : "memorychip";
}

std::string QuilVirtualMemoryHeaderPill::helpText(QuilLanguage language) {
    return quilText("Virtual Memory active — click to open Hivelo",
                    "Sanal Bellek aktif — Hivelo ile yönetmek için tıklayın", std::nullopt, language);
}

QFont QuilVirtualMemoryHeaderPill::titleFont() const {
    return ui::font(kTitleSize, QuilFontWeight::semibold, QuilFontDesign::monospaced);
}

QSize QuilVirtualMemoryHeaderPill::sizeHint() const {
    const QFontMetricsF m(titleFont());
    // Example: a title 80 wide gives 6 + 5 + 10 + 5 + 80 + 18 = 124; the height is the tallest of
    // dot, symbol and font line plus 8, rounded up.
    const double width = kDotSide + kSpacing + kSymbolSize + kSpacing + m.horizontalAdvance(text()) + 2 * kHorizontalPadding;
    const double height = std::max({kDotSide, kSymbolSize, m.height()}) + 2 * kVerticalPadding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Equal to sizeHint, so a crowded layout never squeezes the pill and cuts its title.
QSize QuilVirtualMemoryHeaderPill::minimumSizeHint() const { return sizeHint(); }

void QuilVirtualMemoryHeaderPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A held-down pill draws everything at 70 % opacity, its only sign of being pressed.
    if (isDown()) painter.setOpacity(0.7);
    const QColor color = ui::color(tint(summary_));
    const QRectF bounds(rect());
    painter.fillPath(ui::capsule(bounds), ui::withAlpha(color, 0.2));
    ui::strokeInnerCapsuleBorder(painter, bounds, ui::withAlpha(color, 0.45));

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF content = bounds.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const double midY = content.center().y();
    // Placed from the leading edge: the dot, the symbol, then the title.
    auto leading = [&](double offset, double width) {
        // Mirrors placement for right-to-left layouts: an item `offset` from the leading edge
        // starts at right - offset - width instead of left + offset.
        return rtl ? content.right() - offset - width : content.left() + offset;
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(leading(0, kDotSide), midY - kDotSide / 2, kDotSide, kDotSide));
    const double symbolAt = kDotSide + kSpacing;
    ui::drawSymbol(painter, QRectF(leading(symbolAt, kSymbolSize), midY - kSymbolSize / 2, kSymbolSize, kSymbolSize),
                   symbolName(summary_), color);
    const double titleAt = symbolAt + kSymbolSize + kSpacing;
    // Clamped at 0, so a pill given less room than its hint gets an empty title rect rather than a
    // negative one; the text is elided to whatever width remains.
    const double titleWidth = std::max(0.0, content.width() - titleAt);
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(leading(titleAt, titleWidth), content.top(), titleWidth, content.height()),
                     Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleWidth));
}

void QuilVirtualMemoryHeaderPill::tapped() {
    // A given handler replaces the default launch entirely.
    if (onTap_) return onTap_();
    environment_.launch(QuilSuiteApp::hivelo);
}

}  // namespace quil

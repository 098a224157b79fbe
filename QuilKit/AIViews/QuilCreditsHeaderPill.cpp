/*
 * Paints a capsule pill from the store's health, profile and budget warnings, and keeps its text
 * and tooltip in step through sync, which store and uiState_ announcements schedule for the next
 * pass. A click opens a top-level PopoverWindow that holds a wallet popover. The window's
 * hideEvent reports the close back to the pill, so wallet_ and the presented flag are reset
 * however the popup went away. Each time the pill is shown it asks the store to refresh stale
 * data.
 */
#include "QuilKit/AIViews/QuilCreditsHeaderPill.h"

#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilCreditsWalletPopover.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace quil {
namespace {

using T = QuilGlassTokens;

// The popover window: it reports when it closes, whichever way it closed.
class PopoverWindow final : public QWidget {
public:
    // Qt::Popup closes the window on an outside click, and WA_DeleteOnClose deletes it once
    // closed; this is why the pill holds it only through a QPointer.
    explicit PopoverWindow(std::function<void()> onClose)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), onClose_(std::move(onClose)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // std::exchange empties onClose_ before calling it, so a later hide reports nothing a
        // second time.
        if (auto close = std::exchange(onClose_, nullptr)) close();
    }

private:
    std::function<void()> onClose_;
};

}  // namespace

QuilCreditsHeaderPill::QuilCreditsHeaderPill(QuilCreditsAccountStore& store, QColor accentColor,
                                             std::optional<QuilLanguage> language, QuilPasteboard* pasteboard,
                                             QWidget* parent)
    : QAbstractButton(parent),
      store_(store),
      accentColor_(accentColor),
      languageOverride_(language),
      pasteboard_(pasteboard) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { togglePopover(); });
    storeSubscription_ = store_.objectWillChange.subscribe([this] { scheduleSync(); });
    stateSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    sync();
}

// Cancelling the subscriptions first keeps announcements during teardown from scheduling a sync.
// The popover window has no parent, so the pill deletes it itself, after dropping wallet_.
QuilCreditsHeaderPill::~QuilCreditsHeaderPill() {
    storeSubscription_.cancel();
    stateSubscription_.cancel();
    if (popover_) {
        wallet_ = nullptr;
        delete popover_.data();
    }
}

QuilLanguage QuilCreditsHeaderPill::language() const {
    // Read on each call, so without an override the labels follow a change of interface language
    // at the next sync.
    return languageOverride_ ? *languageOverride_ : language::current();
}

std::string QuilCreditsHeaderPill::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

std::string QuilCreditsHeaderPill::pillLabel() const {
    const auto& profile = store_.profile();
    if (!store_.isSignedIn() || !profile) return say("Credits", "Kredi");
    // A unit below 1 counts as 1, so the division never divides by zero. Example: 12,345,000
    // available micros with a unit of 1,000 gives 12345, formatted for the language, then "cr".
    const double unit = static_cast<double>(profile->creditUnitMicros < 1 ? 1 : profile->creditUnitMicros);
    return QuilCreditsUIFormatter::formatCredits(static_cast<double>(profile->availableMicros) / unit, language()) +
           " " + say("cr", "kr");
}

std::string QuilCreditsHeaderPill::tooltipText() const {
    const std::string host = QuilCreditsAccountManager::portalHost();
    const auto& profile = store_.profile();
    if (!store_.isSignedIn() || !profile) {
        return say("Connect your " + host + " shared credits wallet", host + " ortak kredi cüzdanınızı bağlayın");
    }
    // For example "12,345 cr · <e-mail> — <first warning>"; when the profile has no e-mail, the
    // portal's host stands in.
    std::string text = pillLabel() + " · " + (profile->email ? *profile->email : host);
    const auto warnings = store_.budgetWarnings();
    if (!warnings.empty()) text += " — " + warnings.front().message;
    return text;
}

// Signed out, the triangle never shows. Signed in, any one of these shows it: a low balance, a
// budget warning, or warning or critical health.
bool QuilCreditsHeaderPill::showsWarningTriangle() const {
    if (!store_.isSignedIn()) return false;
    const auto health = store_.healthStatus();
    const auto& profile = store_.profile();
    return (profile && profile->lowBalance) || !store_.budgetWarnings().empty() ||
           health == QuilCreditsHealthStatus::warning || health == QuilCreditsHealthStatus::critical;
}

QColor QuilCreditsHeaderPill::dotColor(QuilCreditsHealthStatus health) {
    switch (health) {
        case QuilCreditsHealthStatus::disconnected: return ui::color(T::textMuted);
        case QuilCreditsHealthStatus::healthy: return ui::color(T::success);
        case QuilCreditsHealthStatus::warning: return ui::color(T::warning);
        case QuilCreditsHealthStatus::critical: return ui::color(T::danger);
    }
    // Reached only for a value outside the four listed, which falls back to the muted colour.
    return ui::color(T::textMuted);
}

QColor QuilCreditsHeaderPill::borderColor(QuilCreditsHealthStatus health) {
    switch (health) {
        // Warning and critical health tint the border, critical more strongly; every other state
        // keeps the subtle border.
        case QuilCreditsHealthStatus::warning: return ui::withAlpha(ui::color(T::warning), 0.55);
        case QuilCreditsHealthStatus::critical: return ui::withAlpha(ui::color(T::danger), 0.65);
        default: return ui::color(T::borderSubtle);
    }
}

QColor QuilCreditsHeaderPill::dotColor() const { return dotColor(store_.healthStatus()); }
QColor QuilCreditsHeaderPill::borderColor() const { return borderColor(store_.healthStatus()); }

// Red only for critical health; a triangle caused by a low balance or a budget warning alone is
// drawn in the warning colour.
QColor QuilCreditsHeaderPill::triangleColor() const {
    return ui::color(store_.healthStatus() == QuilCreditsHealthStatus::critical ? T::danger : T::warning);
}

QFont QuilCreditsHeaderPill::labelFont() const {
    QFont font = ui::font(kLabelSize, QuilFontWeight::semibold, QuilFontDesign::rounded);
    return font;
}

QSize QuilCreditsHeaderPill::sizeHint() const {
    const QFontMetricsF m(labelFont());
    // Width is the dot 7 plus spacing 5 plus the text advance plus 2×9 padding: a 40-wide label
    // gives 70, and the triangle adds 15. Height is the tallest of dot, triangle and text, plus
    // 2×4.5.
    double width = kDotSide + kSpacing + m.horizontalAdvance(text()) + 2 * kHorizontalPadding;
    if (showsWarningTriangle()) width += kSpacing + kTriangleSize;
    const double height = std::max({kDotSide, kTriangleSize, m.height()}) + 2 * kVerticalPadding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Layouts are given no size below the hint.
QSize QuilCreditsHeaderPill::minimumSizeHint() const { return sizeHint(); }

// Publishes only a real change, so repeating the same value does not announce one.
void QuilCreditsHeaderPill::setPresented(bool presented) {
    if (uiState_.isPopoverPresented() != presented) uiState_.setPopoverPresented(presented);
}

void QuilCreditsHeaderPill::togglePopover() {
    // A second click closes the open window; its hideEvent then resets wallet_ and the presented
    // flag.
    if (popover_) {
        popover_->close();
        return;
    }
    auto* window = new PopoverWindow([self = QPointer<QuilCreditsHeaderPill>(this)] {
        if (!self) return;
        self->wallet_ = nullptr;
        self->setPresented(false);
    });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize sizes the window to the wallet's hint, so adjustSize gives the width the
    // positioning below needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    wallet_ = new QuilCreditsWalletPopover(store_, accentColor_, language(), pasteboard_);
    layout->addWidget(wallet_);
    popover_ = window;
    window->adjustSize();
    // Centred under the pill, kept on its screen.
    QPoint at = mapToGlobal(QPoint(width() / 2 - window->width() / 2, height() + 6));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: a 300-wide window on an area from 0 to 1919 keeps x between 0 and 1619; the
        // inner max pins a window wider than the area to its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - window->width())));
    }
    window->move(at);
    setPresented(true);
    window->show();
}

void QuilCreditsHeaderPill::scheduleSync() {
    // Announcements come before the values change; the view reads them afterwards.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

// updateGeometry is needed because both the label's width and the triangle change the size hint.
void QuilCreditsHeaderPill::sync() {
    setText(ui::text(pillLabel()));
    setToolTip(ui::text(tooltipText()));
    updateGeometry();
    update();
}

void QuilCreditsHeaderPill::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // Each showing asks the store to refresh an account older than kStaleSeconds (300).
    store_.refreshIfStale(kStaleSeconds);
}

void QuilCreditsHeaderPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A pressed pill is drawn dimmed.
    if (isDown()) painter.setOpacity(0.75);
    const QRectF bounds(rect());
    painter.fillPath(ui::capsule(bounds), ui::color(T::surface2));
    ui::strokeInnerCapsuleBorder(painter, bounds, borderColor());

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF content = bounds.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    const double midY = content.center().y();
    // Turns an offset from the leading edge into an x: in right-to-left, the 7-wide dot at offset
    // 0 starts at content.right() - 7.
    auto leading = [&](double offset, double w) { return rtl ? content.right() - offset - w : content.left() + offset; };
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(QRectF(leading(0, kDotSide), midY - kDotSide / 2, kDotSide, kDotSide));

    const bool triangle = showsWarningTriangle();
    const double labelAt = kDotSide + kSpacing;
    // The label gets whatever room the dot and, when shown, the triangle leave, never less than 0;
    // text that does not fit is elided.
    const double labelWidth = std::max(0.0, content.width() - labelAt - (triangle ? kSpacing + kTriangleSize : 0));
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(ui::color(T::textPrimary));
    painter.drawText(QRectF(leading(labelAt, labelWidth), content.top(), labelWidth, content.height()),
                     Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, labelWidth));
    if (triangle) {
        // The triangle follows the label's full width, so it stays at the trailing end however
        // short the text is.
        const double at = labelAt + labelWidth + kSpacing;
        ui::drawSymbol(painter, QRectF(leading(at, kTriangleSize), midY - kTriangleSize / 2, kTriangleSize, kTriangleSize),
                       "exclamationmark.triangle.fill", triangleColor());
    }
}

}  // namespace quil

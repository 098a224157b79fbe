/*
 * Implements small self-painted widgets used by the overview's advice and analysis cards: a
 * borderless button with an optional capsule, a disclosure header with chevron, symbol and elided
 * title, and a rounded panel that wraps one content widget. Each widget computes its size hint
 * from the same font metrics, gaps and padding its paintEvent uses, so layout and drawing agree.
 * Two free functions create kit buttons in the glass style and test whether a button uses the
 * active glass style.
 */
#include "Hivelo/Screens/OverviewActionParts.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/QuilButton.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }
// Symbols are drawn in a square 95 percent of the font's line height; for example, a 20-high font
// gives a 19-pixel square.
double symbolSide(const QFont& font) { return QFontMetricsF(font).height() * 0.95; }
constexpr double kGap = 4;

QFont titleFont() { return ui::font(quil::QuilTextStyle::callout, quil::QuilFontWeight::bold); }
QFont chevronFont() { return ui::font(10.5, quil::QuilFontWeight::bold); }

}  // namespace

// MARK: PlainButton

PlainButton::PlainButton(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), text_(std::move(text)), font_(std::move(font)), color_(color) {
    // The background is translucent and the size policy fixed, so the button paints only what it
    // draws and is laid out at exactly its size hint.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(ui::text(text_));
    // Setting the QAbstractButton text keeps text() in step with the label. The accessible name
    // falls back to the symbol name for a symbol-only button.
    setAccessibleName(ui::text(text_.empty() ? symbol_ : text_));
}

void PlainButton::setCapsule(QColor fill, double hPad, double vPad) {
    fill_ = fill;
    hPad_ = hPad;
    vPad_ = vPad;
    // Padding changes the size hint, so the layout must be told through updateGeometry as well as
    // the widget being repainted.
    updateGeometry();
    update();
}

QSize PlainButton::sizeHint() const {
    const QFontMetricsF m(font_);
    double w = text_.empty() ? 0 : m.horizontalAdvance(ui::text(text_));
    if (!symbol_.empty()) w += symbolSide(font_) + (text_.empty() ? 0 : kGap);
    // Example: a 20-high font, symbol only, hPad 6 and vPad 3 give width ceil(19 + 12) + 1 = 32
    // and height ceil(20 + 6) = 26. The extra pixel of width matches the one-pixel widening of the
    // text rect in paintEvent.
    return {ceilInt(w + 2 * hPad_) + 1, ceilInt(m.height() + 2 * vPad_)};
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(rect());
    if (fill_) painter.fillPath(ui::capsule(r), *fill_);
    // Only horizontal padding narrows the content area. Vertical padding only enlarges the size
    // hint, because the symbol and text are centred on the whole height.
    QRectF content = r.adjusted(hPad_, 0, -hPad_, 0);
    if (!symbol_.empty()) {
        const double side = symbolSide(font_);
        ui::drawSymbol(painter, QRectF(content.left(), r.center().y() - side / 2, side, side), symbol_, color_);
        content.setLeft(content.left() + side + kGap);
    }
    // A symbol-only button stops here, after drawing the capsule and the symbol.
    if (text_.empty()) return;
    painter.setFont(font_);
    painter.setPen(color_);
    painter.drawText(content.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     ui::text(text_));
}

// MARK: DisclosureToggle

DisclosureToggle::DisclosureToggle(bool expanded, std::string symbol, std::string title, QWidget* parent)
    : QAbstractButton(parent), expanded_(expanded), symbol_(std::move(symbol)), title_(std::move(title)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(ui::text(title_));
    setAccessibleName(ui::text(title_));
}

QSize DisclosureToggle::sizeHint() const {
    const QFontMetricsF m(titleFont());
    // The width adds the 12-wide chevron column, an 8 gap, the symbol square, a 5 gap and the full
    // title advance, plus one pixel. The height is the title font's line height.
    return {ceilInt(kChevronWidth + kSpacing + symbolSide(titleFont()) + kSymbolGap +
                    m.horizontalAdvance(ui::text(title_))) +
                1,
            ceilInt(m.height())};
}

QSize DisclosureToggle::minimumSizeHint() const {
    // The minimum width keeps the chevron and symbol whole and leaves 20 pixels for the elided
    // title.
    return {ceilInt(kChevronWidth + kSpacing + symbolSide(titleFont()) + 20), sizeHint().height()};
}

void DisclosureToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(rect());
    // The chevron is a square as high as its own font's line height, centred horizontally inside
    // the 12-wide chevron column.
    const double chevron = QFontMetricsF(chevronFont()).height();
    ui::drawSymbol(painter,
                   QRectF(r.left() + (kChevronWidth - chevron) / 2, r.center().y() - chevron / 2, chevron, chevron),
                   expanded_ ? "chevron.down" : "chevron.right", qcolor(T::textSecondary));
    double x = r.left() + kChevronWidth + kSpacing;
    const double side = symbolSide(titleFont());
    ui::drawSymbol(painter, QRectF(x, r.center().y() - side / 2, side, side), symbol_, qcolor(T::textPrimary));
    x += side + kSymbolGap;
    painter.setFont(titleFont());
    painter.setPen(qcolor(T::textPrimary));
    // The width is clamped at zero, so a toggle narrower than its chevron and symbol gets an empty
    // text rect rather than a negative width.
    const QRectF text(x, r.top(), std::max(0.0, r.right() - x + 1), r.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(titleFont()).elidedText(ui::text(title_), Qt::ElideRight, text.width()));
}

// MARK: FilledPanel

FilledPanel::FilledPanel(QWidget* content, QColor fill, double radius, double hPad, double vPad, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // Layout margins are integers, so the padding is rounded to the nearest pixel.
    const int h = static_cast<int>(std::lround(hPad));
    const int v = static_cast<int>(std::lround(vPad));
    layout->setContentsMargins(h, v, h, v);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The stretch keeps the content at the top when the panel is given more height than the
    // content needs.
    layout->addStretch(1);
}

void FilledPanel::setBorder(std::optional<QColor> border) {
    border_ = border;
    // The border is drawn inside the existing rect, so a repaint is enough and no geometry update
    // is needed.
    update();
}

void FilledPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    painter.fillPath(ui::continuousRoundedRect(r, radius_), fill_);
    // A border with zero alpha is skipped. The half-pixel inset puts the 1-pixel stroke on pixel
    // centres inside the rect, so its outer half is not clipped at the widget edge.
    if (border_ && border_->alpha() > 0) {
        painter.setPen(QPen(*border_, 1));
        painter.drawPath(ui::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius_));
    }
}

// MARK: buttons

quil::QuilButton* glassButton(const std::string& text, const std::string& symbol, bool isActive, QFont font) {
    auto* button = new quil::QuilButton(ui::text(text), quil::QuilGlassButtonStyle{isActive});
    button->setLabelFont(std::move(font));
    if (!symbol.empty()) button->setSymbolName(symbol);
    // The fixed size policy keeps the button at its natural width inside rows and columns.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

bool isActiveGlassButton(const QAbstractButton* button) {
    const auto* kit = dynamic_cast<const quil::QuilButton*>(button);
    if (!kit) return false;
    // buttonStyle holds a variant. Any other alternative, or a button that is not a kit button,
    // counts as not active.
    const auto* glass = std::get_if<quil::QuilGlassButtonStyle>(&kit->buttonStyle());
    return glass && glass->isActive;
}

}  // namespace hivelo

/*
 * Small painted widgets and layout helpers that the credits views assemble into cards and rows.
 * Each widget keeps its look in fields and most setters repaint through update(). Setters that
 * alter the size hint also call updateGeometry(), so layouts measure the widget again. The layout
 * helpers create margin-free layouts installed on a host widget. makeCreditsErrorBanner combines a
 * rounded surface, a symbol and a label into one banner for the caller to place.
 */
#include "QuilKit/AIViews/QuilCreditsViewParts.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quil {
namespace {
// Rounds sizes up so a fractional text or symbol width is never clipped by an integer size.
int ceilInt(double v) { return static_cast<int>(std::ceil(v)); }
}  // namespace

QuilRoundedSurface::QuilRoundedSurface(QColor fill, double radius, std::optional<QColor> border, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius), border_(border) {
    // A translucent background lets the corners outside the rounded path show what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
}

void QuilRoundedSurface::setColors(QColor fill, std::optional<QColor> border) {
    fill_ = fill;
    border_ = border;
    update();
}

void QuilRoundedSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), radius_), fill_);
    // The border is drawn after the fill so it sits on top of it, inside the widget's rect.
    if (border_) ui::strokeInnerBorder(painter, QRectF(rect()), radius_, *border_);
}

QuilSymbolGlyph::QuilSymbolGlyph(std::string name, double size, QColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuilSymbolGlyph::setSymbol(std::string name, QColor color) {
    name_ = std::move(name);
    color_ = color;
    update();
}

// A square of the symbol size; for example, 10.5 gives 11 by 11.
QSize QuilSymbolGlyph::sizeHint() const { return {ceilInt(size_), ceilInt(size_)}; }

void QuilSymbolGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in whatever area the layout grants, which can be larger than the hint.
    ui::drawSymbol(painter, QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_), name_, color_);
}

QuilDisclosureRow::QuilDisclosureRow(Look look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void QuilDisclosureRow::setOpen(bool open) {
    open_ = open;
    update();
}

void QuilDisclosureRow::setTitle(const QString& title) {
    setText(title);
    // The title's width feeds sizeHint, so layouts must measure the row again.
    updateGeometry();
}

void QuilDisclosureRow::setTrailingText(const QString& text) {
    trailing_ = text;
    updateGeometry();
    update();
}

QSize QuilDisclosureRow::sizeHint() const {
    const QFontMetricsF title(look_.titleFont), trailing(look_.trailingFont);
    double w = look_.chevronSize + look_.spacing + title.horizontalAdvance(text());
    if (!trailing_.isEmpty()) w += look_.spacing + trailing.horizontalAdvance(trailing_);
    // Height is the tallest of the chevron, the title line and, only when present, the trailing
    // line.
    const double h = std::max({look_.chevronSize, title.height(), trailing_.isEmpty() ? 0.0 : trailing.height()});
    return {ceilInt(w), ceilInt(h)};
}

QSize QuilDisclosureRow::minimumSizeHint() const {
    // Leaves room for the chevron, the gap and 24 px of title, which paintEvent elides to fit, so
    // the row can shrink below its full text width.
    return {ceilInt(look_.chevronSize + look_.spacing + 24), sizeHint().height()};
}

void QuilDisclosureRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown()) painter.setOpacity(0.7);
    // In right-to-left layouts the row is mirrored: chevron at the right edge, trailing text at
    // the left, title between them.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double h = height();
    const double c = look_.chevronSize;
    const QRectF chevron(rtl ? width() - c : 0, (h - c) / 2, c, c);
    ui::drawSymbol(painter, chevron, open_ ? "chevron.down" : "chevron.right", look_.chevronColor);
    double trailingWidth = 0;
    if (!trailing_.isEmpty()) {
        const QFontMetricsF m(look_.trailingFont);
        trailingWidth = m.horizontalAdvance(trailing_);
        painter.setFont(look_.trailingFont);
        painter.setPen(look_.trailingColor);
        painter.drawText(QRectF(rtl ? 0 : width() - trailingWidth, 0, trailingWidth, h),
                         Qt::AlignVCenter | Qt::TextSingleLine, trailing_);
        // From here on, trailingWidth includes the gap, so the title stops one spacing short of
        // the trailing text.
        trailingWidth += look_.spacing;
    }
    const double titleX = c + look_.spacing;
    // Clamped at 0 so a very narrow row elides the title to nothing instead of using a negative
    // rect.
    const double titleWidth = std::max(0.0, width() - titleX - trailingWidth);
    const QFontMetricsF m(look_.titleFont);
    painter.setFont(look_.titleFont);
    painter.setPen(look_.titleColor);
    painter.drawText(QRectF(rtl ? trailingWidth : titleX, 0, titleWidth, h),
                     Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                     m.elidedText(text(), Qt::ElideRight, titleWidth));
}

QuilCapsuleBadge::QuilCapsuleBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuilCapsuleBadge::setBadge(const QString& text, QColor color) {
    text_ = text;
    color_ = color;
    updateGeometry();
    update();
}

QSize QuilCapsuleBadge::sizeHint() const {
    const QFontMetricsF m(ui::font(10, QuilFontWeight::semibold));
    // Adds 6 px on each side and 2 px above and below, measured with the same font paintEvent
    // uses; a change to one must be matched in the other.
    return {ceilInt(m.horizontalAdvance(text_) + 12), ceilInt(m.height() + 4)};
}

void QuilCapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(ui::capsule(QRectF(rect())), ui::withAlpha(color_, 0.16));
    painter.setFont(ui::font(10, QuilFontWeight::semibold));
    painter.setPen(color_);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

QuilHairline::QuilHairline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fixed height of 1 keeps layouts from stretching the line vertically.
    setFixedHeight(1);
}

void QuilHairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(QuilGlassTokens::borderSubtle));
}

namespace ui {

QVBoxLayout* column(QWidget* host, int spacing) {
    // Passing host to the constructor installs the layout on it, so the host owns the layout.
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* row(QWidget* host, int spacing) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* clearWidget(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    return widget;
}

void addOnFirstBaseline(QHBoxLayout* row, std::initializer_list<QLabel*> labels) {
    int ascent = 0;
    // Example: ascents of 20 and 14 give the second label a top margin of 6, so both first
    // baselines sit 20 px below the top.
    for (QLabel* label : labels) ascent = std::max(ascent, QFontMetrics(label->font()).ascent());
    for (QLabel* label : labels) {
        label->setContentsMargins(0, ascent - QFontMetrics(label->font()).ascent(), 0, 0);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(label, 0, Qt::AlignTop);
    }
}

}  // namespace ui

QuilCreditsErrorBanner makeCreditsErrorBanner(int padding, double fontSize) {
    QuilCreditsErrorBanner banner;
    banner.surface = new QuilRoundedSurface(ui::withAlpha(ui::color(QuilGlassTokens::danger), 0.16), 8);
    auto* row = ui::row(banner.surface, 6);
    row->setContentsMargins(padding, padding, padding, padding);
    // The glyph sits 1 px down in a column that ends in a stretch, so it stays beside the first
    // line while the label wraps below it.
    auto* glyphBox = ui::clearWidget();
    auto* glyphColumn = ui::column(glyphBox, 0);
    glyphColumn->setContentsMargins(0, 1, 0, 0);
    glyphColumn->addWidget(new QuilSymbolGlyph("exclamationmark.triangle.fill", 11, ui::color(QuilGlassTokens::warning)));
    glyphColumn->addStretch(1);
    row->addWidget(glyphBox);
    banner.label = ui::plainLabel({}, ui::font(fontSize), ui::color(QuilGlassTokens::textPrimary), true);
    // A stretch factor of 1 gives the label all the spare width.
    row->addWidget(banner.label, 1);
    return banner;
}

}  // namespace quil

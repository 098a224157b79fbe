/*
 * Provides shared building blocks for the overview cards. ModelCard rebuilds a glass card around
 * freshly built content after the screen model signals a change, deferring the rebuild to the
 * event loop and coalescing bursts of signals. SymbolText and CapsuleBadge paint a symbol and one
 * line of text, sized from the same metrics they paint with. AdaptiveGrid is a height-for-width
 * grid whose column count follows its width, and row and column stack widgets into boxes.
 */
#include "Hivelo/Screens/OverviewCardParts.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/QuilGlassCard.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

// Qt box layouts take integer spacing, so fractional design spacing is rounded to the nearest
// pixel.
int roundedSpacing(double spacing) { return static_cast<int>(std::lround(spacing)); }

}  // namespace

QColor qcolor(const quil::QuilColor& color) { return ui::color(color); }

// MARK: ModelCard

ModelCard::ModelCard(StudioScreenModel& model, double padding, double cornerRadius, QWidget* parent)
    : QWidget(parent), model_(model), padding_(padding), cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // While a refresh is pending, further stateChanged signals are ignored. Several changes in one
    // event-loop turn therefore lead to a single refresh call.
    connect(&model_, &StudioScreenModel::stateChanged, this, [this] {
        if (refreshPending_) return;
        refreshPending_ = true;
        // A zero-delay single shot runs after control returns to the event loop. Because this card
        // is the context object, the call is dropped if the card is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // The flag is checked again because a direct refresh in the meantime clears it, which
            // makes this deferred call unnecessary.
            if (refreshPending_) refresh();
        });
    });
}

void ModelCard::refresh() {
    // The flag is cleared first, so a state change during the rebuild can schedule another
    // refresh.
    refreshPending_ = false;
    // Each refresh builds a whole new glass card from buildContent rather than updating the old
    // one.
    auto* next = new quil::QuilGlassCard(padding_, cornerRadius_, buildContent());
    if (card_) {
        delete layout()->replaceWidget(card_, next);  // hands back the old item, ours to free
        // Deleting the returned layout item does not delete the widget, hence the separate delete
        // of the old card.
        delete card_;
    } else {
        layout()->addWidget(next);
    }
    card_ = next;
    // The new card can differ in size, so the parent layout is asked to recompute.
    updateGeometry();
}

// MARK: detailKV

QWidget* detailKV(const std::string& label, const std::string& value) {
    // The label elides while the value keeps its width, so a narrow row shortens the label first.
    // The nullptr in row becomes the stretch between the two.
    auto* l = new SymbolText({}, label, ui::font(quil::QuilTextStyle::caption), qcolor(T::textSecondary));
    l->setElides(true);
    auto* v =
        new SymbolText({}, value, ui::font(11.5, quil::QuilFontWeight::semibold, quil::QuilFontDesign::monospaced),
                       qcolor(T::textPrimary));
    auto* r = row(8, {l, nullptr, v});
    // Screen readers get both halves as one name, for example "Swap Used: 2 GB".
    r->setAccessibleName(ui::text(label + ": " + value));
    return r;
}

// MARK: SymbolText

SymbolText::SymbolText(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), text_(std::move(text)), font_(std::move(font)), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The size policy is fixed by default, so the widget takes exactly its text width until
    // setElides makes it shrinkable.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ui::text(text_));
}

void SymbolText::setElides(bool elides) {
    elides_ = elides;
    // A Preferred policy lets a layout narrow the widget down to minimumSizeHint, and paintEvent
    // then elides the text to fit.
    setSizePolicy(elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

// A symbol is a square 95 percent of its font's line height.
static double symbolSide(const QFont& font) { return QFontMetricsF(font).height() * 0.95; }
constexpr double kSymbolGap = 5;

void SymbolText::setSymbolColor(QColor color) {
    symbolColor_ = color;
    update();
}

void SymbolText::setSymbolFont(QFont font) {
    symbolFont_ = std::move(font);
    updateGeometry();
    update();
}

QSize SymbolText::sizeHint() const {
    const QFontMetricsF m(font_);
    double w = m.horizontalAdvance(ui::text(text_));
    // The symbol is measured in the symbol font when one is set. The 5-point gap is added only
    // when text follows the symbol.
    if (!symbol_.empty()) w += symbolSide(symbolFont_.value_or(font_)) + (text_.empty() ? 0 : kSymbolGap);
    // One pixel of slack is added beyond the rounded-up advance. paintEvent elides against the
    // available width plus one pixel, so text drawn at its hint width is not cut short by
    // rounding.
    return {ceilInt(w) + 1, ceilInt(m.height())};
}

QSize SymbolText::minimumSizeHint() const {
    if (!elides_) return sizeHint();
    // An eliding widget may shrink to the width of two ellipses, while its height stays the full
    // line height.
    return {ceilInt(QFontMetricsF(font_).horizontalAdvance(QStringLiteral("…")) * 2), sizeHint().height()};
}

void SymbolText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QRectF r(rect());
    if (!symbol_.empty()) {
        // The symbol font and symbol colour fall back to the text's font and colour when they are
        // not set.
        const double side = symbolSide(symbolFont_.value_or(font_));
        ui::drawSymbol(painter, QRectF(r.left(), r.center().y() - side / 2, side, side), symbol_,
                       symbolColor_.value_or(color_));
        r.setLeft(r.left() + side + kSymbolGap);
    }
    painter.setFont(font_);
    painter.setPen(color_);
    const QString text = ui::text(text_);
    painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(font_).elidedText(text, Qt::ElideRight, r.width() + 1));
}

// MARK: CapsuleBadge

CapsuleBadge::CapsuleBadge(std::string symbol, std::string text, QFont font, QColor foreground, QColor fill,
                           double hPad, double vPad, QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      text_(std::move(text)),
      font_(std::move(font)),
      foreground_(foreground),
      fill_(fill),
      hPad_(hPad),
      vPad_(vPad) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ui::text(text_));
}

// The badge width is the text advance plus padding on both sides, plus the symbol square and a
// 4-point gap when there is a symbol. The height is the line height plus vertical padding on both
// sides.
QSize CapsuleBadge::sizeHint() const {
    const QFontMetricsF m(font_);
    double w = m.horizontalAdvance(ui::text(text_)) + 2 * hPad_;
    if (!symbol_.empty()) w += symbolSide(font_) + 4;
    return {ceilInt(w), ceilInt(m.height() + 2 * vPad_)};
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(rect());
    // The capsule spans the whole widget. The content is inset only horizontally and is centred
    // vertically.
    painter.fillPath(ui::capsule(r), fill_);
    QRectF content = r.adjusted(hPad_, 0, -hPad_, 0);
    if (!symbol_.empty()) {
        const double side = symbolSide(font_);
        ui::drawSymbol(painter, QRectF(content.left(), r.center().y() - side / 2, side, side), symbol_, foreground_);
        content.setLeft(content.left() + side + 4);
    }
    painter.setFont(font_);
    painter.setPen(foreground_);
    painter.drawText(content.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     ui::text(text_));
}

// MARK: AdaptiveGrid

AdaptiveGrid::AdaptiveGrid(std::optional<double> minColumnWidth, int fixedColumns, double spacing, double rowSpacing,
                           Qt::Alignment alignment)
    : minColumnWidth_(minColumnWidth),
      fixedColumns_(std::max(1, fixedColumns)),
      spacing_(spacing),
      rowSpacing_(rowSpacing),
      alignment_(alignment) {
    // The clamp to at least one fixed column happens in the initializer, so the row loops in
    // heightForWidth and resizeEvent always advance and columnWidth never divides by zero.
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets layouts ask how tall the grid is at a given width, because the number
    // of rows depends on that width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

AdaptiveGrid* AdaptiveGrid::adaptive(double minColumnWidth, double spacing, double rowSpacing,
                                     Qt::Alignment alignment) {
    // The minimum column width is clamped to 1, which keeps the divisor in columns() positive for
    // non-negative spacing. The fixed count of 1 is ignored in adaptive mode.
    return new AdaptiveGrid(std::max(1.0, minColumnWidth), 1, spacing, rowSpacing, alignment);
}

AdaptiveGrid* AdaptiveGrid::fixed(int columns, double spacing, double rowSpacing, Qt::Alignment alignment) {
    return new AdaptiveGrid(std::nullopt, columns, spacing, rowSpacing, alignment);
}

void AdaptiveGrid::addCell(QWidget* cell) {
    // Cells are positioned only in resizeEvent, so updateGeometry asks the parent layout to query
    // the grid's height again.
    cell->setParent(this);
    cells_.push_back(cell);
    updateGeometry();
}

int AdaptiveGrid::columns(int width) const {
    if (!minColumnWidth_) return fixedColumns_;
    // n columns fit when n * min + (n - 1) * spacing <= width. With min 380 and spacing 14, width
    // 800 gives floor(814 / 394) = 2 columns, and width 760 gives floor(774 / 394) = 1.
    return std::max(1, static_cast<int>(std::floor((width + spacing_) / (*minColumnWidth_ + spacing_))));
}

double AdaptiveGrid::columnWidth(int width) const {
    const int n = columns(width);
    // The columns share whatever width the gaps leave; for example, (800 - 14) / 2 = 393. The
    // result is clamped at zero when the width is smaller than the gaps.
    return std::max(0.0, (width - (n - 1) * spacing_) / n);
}

int AdaptiveGrid::cellHeight(QWidget* cell, double columnWidth) const {
    // The column width is floored, so a cell is never asked for more width than it actually gets.
    if (cell->hasHeightForWidth()) return cell->heightForWidth(static_cast<int>(std::floor(columnWidth)));
    return cell->sizeHint().height();
}

int AdaptiveGrid::heightForWidth(int width) const {
    const int n = columns(width);
    const double cw = columnWidth(width);
    double h = 0;
    // Cells are taken in rows of n, each row as tall as its tallest cell, with rowSpacing added
    // before every row after the first. For example, 3 cells in 2 columns with heights 100, 120
    // and 80 and rowSpacing 14 give 120 + 14 + 80 = 214.
    for (std::size_t start = 0; start < cells_.size(); start += n) {
        int tallest = 0;
        for (std::size_t i = start; i < std::min(cells_.size(), start + n); ++i)
            tallest = std::max(tallest, cellHeight(cells_[i], cw));
        h += tallest + (start > 0 ? rowSpacing_ : 0);
    }
    return ceilInt(h);
}

QSize AdaptiveGrid::sizeHint() const {
    double w = 0;
    // An adaptive grid prefers one column at the minimum width. A fixed grid prefers every column
    // at the widest cell's hint; for example, 3 columns of 100 with spacing 8 give 316.
    if (minColumnWidth_) {
        w = *minColumnWidth_;
    } else {
        for (auto* cell : cells_) w = std::max(w, static_cast<double>(cell->sizeHint().width()));
        w = w * fixedColumns_ + spacing_ * (fixedColumns_ - 1);
    }
    return {ceilInt(w), heightForWidth(ceilInt(w))};
}

QSize AdaptiveGrid::minimumSizeHint() const {
    const int w = minColumnWidth_ ? ceilInt(*minColumnWidth_) : 0;
    return {w, heightForWidth(std::max(w, 1))};
}

void AdaptiveGrid::resizeEvent(QResizeEvent*) {
    // This walks the rows the same way as heightForWidth, so the placed cells fill exactly the
    // height the grid reported.
    const int n = columns(width());
    const double cw = columnWidth(width());
    double y = 0;
    for (std::size_t start = 0; start < cells_.size(); start += n) {
        int tallest = 0;
        // The tallest cell in the row must be known before any cell of that row is placed, because
        // vertical centring depends on it.
        for (std::size_t i = start; i < std::min(cells_.size(), start + n); ++i)
            tallest = std::max(tallest, cellHeight(cells_[i], cw));
        for (std::size_t i = start; i < std::min(cells_.size(), start + n); ++i) {
            QWidget* cell = cells_[i];
            const double x = static_cast<double>(i - start) * (cw + spacing_);
            const int h = cellHeight(cell, cw);
            double top = y;
            // Without AlignVCenter, each cell sits at the top of its row.
            if (alignment_ & Qt::AlignVCenter) top = y + (tallest - h) / 2.0;
            // A cell that keeps its own width sits at the column's leading edge.
            double w = cw;
            if (cell->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
                w = std::min(cw, double(cell->sizeHint().width()));
            cell->setGeometry(QRectF(x, top, w, h).toRect());
        }
        y += tallest + rowSpacing_;
    }
}

// MARK: boxes

QWidget* column(double spacing, std::vector<QWidget*> items, Qt::Alignment alignment) {
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(roundedSpacing(spacing));
    for (auto* item : items) {
        if (!item) continue;
        // Fixed-width items are placed with the given alignment. Other items get no alignment, so
        // the column stretches them to its full width. Null items are skipped.
        const bool keepsWidth = item->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        layout->addWidget(item, 0, keepsWidth ? alignment : Qt::Alignment());
    }
    return host;
}

QWidget* row(double spacing, std::vector<QWidget*> items, Qt::Alignment alignment) {
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(roundedSpacing(spacing));
    for (auto* item : items) {
        // In a row, a null item becomes a stretch; for example, {title, nullptr, count} pushes
        // count to the right edge.
        if (item)
            layout->addWidget(item, 0, alignment);
        else
            layout->addStretch(1);
    }
    return host;
}

}  // namespace hivelo

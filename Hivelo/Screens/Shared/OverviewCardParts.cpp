/*
 * Builds the shared pieces the overview cards are made of: a glass card that refreshes from the
 * screen model, label-value rows, symbol-and-text labels, badges and buttons, and containers that
 * place their children themselves. SymbolLabel measures and paints; SymbolText, CapsuleBadge and
 * PlainButton wrap one and ask for relayout only when its measured size changes.
 * SelfArrangingWidget caches heights per width and drops them on events that may change child
 * hints; RowOrColumn, FillingRowOrColumn and AdaptiveGrid choose side-by-side or stacked placement
 * by width and answer heightForWidth through that cache. Free functions build boxes, wrapping
 * labels, dividers and a transparent scrolling tab column.
 */
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include "Hivelo/Screens/Shared/ModelBinding.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

int roundedSpacing(double spacing) { return static_cast<int>(std::lround(spacing)); }

// The height a widget needs at a width, its hint's where it has no such height.
int heightAt(const QWidget* widget, int width) {
    // Qt's default heightForWidth returns -1, so any height that is not positive falls back to the
    // hint's height.
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return h > 0 ? h : widget->sizeHint().height();
}

}  // namespace

QColor qcolor(const quil::QuilColor& color) { return ui::color(color); }

// MARK: ModelCard

ModelCard::ModelCard(StudioScreenModel& model, double padding, double cornerRadius, QWidget* parent)
    : QWidget(parent), model_(model), padding_(padding), cornerRadius_(cornerRadius) {
    // The host paints no background of its own; only the glass card draws.
    setAttribute(Qt::WA_TranslucentBackground);
    // The zero margins and spacing let the card fill the host exactly.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ModelCard::setContent(QWidget* content) {
    // The card is created here, not in the constructor, because it needs the content widget.
    card_ = new quil::QuilGlassCard(padding_, cornerRadius_, content);
    layout()->addWidget(card_);
    // Binding comes after the card is added, so refresh, whenever it is called, finds the content
    // in place.
    bindToModel(model_, this, [this] { refresh(); });
}

// MARK: DetailRow

DetailRow::DetailRow(const std::string& label, const std::string& value, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The label elides and may shrink, while the value keeps a fixed width. In a narrow row, the
    // label is shortened with an ellipsis rather than the figure.
    label_ = new SymbolText({}, label, ui::font(quil::QuilTextStyle::caption), qcolor(T::textSecondary));
    label_->setElides(true);
    value_ = new SymbolText({}, value, ui::font(11.5, quil::QuilFontWeight::semibold, quil::QuilFontDesign::monospaced),
                            qcolor(T::textPrimary));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label_);
    // The stretch pushes the value to the right edge.
    layout->addStretch(1);
    layout->addWidget(value_);
    updateAccessibleName();
}

void DetailRow::setLabel(const std::string& label) {
    // Setting an unchanged label is skipped, so repeated sets cause no text change or
    // accessible-name update.
    if (label_->text() == label) return;
    label_->setText(label);
    updateAccessibleName();
}

void DetailRow::setValue(const std::string& value) {
    if (value_->text() == value) return;
    value_->setText(value);
    updateAccessibleName();
}

const std::string& DetailRow::label() const { return label_->text(); }
const std::string& DetailRow::value() const { return value_->text(); }

// Screen readers get the label and the value as one name, "label: value". It is rebuilt after each
// actual change of either part.
void DetailRow::updateAccessibleName() { setAccessibleName(ui::text(label_->text() + ": " + value_->text())); }

QWidget* detailKV(const std::string& label, const std::string& value) { return new DetailRow(label, value); }

// MARK: SymbolLabel

static double symbolSide(const QFont& font) { return QFontMetricsF(font).height() * 0.95; }

QSize SymbolLabel::sizeHint() const {
    // The measured size is cached together with every input that affects it. A difference in text,
    // symbol, gap, padding or either font triggers a new measurement. Setters compare the hints
    // before and after a change, so this cache keeps those comparisons cheap.
    if (measured_ && measured_->text == text && measured_->symbol == symbol && measured_->gap == gap &&
        measured_->hPad == hPad && measured_->vPad == vPad && measured_->font == font &&
        measured_->symbolFont == symbolFont)
        return measured_->size;
    const QFontMetricsF m(font);
    double w = text.empty() ? 0 : m.horizontalAdvance(ui::text(text));
    // The symbol is a square 0.95 of a font line tall. The gap is added only when text follows it.
    if (!symbol.empty()) w += symbolSide(symbolFont.value_or(font)) + (text.empty() ? 0 : gap);
    // The extra pixel of width matches the pixel that paint adds for drawing and eliding, so text
    // that just fits is not clipped. For example, text 40.2 wide with hPad 6 gives ceil(52.2) + 1
    // = 54.
    const QSize size{ceilInt(w + 2 * hPad) + 1, ceilInt(m.height() + 2 * vPad)};
    measured_ = Measured{symbol, text, font, symbolFont, gap, hPad, vPad, size};
    return size;
}

void SymbolLabel::paint(QPainter& painter, const QRectF& rect, bool elide) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The capsule fill spans the whole rect, padding included.
    if (fill) painter.fillPath(ui::capsule(rect), *fill);
    QRectF content = rect.adjusted(hPad, 0, -hPad, 0);
    if (!symbol.empty()) {
        const double side = symbolSide(symbolFont.value_or(font));
        // The symbol is centred vertically after the leading padding. The text then starts after
        // the symbol plus the gap.
        ui::drawSymbol(painter, QRectF(content.left(), rect.center().y() - side / 2, side, side), symbol,
                       symbolColor.value_or(color));
        content.setLeft(content.left() + side + gap);
    }
    if (text.empty()) return;
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = ui::text(text);
    // Elision, when asked for, cuts on the right at the content width plus the same extra pixel
    // used in sizeHint.
    painter.drawText(content.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     elide ? QFontMetricsF(font).elidedText(shown, Qt::ElideRight, content.width() + 1) : shown);
}

// MARK: SymbolText

SymbolText::SymbolText(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), label_(std::move(symbol), std::move(text), std::move(font), color) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The policy is Fixed by default, so layouts keep the widget at its measured size; setElides
    // relaxes this.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ui::text(label_.text));
}

void SymbolText::setText(const std::string& text) {
    if (label_.text == text) return;
    // The hint is taken before the change so it can be compared with the hint afterwards.
    const QSize before = label_.sizeHint();
    label_.text = text;
    setAccessibleName(ui::text(label_.text));
    // A figure of the same width (monospaced digits) only repaints.
    if (label_.sizeHint() != before) updateGeometry();
    update();
}

void SymbolText::setSymbol(const std::string& symbol) {
    if (label_.symbol == symbol) return;
    const QSize before = label_.sizeHint();
    label_.symbol = symbol;
    // A symbol that keeps the measured size only repaints.
    if (label_.sizeHint() != before) updateGeometry();
    update();
}

void SymbolText::setColor(QColor color) {
    // The colour does not affect size, so only a repaint is needed.
    if (label_.color == color) return;
    label_.color = color;
    update();
}

void SymbolText::setElides(bool elides) {
    elides_ = elides;
    // Preferred lets a layout shrink an eliding text below its hint, down to minimumSizeHint.
    setSizePolicy(elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void SymbolText::setSymbolColor(QColor color) {
    label_.symbolColor = color;
    update();
}

void SymbolText::setSymbolFont(QFont font) {
    label_.symbolFont = std::move(font);
    // A new symbol font can change the measured width, so relayout is always requested.
    updateGeometry();
    update();
}

QSize SymbolText::minimumSizeHint() const {
    if (!elides_) return sizeHint();
    // Eliding text can shrink only to two ellipsis widths. Text that does not elide cannot shrink
    // below its hint.
    return {ceilInt(QFontMetricsF(label_.font).horizontalAdvance(QStringLiteral("…")) * 2), sizeHint().height()};
}

void SymbolText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Elision is always allowed here. It only shortens the text when a layout gives the widget
    // less width than its hint.
    label_.paint(painter, QRectF(rect()), true);
}

// MARK: CapsuleBadge

CapsuleBadge::CapsuleBadge(std::string symbol, std::string text, QFont font, QColor foreground, QColor fill,
                           double hPad, double vPad, QWidget* parent)
    : SymbolText(std::move(symbol), std::move(text), std::move(font), foreground, parent) {
    // Badge defaults are a 4-pixel gap and a capsule fill behind the symbol and text. The caller's
    // padding widens the capsule around them.
    label_.gap = 4;
    label_.fill = fill;
    label_.hPad = hPad;
    label_.vPad = vPad;
}

void CapsuleBadge::setColors(QColor foreground, QColor fill) {
    // An unchanged pair of colours does not repaint.
    if (label_.color == foreground && label_.fill == fill) return;
    label_.color = foreground;
    label_.fill = fill;
    update();
}

// MARK: PlainButton

PlainButton::PlainButton(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent)
    : QAbstractButton(parent), label_(std::move(symbol), std::move(text), std::move(font), color, 4) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // QAbstractButton keeps its own text for Qt's button API, while painting uses label_ only.
    setText(ui::text(label_.text));
    // An icon-only button takes its accessible name from the symbol.
    setAccessibleName(ui::text(label_.text.empty() ? label_.symbol : label_.text));
}

void PlainButton::setLabel(const std::string& symbol, const std::string& text) {
    if (label_.symbol == symbol && label_.text == text) return;
    const QSize before = label_.sizeHint();
    label_.symbol = symbol;
    label_.text = text;
    setText(ui::text(label_.text));
    setAccessibleName(ui::text(label_.text.empty() ? label_.symbol : label_.text));
    // As in SymbolText, relayout is requested only when the measured size changes.
    if (label_.sizeHint() != before) updateGeometry();
    update();
}

void PlainButton::setColor(QColor color) {
    if (label_.color == color) return;
    label_.color = color;
    update();
}

void PlainButton::setCapsule(QColor fill, double hPad, double vPad) {
    label_.fill = fill;
    label_.hPad = hPad;
    label_.vPad = vPad;
    // Padding changes the measured size, so geometry is always updated.
    updateGeometry();
    update();
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Buttons do not elide, so their text is always drawn whole within the rect.
    label_.paint(painter, QRectF(rect()), false);
}

// MARK: SelfArrangingWidget

void SelfArrangingWidget::resizeEvent(QResizeEvent*) { arrange(); }

bool SelfArrangingWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A child's hint changed (or one was shown or hidden).
        forgetHeights();
        // The cached heights are dropped first, so that updateGeometry and arrange measure against
        // the new child hints.
        updateGeometry();
        arrange();
        break;
    // A child's hint may have changed unheard while this widget was not visible.
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
        forgetHeights();
        break;
    default:
        break;
    }
    // Every event still reaches QWidget, so its normal handling is kept.
    return QWidget::event(event);
}

int SelfArrangingWidget::rememberedHeight(int width, const std::function<int(int)>& measure) const {
    // The cache holds recent width-to-height pairs and is searched in order; a hit skips measure.
    // Subclasses must call forgetHeights whenever their settings or cells change, or stale heights
    // would come back.
    for (std::size_t i = 0; i < heightCount_; ++i)
        if (heights_[i].first == width) return heights_[i].second;
    const int h = measure(width);
    // Full, the oldest width gives way.
    if (heightCount_ < heights_.size()) {
        // Entries fill free slots in order until the array is full.
        heights_[heightCount_++] = {width, h};
    } else {
        heights_[nextHeight_] = {width, h};
        // nextHeight_ cycles round the slots, so entries are replaced in the order they were
        // written.
        nextHeight_ = (nextHeight_ + 1) % heights_.size();
    }
    return h;
}

// MARK: RowOrColumn

RowOrColumn::RowOrColumn(QWidget* leading, QWidget* trailing, double rowGap, double columnSpacing, QWidget* parent)
    : SelfArrangingWidget(parent), leading_(leading), trailing_(trailing), rowGap_(rowGap), columnSpacing_(columnSpacing) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Both children are reparented here and placed by arrange, not by a layout.
    leading_->setParent(this);
    trailing_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool RowOrColumn::fits(int width) const {
    if (trailing_->isHidden()) return true;
    // The row is used only if both hints and the gap fit. For example, 120 + 8 + 90 = 218 fits a
    // width of 220 but not a width of 210.
    return leading_->sizeHint().width() + rowGap_ + trailing_->sizeHint().width() <= width;
}

void RowOrColumn::setTrailingWraps(bool wraps) {
    // Wrapping changes the stacked height, so cached heights are dropped before the flag changes.
    forgetHeights();
    trailingWraps_ = wraps;
    updateGeometry();
}

int RowOrColumn::trailingStackedHeight(int width) const {
    // A wrapping trailing widget is measured at the full width, at least 1. Otherwise its hint
    // height is used.
    return trailingWraps_ ? heightAt(trailing_, std::max(width, 1)) : trailing_->sizeHint().height();
}

int RowOrColumn::heightForWidth(int width) const {
    // Heights are cached per width; measureHeight does the work only when the cache misses.
    return rememberedHeight(width, [this](int w) { return measureHeight(w); });
}

int RowOrColumn::measureHeight(int width) const {
    const int lead = leading_->sizeHint().height();
    if (trailing_->isHidden()) return lead;
    // In a row, the taller child sets the height. When stacked, the two heights are added together
    // with the rounded column spacing between them.
    if (fits(width)) return std::max(lead, trailing_->sizeHint().height());
    return lead + roundedSpacing(columnSpacing_) + trailingStackedHeight(width);
}

QSize RowOrColumn::sizeHint() const {
    if (trailing_->isHidden()) return leading_->sizeHint();
    // The hint width is exactly the row width, so the hint's height is always the side-by-side
    // height.
    const int w = ceilInt(leading_->sizeHint().width() + rowGap_ + trailing_->sizeHint().width());
    return {w, heightForWidth(w)};
}

QSize RowOrColumn::minimumSizeHint() const {
    // The narrowest width is the widest piece that cannot shrink. That is the leading minimum
    // together with either the widest direct child of a wrapping trailing widget or the whole
    // trailing hint.
    int w = leading_->minimumSizeHint().width();
    if (trailing_->isHidden()) return {w, heightForWidth(w)};
    if (trailingWraps_) {
        for (QWidget* child : trailing_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w = std::max(w, child->sizeHint().width());
    } else {
        w = std::max(w, trailing_->sizeHint().width());
    }
    return {w, heightForWidth(w)};
}

void RowOrColumn::arrange() {
    // The choice is recomputed from the current width with the same test measureHeight used, so
    // the placement matches the reported height.
    stacked_ = !fits(width());
    const QSize lead = leading_->sizeHint();
    const QSize trail = trailing_->sizeHint();
    if (trailing_->isHidden()) {
        leading_->setGeometry(0, 0, width(), lead.height());
    } else if (!stacked_) {
        const int h = height();
        // Side by side, each child keeps its hint size and is centred vertically, and the trailing
        // child is pinned to the right edge.
        leading_->setGeometry(0, (h - lead.height()) / 2, lead.width(), lead.height());
        trailing_->setGeometry(width() - trail.width(), (h - trail.height()) / 2, trail.width(), trail.height());
    } else if (trailingWraps_) {
        leading_->setGeometry(0, 0, width(), lead.height());
        // When stacked and wrapping, the trailing widget takes the full width and its height at
        // that width.
        trailing_->setGeometry(0, lead.height() + roundedSpacing(columnSpacing_), width(), trailingStackedHeight(width()));
    } else {
        // When stacked without wrapping, both children keep their hint widths, capped at the
        // available width, and are left-aligned.
        leading_->setGeometry(0, 0, std::min(lead.width(), width()), lead.height());
        trailing_->setGeometry(0, lead.height() + roundedSpacing(columnSpacing_), std::min(trail.width(), width()),
                               trail.height());
    }
}

// MARK: FillingRowOrColumn

FillingRowOrColumn::FillingRowOrColumn(QWidget* first, QWidget* second, int rowSpacing, int columnSpacing,
                                       int firstWidth, std::function<void(bool)> onArrangement, QWidget* parent)
    : SelfArrangingWidget(parent),
      first_(first),
      second_(second),
      rowSpacing_(rowSpacing),
      columnSpacing_(columnSpacing),
      firstWidth_(firstWidth),
      onArrangement_(std::move(onArrangement)) {
    setAttribute(Qt::WA_TranslucentBackground);
    first_->setParent(this);
    second_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool FillingRowOrColumn::fitsRow(int width) const {
    // A negative firstWidth_ means no fixed width. The first child's minimum is then used, so the
    // row holds as long as the first child can shrink to it.
    const int first = firstWidth_ >= 0 ? firstWidth_ : first_->minimumSizeHint().width();
    return first + rowSpacing_ + second_->sizeHint().width() <= width;
}

void FillingRowOrColumn::setFirstWidth(int firstWidth) {
    if (firstWidth == firstWidth_) return;
    firstWidth_ = firstWidth;
    forgetHeights();
    updateGeometry();
    // The arrangement is redone at once, because the row-or-column choice may flip.
    arrange();
}

int FillingRowOrColumn::heightForWidth(int width) const {
    return rememberedHeight(width, [this](int w) { return measureHeight(w); });
}

int FillingRowOrColumn::measureHeight(int width) const {
    const int secondWidth = second_->sizeHint().width();
    if (fitsRow(width))
        return std::max(heightAt(first_, width - secondWidth - rowSpacing_), heightAt(second_, secondWidth));
    // When stacked, the first child spans the width and the second keeps its hint width, capped by
    // the available width.
    return heightAt(first_, width) + columnSpacing_ + heightAt(second_, std::min(width, secondWidth));
}

QSize FillingRowOrColumn::sizeHint() const {
    // The preferred width uses the first child's hint, not its minimum, so at the hint width the
    // row always fits.
    const int first = firstWidth_ >= 0 ? firstWidth_ : first_->sizeHint().width();
    const int width = first + rowSpacing_ + second_->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize FillingRowOrColumn::minimumSizeHint() const {
    // The minimum is the wider of the two minimums, which is the stacked case.
    const int width = std::max(first_->minimumSizeHint().width(), second_->minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

void FillingRowOrColumn::arrange() {
    const int width = this->width();
    const bool row = fitsRow(width);
    // onArrangement_ fires on the first arrange and afterwards only when the choice flips, so the
    // owner can restyle for row or column.
    if (row != isRow_ || !arranged_) {
        isRow_ = row;
        arranged_ = true;
        if (onArrangement_) onArrangement_(row);
    }
    const int secondWidth = std::min(width, second_->sizeHint().width());
    if (row) {
        const int firstWidth = width - secondWidth - rowSpacing_;
        const int h = height();
        // Heights are capped at this widget's height and centred within it.
        const int h1 = std::min(h, heightAt(first_, firstWidth));
        const int h2 = std::min(h, heightAt(second_, secondWidth));
        first_->setGeometry(0, (h - h1) / 2, firstWidth, h1);
        second_->setGeometry(width - secondWidth, (h - h2) / 2, secondWidth, h2);
    } else {
        const int h1 = heightAt(first_, width);
        first_->setGeometry(0, 0, width, h1);
        second_->setGeometry(0, h1 + columnSpacing_, secondWidth, heightAt(second_, secondWidth));
    }
}

// MARK: AdaptiveGrid

AdaptiveGrid::AdaptiveGrid(std::optional<double> minColumnWidth, int fixedColumns, double spacing, double rowSpacing,
                           Qt::Alignment alignment)
    : minColumnWidth_(minColumnWidth),
      fixedColumns_(std::max(1, fixedColumns)),
      spacing_(spacing),
      rowSpacing_(rowSpacing),
      alignment_(alignment) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

AdaptiveGrid* AdaptiveGrid::adaptive(double minColumnWidth, double spacing, double rowSpacing,
                                     Qt::Alignment alignment) {
    // The minimum column width is held to at least 1, so the column count in columns() stays
    // finite.
    return new AdaptiveGrid(std::max(1.0, minColumnWidth), 1, spacing, rowSpacing, alignment);
}

AdaptiveGrid* AdaptiveGrid::fixed(int columns, double spacing, double rowSpacing, Qt::Alignment alignment) {
    return new AdaptiveGrid(std::nullopt, columns, spacing, rowSpacing, alignment);
}

void AdaptiveGrid::setFillsWidth(bool fills) {
    forgetHeights();
    fillsWidth_ = fills;
    updateGeometry();
}

void AdaptiveGrid::setStretchesCells(bool stretches) {
    forgetHeights();
    stretchesCells_ = stretches;
    updateGeometry();
}

void AdaptiveGrid::addCell(QWidget* cell) {
    forgetHeights();
    cell->setParent(this);
    cells_.push_back(cell);
    // Unlike insertWidget and removeWidget, this does not arrange at once; placement waits for the
    // next resize or layout request.
    updateGeometry();
}

void AdaptiveGrid::insertWidget(int index, QWidget* cell) {
    forgetHeights();
    cell->setParent(this);
    // An out-of-range index appends the cell.
    if (index < 0 || index > static_cast<int>(cells_.size())) index = static_cast<int>(cells_.size());
    cells_.insert(cells_.begin() + index, cell);
    updateGeometry();
    arrange();
}

void AdaptiveGrid::removeWidget(QWidget* cell) {
    auto it = std::find(cells_.begin(), cells_.end(), cell);
    // A cell not in the grid is ignored. A removed cell is neither reparented nor deleted here.
    if (it == cells_.end()) return;
    cells_.erase(it);
    forgetHeights();
    updateGeometry();
    arrange();
}

int AdaptiveGrid::indexOf(QWidget* cell) const {
    auto it = std::find(cells_.begin(), cells_.end(), cell);
    return it == cells_.end() ? -1 : static_cast<int>(it - cells_.begin());
}

std::vector<QWidget*> AdaptiveGrid::shownCells() const {
    std::vector<QWidget*> shown;
    shown.reserve(cells_.size());
    for (QWidget* cell : cells_)
        if (!cell->isHidden()) shown.push_back(cell);
    return shown;
}

int AdaptiveGrid::columns(int width) const {
    if (!minColumnWidth_) return fixedColumns_;
    // Each column needs minColumnWidth plus one spacing, and the last spacing is not needed. For
    // example, width 500, minimum 150 and spacing 12 give floor(512 / 162) = 3. At least one
    // column is always used.
    const int fit = std::max(1, static_cast<int>(std::floor((width + spacing_) / (*minColumnWidth_ + spacing_))));
    const std::size_t shown = shownCells().size();
    // With fillsWidth_, there are never more columns than shown cells, so two cells share the
    // whole width instead of leaving empty columns.
    if (fillsWidth_ && shown > 0) return std::min(fit, static_cast<int>(shown));
    return fit;
}

double AdaptiveGrid::columnWidth(int width) const {
    const int n = columns(width);
    // For example, width 500 with 3 columns and spacing 12 gives (500 − 24) / 3 ≈ 158.7. A
    // negative result from a very narrow width becomes 0.
    return std::max(0.0, (width - (n - 1) * spacing_) / n);
}

int AdaptiveGrid::cellHeight(QWidget* cell, double columnWidth) const {
    // The width is floored, so a cell is never measured wider than it will be placed.
    if (cell->hasHeightForWidth()) return cell->heightForWidth(static_cast<int>(std::floor(columnWidth)));
    return cell->sizeHint().height();
}

int AdaptiveGrid::heightForWidth(int width) const {
    return rememberedHeight(width, [this](int w) { return measureHeight(w); });
}

int AdaptiveGrid::measureHeight(int width) const {
    const auto cells = shownCells();
    const std::size_t n = static_cast<std::size_t>(columns(width));
    const double cw = columnWidth(width);
    double h = 0;
    for (std::size_t start = 0; start < cells.size(); start += n) {
        int tallest = 0;
        for (std::size_t i = start; i < std::min(cells.size(), start + n); ++i)
            tallest = std::max(tallest, cellHeight(cells[i], cw));
        // Row spacing comes before every row except the first; each row is as tall as its tallest
        // cell.
        h += tallest + (start > 0 ? rowSpacing_ : 0);
    }
    // The fractional row spacings are summed first and rounded up once at the end.
    return ceilInt(h);
}

QSize AdaptiveGrid::sizeHint() const {
    double w = 0;
    if (minColumnWidth_) {
        // An adaptive grid prefers a single column of the minimum width.
        w = *minColumnWidth_;
    } else {
        for (auto* cell : shownCells()) w = std::max(w, static_cast<double>(cell->sizeHint().width()));
        // A fixed grid prefers the widest shown cell's width in every column, plus the spacings
        // between them.
        w = w * fixedColumns_ + spacing_ * (fixedColumns_ - 1);
    }
    return {ceilInt(w), heightForWidth(ceilInt(w))};
}

QSize AdaptiveGrid::minimumSizeHint() const {
    const int w = minColumnWidth_ ? ceilInt(*minColumnWidth_) : 0;
    // The width is at least 1 when measuring, so a fixed grid, whose minimum is 0, still yields a
    // height.
    return {w, heightForWidth(std::max(w, 1))};
}

void AdaptiveGrid::arrange() {
    const auto cells = shownCells();
    const std::size_t n = static_cast<std::size_t>(columns(width()));
    const double cw = columnWidth(width());
    double y = 0;
    // The same row split and tallest-cell rule as measureHeight keep the placement within the
    // reported height.
    for (std::size_t start = 0; start < cells.size(); start += n) {
        int tallest = 0;
        for (std::size_t i = start; i < std::min(cells.size(), start + n); ++i)
            tallest = std::max(tallest, cellHeight(cells[i], cw));
        for (std::size_t i = start; i < std::min(cells.size(), start + n); ++i) {
            QWidget* cell = cells[i];
            const double x = static_cast<double>(i - start) * (cw + spacing_);
            // Stretched cells take the row's tallest height. Otherwise each cell keeps its own
            // height, centred when AlignVCenter is set and top-aligned when it is not.
            const int h = stretchesCells_ ? tallest : cellHeight(cell, cw);
            double top = y;
            if (alignment_ & Qt::AlignVCenter) top = y + (tallest - h) / 2.0;
            // A cell that keeps its own width sits at the column's leading edge.
            double w = cw;
            if (cell->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
                w = std::min(cw, double(cell->sizeHint().width()));
            // toRect rounds the fractional column positions to whole pixels.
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
        const bool keepsWidth = item->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        // Only fixed-width items take the alignment; the others get none, so they span the column.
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
        // A null item becomes a stretch, which pushes the later items to the far end.
        if (item)
            layout->addWidget(item, 0, alignment);
        else
            layout->addStretch(1);
    }
    return host;
}

QLabel* wrappingText(const std::string& text, QFont font, QColor color) {
    auto* label = new QLabel(ui::text(text));
    label->setWordWrap(true);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    // QLabel draws its text in the palette's WindowText colour.
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

void showGroundThrough(QScrollArea* scroll) {
    // The scroll area, its palette and its viewport are all made transparent, since any one of
    // them left opaque would cover what lies behind.
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll->setPalette(clear);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setPalette(clear);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setAttribute(Qt::WA_TranslucentBackground);
}

QVBoxLayout* setUpTabColumn(QScrollArea* scroll, QWidget*& column, double inset, double spacing) {
    scroll->setFrameShape(QFrame::NoFrame);
    // Being resizable with the horizontal bar off, the column follows the viewport width and
    // scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Slim, so that it lies in the column's right inset without crowding the cards.
    quil::ui::useGlassScrollIndicator(scroll);
    showGroundThrough(scroll);
    // The new column is handed back through the reference for the caller to install as the
    // scroll's widget; the returned layout receives the cards.
    column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    // Inset and spacing are truncated here, not rounded as they are by roundedSpacing.
    const int margin = static_cast<int>(inset);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(static_cast<int>(spacing));
    return layout;
}

QWidget* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // The 1-pixel frame fills itself with the palette's Window colour, and that fill draws the
    // line.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, qcolor(T::borderSubtle));
    line->setPalette(p);
    return line;
}

}  // namespace hivelo

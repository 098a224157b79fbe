/*
 * Lays out items in wrapping rows, with two static passes that share one row-break rule. measure
 * adds up sizes for a given width and serves heightForWidth, sizeHint and minimumSize, while place
 * computes each item's top-left corner for setGeometry. Both use the size hints of non-empty items
 * only, gathered by itemSizes in list order. setGeometry pairs those sizes with its own filtered
 * item list, so the two filters must stay in step. The layout owns its items and deletes any it
 * still holds when destroyed.
 */
#include "QuilKit/UI/Look/QuilFlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quil {

QuilFlowLayout::QuilFlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    // Margins start at zero rather than at the style's layout margins.
    setContentsMargins(0, 0, 0, 0);
}

QuilFlowLayout::~QuilFlowLayout() {
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void QuilFlowLayout::setItemSpacing(double spacing) {
    spacing_ = spacing;
    // invalidate marks the layout dirty so that the new spacing is used on the next layout pass.
    invalidate();
}

void QuilFlowLayout::setLineSpacing(double lineSpacing) {
    lineSpacing_ = lineSpacing;
    invalidate();
}

QSizeF QuilFlowLayout::measure(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing,
                               double lineSpacing) {
    // A missing or NaN width means no wrapping at all, which is how sizeHint gets a single-row
    // width.
    const double available =
        width && !std::isnan(*width) ? *width : std::numeric_limits<double>::infinity();
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& s : sizes) {
        const double w = s.width(), h = s.height();
        // An item alone at the start of a row never wraps, however wide.
        if (x > 0 && x + w > available) {
            // A wrap adds the finished row's height plus the line spacing, and the new row's
            // height is then built up from its own items.
            y += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        // widest follows the right edge of each item and leaves out the trailing spacing that is
        // added just after it.
        widest = std::max(widest, x + w);
        x += w + spacing;
        rowHeight = std::max(rowHeight, h);
    }
    // Example: sizes 40×20, 50×30 and 30×10 at width 100, spacing 8 and line spacing 4. The third
    // item would end at 136, so it wraps, giving a height of 30 + 4 + 10 = 44 and a reported width
    // of 100.
    return {std::isfinite(available) ? available : widest, y + rowHeight};
}

std::vector<QPointF> QuilFlowLayout::place(const QRectF& bounds, const std::vector<QSizeF>& sizes, double spacing,
                                           double lineSpacing) {
    std::vector<QPointF> origins;
    origins.reserve(sizes.size());
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& s : sizes) {
        if (x > bounds.left() && x + s.width() > bounds.right() + 0.5) {
            y += rowHeight + lineSpacing;
            x = bounds.left();
            rowHeight = 0;
        }
        origins.emplace_back(x, y);
        rowHeight = std::max(rowHeight, s.height());
        x += s.width() + spacing;
    }
    return origins;
}

void QuilFlowLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    // An out-of-range index, including -1, appends the widget.
    if (index < 0 || index > items_.size()) index = static_cast<int>(items_.size());
    items_.insert(index, item);
    invalidate();
}

void QuilFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int QuilFlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* QuilFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* QuilFlowLayout::takeAt(int index) {
    // The item is handed back to the caller, who then owns it; it is not deleted here.
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

// No expanding directions, so the flow never asks for more space than its hints.
Qt::Orientations QuilFlowLayout::expandingDirections() const { return {}; }

bool QuilFlowLayout::hasHeightForWidth() const { return true; }

std::vector<QSizeF> QuilFlowLayout::itemSizes() const {
    std::vector<QSizeF> sizes;
    sizes.reserve(static_cast<std::size_t>(items_.size()));
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) sizes.emplace_back(item->sizeHint());
    return sizes;
}

int QuilFlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Margins wider than the offered width clamp the inner width to 0, so every item after the
    // first wraps onto its own row.
    const double inner = std::max(width - m.left() - m.right(), 0);
    return static_cast<int>(std::ceil(measure(itemSizes(), inner, spacing_, lineSpacing_).height())) + m.top() +
           m.bottom();
}

QSize QuilFlowLayout::sizeHint() const {
    const QSizeF s = measure(itemSizes(), std::nullopt, spacing_, lineSpacing_);
    const QMargins m = contentsMargins();
    return {static_cast<int>(std::ceil(s.width())) + m.left() + m.right(),
            static_cast<int>(std::ceil(s.height())) + m.top() + m.bottom()};
}

QSize QuilFlowLayout::minimumSize() const {
    // Narrow enough for the widest item alone on its row.
    int widest = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) widest = std::max(widest, item->sizeHint().width());
    const QMargins m = contentsMargins();
    // The height is whatever the flow needs at that narrowest width; for example, items 60 and 50
    // wide give a minimum width of 60 and stack on two rows.
    return {widest + m.left() + m.right(), heightForWidth(widest + m.left() + m.right())};
}

void QuilFlowLayout::setGeometry(const QRect& rect) {
    // The base call records the rect so that geometry() reports it.
    QLayout::setGeometry(rect);
    const QRectF bounds = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    const auto sizes = itemSizes();
    const auto origins = place(bounds, sizes, spacing_, lineSpacing_);
    // Rows start at the leading edge: mirrored in a right-to-left layout.
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Mirroring reflects each item within the bounds: with bounds from 0 to 200, an item at x
        // = 10 that is 40 wide moves to 200 − 10 − 40 = 150.
        const double x = rtl ? bounds.left() + bounds.right() - origins[i].x() - sizes[i].width() : origins[i].x();
        // Positions are rounded to whole pixels, and toSize rounds the sizes as well.
        shown[i]->setGeometry(QRect(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(origins[i].y()))),
                                    sizes[i].toSize()));
    }
}

}  // namespace quil


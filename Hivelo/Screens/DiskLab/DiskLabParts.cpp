/*
 * Implements two self-painting widgets: a segmented picker and a line of text that shortens in the
 * middle to fit its width. Each measures itself with the same font it paints with. Each skips
 * relayout when a setter's value leaves its size unchanged, and repaints only when something shown
 * changes. In the picker, segmentRect supplies the cell geometry for both painting and click
 * hit-testing, so a click resolves to the cell drawn under it.
 */
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"

#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include "QuilKit/UI/Look/QuilWheelGuard.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hivelo {

namespace {
using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

// Shared by sizeHint and paintEvent, so the measured title widths match the drawn ones.
QFont segmentFont() { return ui::font(quil::QuilTextStyle::caption, quil::QuilFontWeight::medium); }
constexpr double kSegmentPadding = 10;
}  // namespace


// Marking it a value control lets the page scroll under the wheel. When fixedWidth_ is set,
// sizeHint uses it instead of the title widths.
DiskLabSegmentedPicker::DiskLabSegmentedPicker(std::optional<int> fixedWidth, QWidget* parent)
    : QWidget(parent), fixedWidth_(fixedWidth) {
    setCursor(Qt::PointingHandCursor);
    // The wheel over it scrolls the page, as over a slider.
    setProperty(quil::ui::kValueControlProperty, true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// New titles can change the width, so they ask for relayout. Identical titles with the same
// selection return with no repaint. Identical titles with a new selection, say 1 to 2, only
// repaint.
void DiskLabSegmentedPicker::setState(std::vector<std::string> titles, int selected) {
    if (titles != titles_) {
        titles_ = std::move(titles);
        updateGeometry();
    } else if (selected == selected_) {
        return;
    }
    selected_ = selected;
    update();
}

// Each segment is as wide as the widest title plus padding on both sides, and 4 more covers the
// 2-pixel inset at each end. With a widest title of 60 and three titles this is (60 + 20)·3 + 4 =
// 244.
QSize DiskLabSegmentedPicker::sizeHint() const {
    if (fixedWidth_) return {*fixedWidth_, kHeight};
    const QFontMetricsF metrics(segmentFont());
    double widest = 0;
    for (const auto& title : titles_) widest = std::max(widest, metrics.horizontalAdvance(ui::text(title)));
    return {static_cast<int>(std::ceil((widest + 2 * kSegmentPadding) * static_cast<double>(titles_.size()) + 4)),
            kHeight};
}

// Splits the width minus the two insets into equal cells from x = 2. At width 244 with three
// titles, each cell is 80 and index 1 starts at 82. An index out of range gives an empty rect,
// which contains no point.
QRect DiskLabSegmentedPicker::segmentRect(int index) const {
    if (titles_.empty() || index < 0 || index >= static_cast<int>(titles_.size())) return {};
    const double segment = (width() - 4.0) / static_cast<double>(titles_.size());
    return QRectF(2 + index * segment, 0, segment, height()).toAlignedRect();
}

// A disabled picker draws at 45% opacity. Each title is elided at the right to its cell width less
// 6, never below zero.
void DiskLabSegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(ui::continuousRoundedRect(bounds, 7), qcolor(T::surface1));
    ui::strokeInnerBorder(painter, bounds, 7, qcolor(T::borderSubtle));
    const QFont font = segmentFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (int index = 0; index < static_cast<int>(titles_.size()); ++index) {
        const QRectF cell = QRectF(segmentRect(index)).adjusted(0, 2, 0, -2);
        const bool chosen = index == selected_;
        if (chosen) painter.fillPath(ui::continuousRoundedRect(cell, 5), qcolor(T::surface3));
        painter.setPen(qcolor(chosen ? T::textPrimary : T::textSecondary));
        const QString shown = metrics.elidedText(ui::text(titles_[static_cast<std::size_t>(index)]), Qt::ElideRight,
                                                 std::max(cell.width() - 6, 0.0));
        painter.drawText(cell, Qt::AlignCenter, shown);
    }
}

// Only the left button counts, and the loop stops at the first cell containing the point. A click
// on the selected cell, or outside every cell, emits nothing.
void DiskLabSegmentedPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int index = 0; index < static_cast<int>(titles_.size()); ++index) {
        if (segmentRect(index).contains(event->position().toPoint())) {
            if (index != selected_) Q_EMIT picked(index);
            return;
        }
    }
}

MiddleElidedText::MiddleElidedText(std::string text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The size hint follows the text's width, so a new text asks for relayout as well as a repaint.
void MiddleElidedText::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

// Colour does not change the size, so only a repaint is needed.
void MiddleElidedText::setColor(QColor color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize MiddleElidedText::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(ui::text(text_)))),
            static_cast<int>(std::ceil(metrics.height()))};
}

// Allows shrinking to three ellipsis widths, or to the whole text's width when that is smaller, so
// a short text is never given extra room.
QSize MiddleElidedText::minimumSizeHint() const {
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(std::min(metrics.horizontalAdvance(QChar(0x2026)) * 3,
                                                 static_cast<double>(sizeHint().width())))),
            sizeHint().height()};
}

// Elides against the current width on each call, so the result follows resizes.
QString MiddleElidedText::shownText() const {
    return QFontMetricsF(font_).elidedText(ui::text(text_), Qt::ElideMiddle, width());
}

void MiddleElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace hivelo

/*
 * Paints the memory chart widgets with QPainter and takes every number from RAMChartGeometry, so
 * painting only maps those results onto rectangles. Each widget stores its inputs and compares
 * them in its setter. It calls update() only when something differs, and updateGeometry() too
 * where text that changed feeds its size hint. SegmentedRAMBar, RAMRingGauge and RAMSparklineView
 * draw through a static paint function, which their paintEvent calls with the stored state; any
 * painter and rectangle can use the same drawing. The helpers in the anonymous namespace fix the
 * fonts and metrics that sizeHint and paintEvent must agree on.
 */
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"

#include "Hivelo/Screens/Charts/RAMChartGeometry.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

// Rounds up so an integer size hint never cuts off a fractional size: 16.2 becomes 17.
int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

QColor white(double opacity) { return ui::withAlpha(QColor(Qt::white), opacity); }

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// Maps each category of the bar layout to its fill colour.
QColor categoryColor(RAMBarCategory category) {
    switch (category) {
        case RAMBarCategory::app:
            return ui::color(RAMColorSemantics::appColor);
        case RAMBarCategory::wired:
            return ui::color(RAMColorSemantics::wiredColor);
        case RAMBarCategory::compressed:
            return ui::color(RAMColorSemantics::compressedColor);
        case RAMBarCategory::cached:
            // The cached category is the only one drawn with its alpha set to 0.65.
            return ui::withAlpha(ui::color(RAMColorSemantics::cachedColor), 0.65);
    }
    // Reached only for a value outside the four enumerators, and it returns a default-constructed,
    // invalid QColor.
    return {};
}

// The figure font scales with the gauge: a 120 pt gauge gets 28.8 pt. The title and subtitle fonts
// below stop shrinking at 9 and 8.5 pt.
QFont ringFigureFont(double size) {
    return ui::font(size * 0.24, quil::QuilFontWeight::bold, quil::QuilFontDesign::monospaced);
}
QFont ringTitleFont(double size) { return ui::font(std::max(size * 0.095, 9.0), quil::QuilFontWeight::semibold); }
QFont ringSubtitleFont(double size) {
    return ui::font(std::max(size * 0.085, 8.5), quil::QuilFontWeight::regular, quil::QuilFontDesign::monospaced);
}

QFont benchmarkLabelFont() { return ui::font(quil::QuilTextStyle::caption, quil::QuilFontWeight::medium); }
QFont benchmarkValueFont() { return ui::font(12, quil::QuilFontWeight::bold, quil::QuilFontDesign::monospaced); }
// barRect, sizeHint and paintEvent all read these constants, so the bar and the hint move
// together.
constexpr double kBenchmarkBarHeight = 9, kBenchmarkSpacing = 4, kBenchmarkRadius = 5;

QFont pillLabelFont() { return ui::font(quil::QuilTextStyle::caption2); }
QFont pillValueFont() { return ui::font(11, quil::QuilFontWeight::semibold, quil::QuilFontDesign::monospaced); }
// Both sizeHint and paintEvent lay out the pill from these values: padding, dot, spacing, label,
// spacing and value, from left to right.
constexpr double kPillDot = 8, kPillSpacing = 6, kPillHPad = 8, kPillVPad = 4;

}  // namespace

// MARK: SegmentedRAMBar

SegmentedRAMBar::SegmentedRAMBar(VirtualMemorySnapshot snapshot, QWidget* parent)
    : QWidget(parent), snapshot_(std::move(snapshot)) {
    // Only the track and segments are painted, so the parent shows through everywhere else.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedRAMBar::setSnapshot(VirtualMemorySnapshot snapshot) {
    // A refresh that brings an equal sample neither repaints nor moves anything.
    if (snapshot == snapshot_) return;
    snapshot_ = std::move(snapshot);
    update();
}

void SegmentedRAMBar::paint(QPainter& painter, const QRectF& rect, const VirtualMemorySnapshot& snapshot) {
    using M = SegmentedRAMBarMetrics;
    // The track fills the whole rect. Segments sit padding inside it at the top and bottom, and
    // the layout supplies the side padding in their x.
    painter.fillPath(ui::continuousRoundedRect(rect, M::trackRadius), white(0.08));
    // A 16 pt bar leaves a 12 pt row for the segments, and a rect thinner than the padding gives 0
    // rather than a negative height.
    const double rowHeight = std::max(0.0, rect.height() - 2 * M::padding);
    for (const auto& segment : segmentedBarLayout(snapshot, rect.width())) {
        // segment.x counts from the bar's leading edge, so it is offset by the rect's left edge.
        const QRectF r(rect.left() + segment.x, rect.top() + M::padding, segment.width, rowHeight);
        painter.fillPath(ui::continuousRoundedRect(r, M::segmentRadius), categoryColor(segment.category));
    }
}

QSize SegmentedRAMBar::sizeHint() const { return {200, static_cast<int>(SegmentedRAMBarMetrics::height)}; }
QSize SegmentedRAMBar::minimumSizeHint() const { return {20, static_cast<int>(SegmentedRAMBarMetrics::height)}; }

void SegmentedRAMBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    // The bar is always painted 16 pt high from the top, whatever height the widget has; only its
    // width follows the widget.
    paint(painter, QRectF(0, 0, width(), SegmentedRAMBarMetrics::height), snapshot_);
}

// MARK: RAMRingGauge

RAMRingGauge::RAMRingGauge(double percent, std::string title, std::string subtitle, quil::QuilColor color, double size,
                           double lineWidth, QWidget* parent)
    : QWidget(parent),
      percent_(percent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      color_(color),
      size_(std::max(0.0, size)),
      lineWidth_(std::max(0.0, lineWidth)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The accessible name reads the same figure that is drawn, for example "50%" for 49.6,
    // followed by a space and the title.
    setAccessibleName(ui::text(ringGaugeFigure(ringGaugeValue(percent_)) + " " + title_));
}

void RAMRingGauge::setValues(double percent, const std::string& title, const std::string& subtitle,
                             quil::QuilColor color) {
    // The comparison is exact. A NaN percent never compares equal, so setting NaN again still
    // repaints.
    if (percent == percent_ && title == title_ && subtitle == subtitle_ && color == color_) return;
    percent_ = percent;
    title_ = title;
    subtitle_ = subtitle;
    color_ = color;
    setAccessibleName(ui::text(ringGaugeFigure(ringGaugeValue(percent_)) + " " + title_));
    update();
}

void RAMRingGauge::paint(QPainter& painter, const QRectF& frame, double percent, const std::string& title,
                         const std::string& subtitle, quil::QuilColor color, double lineWidth) {
    const RingGaugeValue value = ringGaugeValue(percent);
    const double size = frame.width();
    QPen track(white(0.11), lineWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    // The full circle is drawn first as the track, and the coloured arc goes over it.
    painter.drawEllipse(frame);
    // At zero fill no arc is drawn, so only the track shows.
    if (value.fill > 0) {
        QPen arc(ui::color(color), lineWidth, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts angles anticlockwise from three o'clock in 1/16 degree.
        painter.drawArc(frame, 90 * 16, -static_cast<int>(std::lround(value.fill * 360 * 16)));
    }

    const QString figure = ui::text(ringGaugeFigure(value));
    const QString titleText = ui::text(title);
    const QString subtitleText = ui::text(subtitle);
    const QFont figureFont = ringFigureFont(size), titleFont = ringTitleFont(size),
                subtitleFont = ringSubtitleFont(size);
    const double spacing = 2;
    // h is the height of the whole text block: the figure and title lines, plus the subtitle line
    // only when there is one, with 2 pt between lines. The block is centred on the frame.
    double h = QFontMetricsF(figureFont).height() + spacing + QFontMetricsF(titleFont).height();
    if (!subtitle.empty()) h += spacing + QFontMetricsF(subtitleFont).height();
    double y = frame.center().y() - h / 2;
    // Each line gets its font's full height across the frame width and is centred there. Then y
    // moves past that line and the spacing.
    auto line = [&](const QString& text, const QFont& font, const QColor& colour) {
        const double lh = QFontMetricsF(font).height();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(frame.left(), y, frame.width(), lh), Qt::AlignCenter | Qt::TextSingleLine, text);
        y += lh + spacing;
    };
    line(figure, figureFont, ui::color(T::textPrimary));
    line(titleText, titleFont, ui::color(T::textSecondary));
    if (!subtitle.empty()) line(subtitleText, subtitleFont, ui::color(T::textMuted));
}

QRectF RAMRingGauge::gaugeFrame() const { return {lineWidth_ / 2, lineWidth_ / 2, size_, size_}; }

QSize RAMRingGauge::sizeHint() const {
    // The side is the gauge size plus one line width, half for each side, rounded up.
    const int side = ceilInt(size_ + lineWidth_);
    return {side, side};
}

void RAMRingGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    paint(painter, gaugeFrame(), percent_, title_, subtitle_, color_, lineWidth_);
}

// MARK: RAMSparklineView

RAMSparklineView::RAMSparklineView(std::vector<double> values, double maxValue, quil::QuilColor color, double height,
                                   QWidget* parent)
    : QWidget(parent), values_(std::move(values)), maxValue_(maxValue), color_(color), height_(std::max(0.0, height)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RAMSparklineView::setValues(std::vector<double> values, double maxValue, quil::QuilColor color) {
    if (values == values_ && maxValue == maxValue_ && color == color_) return;
    values_ = std::move(values);
    maxValue_ = maxValue;
    color_ = color;
    update();
}

void RAMSparklineView::paint(QPainter& painter, const QRectF& rect, const std::vector<double>& values, double maxValue,
                             quil::QuilColor color) {
    // The background is drawn even when there are too few values for a line.
    painter.fillPath(ui::continuousRoundedRect(rect, 8), white(0.03));
    const auto points = sparklinePoints(values, maxValue, rect.width(), rect.height());
    if (points.empty()) return;
    QPainterPath line;
    line.moveTo(rect.left() + points.front().x, rect.top() + points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(rect.left() + points[i].x, rect.top() + points[i].y);
    // The area copies the line and then closes along the bottom, from right to left, so the fill
    // lies under the line.
    QPainterPath area = line;
    // The last point's x equals the width, so this segment drops straight down from it to the
    // bottom right corner.
    area.lineTo(rect.right(), rect.bottom());
    area.lineTo(rect.left(), rect.bottom());
    area.closeSubpath();

    const QColor base = ui::color(color);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    // The fill fades from 0.32 alpha at the top to 0.02 at the bottom of the rect.
    gradient.setColorAt(0, ui::withAlpha(base, 0.32));
    gradient.setColorAt(1, ui::withAlpha(base, 0.02));
    painter.fillPath(area, gradient);
    QPen pen(base, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The line is stroked after the fill, so it stays on top.
    painter.strokePath(line, pen);
}

QSize RAMSparklineView::sizeHint() const { return {200, ceilInt(height_)}; }
QSize RAMSparklineView::minimumSizeHint() const { return {20, ceilInt(height_)}; }

void RAMSparklineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    // The sparkline is drawn height_ high from the top, not at the widget's height.
    paint(painter, QRectF(0, 0, width(), height_), values_, maxValue_, color_);
}

// MARK: BenchmarkComparisonBar

BenchmarkComparisonBar::BenchmarkComparisonBar(std::string label, std::string valueText, double ratio,
                                               quil::QuilColor color, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), valueText_(std::move(valueText)), ratio_(ratio), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(ui::text(label_ + " " + valueText_));
}

void BenchmarkComparisonBar::setValues(const std::string& label, const std::string& valueText, double ratio,
                                       quil::QuilColor color) {
    if (label == label_ && valueText == valueText_ && ratio == ratio_ && color == color_) return;
    // Only the two texts feed sizeHint, so a new ratio or colour repaints without a relayout.
    const bool textChanged = label != label_ || valueText != valueText_;
    label_ = label;
    valueText_ = valueText;
    ratio_ = ratio;
    color_ = color;
    setAccessibleName(ui::text(label_ + " " + valueText_));
    if (textChanged) updateGeometry();
    update();
}

// The text row is as tall as the taller of the two fonts. barRect, sizeHint and paintEvent all use
// this height, so they stay in step.
static double benchmarkTextHeight() {
    return std::max(QFontMetricsF(benchmarkLabelFont()).height(), QFontMetricsF(benchmarkValueFont()).height());
}

QRectF BenchmarkComparisonBar::barRect() const {
    // The bar spans the full width, 4 pt below the text row.
    return {0, benchmarkTextHeight() + kBenchmarkSpacing, static_cast<double>(width()), kBenchmarkBarHeight};
}

QSize BenchmarkComparisonBar::sizeHint() const {
    // The hint leaves 12 pt between the label and the value and is never narrower than 200.
    const double textWidth = QFontMetricsF(benchmarkLabelFont()).horizontalAdvance(ui::text(label_)) + 12 +
                             QFontMetricsF(benchmarkValueFont()).horizontalAdvance(ui::text(valueText_));
    return {std::max(200, ceilInt(textWidth)),
            ceilInt(benchmarkTextHeight() + kBenchmarkSpacing + kBenchmarkBarHeight)};
}

// The width can shrink to 40 because paintEvent elides the label; the height stays that of the
// full hint.
QSize BenchmarkComparisonBar::minimumSizeHint() const { return {40, sizeHint().height()}; }

void BenchmarkComparisonBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    const double w = width();
    const double th = benchmarkTextHeight();
    const QString value = ui::text(valueText_);
    // The value is right-aligned and its width is capped at the widget's width.
    const double valueWidth = std::min(w, QFontMetricsF(benchmarkValueFont()).horizontalAdvance(value));
    painter.setFont(benchmarkValueFont());
    painter.setPen(ui::color(T::textPrimary));
    painter.drawText(QRectF(w - valueWidth, 0, valueWidth, th), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                     value);
    // The label gets what is left, less an 8 pt gap, and is elided at the right: a width of 200
    // with a 60 pt value leaves 132.
    const double labelWidth = std::max(0.0, w - valueWidth - 8);
    painter.setFont(benchmarkLabelFont());
    painter.setPen(ui::color(T::textSecondary));
    painter.drawText(QRectF(0, 0, labelWidth, th), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(benchmarkLabelFont()).elidedText(ui::text(label_), Qt::ElideRight, labelWidth));

    const QRectF bar = barRect();
    painter.fillPath(ui::continuousRoundedRect(bar, kBenchmarkRadius), white(0.08));
    // A track of width 0 gives a fill of 0, and then only the track is drawn.
    const double fill = benchmarkFillWidth(ratio_, bar.width());
    if (fill > 0)
        painter.fillPath(ui::continuousRoundedRect(QRectF(bar.left(), bar.top(), fill, bar.height()), kBenchmarkRadius),
                         ui::color(color_));
}

// MARK: MetricLegendPill

MetricLegendPill::MetricLegendPill(quil::QuilColor color, std::string label, std::string value, QWidget* parent)
    : QWidget(parent), color_(color), label_(std::move(label)), value_(std::move(value)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ui::text(label_ + " " + value_));
}

void MetricLegendPill::setValue(const std::string& value) {
    if (value == value_) return;
    value_ = value;
    // The cached hint depended on the old figure, so it is cleared. labelWidth_ is kept, because
    // label_ is set only in the constructor.
    hint_.reset();
    setAccessibleName(ui::text(label_ + " " + value_));
    updateGeometry();
    update();
}

double MetricLegendPill::labelWidth() const {
    // The width is measured on first use and kept from then on.
    if (!labelWidth_) labelWidth_ = QFontMetricsF(pillLabelFont()).horizontalAdvance(ui::text(label_));
    return *labelWidth_;
}

QSize MetricLegendPill::sizeHint() const {
    if (hint_) return *hint_;
    const QFontMetricsF label(pillLabelFont()), value(pillValueFont());
    // A 40 pt label and a 30 pt value give 16 + 8 + 6 + 40 + 6 + 30 = 106.
    const double w = kPillHPad * 2 + kPillDot + kPillSpacing + labelWidth() + kPillSpacing +
                     value.horizontalAdvance(ui::text(value_));
    // The height is the vertical padding plus the tallest of the dot, the label line and the value
    // line.
    const double h = kPillVPad * 2 + std::max({kPillDot, label.height(), value.height()});
    hint_ = QSize(ceilInt(w), ceilInt(h));
    return *hint_;
}

void MetricLegendPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    const QRectF r(rect());
    painter.fillPath(ui::capsule(r), ui::color(T::surface2));
    double x = kPillHPad;
    const double cy = r.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::color(color_));
    painter.drawEllipse(QRectF(x, cy - kPillDot / 2, kPillDot, kPillDot));
    x += kPillDot + kPillSpacing;
    const QString label = ui::text(label_), value = ui::text(value_);
    const double labelWidth = this->labelWidth();
    painter.setFont(pillLabelFont());
    painter.setPen(ui::color(T::textSecondary));
    // The label rect is one point wider than the measured advance.
    painter.drawText(QRectF(x, 0, labelWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     label);
    x += labelWidth + kPillSpacing;
    painter.setFont(pillValueFont());
    painter.setPen(ui::color(T::textPrimary));
    // The value takes whatever width remains to the right edge, never less than 0.
    painter.drawText(QRectF(x, 0, std::max(0.0, r.width() - x), r.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, value);
}

}  // namespace hivelo

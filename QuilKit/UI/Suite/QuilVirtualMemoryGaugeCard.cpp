/*
 * Shows a virtual-memory summary on a glass card. A header of title and badges sits beside or
 * above a row of Hivelo action buttons, followed by two gauges and four stat pills in grids whose
 * column count follows the width. build creates every widget once. refresh recomputes texts,
 * colours, gauges, pills and actions from summary_, language_ and reach_ and pushes them into
 * those widgets, and each widget repaints or relays out only on a real change. reach_ is read from
 * the environment on show, in setSummary and in refreshAvailability. Smart Offload and Thaw run on
 * an environment thread and report through onFeedback on the interface thread; Disk Lab is handed
 * to Hivelo directly.
 */
#include "QuilKit/UI/Suite/QuilVirtualMemoryGaugeCard.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/QuilSuiteCommandEnvelope.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/notifications.h"
#include "platform/uuid.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace quil {
namespace {

using T = QuilGlassTokens;
using K = QuilSuiteCommandKind;

// Tint of the virtual ext4 disk pill while at least one sparse disk is mounted.
constexpr QuilColor kMint = QuilColor::fromHex(0x47E6C1);
// Gap between the title block and the action row: sideways in the wide header, vertical when they
// are stacked.
constexpr double kHeaderSpacing = 8;

std::string bytes(std::int64_t count) { return QuilByteFormatter::format(count); }

// A percentage as a whole number, halves away from zero.
long percent(double value) { return std::isfinite(value) ? std::lround(value) : 0; }

// Joins names with commas, so {"a", "b"} gives "a, b". An empty list gives an empty string, which
// nonEmpty turns into no detail line.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Empty text becomes no value, so a pill draws no blank detail line and keeps the shorter height.
std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Rounds fractional font extents up so a size hint is never smaller than the text it has to hold.
int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

// Runs `job` on the interface thread unless the card is gone by then.
template <typename Job>
void postToInterface(std::weak_ptr<int> alive, Job job) {
    // No application object means no event loop, and the job is dropped. Otherwise the job runs
    // queued on the interface thread and only while alive has not expired.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app, [alive = std::move(alive), job = std::move(job)]() mutable {
            if (!alive.expired()) job();
        },
        Qt::QueuedConnection);
}

// A line of text on a capsule, keeping its own size.
class Badge final : public QWidget {
public:
    // The accessible name follows the text from the start, so assistive tools read the badge as
    // written.
    Badge(QString text, QFont font, QColor foreground, QColor fill, double hPad, double vPad)
        : text_(std::move(text)), font_(std::move(font)), foreground_(foreground), fill_(fill), hPad_(hPad), vPad_(vPad) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(text_);
    }
    const QString& text() const { return text_; }
    // Geometry and repaint are requested only for a different text; colours alone go through
    // setColors, which only repaints.
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text_);
        updateGeometry();
        update();
    }
    void setColors(QColor foreground, QColor fill) {
        if (foreground == foreground_ && fill == fill_) return;
        foreground_ = foreground;
        fill_ = fill;
        update();
    }
    // Text advance plus hPad on both sides, by the font line plus vPad on both sides. A badge with
    // empty text is still a 2 × hPad capsule.
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {ceilInt(m.horizontalAdvance(text_) + 2 * hPad_), ceilInt(m.height() + 2 * vPad_)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The capsule fills the whole widget and the text is centred within it.
        painter.fillPath(ui::capsule(QRectF(rect())), fill_);
        painter.setFont(font_);
        painter.setPen(foreground_);
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
    QFont font_;
    QColor foreground_, fill_;
    double hPad_, vPad_;
};

// The card's title: the symbol in the status colour and one line of text, at its ideal width.
class TitleLabel final : public QWidget {
public:
    // Symbol edge and gap to the text, in points.
    static constexpr double kSymbolSize = 13, kSpacing = 6;
    TitleLabel() {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text_);
        updateGeometry();
        update();
    }
    void setSymbolColor(QColor color) {
        if (color == symbolColor_) return;
        symbolColor_ = color;
        update();
    }
    static QFont textFont() { return ui::font(QuilTextStyle::subheadline, QuilFontWeight::bold); }
    // 13 + 6 + the text's advance wide, and as tall as the taller of the symbol and the font line.
    QSize sizeHint() const override {
        const QFontMetricsF m(textFont());
        return {ceilInt(kSymbolSize + kSpacing + m.horizontalAdvance(text_)), ceilInt(std::max(kSymbolSize, m.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF r(rect());
        ui::drawSymbol(painter,
                       QRectF(rtl ? r.right() - kSymbolSize : r.left(), r.center().y() - kSymbolSize / 2, kSymbolSize,
                              kSymbolSize),
                       "externaldrive.badge.timemachine", symbolColor_);
        painter.setFont(textFont());
        painter.setPen(ui::color(T::textPrimary));
        // In right-to-left layout the symbol sits at the right and the text to its left, aligned
        // right.
        const QRectF text = rtl ? r.adjusted(0, 0, -(kSymbolSize + kSpacing), 0) : r.adjusted(kSymbolSize + kSpacing, 0, 0, 0);
        painter.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
    QColor symbolColor_;
};

// One gauge: title and value over a 6 pt track with its gradient fill, across the full width.
class GaugeBar final : public QWidget {
public:
    GaugeBar() {
        setAttribute(Qt::WA_TranslucentBackground);
        // Expanding width lets each bar fill its grid column; the height never changes.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Its height never depends on the figures: a new one only repaints.
    void setGauge(QuilVirtualMemoryGaugeCard::Gauge gauge) {
        if (gauge == gauge_) return;
        gauge_ = std::move(gauge);
        // The accessible name joins title and value, so the gauge is read as one phrase.
        setAccessibleName(ui::text(gauge_.title + " " + gauge_.valueText));
        update();
    }
    static QFont titleFont() { return ui::font(QuilTextStyle::caption2, QuilFontWeight::bold); }
    static QFont valueFont() { return ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced); }
    // Title and value share one line, sized for the taller of their two fonts.
    static double textHeight() { return std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(valueFont()).height()); }
    QSize sizeHint() const override {
        // Preferred height is the text line, a 5 pt gap and the bar. The 200 width only serves as
        // a hint; the grid sets the real width.
        return {200, ceilInt(textHeight() + kSpacing + QuilVirtualMemoryGaugeCard::kGaugeBarHeight)};
    }
    // Minimum width 60 lets the grid squeeze the bar. The title is elided in that case, and the
    // value is not.
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double w = width();
        const double th = textHeight();
        const QString value = ui::text(gauge_.valueText);
        // The value gets its full advance, capped at the width. The title gets what remains minus
        // an 8 pt gap, never below zero. At width 200 with a 90 pt value, the title has 102 pt and
        // is elided at the right.
        const double valueWidth = std::min(w, QFontMetricsF(valueFont()).horizontalAdvance(value));
        const QRectF valueRect(rtl ? 0 : w - valueWidth, 0, valueWidth, th);
        const double titleWidth = std::max(0.0, w - valueWidth - 8);
        const QRectF titleRect(rtl ? w - titleWidth : 0, 0, titleWidth, th);
        painter.setFont(titleFont());
        painter.setPen(ui::color(T::textSecondary));
        painter.drawText(titleRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                         QFontMetricsF(titleFont()).elidedText(ui::text(gauge_.title), Qt::ElideRight, titleWidth));
        painter.setFont(valueFont());
        painter.setPen(ui::color(T::textPrimary));
        painter.drawText(valueRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::TextSingleLine, value);

        const double barTop = th + kSpacing;
        const double h = QuilVirtualMemoryGaugeCard::kGaugeBarHeight;
        // The empty track spans the full width in white at 8% alpha.
        painter.fillPath(ui::capsule(QRectF(0, barTop, w, h)), ui::withAlpha(QColor(Qt::white), 0.08));
        // fillWidth clamps the fraction, so a tiny positive value still shows a 4 pt sliver.
        const double fill = QuilVirtualMemoryGaugeCard::fillWidth(gauge_.fraction, w);
        // A zero, negative or NaN fraction draws only the track.
        if (fill <= 0) return;
        // The fill grows from the leading edge, which is the right edge in right-to-left layout.
        const QRectF fillRect(rtl ? w - fill : 0, barTop, fill, h);
        const QColor tint = ui::color(gauge_.tint);
        // The gradient runs from the full tint at the leading end to 55% alpha at the trailing
        // end, mirrored by layout direction.
        painter.fillPath(ui::capsule(fillRect),
                         ui::linearGradient(fillRect, QuilUnitPoint::leading, QuilUnitPoint::trailing, layoutDirection(),
                                            ui::evenStops({tint, ui::withAlpha(tint, 0.55)})));
    }

private:
    static constexpr double kSpacing = 5;
    QuilVirtualMemoryGaugeCard::Gauge gauge_;
};

// One stat pill: label, value (shrinking to 0.8 of its size before it is cut) and an optional
// detail cut in the middle, on a surface1 rounded rectangle across the full width.
class StatPillView final : public QWidget {
public:
    // Padding, line gap and corner radius of a pill, in points.
    static constexpr double kHPad = 9, kVPad = 7, kSpacing = 2, kRadius = 8;
    StatPillView() {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Relayouts only when the detail line comes or goes.
    void setPill(QuilVirtualMemoryGaugeCard::StatPill pill) {
        if (pill == pill_) return;
        // Only a detail line that comes or goes changes the height, so that alone triggers
        // relayout.
        const bool lines = pill.detail.has_value() != pill_.detail.has_value();
        pill_ = std::move(pill);
        setAccessibleName(ui::text(pill_.label + " " + pill_.value));
        if (lines) updateGeometry();
        update();
    }
    static QFont labelFont() { return ui::font(9.5); }
    static QFont valueFont(double scale = 1) { return ui::font(10.5 * scale, QuilFontWeight::bold, QuilFontDesign::monospaced); }
    static QFont detailFont() { return ui::font(9, QuilFontWeight::regular, QuilFontDesign::monospaced); }
    QSize sizeHint() const override {
        // Padding, label line, gap and the unscaled value line, plus a gap and the detail line
        // when there is a detail.
        double h = 2 * kVPad + QFontMetricsF(labelFont()).height() + kSpacing + QFontMetricsF(valueFont()).height();
        if (pill_.detail) h += kSpacing + QFontMetricsF(detailFont()).height();
        return {160, ceilInt(h)};
    }
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), kRadius), ui::color(T::surface1));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine;
        // Text width inside the horizontal padding. It is zero when the pill is 18 pt wide or
        // narrower.
        const double w = std::max(0.0, width() - 2 * kHPad);
        double y = kVPad;
        // Draws one elided line at y, then moves y down by that line's height plus the gap.
        auto line = [&](const QFont& font, const QColor& color, const QString& text, Qt::TextElideMode elide) {
            const QFontMetricsF m(font);
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QRectF(kHPad, y, w, m.height()), align, m.elidedText(text, elide, w));
            y += m.height() + kSpacing;
        };
        line(labelFont(), ui::color(T::textMuted), ui::text(pill_.label), Qt::ElideRight);
        // The value keeps its line height; only its type shrinks.
        const QString value = ui::text(pill_.value);
        // The value's type shrinks in 0.05 steps until the value fits, never below 0.8. A value
        // about 10% too wide tries 0.95 and then fits at about 0.90. One still too wide at 0.8 is
        // elided at the right.
        double scale = 1;
        while (scale > 0.8 && QFontMetricsF(valueFont(scale)).horizontalAdvance(value) > w) scale = std::max(0.8, scale - 0.05);
        const QFont shrunk = valueFont(scale);
        const QFontMetricsF vm(shrunk);
        // The line keeps the unscaled font's height, so painting matches the height sizeHint
        // reserved.
        const double valueHeight = QFontMetricsF(valueFont()).height();
        painter.setFont(shrunk);
        painter.setPen(ui::color(pill_.tint));
        painter.drawText(QRectF(kHPad, y, w, valueHeight), align, vm.elidedText(value, Qt::ElideRight, w));
        y += valueHeight + kSpacing;
        // Detail lines such as joined disk names are cut in the middle, keeping both ends visible.
        if (pill_.detail) line(detailFont(), ui::color(T::textSecondary), ui::text(*pill_.detail), Qt::ElideMiddle);
    }

private:
    QuilVirtualMemoryGaugeCard::StatPill pill_;
};

// Cells in as many columns as fit at a minimum width, each column as wide as the share of the
// width, rows as tall as their tallest cell.
class AdaptiveGrid final : public QWidget {
public:
    AdaptiveGrid(double minColumn, double spacing, double rowSpacing)
        : minColumn_(minColumn), spacing_(spacing), rowSpacing_(rowSpacing) {
        setAttribute(Qt::WA_TranslucentBackground);
        // Height-for-width lets the host give the grid the height its column count needs at the
        // width it actually gets.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget* cell) {
        // add only reparents the cell and records its order. arrange positions the cells itself,
        // since the grid has no layout.
        cell->setParent(this);
        cells_.push_back(cell);
    }
    int columns(int width) const {
        // Columns are floor((width + spacing) / (minColumn + spacing)), at least one. Width 500,
        // minimum 150 and spacing 10 give floor(510 / 160) = 3.
        return std::max(1, static_cast<int>(std::floor((width + spacing_) / (minColumn_ + spacing_))));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int n = columns(width);
        double h = 0;
        // Cells are taken n at a time. Each row is as tall as its tallest cell, with rowSpacing
        // between rows but not above the first.
        for (std::size_t start = 0; start < cells_.size(); start += n) {
            int row = 0;
            for (std::size_t i = start; i < std::min(cells_.size(), start + n); ++i)
                row = std::max(row, cells_[i]->sizeHint().height());
            h += row + (start > 0 ? rowSpacing_ : 0);
        }
        return ceilInt(h);
    }
    QSize sizeHint() const override {
        // The preferred width puts every cell in one row at the minimum column width, so 4 cells
        // of 150 with spacing 10 ask for 630.
        const int w = ceilInt(cells_.size() * minColumn_ + (cells_.empty() ? 0 : (cells_.size() - 1) * spacing_));
        return {w, heightForWidth(w)};
    }
    // The minimum is a single column, with all cells stacked.
    QSize minimumSizeHint() const override { return {0, heightForWidth(ceilInt(minColumn_))}; }

protected:
    // A cell whose size changed in place asks its parent, which has no layout, to lay out again.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            // updateGeometry lets the parent recompute the grid's height, and arrange repositions
            // the cells at once for the current width.
            updateGeometry();
            arrange();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    void arrange() {
        const int n = columns(width());
        // The columns share the width left after the gaps equally, so 500 wide with 3 columns and
        // spacing 10 gives (500 − 20) / 3 = 160 each.
        const double columnWidth = (width() - (n - 1) * spacing_) / n;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        double y = 0;
        for (std::size_t start = 0; start < cells_.size(); start += n) {
            int row = 0;
            for (std::size_t i = start; i < std::min(cells_.size(), start + n); ++i)
                row = std::max(row, cells_[i]->sizeHint().height());
            for (std::size_t i = start; i < std::min(cells_.size(), start + n); ++i) {
                const double x = (i - start) * (columnWidth + spacing_);
                const int h = cells_[i]->sizeHint().height();
                // Each cell keeps its own height and is centred vertically in its row. x is
                // mirrored in right-to-left layout, so the first cell sits at the right.
                const QRectF cell(rtl ? width() - x - columnWidth : x, y + (row - h) / 2.0, columnWidth, h);
                cells_[i]->setGeometry(cell.toRect());
            }
            // The y advance after the last row is never used, so it adds nothing to the height.
            y += row + rowSpacing_;
        }
    }

    double minColumn_, spacing_, rowSpacing_;
    std::vector<QWidget*> cells_;
};

}  // namespace

// The title block and the action row side by side when they fit the width, else the row below
// the wrapping title block. A hidden action row takes no room.
class QuilVirtualMemoryGaugeCard::Header final : public QWidget {
public:
    // Both children are reparented here. The header places them itself in arrange rather than
    // through a layout.
    Header(QWidget* titleBlock, QWidget* actionRow) : titleBlock_(titleBlock), actionRow_(actionRow) {
        setAttribute(Qt::WA_TranslucentBackground);
        titleBlock_->setParent(this);
        actionRow_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Width needed side by side is the title's preferred width plus the gap plus the action row,
    // which counts as zero when hidden. A 300 title with a 180 row needs 300 + 8 + 180 = 488.
    int wideWidth() const {
        return titleBlock_->sizeHint().width() + ceilInt(kHeaderSpacing) + actions().width();
    }
    bool fitsWide(int width) const { return wideWidth() <= width; }
    bool isWide() const { return fitsWide(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Side by side, the height is the taller of the two. Stacked, it is the title block's
        // height at that width (its flow layout wraps) plus the gap and the row's height if the
        // row shows.
        if (fitsWide(width)) return std::max(titleBlock_->sizeHint().height(), actions().height());
        return titleBlock_->heightForWidth(width) + (hasActions() ? ceilInt(kHeaderSpacing) + actions().height() : 0);
    }
    QSize sizeHint() const override { return {wideWidth(), heightForWidth(wideWidth())}; }
    QSize minimumSizeHint() const override {
        // The minimum width is whichever is wider, the title block's minimum or the action row's
        // preferred width, because the row is never squeezed.
        const int w = std::max(titleBlock_->minimumSizeHint().width(), actions().width());
        return {w, heightForWidth(w)};
    }

protected:
    // The title block or the action row changed in place (a badge, a button came or went).
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    // isHidden reflects an explicit hide, so the answer holds even while the card itself is not
    // visible.
    bool hasActions() const { return !actionRow_->isHidden(); }
    QSize actions() const { return hasActions() ? actionRow_->sizeHint() : QSize(0, 0); }

    void arrange() {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int w = width();
        auto place = [&](QWidget* child, int x, int y, int cw, int ch) {
            const QRect r(rtl ? w - x - cw : x, y, cw, ch);
            if (child->geometry() != r) child->setGeometry(r);
        };
        const QSize actionSize = actions();
        // Side by side, the title sits at the leading edge and the actions at the trailing edge,
        // both centred vertically. Stacked, the title spans the width and the actions follow below
        // at the leading edge, at their own size.
        if (fitsWide(w)) {
            const QSize title = titleBlock_->sizeHint();
            const int h = height();
            place(titleBlock_, 0, (h - title.height()) / 2, title.width(), title.height());
            if (hasActions())
                place(actionRow_, w - actionSize.width(), (h - actionSize.height()) / 2, actionSize.width(),
                      actionSize.height());
        } else {
            const int titleHeight = titleBlock_->heightForWidth(w);
            place(titleBlock_, 0, 0, w, titleHeight);
            if (hasActions())
                place(actionRow_, 0, titleHeight + ceilInt(kHeaderSpacing), actionSize.width(), actionSize.height());
        }
    }

    QWidget* titleBlock_;
    QWidget* actionRow_;
};

// The widgets built once that show the summary.
struct QuilVirtualMemoryGaugeCard::Parts {
    // Built once by build. The gauge and pill arrays hold two and four entries, matching what
    // gauges() and statPills() return.
    TitleLabel* title = nullptr;
    Badge* state = nullptr;
    Badge* live = nullptr;
    Badge* capacity = nullptr;
    QWidget* actionRow = nullptr;
    // Action buttons keyed by command kind inside the header's action row.
    std::unique_ptr<QuilKeyedRows<QuilSuiteCommandKind, QAbstractButton, QHBoxLayout>> buttons;
    GaugeBar* gauges[2] = {};
    StatPillView* pills[4] = {};
};

QuilVirtualMemoryGaugeCard::QuilVirtualMemoryGaugeCard(QuilVirtualMemorySummary summary, QuilLanguage language,
                                                       QuilColor accentColor, QuilSuiteApp sourceApp,
                                                       FeedbackHandler onFeedback,
                                                       QuilSuiteQuickActionsEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      summary_(std::move(summary)),
      language_(language),
      accentColor_(accentColor),
      sourceApp_(sourceApp),
      onFeedback_(std::move(onFeedback)),
      environment_(environment),
      parts_(std::make_unique<Parts>()) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The outer layout must exist before build, which adds the glass card to layout(). The size
    // and height-for-width methods also read it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
    refresh();
}

// Dropping alive_ makes any bus result still in flight skip its feedback.
QuilVirtualMemoryGaugeCard::~QuilVirtualMemoryGaugeCard() { alive_.reset(); }

void QuilVirtualMemoryGaugeCard::setSummary(QuilVirtualMemorySummary summary) {
    // Unlike refreshAvailability, this always refreshes and reads Hivelo's reach again on every
    // new summary.
    summary_ = std::move(summary);
    reach_ = {environment_.isCLIAvailable(QuilSuiteApp::hivelo), environment_.isInstalled(QuilSuiteApp::hivelo)};
    refresh();
}

void QuilVirtualMemoryGaugeCard::refreshAvailability() {
    // Reach is compared as a whole, so only a change in either flag rebuilds the card.
    const Reach reach{environment_.isCLIAvailable(QuilSuiteApp::hivelo), environment_.isInstalled(QuilSuiteApp::hivelo)};
    if (reach == reach_) return;
    reach_ = reach;
    refresh();
}

void QuilVirtualMemoryGaugeCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshAvailability();
}

// The first match wins: critical pressure gives danger, active Hivelo expansion violet, no swap in
// use success, and anything else cyan. Critical pressure with no swap in use still gives danger.
QuilColor QuilVirtualMemoryGaugeCard::statusColor(const QuilVirtualMemorySummary& s) {
    if (s.pressureLevel == "critical") return T::danger;
    if (s.isHiveloVirtualExpansionActive()) return T::accentViolet;
    if (s.swapUsedBytes < 1) return T::success;
    return T::accentCyan;
}

std::string QuilVirtualMemoryGaugeCard::stateBadgeText(const QuilVirtualMemorySummary& s, QuilLanguage language) {
    // ACTIVE whenever any virtual memory is active, STANDBY otherwise.
    return s.isAnyVirtualMemoryActive() ? quilText("ACTIVE", "AÇIK", std::nullopt, language)
                                        : quilText("STANDBY", "HAZIR", std::nullopt, language);
}

std::optional<std::string> QuilVirtualMemoryGaugeCard::capacityBadgeText(const QuilVirtualMemorySummary& s,
                                                                         QuilLanguage language) {
    // There is no badge while nothing virtual is allocated; otherwise it shows the formatted
    // effective total capacity.
    if (s.totalVirtualAllocatedBytes() < 1) return std::nullopt;
    const std::string total = bytes(s.totalEffectiveMemoryCapacityBytes());
    return quilText("Effective: " + total, "Efektif: " + total, std::nullopt, language);
}

std::vector<QuilVirtualMemoryGaugeCard::Gauge> QuilVirtualMemoryGaugeCard::gauges(const QuilVirtualMemorySummary& s,
                                                                                  QuilLanguage language,
                                                                                  QuilColor accentColor) {
    auto t = [&](std::string_view en, std::string_view tr) { return quilText(en, tr, std::nullopt, language); };
    // The fraction is percent / 100, and the label rounds halves away from zero. A used percent of
    // 37.5 shows "38%" and fills 0.375 of the track.
    Gauge physical{t("Physical RAM", "Fiziksel RAM"),
                   fmt::format("{} / {} ({}%)", bytes(s.physicalUsedBytes), bytes(s.physicalTotalBytes),
                               percent(s.physicalUsedPercent())),
                   s.physicalUsedPercent() / 100, accentColor};
    // The virtual gauge takes its tint from statusColor, so it matches the title symbol and the
    // state badge.
    Gauge virtualArea{t("Virtual RAM Area (Swap + Hivelo)", "Sanal RAM Alanı (Swap + Hivelo)"), "",
                      s.virtualUsedPercent() / 100, statusColor(s)};
    // With nothing allocated, the value reads as standby in place of "used / allocated"; the
    // fraction still comes from virtualUsedPercent.
    if (s.totalVirtualAllocatedBytes() < 1)
        virtualArea.valueText = t("0 B (Standby)", "0 B (Boşta)");
    else
        virtualArea.valueText = fmt::format("{} / {} ({}%)", bytes(s.totalVirtualUsedBytes()),
                                            bytes(s.totalVirtualAllocatedBytes()), percent(s.virtualUsedPercent()));
    return {physical, virtualArea};
}

std::vector<QuilVirtualMemoryGaugeCard::StatPill> QuilVirtualMemoryGaugeCard::statPills(const QuilVirtualMemorySummary& s,
                                                                                       QuilLanguage language) {
    auto t = [&](std::string_view en, std::string_view tr) { return quilText(en, tr, std::nullopt, language); };
    std::vector<StatPill> pills;

    // The system's swap is Linux's here.
    StatPill swap{"Linux Swap", fmt::format("{} / {}", bytes(s.swapUsedBytes), bytes(s.swapTotalBytes)), std::nullopt,
                  s.swapUsedBytes < 1 ? T::textSecondary : T::accentCyan};
    // The label gains a file count from one file upward, as in "Linux Swap (2)". The detail with
    // percent and encryption appears only when swap has a nonzero size.
    if (s.swapFileCount >= 1) swap.label += fmt::format(" ({})", s.swapFileCount);
    if (s.swapTotalBytes >= 1)
        swap.detail = fmt::format("{}% \u2022 {}", percent(s.swapUsedPercent()), s.swapEncrypted ? "AES-XTS" : "Plain");
    pills.push_back(std::move(swap));

    // Pools show actual over virtual bytes in violet, or "Off" in muted text, with pool names as
    // the detail.
    const bool pools = s.activeDiskPoolCount >= 1;
    pills.push_back({t("mmap Disk Pools", "Disk Bellek Havuzu"),
                     pools ? fmt::format("{} / {}", bytes(s.diskPoolActualDiskBytes), bytes(s.diskPoolVirtualBytes))
                           : t("Off", "Kapalı"),
                     nonEmpty(joined(s.diskPoolNames)), pools ? T::accentViolet : T::textMuted});

    // Sparse disks follow the same pattern as pools, in mint.
    const bool disks = s.mountedSparseDiskCount >= 1;
    pills.push_back({t("Virtual ext4 Disk", "Sanal ext4 Disk"),
                     disks ? fmt::format("{} / {}", bytes(s.sparseDiskActualBytes), bytes(s.sparseDiskVirtualBytes))
                           : t("Off", "Kapalı"),
                     nonEmpty(joined(s.sparseDiskNames)), disks ? kMint : T::textMuted});

    // Shows the RAM-disk total while one is mounted, else the frozen-app count. It is
    // warning-tinted when either is present. The detail prefers reclaimed bytes, after a down
    // arrow, over the RAM-disk names.
    const bool ramDisks = s.mountedRAMDiskCount >= 1;
    StatPill last{t("RAM-Disk / Frozen", "RAM-Disk / Donuk"),
                  ramDisks ? bytes(s.ramDiskTotalBytes)
                           : fmt::format("{} {}", s.frozenAppCount, t("frozen", "donuk")),
                  std::nullopt, ramDisks || s.frozenAppCount >= 1 ? T::warning : T::textMuted};
    if (s.reclaimedFromFrozenBytes >= 1)
        last.detail = "\u2193 " + bytes(s.reclaimedFromFrozenBytes);
    else
        last.detail = nonEmpty(joined(s.ramDiskNames));
    pills.push_back(std::move(last));
    return pills;
}

std::vector<QuilVirtualMemoryGaugeCard::Action> QuilVirtualMemoryGaugeCard::actions(const QuilVirtualMemorySummary& s,
                                                                                    QuilLanguage language,
                                                                                    const Reach& reach) {
    // There are no actions when Hivelo's tool is missing and Hivelo is not installed. Smart
    // Offload always comes first in the active style, Thaw needs at least one frozen app, and Disk
    // Lab needs an installation.
    if (!reach.cliAvailable && !reach.installed) return {};
    auto t = [&](std::string_view en, std::string_view tr) { return quilText(en, tr, std::nullopt, language); };
    std::vector<Action> out;
    out.push_back({K::hiveloSmartOffload, t("Smart Offload", "Akıllı RAM Aç"), "bolt.fill", true});
    if (s.frozenAppCount >= 1)
        out.push_back({K::hiveloThawAll,
                       t(fmt::format("Thaw ({})", s.frozenAppCount), fmt::format("Uyandır ({})", s.frozenAppCount)),
                       "sun.max.fill", false});
    if (reach.installed) out.push_back({K::hiveloOpenDiskLab, "Disk Lab", "externaldrive.badge.timemachine", false});
    return out;
}

// A width that is not positive, or is NaN, gives 0. A fraction of 1 or more fills the width, one
// in [0, 1) fills proportionally, and a negative or NaN fraction gives 0. Any positive fraction
// gets at least 4: 0.01 of 200 is 2, drawn as 4, and 0.5 of 200 is 100.
double QuilVirtualMemoryGaugeCard::fillWidth(double fraction, double width) {
    if (!(width > 0)) return 0;
    double proportional = 0;
    if (fraction >= 1) proportional = width;
    else if (fraction >= 0) proportional = fraction * width;  // false for NaN
    return std::max(fraction > 0 ? 4.0 : 0.0, proportional);
}

std::string QuilVirtualMemoryGaugeCard::feedbackText(QuilSuiteCommandKind kind, const QuilSuiteCommandResult& result,
                                                     QuilLanguage language) {
    // A summary from the result wins. Otherwise failure gets a generic text, and success is worded
    // by kind, where every kind other than Thaw All reads as Smart Offload.
    if (!result.summary.empty()) return result.summary;
    if (!result.succeeded)
        return quilText("Hivelo did not complete the command", "Hivelo komutu tamamlayamadı", std::nullopt, language);
    if (kind == K::hiveloThawAll)
        return quilText("Thawed all frozen apps via Hivelo CLI", "Hivelo CLI ile donuk uygulamalar uyandırıldı",
                        std::nullopt, language);
    return quilText("Completed Hivelo Smart RAM Offload", "Hivelo Akıllı RAM Açma tamamlandı", std::nullopt, language);
}

std::vector<QAbstractButton*> QuilVirtualMemoryGaugeCard::actionButtons() const {
    std::vector<QAbstractButton*> buttons;
    for (const auto& [kind, button] : parts_->buttons->rows()) buttons.push_back(button);
    return buttons;
}

QAbstractButton* QuilVirtualMemoryGaugeCard::actionButton(QuilSuiteCommandKind kind) const {
    return parts_->buttons->row(kind);
}

// Checks that the header exists before asking it.
bool QuilVirtualMemoryGaugeCard::isHeaderWide() const { return header_ && header_->isWide(); }

bool QuilVirtualMemoryGaugeCard::hasHeightForWidth() const { return true; }
// Size queries go to the outer layout, so the header's and grids' height-for-width reaches the
// host through the glass card.
int QuilVirtualMemoryGaugeCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }
QSize QuilVirtualMemoryGaugeCard::sizeHint() const { return layout()->totalSizeHint(); }
QSize QuilVirtualMemoryGaugeCard::minimumSizeHint() const { return layout()->totalMinimumSize(); }

void QuilVirtualMemoryGaugeCard::build() {
    Parts& p = *parts_;
    auto* titleBlock = new QWidget;
    titleBlock->setAttribute(Qt::WA_TranslucentBackground);
    // The flow layout wraps the title and badges onto further lines when narrow, which is what
    // gives Header its stacked height.
    auto* flow = new QuilFlowLayout(7, 5, titleBlock);
    flow->setContentsMargins(0, 0, 0, 0);
    p.title = new TitleLabel;
    // Text and colours of the state badge are set in refresh from the summary's status.
    p.state = new Badge({}, ui::font(9.5, QuilFontWeight::bold, QuilFontDesign::monospaced), {}, {}, 7, 2);
    const QColor success = ui::color(T::success);
    // A key of the host application's own string table, not a kit text.
    p.live = new Badge(QCoreApplication::translate("QuilVirtualMemoryGaugeCard", "Hivelo Live"),
                       ui::font(9.5, QuilFontWeight::semibold), success, ui::withAlpha(success, 0.18), 6, 2);
    // Its text is set in refresh; it stays hidden while nothing virtual is allocated.
    p.capacity = new Badge({}, ui::font(9.5, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                           ui::color(T::textSecondary), ui::color(T::surface2), 6, 2);
    for (QWidget* item : std::initializer_list<QWidget*>{p.title, p.state, p.live, p.capacity}) flow->addWidget(item);

    p.actionRow = new QWidget;
    p.actionRow->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(p.actionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Buttons are keyed by command kind, so refresh can add, keep or drop them as actions change.
    p.buttons = std::make_unique<QuilKeyedRows<QuilSuiteCommandKind, QAbstractButton, QHBoxLayout>>(row);
    // Header takes ownership of both the title block and the action row.
    header_ = new Header(titleBlock, p.actionRow);

    auto* gaugeGrid = new AdaptiveGrid(kGaugeMinColumnWidth, kGaugeColumnSpacing, kGaugeRowSpacing);
    // Each cell is created straight into its array slot, in display order, so refresh can address
    // it by index.
    for (auto*& gauge : p.gauges) gaugeGrid->add(gauge = new GaugeBar);
    auto* pillGrid = new AdaptiveGrid(kPillMinColumnWidth, kPillSpacing, kPillSpacing);
    for (auto*& pill : p.pills) pillGrid->add(pill = new StatPillView);

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(header_);
    column->addWidget(gaugeGrid);
    column->addWidget(pillGrid);
    // The glass card wraps the whole column and is the only widget in the outer layout.
    layout()->addWidget(new QuilGlassCard(14, 13, content));
}

void QuilVirtualMemoryGaugeCard::refresh() {
    Parts& p = *parts_;
    // One status colour drives the title symbol and the state badge.
    const QColor status = ui::color(statusColor(summary_));
    p.title->setText(ui::text(quilText("Virtual Memory & Hivelo Pools", "Sanal Bellek & Hivelo Havuzları", std::nullopt,
                                       language_)));
    p.title->setSymbolColor(status);
    p.state->setText(ui::text(stateBadgeText(summary_, language_)));
    p.state->setColors(status, ui::withAlpha(status, 0.22));
    // The live badge shows only while the summary reports Hivelo running.
    ui::setShown(p.live, summary_.isHiveloRunning);
    const auto capacity = capacityBadgeText(summary_, language_);
    // The text is updated only when there is a capacity. When there is none the badge is hidden,
    // and its old text no longer matters.
    if (capacity) p.capacity->setText(ui::text(*capacity));
    ui::setShown(p.capacity, capacity.has_value());

    actions_ = actions(summary_, language_, reach_);
    // A kind new to the list gets a fresh button wired to press; a kind that stays keeps its
    // button and only its title is updated.
    p.buttons->sync(
        actions_, [](const Action& action) { return action.kind; },
        [this](const Action& action) -> QAbstractButton* {
            auto* button = new QuilButton(ui::text(action.title), QuilGlassButtonStyle{action.isActive});
            button->setLabelFont(ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
            button->setSymbolName(action.symbol);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // The handler carries only the kind, so press dispatches on it without holding an
            // Action.
            connect(button, &QAbstractButton::clicked, this, [this, kind = action.kind] { press(kind); });
            return button;
        },
        [](QAbstractButton* button, const Action& action) {
            // Only a count in the title changes for a kind.
            const QString title = ui::text(action.title);
            if (button->text() != title) button->setText(title);
        });
    // An empty action list hides the row, and Header then gives it no room.
    ui::setShown(p.actionRow, !actions_.empty());

    const auto shownGauges = gauges(summary_, language_, accentColor_);
    // Both loops are bounded by the fixed array sizes as well as by the returned counts.
    for (std::size_t i = 0; i < shownGauges.size() && i < std::size(p.gauges); ++i) p.gauges[i]->setGauge(shownGauges[i]);
    const auto shownPills = statPills(summary_, language_);
    for (std::size_t i = 0; i < shownPills.size() && i < std::size(p.pills); ++i) p.pills[i]->setPill(shownPills[i]);
}

void QuilVirtualMemoryGaugeCard::press(QuilSuiteCommandKind kind) {
    // Disk Lab opens a window and is handed over directly; every other action runs headless on the
    // bus.
    if (kind == K::hiveloOpenDiskLab) handOverDiskLab();
    else runOnBus(kind);
}
// Commands go to Hivelo without launching or raising it, and the result is turned into text on the
// interface thread.
void QuilVirtualMemoryGaugeCard::runOnBus(QuilSuiteCommandKind kind) {
    QuilSuiteQuickActionsEnvironment::BusRun run;
    run.kind = kind;
    run.from = sourceApp_;
    run.to = QuilSuiteApp::hivelo;
    run.launchIfNeeded = false;
    run.bringToFront = false;
    run.timeoutSeconds = QuilSuiteCommandBus::kSendTimeoutSeconds;
    // What the press saw is what reports, whatever changes while the run goes on.
    FeedbackHandler feedback = onFeedback_;
    const QuilLanguage language = language_;
    std::weak_ptr<int> alive = alive_;
    environment_.startBusRun(std::move(run), [=](QuilSuiteCommandResult result) {
        postToInterface(alive, [=, result = std::move(result)] {
            // feedbackText uses the kind and language captured at press time.
            if (feedback) feedback(feedbackText(kind, result, language), result.succeeded);
        });
    });
}

// Unlike the bus actions, it calls no feedback: each early return and a failed open end without a
// report.
void QuilVirtualMemoryGaugeCard::handOverDiskLab() {
    constexpr QuilSuiteApp hivelo = QuilSuiteApp::hivelo;
    const QuilSuiteCommandEnvelope envelope{platform::newUUIDString(), std::chrono::system_clock::now(), sourceApp_,
                                            hivelo, K::hiveloOpenDiskLab, std::nullopt, std::nullopt, std::nullopt};
    // Read once: it decides both the installation check and whether Hivelo is woken or opened.
    const bool running = environment_.isRunning(hivelo);
    std::optional<std::filesystem::path> entry;
    // Found before writing, so no command is left behind for a Hivelo that cannot open.
    if (!running && (!environment_.isInstalled(hivelo) || !(entry = environment_.installedURL(hivelo)))) return;
    QuilSuiteCommandBus& bus = environment_.bus();
    if (!bus.enqueue(envelope)) return;
    if (running) {
        platform::notifications().post(QuilSuiteCommandBus::notificationName(hivelo));
        // A running Hivelo is always woken and also brought forward, since the lab is a window.
        environment_.launch(hivelo);
    } else if (!environment_.openApplication(*entry, true)) {
        bus.withdraw(hivelo);
    }
}

}  // namespace quil

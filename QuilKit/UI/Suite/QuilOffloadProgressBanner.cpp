/*
 * Draws the offload progress banner by hand from a single record. Every rectangle comes from
 * geometryFor at a given width, and the size hints, child placement and paintEvent each call it
 * afresh, so no layout is cached. The static helpers produce the text and the look, so measuring
 * and painting use the same strings. Only the spinner, Cancel and the dismiss symbol are child
 * widgets: refresh chooses which are shown and places them, and everything else is painted.
 * Geometry is worked out left to right and flipped by mirrored when the layout runs right to left.
 */
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"

#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilActivityIndicator.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace quil {
namespace {

// Sizes of the two layouts: full, then compact.
struct Metrics {
    double spacing, hPad, vPad, radius;
    double sealSide, badgeSize, titleSize, bytesSize, percentSize, buttonSize, detailSize;
    double barHeight;
    // The most lines the detail text may take, passed to ui::wrappedLines as its limit.
    int detailLines;
};
// Positional, in field order: kFull has spacing 8, hPad 14, vPad 10, radius 11 and barHeight 7,
// and allows one detail line where kCompact allows two.
constexpr Metrics kFull{8, 14, 10, 11, 14, 9.5, 12.5, 10.5, 11.5, 10.5, 10.5, 7, 1};
constexpr Metrics kCompact{6, 10, 8, 10, 12, 9, 11, 9.5, 10.5, 9.5, 9.5, 5, 2};
const Metrics& metricsFor(bool compact) { return compact ? kCompact : kFull; }

constexpr double kRowSpacing = 8;
constexpr double kSpacerMinimum = 4;
constexpr double kBadgeHPad = 6, kBadgeVPad = 2;
// kPillTextSize is both the pill font's size and the side of the square the pill's symbol is drawn
// in.
constexpr double kPillHPad = 7, kPillVPad = 3, kPillIconSpacing = 4, kPillTextSize = 9.5;
constexpr double kDismissSize = 9.5;

QFont badgeFont(const Metrics& m) { return ui::font(m.badgeSize, QuilFontWeight::bold, QuilFontDesign::monospaced); }
QFont titleFont(const Metrics& m) { return ui::font(m.titleSize, QuilFontWeight::semibold); }
QFont bytesFont(const Metrics& m) { return ui::font(m.bytesSize, QuilFontWeight::semibold, QuilFontDesign::monospaced); }
QFont percentFont(const Metrics& m) { return ui::font(m.percentSize, QuilFontWeight::bold, QuilFontDesign::monospaced); }
QFont detailFont(const Metrics& m) { return ui::font(m.detailSize, QuilFontWeight::regular, QuilFontDesign::monospaced); }
QFont pillFont(bool semibold) { return ui::font(kPillTextSize, semibold ? QuilFontWeight::semibold : QuilFontWeight::regular); }

// E.g. a fraction of 0.375 scales to 37.5, which rounds to 38 and reads "38%".
QString percentText(const HiveloOffloadLiveProgress& p) {
    return ui::text(fmt::format("{}%", QuilOffloadProgressBanner::percentage(p.fractionCompleted)));
}

// The dismiss control: a bare symbol that dims while held, as plain buttons do.
class SymbolButton final : public QAbstractButton {
public:
    // size only feeds the size hint; painting uses the smaller of width and height, so the symbol
    // stays square and centred in any rectangle. NoFocus keeps a click from taking keyboard focus.
    SymbolButton(std::string symbol, double size, QColor color, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const int side = static_cast<int>(std::ceil(size_));
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The symbol is the button's only drawing, so dimming it is the whole pressed feedback.
        if (isDown()) painter.setOpacity(0.6);
        const double side = std::min<double>(width(), height());
        ui::drawSymbol(painter, QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side), symbol_, color_);
    }

private:
    std::string symbol_;
    double size_;
    QColor color_;
};

}  // namespace

// The callbacks are stored, and the children created, before refresh runs, because refresh sets
// their text and visibility and currentAction reads the callbacks. Height-for-width is switched on
// so that layouts ask heightForWidth for the banner's height.
QuilOffloadProgressBanner::QuilOffloadProgressBanner(HiveloOffloadLiveProgress progress, QuilLanguage language,
                                                     bool compact, std::function<void()> onCancel,
                                                     std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      progress_(std::move(progress)),
      language_(language),
      compact_(compact),
      onCancel_(std::move(onCancel)),
      onDismiss_(std::move(onDismiss)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const Metrics& m = metricsFor(compact_);
    spinner_ = new QuilActivityIndicator(this);
    cancel_ = new QuilButton(QString(), QuilGlassButtonStyle{false}, this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setLabelFont(ui::font(m.buttonSize, QuilFontWeight::semibold));
    // An empty onCancel_ does nothing here; in that case action() has already hidden the button.
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
    dismiss_ = new SymbolButton("xmark", kDismissSize, ui::color(QuilGlassTokens::textMuted), this);
    dismiss_->setObjectName(QStringLiteral("dismiss"));
    // dismiss_ is held as a QWidget*, so it is cast back to a button to reach the clicked signal.
    connect(static_cast<QAbstractButton*>(dismiss_), &QAbstractButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    refresh();
}

void QuilOffloadProgressBanner::setProgress(HiveloOffloadLiveProgress progress) {
    // The same record again (a tick with no wave news) changes nothing on screen.
    if (progress == progress_) return;
    progress_ = std::move(progress);
    refresh();
}

void QuilOffloadProgressBanner::setLanguage(QuilLanguage language) {
    if (language == language_) return;
    language_ = language;
    refresh();
}

// Cancel's text is set first because geometryFor reads cancel_'s sizeHint for the action slot, and
// that hint depends on the language. updateGeometry tells the parent layout that the hints may
// have changed; placeChildren then moves the children at the current width, and update schedules a
// repaint.
void QuilOffloadProgressBanner::refresh() {
    cancel_->setText(ui::text(quilText("Cancel", "İptal", std::nullopt, language_)));
    const Action a = currentAction();
    // The spinner shows only while running; otherwise paintEvent draws a seal in the same icon
    // rectangle.
    ui::setShown(spinner_, progress_.isRunning);
    ui::setShown(cancel_, a == Action::cancel);
    ui::setShown(dismiss_, a == Action::dismiss);
    updateGeometry();
    placeChildren();
    update();
}

// The completed summary wins over pressure: a finished record whose pressure is "critical" is
// still drawn in the success colour.
QuilColor QuilOffloadProgressBanner::accentColor(const HiveloOffloadLiveProgress& p) {
    if (p.isCompletedSummary) return QuilGlassTokens::success;
    if (p.livePressure == "critical") return QuilGlassTokens::danger;
    if (p.livePressure == "warning") return QuilGlassTokens::warning;
    return QuilGlassTokens::accentViolet;
}

// E.g. 0.375 gives 38, -0.375 gives -38 and NaN gives 0; 1e18 scales to 1e20, which is at least
// 2^63, so it returns the int64 maximum. Infinities take the same clamps.
std::int64_t QuilOffloadProgressBanner::percentage(double fraction) {
    const double scaled = fraction * 100;
    if (std::isnan(scaled)) return 0;
    const double rounded = std::round(scaled);  // halves away from zero
    // 2^63 is exact as a double; from there on the conversion would overflow.
    if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // -2^63 is itself an int64 value, so it maps to the minimum along with everything below it.
    if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

std::string QuilOffloadProgressBanner::badgeText(const HiveloOffloadLiveProgress& p, QuilLanguage language) {
    if (p.isCompletedSummary) return quilText("DONE", "TAMAMLANDI", std::nullopt, language);
    return quilText(fmt::format("STEP {}/{}", p.stepIndex, p.totalSteps),
                    fmt::format("ADIM {}/{}", p.stepIndex, p.totalSteps), std::nullopt, language);
}

std::string QuilOffloadProgressBanner::phaseTitle(const HiveloOffloadLiveProgress& p, QuilLanguage language) {
    return quilText(p.phaseTitleEN, p.phaseTitleTR, std::nullopt, language);
}

std::string QuilOffloadProgressBanner::detailText(const HiveloOffloadLiveProgress& p, QuilLanguage language) {
    return quilText(p.detailEN, p.detailTR, std::nullopt, language);
}

// Only a running wave with a positive target has byte text; a summary or a zero target returns
// none, and geometryFor then leaves byteCounts null.
std::optional<std::string> QuilOffloadProgressBanner::byteCountsText(const HiveloOffloadLiveProgress& p) {
    if (!p.isRunning || p.targetBytes <= 0) return std::nullopt;
    return QuilByteFormatter::format(p.allocatedBytes) + " / " + QuilByteFormatter::format(p.targetBytes);
}

// A running record can only offer Cancel, even when a dismiss callback exists; a stopped one can
// only offer dismiss.
QuilOffloadProgressBanner::Action QuilOffloadProgressBanner::action(const HiveloOffloadLiveProgress& p,
                                                                    bool hasCancel, bool hasDismiss) {
    if (p.isRunning) return hasCancel ? Action::cancel : Action::none;
    return hasDismiss ? Action::dismiss : Action::none;
}

QuilOffloadProgressBanner::Action QuilOffloadProgressBanner::currentAction() const {
    return action(progress_, static_cast<bool>(onCancel_), static_cast<bool>(onDismiss_));
}

// Any index outside 1 to 4 gives an empty string.
std::string QuilOffloadProgressBanner::pillTitle(int index, QuilLanguage language) {
    switch (index) {
        case 1: return quilText("1. Measure RAM", "1. Bellek Ölçümü", std::nullopt, language);
        case 2: return quilText("2. Freeze Idle Apps", "2. Pasifleri Dondur", std::nullopt, language);
        case 3: return quilText("3. Swap Wave", "3. Swap Dalgası", std::nullopt, language);
        case 4: return quilText("4. Release & Verify", "4. İade & Sonuç", std::nullopt, language);
        default: return {};
    }
}

// E.g. running at stepIndex 3: pills 1 and 2 are done (success colour, 0.14 fill, check mark,
// semibold), pill 3 is active (accent, 0.22, bolt) and pill 4 is pending (muted, 0.06, circle,
// regular). A completed summary marks every pill done whatever the stepIndex.
QuilOffloadProgressBanner::PillLook QuilOffloadProgressBanner::pillLook(const HiveloOffloadLiveProgress& p, int index) {
    const bool done = p.isCompletedSummary || index < p.stepIndex;
    const bool active = p.isRunning && index == p.stepIndex;
    PillLook look;
    look.color = done ? QuilGlassTokens::success : active ? accentColor(p) : QuilGlassTokens::textMuted;
    look.fillOpacity = active ? 0.22 : done ? 0.14 : 0.06;
    look.symbol = done ? "checkmark.circle.fill" : active ? "bolt.circle.fill" : "circle";
    look.semibold = done || active;
    return look;
}

// E.g. 0.01 on a 300-wide track gives 3, raised to 6; 0 gives 0; 1.2 gives 360, wider than the
// track.
double QuilOffloadProgressBanner::fillWidth(double fraction, double trackWidth) {
    if (!std::isfinite(fraction) || !std::isfinite(trackWidth)) return 0;
    const double minimum = fraction > 0 ? kMinimumFill : 0;
    return std::max(fraction * trackWidth, minimum);
}

// !(width > 0) also catches NaN. E.g. width 300: (300+6)/(135+6) is 2.17, so 2 columns; 200 gives
// 1; 800 gives 5, more columns than there are pills.
int QuilOffloadProgressBanner::pillColumns(double width) {
    if (!(width > 0) || !std::isfinite(width)) return 1;
    return std::max(1, static_cast<int>(std::floor((width + kPillSpacing) / (kPillMinimumWidth + kPillSpacing))));
}

// Pieces stack down from vPad: the header row, the bar, an optional detail block and the pills in
// the full layout. The height is the final y plus vPad. Sizes come from font metrics and the
// buttons' size hints, the same measurements that paintEvent draws with.
QuilOffloadProgressBanner::Geometry QuilOffloadProgressBanner::geometryFor(double width) const {
    const Metrics& m = metricsFor(compact_);
    Geometry g;
    const double left = m.hPad, right = width - m.hPad, contentWidth = std::max(right - left, 0.0);
    double y = m.vPad;

    // Header row: each piece's size first, then the row's height, then places.
    const QSizeF iconSize = progress_.isRunning ? QSizeF(QuilActivityIndicator::kSmallSide, QuilActivityIndicator::kSmallSide)
                                                : QSizeF(m.sealSide, m.sealSide);
    const QFontMetricsF badgeMetrics(badgeFont(m));
    const QSizeF badgeSize(badgeMetrics.horizontalAdvance(ui::text(badgeText(progress_, language_))) + 2 * kBadgeHPad,
                           badgeMetrics.height() + 2 * kBadgeVPad);
    const QFontMetricsF titleMetrics(titleFont(m));
    const double titleNatural = titleMetrics.horizontalAdvance(ui::text(phaseTitle(progress_, language_)));
    const auto bytes = byteCountsText(progress_);
    const QFontMetricsF bytesMetrics(bytesFont(m));
    const QSizeF bytesSize = bytes ? QSizeF(bytesMetrics.horizontalAdvance(ui::text(*bytes)), bytesMetrics.height()) : QSizeF();
    const QFontMetricsF percentMetrics(percentFont(m));
    const QSizeF percentSize(percentMetrics.horizontalAdvance(percentText(progress_)), percentMetrics.height());
    QSizeF actionSize;
    switch (currentAction()) {
        case Action::cancel: actionSize = cancel_->sizeHint(); break;
        case Action::dismiss: actionSize = dismiss_->sizeHint(); break;
        case Action::none: break;
    }
    // A default QSizeF is (-1,-1), so an absent byte text or action adds nothing to the maximum.
    const double rowHeight = std::max({iconSize.height(), badgeSize.height(), titleMetrics.height(), bytesSize.height(),
                                       percentSize.height(), actionSize.height()});
    // y is captured by reference and read at each call, so every header piece has to be placed
    // before y moves past the row.
    auto centred = [&](double x, QSizeF s) { return QRectF(QPointF(x, y + (rowHeight - s.height()) / 2), s); };

    double x = left;
    g.icon = centred(x, iconSize);
    x += iconSize.width() + kRowSpacing;
    g.badge = centred(x, badgeSize);
    x += badgeSize.width() + kRowSpacing;
    const double titleLeft = x;
    // The trailing group, from the right edge inwards.
    double r = right;
    // With no action the size stays invalid and isEmpty holds, so g.action stays a null rectangle
    // and no spacing is taken.
    if (!actionSize.isEmpty()) {
        g.action = centred(r - actionSize.width(), actionSize);
        r -= actionSize.width() + kRowSpacing;
    }
    g.percentage = centred(r - percentSize.width(), percentSize);
    r -= percentSize.width();
    // The byte counts sit left of the percentage with one spacing between them; with no byte text
    // the percentage is the trailing group's left end.
    if (bytes) {
        r -= kRowSpacing;
        g.byteCounts = centred(r - bytesSize.width(), bytesSize);
        r -= bytesSize.width();
    }
    // The spacer keeps at least its minimum between the title and the trailing group.
    const double titleRoom = std::max(r - kRowSpacing - kSpacerMinimum - kRowSpacing - titleLeft, 0.0);
    g.title = centred(titleLeft, QSizeF(std::min(titleNatural, titleRoom), titleMetrics.height()));
    y += rowHeight + m.spacing;

    // Progress bar.
    g.track = QRectF(left, y, contentWidth, m.barHeight);
    // The fill shares the track's left edge; mirrored moves it to the right edge for
    // right-to-left.
    g.fill = QRectF(left, y, fillWidth(progress_.fractionCompleted, contentWidth), m.barHeight);
    y += m.barHeight;

    // Detail line.
    const std::string detail = detailText(progress_, language_);
    // An empty detail adds no spacing and no rectangle, and detailLines stays empty, so paintEvent
    // skips it.
    if (!detail.empty()) {
        const QFont font = detailFont(m);
        g.detailLines = ui::wrappedLines(ui::text(detail), font, contentWidth, m.detailLines);
        y += m.spacing;
        // The block is as tall as the lines actually returned, one font height each.
        g.detail = QRectF(left, y, contentWidth, QFontMetricsF(font).height() * g.detailLines.size());
        y += g.detail.height();
    }

    // Phase pills, full layout only.
    if (!compact_) {
        g.hasPills = true;
        y += m.spacing;
        const int columns = pillColumns(contentWidth);
        // E.g. contentWidth 300 gives 2 columns, each (300-6)/2 = 147 wide.
        const double columnWidth = (contentWidth - (columns - 1) * kPillSpacing) / columns;
        // The pill is as tall as the larger of the text size and the semibold font's height, plus
        // padding above and below.
        const double pillHeight = std::max(kPillTextSize, QFontMetricsF(pillFont(true)).height()) + 2 * kPillVPad;
        int rows = 0;
        for (int i = 0; i < 4; ++i) {
            const int row = i / columns, column = i % columns;
            g.pills[static_cast<std::size_t>(i)] =
                QRectF(left + column * (columnWidth + kPillSpacing), y + row * (pillHeight + kPillSpacing), columnWidth, pillHeight);
            // rows ends as the last pill's row plus one: 4 with one column, 2 with two or three
            // columns, 1 with four or more.
            rows = row + 1;
        }
        y += rows * pillHeight + (rows - 1) * kPillSpacing;
    }
    g.height = y + m.vPad;
    return g;
}

// E.g. on a 400-wide banner a rectangle from 14 to 40 moves to 360 to 386. A null rectangle, for
// an absent piece, passes through unchanged.
QRectF QuilOffloadProgressBanner::mirrored(const QRectF& rect) const {
    if (layoutDirection() != Qt::RightToLeft || rect.isNull()) return rect;
    return QRectF(width() - rect.right(), rect.top(), rect.width(), rect.height());
}

// The header row's width with the title at `titleWidth`, measured on a layout wide enough for all.
double QuilOffloadProgressBanner::headerWidth(double titleWidth) const {
    // At this width nothing is squeezed, and probe minus the trailing group's left edge is that
    // group's width plus the right padding, whatever probe is. The sum is the leading pieces, the
    // title, two spacings, the spacer minimum and that trailing width.
    constexpr double probe = 100000;
    const Geometry g = geometryFor(probe);
    const double trailingLeft = g.byteCounts.isNull() ? g.percentage.left() : g.byteCounts.left();
    return g.title.left() + titleWidth + 2 * kRowSpacing + kSpacerMinimum + (probe - trailingLeft);
}

QSize QuilOffloadProgressBanner::sizeHint() const {
    const Metrics& m = metricsFor(compact_);
    const QFontMetricsF titleMetrics(titleFont(m));
    // The preferred width fits the whole title on one line.
    double w = headerWidth(titleMetrics.horizontalAdvance(ui::text(phaseTitle(progress_, language_))));
    // The full layout has room for two pill columns.
    if (!compact_) w = std::max(w, 2 * kPillMinimumWidth + kPillSpacing + 2 * m.hPad);
    const int width = static_cast<int>(std::ceil(w));
    return {width, heightForWidth(width)};
}

QSize QuilOffloadProgressBanner::minimumSizeHint() const {
    // A title width of zero lets the title shrink until it is fully elided, so the minimum holds
    // only the other header pieces.
    const int width = static_cast<int>(std::ceil(headerWidth(0)));
    return {width, heightForWidth(width)};
}

bool QuilOffloadProgressBanner::hasHeightForWidth() const { return true; }

int QuilOffloadProgressBanner::heightForWidth(int width) const {
    // Each query runs the whole layout again at that width and rounds the height up.
    return static_cast<int>(std::ceil(geometryFor(width).height));
}

void QuilOffloadProgressBanner::placeChildren() {
    const Geometry g = geometryFor(width());
    spinner_->setGeometry(mirrored(g.icon).toAlignedRect());
    // The Cancel button and the dismiss symbol share the action rectangle; action() lets at most
    // one of them show, and only a shown one is moved.
    const QRect action = mirrored(g.action).toRect();
    if (cancel_->isVisibleTo(this)) cancel_->setGeometry(action);
    if (dismiss_->isVisibleTo(this)) dismiss_->setGeometry(action);
}

void QuilOffloadProgressBanner::resizeEvent(QResizeEvent*) { placeChildren(); }

void QuilOffloadProgressBanner::changeEvent(QEvent* event) {
    // mirrored depends on the layout direction, so the children have to move when it flips.
    if (event->type() == QEvent::LayoutDirectionChange) placeChildren();
    QWidget::changeEvent(event);
}

void QuilOffloadProgressBanner::paintEvent(QPaintEvent*) {
    const Metrics& m = metricsFor(compact_);
    const Geometry g = geometryFor(width());
    const Qt::LayoutDirection direction = layoutDirection();
    const bool rtl = direction == Qt::RightToLeft;
    const QColor accent = ui::color(accentColor(progress_));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    // The background is the accent at 12% with an inner border at 40%, so its colour follows
    // accentColor's choice.
    painter.fillPath(ui::continuousRoundedRect(bounds, m.radius), ui::withAlpha(accent, 0.12));
    ui::strokeInnerBorder(painter, bounds, m.radius, ui::withAlpha(accent, 0.40));

    // While running, the spinner child fills this rectangle instead of the seal.
    if (!progress_.isRunning)
        ui::drawSymbol(painter, mirrored(g.icon), "checkmark.seal.fill", ui::color(QuilGlassTokens::success));

    const QRectF badge = mirrored(g.badge);
    painter.fillPath(ui::capsule(badge), ui::withAlpha(accent, 0.24));
    painter.setFont(badgeFont(m));
    painter.setPen(accent);
    painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, ui::text(badgeText(progress_, language_)));

    const QFont title = titleFont(m);
    painter.setFont(title);
    painter.setPen(ui::color(QuilGlassTokens::textPrimary));
    const QRectF titleRect = mirrored(g.title);
    // The title is elided to its rectangle and aligned to the leading edge of the reading
    // direction.
    painter.drawText(titleRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                     QFontMetricsF(title).elidedText(ui::text(phaseTitle(progress_, language_)), Qt::ElideRight,
                                                     titleRect.width() + 0.5));

    if (auto bytes = byteCountsText(progress_)) {
        painter.setFont(bytesFont(m));
        painter.setPen(ui::color(QuilGlassTokens::textSecondary));
        painter.drawText(mirrored(g.byteCounts), Qt::AlignCenter | Qt::TextSingleLine, ui::text(*bytes));
    }
    painter.setFont(percentFont(m));
    painter.setPen(accent);
    painter.drawText(mirrored(g.percentage), Qt::AlignCenter | Qt::TextSingleLine, percentText(progress_));

    // Track, then the fill growing from the leading edge.
    const QRectF track = mirrored(g.track);
    painter.fillPath(ui::capsule(track), QColor::fromRgbF(1, 1, 1, 0.10f));
    // A zero-width fill, for a fraction of 0 or one that is not finite, draws no capsule.
    if (g.fill.width() > 0) {
        const QRectF fill = mirrored(g.fill);
        painter.fillPath(ui::capsule(fill),
                         ui::linearGradient(fill, QuilUnitPoint::leading, QuilUnitPoint::trailing, direction,
                                            ui::evenStops({ui::withAlpha(accent, 0.75), accent})));
    }

    if (!g.detailLines.isEmpty()) {
        const QFont font = detailFont(m);
        const double line = QFontMetricsF(font).height();
        painter.setFont(font);
        painter.setPen(ui::color(QuilGlassTokens::textSecondary));
        const QRectF detail = mirrored(g.detail);
        // Each wrapped line gets its own slot, one font height tall, below the previous one.
        for (int i = 0; i < g.detailLines.size(); ++i)
            painter.drawText(QRectF(detail.left(), detail.top() + i * line, detail.width(), line),
                             Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                             g.detailLines[i]);
    }

    if (g.hasPills) {
        for (int index = 1; index <= 4; ++index) {
            const PillLook look = pillLook(progress_, index);
            const QColor colour = ui::color(look.color);
            const QRectF pill = mirrored(g.pills[static_cast<std::size_t>(index - 1)]);
            painter.fillPath(ui::capsule(pill), ui::withAlpha(colour, look.fillOpacity));
            const QFont font = pillFont(look.semibold);
            const QFontMetricsF metrics(font);
            // The text gets the pill's width minus padding on both sides, the icon square and the
            // gap; e.g. a 147-wide pill leaves 147-14-9.5-4 = 119.5.
            const double room = std::max(pill.width() - 2 * kPillHPad - kPillTextSize - kPillIconSpacing, 0.0);
            const QString shown = metrics.elidedText(ui::text(pillTitle(index, language_)), Qt::ElideRight, room);
            const double used = kPillTextSize + kPillIconSpacing + metrics.horizontalAdvance(shown);
            // The icon and the text are centred in the pill as one group.
            const double start = pill.center().x() - used / 2;
            // Right to left, the icon goes at the group's right end and the text at its left.
            const double iconX = rtl ? start + used - kPillTextSize : start;
            ui::drawSymbol(painter, QRectF(iconX, pill.center().y() - kPillTextSize / 2, kPillTextSize, kPillTextSize),
                           look.symbol, colour);
            const double textX = rtl ? start : start + kPillTextSize + kPillIconSpacing;
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRectF(textX, pill.top(), used - kPillTextSize - kPillIconSpacing, pill.height()),
                             Qt::AlignCenter | Qt::TextSingleLine, shown);
        }
    }
}

}  // namespace quil

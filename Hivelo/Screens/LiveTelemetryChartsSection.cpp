/*
 * Builds the overview's live-charts card from the model on each build: a disclosure header whose
 * button flips the stored showLiveSparklines flag, a monospaced sample count, and, only while that
 * flag is set, an adaptive grid with one tile per entry of liveChartTiles. The header button and
 * the tiles are private to this file and are painted by hand, the button drawing its chevron,
 * symbol and elided title and each tile drawing its own rounded surface behind a title, value and
 * sparkline. Clicking the button never touches the widgets; it writes the configuration back to
 * the model, and the new state shows once the card builds its content again.
 */
#include "Hivelo/Screens/LiveTelemetryChartsSection.h"

#include "Hivelo/Screens/OverviewCardFigures.h"
#include "Hivelo/Screens/RAMChartsAndGauges.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Rounds up rather than truncating, so a size hint computed from fractional font metrics never
// cuts the last pixel of a glyph.
int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

// The plain header button: chevron, chart symbol and title; the whole label takes clicks.
class DisclosureButton final : public QAbstractButton {
public:
    static constexpr double kChevronWidth = 12, kSpacing = 8, kSymbolGap = 5;

    DisclosureButton(bool expanded, QString title) : expanded_(expanded), title_(std::move(title)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title_);
        setText(title_);
    }
    static QFont chevronFont() { return ui::font(10.5, QuilFontWeight::bold); }
    static QFont titleFont() { return ui::font(QuilTextStyle::callout, QuilFontWeight::bold); }
    // The chart symbol is drawn as a square just under the title font's line height, so it scales
    // with the title's text style.
    static double symbolSide() { return QFontMetricsF(titleFont()).height() * 0.95; }
    // Width is the chevron slot, the gap, the symbol, the symbol gap and the full title, rounded
    // up plus one pixel; for a 15.2 px symbol and a 200 px title that is 12 + 8 + 15.2 + 5 + 200 =
    // 240.2, rounded to 241, giving 242.
    QSize sizeHint() const override {
        const QFontMetricsF m(titleFont());
        return {ceilInt(kChevronWidth + kSpacing + symbolSide() + kSymbolGap + m.horizontalAdvance(title_)) + 1,
                ceilInt(m.height())};
    }
    // The minimum keeps the chevron, the symbol and 20 px of title; below the preferred width
    // paintEvent elides the title instead of clipping it.
    QSize minimumSizeHint() const override {
        return {ceilInt(kChevronWidth + kSpacing + symbolSide() + 20), sizeHint().height()};
    }
    bool expanded() const { return expanded_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF r(rect());
        // The chevron is a square as tall as its font's line, centred horizontally in the 12 px
        // slot and vertically in the button.
        const double chevron = QFontMetricsF(chevronFont()).height();
        ui::drawSymbol(painter,
                       QRectF(r.left() + (kChevronWidth - chevron) / 2, r.center().y() - chevron / 2, chevron, chevron),
                       expanded_ ? "chevron.down" : "chevron.right", qcolor(T::textSecondary));
        double x = r.left() + kChevronWidth + kSpacing;
        const double side = symbolSide();
        ui::drawSymbol(painter, QRectF(x, r.center().y() - side / 2, side, side), "chart.xyaxis.line",
                       qcolor(T::textPrimary));
        x += side + kSymbolGap;
        painter.setFont(titleFont());
        painter.setPen(qcolor(T::textPrimary));
        // The title gets whatever width remains after the chevron and symbol, never a negative
        // width, and is elided with an ellipsis to that width.
        const QRectF text(x, r.top(), std::max(0.0, r.right() - x + 1), r.height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, text.width()));
    }

private:
    bool expanded_;
    QString title_;
};

// One tile: title and current value over the chart, on a surface2 rounded rectangle.
class LiveTile final : public QWidget {
public:
    static constexpr double kPadding = 10, kSpacing = 6, kRadius = 9;

    // The accessible name joins title and current value, so a screen reader announces the reading
    // without the chart.
    explicit LiveTile(const LiveChartTile& tile) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(ui::text(tile.title + " " + tile.valueText));
        auto* title = new SymbolText({}, tile.title, ui::font(QuilTextStyle::caption, QuilFontWeight::bold),
                                     qcolor(T::textSecondary));
        title->setElides(true);
        auto* value = new SymbolText(
            {}, tile.valueText, ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(tile.color));
        value->setObjectName(QStringLiteral("tileValue"));
        // The sparkline gets the tile's own maximum and colour and the section's fixed chart
        // height, so every tile's chart is equally tall.
        auto* chart =
            new RAMSparklineView(tile.values, tile.maxValue, tile.color, LiveTelemetryChartsSection::kChartHeight);
        auto* layout = new QVBoxLayout(this);
        const int p = static_cast<int>(kPadding);
        layout->setContentsMargins(p, p, p, p);
        layout->setSpacing(static_cast<int>(kSpacing));
        layout->addWidget(row(8, {title, nullptr, value}));
        layout->addWidget(chart);
    }

protected:
    // With a translucent background only this rounded surface2 shape is painted; the title, value
    // and chart draw over it inside the 10 px padding.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), kRadius), qcolor(T::surface2));
    }
};

}  // namespace

LiveTelemetryChartsSection::LiveTelemetryChartsSection(StudioScreenModel& model, QWidget* parent)
    : ModelCard(model, 13, 12, parent) {
    // Builds the content once at construction, so the header and, if the stored flag is set, the
    // tiles exist before the card is first shown.
    refresh();
}

// Takes a copy of the configuration because setConfig takes the whole value; only
// showLiveSparklines differs from the current one.
void LiveTelemetryChartsSection::toggleExpanded() {
    HiveloConfiguration config = model().config();
    config.showLiveSparklines = !config.showLiveSparklines;
    model().setConfig(std::move(config));
}

QWidget* LiveTelemetryChartsSection::buildContent() {
    // The flag is read once so the header's chevron and the presence of the grid always agree
    // within one build.
    const bool expanded = model().config().showLiveSparklines;
    auto* button = new DisclosureButton(
        expanded, ui::text(model().text("Live Telemetry Charts (RAM · Swap · Thrashing I/O)",
                                        "Canlı Telemetri Grafikleri (RAM · Swap · Çırpınma I/O)")));
    button->setObjectName(QStringLiteral("disclosureButton"));
    connect(button, &QAbstractButton::clicked, this, &LiveTelemetryChartsSection::toggleExpanded);
    toggle_ = button;
    auto* count =
        new SymbolText({}, sampleCountText(model().history().size(), model().language()),
                       ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    count->setObjectName(QStringLiteral("sampleCount"));
    auto* header = row(10, {button, nullptr, count});
    // Cleared before the collapsed return so tileGrid reports none while collapsed and never a
    // grid left from an earlier expanded build.
    grid_ = nullptr;
    if (!expanded) return column(0, {header});

    grid_ = AdaptiveGrid::adaptive(kTileMinWidth, kTileSpacing, kTileSpacing, Qt::AlignVCenter);
    // One LiveTile per tile the figures produce from the latest snapshot and the sampled history,
    // in that order; the adaptive grid fits as many 270 px columns as the width allows.
    for (const auto& tile : liveChartTiles(model().snapshot(), model().history(), model().language()))
        grid_->addCell(new LiveTile(tile));
    return column(12, {header, grid_});
}

}  // namespace hivelo

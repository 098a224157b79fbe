/*
 * Builds the collapsible live charts section: a header count of history samples and an adaptive
 * grid of three LiveTile widgets, each holding a title, a coloured current value and a
 * RAMSparklineView. The constructor creates the three tiles once and hands the count and grid to
 * CollapsibleCard::setUp. After that, refreshHeader rewrites the sample count, and refreshBody
 * asks liveChartTiles for figures built from the model's snapshot, history and language. It pushes
 * each figure into the tile at the same index, and tiles are never added or removed after
 * construction.
 */
#include "Hivelo/Screens/Overview/LiveTelemetryChartsSection.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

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

}  // namespace

// One tile: title and current value over the chart, on a surface2 rounded rectangle.
class LiveTile final : public QWidget {
public:
    // Padding and spacing are cast to int for the layout, so 10 and 6 become whole pixels; the
    // radius stays fractional for the painted path.
    static constexpr double kPadding = 10, kSpacing = 6, kRadius = 9;

    LiveTile() {
        setAttribute(Qt::WA_TranslucentBackground);
        title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
        title_->setElides(true);
        value_ = new SymbolText({}, {}, ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
        value_->setObjectName(QStringLiteral("tileValue"));
        // The chart starts empty with a maximum of 1; set replaces its values, maximum and colour
        // on each refresh. Its height is the section's kChartHeight, so all three tiles chart at
        // the same height.
        chart_ = new RAMSparklineView({}, 1, {}, LiveTelemetryChartsSection::kChartHeight);
        auto* layout = new QVBoxLayout(this);
        const int p = static_cast<int>(kPadding);
        layout->setContentsMargins(p, p, p, p);
        layout->setSpacing(static_cast<int>(kSpacing));
        layout->addWidget(row(8, {title_, nullptr, value_}));
        layout->addWidget(chart_);
    }

    void set(const LiveChartTile& tile) {
        const QString name = ui::text(tile.title + " " + tile.valueText);
        // The accessible name joins title and value with a space, for example "RAM 12 GB". It is
        // set only when it differs, so an unchanged refresh leaves it alone.
        if (accessibleName() != name) setAccessibleName(name);
        title_->setText(tile.title);
        value_->setText(tile.valueText);
        value_->setColor(qcolor(tile.color));
        chart_->setValues(tile.values, tile.maxValue, tile.color);
    }

protected:
    // The tile is translucent (set in the constructor), so this surface2 fill in a continuous
    // rounded rectangle is its only background; antialiasing smooths the curved corners.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), kRadius), qcolor(T::surface2));
    }

private:
    SymbolText* title_;
    SymbolText* value_;
    RAMSparklineView* chart_;
};

// The section's open state is bound to the configuration's showLiveSparklines.
LiveTelemetryChartsSection::LiveTelemetryChartsSection(StudioScreenModel& model, QWidget* parent)
    : CollapsibleCard(model, &HiveloConfiguration::showLiveSparklines, "chart.xyaxis.line", parent, false) {
    count_ = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                            qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("sampleCount"));
    // An adaptive grid given the 270 minimum tile width and 12 spacing both across and down.
    grid_ = AdaptiveGrid::adaptive(kTileMinWidth, kTileSpacing, kTileSpacing, Qt::AlignVCenter);
    // Iterating by reference to a pointer lets the loop store each new tile straight into tiles_.
    for (auto*& tile : tiles_) {
        tile = new LiveTile;
        grid_->addCell(tile);
    }
    // The count goes into the header and the grid into the body.
    setUp(count_, {grid_});
}

std::string LiveTelemetryChartsSection::title() const {
    return model().text("Live Telemetry Charts (RAM · Swap · Thrashing I/O)",
                        "Canlı Telemetri Grafikleri (RAM · Swap · Çırpınma I/O)");
}

void LiveTelemetryChartsSection::refreshHeader() {
    // Shows how many samples the model's history holds, worded for the current language.
    count_->setText(sampleCountText(model().history().size(), model().language()));
}

void LiveTelemetryChartsSection::refreshBody() {
    const auto tiles = liveChartTiles(model().snapshot(), model().history(), model().language());
    // The loop runs over the returned figures and indexes tiles_ by position, so liveChartTiles
    // must return at most three. If it returns fewer, the remaining tiles keep their previous
    // figures.
    for (std::size_t i = 0; i < tiles.size(); ++i) tiles_[i]->set(tiles[i]);
}

}  // namespace hivelo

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

// One tile: title and current value over the chart, on a surface2 rounded rectangle.
class LiveTile final : public QWidget {
public:
    static constexpr double kPadding = 10, kSpacing = 6, kRadius = 9;

    explicit LiveTile(const LiveChartTile& tile) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(ui::text(tile.title + " " + tile.valueText));
        auto* title = new SymbolText({}, tile.title, ui::font(QuilTextStyle::caption, QuilFontWeight::bold),
                                     qcolor(T::textSecondary));
        title->setElides(true);
        auto* value = new SymbolText(
            {}, tile.valueText, ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(tile.color));
        value->setObjectName(QStringLiteral("tileValue"));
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
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), kRadius), qcolor(T::surface2));
    }
};

}  // namespace

LiveTelemetryChartsSection::LiveTelemetryChartsSection(StudioScreenModel& model, QWidget* parent)
    : CollapsibleCard(model, &HiveloConfiguration::showLiveSparklines, "chart.xyaxis.line", parent, false) {
    refresh();
}

std::string LiveTelemetryChartsSection::title() const {
    return model().text("Live Telemetry Charts (RAM · Swap · Thrashing I/O)",
                        "Canlı Telemetri Grafikleri (RAM · Swap · Çırpınma I/O)");
}

QWidget* LiveTelemetryChartsSection::headerTrailing() {
    grid_ = nullptr;
    auto* count =
        new SymbolText({}, sampleCountText(model().history().size(), model().language()),
                       ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    count->setObjectName(QStringLiteral("sampleCount"));
    return count;
}

std::vector<QWidget*> LiveTelemetryChartsSection::body() {
    grid_ = AdaptiveGrid::adaptive(kTileMinWidth, kTileSpacing, kTileSpacing, Qt::AlignVCenter);
    for (const auto& tile : liveChartTiles(model().snapshot(), model().history(), model().language()))
        grid_->addCell(new LiveTile(tile));
    return {grid_};
}

}  // namespace hivelo

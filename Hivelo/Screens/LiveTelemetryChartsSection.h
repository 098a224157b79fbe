#pragma once
// The overview's collapsible live charts: a header that opens and closes the section (kept in
// the configuration's showLiveSparklines, so it survives a restart) and, while open, three tiles
// charting physical memory use, swap in use and swap traffic over the sampled history.
#include "Hivelo/Screens/OverviewCardParts.h"

class QAbstractButton;

namespace hivelo {

class LiveTelemetryChartsSection final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kTileMinWidth = 270, kTileSpacing = 12, kChartHeight = 68;

    explicit LiveTelemetryChartsSection(StudioScreenModel& model, QWidget* parent = nullptr);

    // The header's button, which inverts showLiveSparklines.
    QAbstractButton* toggleButton() const { return toggle_; }
    // The tiles' grid; none while collapsed.
    AdaptiveGrid* tileGrid() const { return grid_; }

    // Inverts showLiveSparklines and hands the whole configuration back to the model.
    void toggleExpanded();

protected:
    QWidget* buildContent() override;

private:
    QAbstractButton* toggle_ = nullptr;
    AdaptiveGrid* grid_ = nullptr;
};

}  // namespace hivelo

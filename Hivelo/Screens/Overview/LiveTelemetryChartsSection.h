#pragma once
// The overview's collapsible live charts: a header that opens and closes the section (kept in
// the configuration's showLiveSparklines, so it survives a restart) and, while open, three tiles
// charting physical memory use, swap in use and swap traffic over the sampled history.
#include "Hivelo/Screens/Shared/OverviewActionParts.h"

#include <array>

namespace hivelo {

class LiveTile;

class LiveTelemetryChartsSection final : public CollapsibleCard {
    Q_OBJECT
public:
    static constexpr double kTileMinWidth = 270, kTileSpacing = 12, kChartHeight = 68;

    explicit LiveTelemetryChartsSection(StudioScreenModel& model, QWidget* parent = nullptr);

    // The tiles' grid; hidden while collapsed.
    AdaptiveGrid* tileGrid() const { return grid_; }

protected:
    std::string title() const override;
    void refreshHeader() override;
    void refreshBody() override;

private:
    SymbolText* count_;
    AdaptiveGrid* grid_;
    std::array<LiveTile*, 3> tiles_{};
};

}  // namespace hivelo

#pragma once
// The studio's first tab, Memory & Swap Live: one scrolling column of the overview's cards, in
// order: advice, alerts (while there are any), physical memory and swap side by side or stacked,
// the hardware forensics, local-AI fit and snapshot diff cards, heavy workloads (while there are
// any), the live charts, and the swap files and paging cards side by side or stacked.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QScrollArea>

namespace hivelo {

class ActiveAlertsCard;
class HeavyWorkloadsCard;

class OverviewMemoryView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kInset = 20, kSpacing = 16;
    static constexpr double kMemoryGridMinWidth = 380, kPagingGridMinWidth = 340, kGridSpacing = 14;

    explicit OverviewMemoryView(StudioScreenModel& model, QWidget* parent = nullptr);

    // The scrolled column.
    QWidget* column() const { return column_; }
    // The column's items top to bottom; the alerts and workloads cards are hidden while their
    // lists are empty.
    const std::vector<QWidget*>& items() const { return items_; }
    ActiveAlertsCard* alertsCard() const { return alerts_; }
    HeavyWorkloadsCard* workloadsCard() const { return workloads_; }
    AdaptiveGrid* memoryGrid() const { return memoryGrid_; }
    AdaptiveGrid* pagingGrid() const { return pagingGrid_; }

private:
    void updateVisibility();

    StudioScreenModel& model_;
    QWidget* column_ = nullptr;
    std::vector<QWidget*> items_;
    ActiveAlertsCard* alerts_ = nullptr;
    HeavyWorkloadsCard* workloads_ = nullptr;
    AdaptiveGrid* memoryGrid_ = nullptr;
    AdaptiveGrid* pagingGrid_ = nullptr;
};

}  // namespace hivelo

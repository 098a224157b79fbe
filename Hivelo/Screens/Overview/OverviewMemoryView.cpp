/*
 * Builds the Memory & Swap tab as a scroll area that holds one column of cards, all bound to the
 * shared screen model. The memory pair and the paging pair each sit in a two-card adaptive grid,
 * and a model binding keeps the alerts and workloads cards hidden while their lists are empty.
 */
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"

#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"
#include "Hivelo/Screens/Overview/AppleSiliconForensicsCard.h"
#include "Hivelo/Screens/Overview/LiveTelemetryChartsSection.h"
#include "Hivelo/Screens/Overview/LocalAIFitCard.h"
#include "Hivelo/Screens/Overview/MemoryAndSwapCards.h"
#include "Hivelo/Screens/Overview/MemorySnapshotDiffCard.h"
#include "Hivelo/Screens/Overview/SwapFilesAndPagingCards.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QVBoxLayout>

namespace hivelo {

OverviewMemoryView::OverviewMemoryView(StudioScreenModel& model, QWidget* parent)
    : QScrollArea(parent), model_(model) {
    // This must run before any card is added. It provides column_ and the layout the cards go
    // into, and column_ is what setScrolledContent hands to the scroll area at the end.
    QVBoxLayout* layout = setUpTabColumn(this, column_, kInset, kSpacing);

    // These two cards are kept as members because updateVisibility shows or hides them after
    // construction.
    alerts_ = new ActiveAlertsCard(model_);
    workloads_ = new HeavyWorkloadsCard(model_);
    memoryGrid_ = AdaptiveGrid::adaptive(kMemoryGridMinWidth, kGridSpacing, kGridSpacing, Qt::AlignVCenter);
    memoryGrid_->addCell(new PhysicalMemoryCard(model_));
    memoryGrid_->addCell(new SwapEngineCard(model_));
    pagingGrid_ = AdaptiveGrid::adaptive(kPagingGridMinWidth, kGridSpacing, kGridSpacing, Qt::AlignTop);
    pagingGrid_->addCell(new SwapFilesMapCard(model_));
    pagingGrid_->addCell(new PagingHeadroomCard(model_));
    // Two cards each: on a wide window they share the row rather than leave a column empty.
    memoryGrid_->setFillsWidth(true);
    pagingGrid_->setFillsWidth(true);

    items_ = {
        new AdvisorBanner(model_),
        alerts_,
        memoryGrid_,
        new AppleSiliconForensicsCard(model_),
        new LocalAIFitCard(model_),
        new MemorySnapshotDiffCard(model_),
        workloads_,
        new LiveTelemetryChartsSection(model_),
        pagingGrid_,
    };
    for (auto* item : items_) layout->addWidget(item);
    // The trailing stretch keeps the cards packed at the top when they are shorter than the
    // viewport.
    layout->addStretch(1);
    quil::ui::setScrolledContent(this, column_);

    bindToModel(model_, this, [this] { updateVisibility(); });
}

void OverviewMemoryView::updateVisibility() {
    // Each card shows only while its model list has at least one entry.
    setShown(alerts_, !model_.activeAlerts().empty());
    setShown(workloads_, !model_.workloadInsights().empty());
}

}  // namespace hivelo

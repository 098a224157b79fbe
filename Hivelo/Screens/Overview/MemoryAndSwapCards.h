#pragma once
// The overview's first pair of cards: physical memory (pressure, ring gauge, segmented bar and
// legend pills) and swap (encryption badge, ring gauge of swap use and four detail rows). Both
// draw only from the latest sample.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

namespace hivelo {

class MetricLegendPill;
class RAMRingGauge;
class SegmentedRAMBar;

class PhysicalMemoryCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kGaugeSize = 106, kGaugeLineWidth = 10;

    explicit PhysicalMemoryCard(StudioScreenModel& model, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    SymbolText* title_;
    SymbolText* usage_;
    CapsuleBadge* pressure_;
    RAMRingGauge* gauge_;
    SegmentedRAMBar* bar_;
    MetricLegendPill* app_;
    MetricLegendPill* wired_;
    MetricLegendPill* compressed_;
    MetricLegendPill* cached_;
};

class SwapEngineCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kGaugeSize = 106, kGaugeLineWidth = 10;

    explicit SwapEngineCard(StudioScreenModel& model, QWidget* parent = nullptr);

protected:
    void refresh() override;

private:
    SymbolText* title_;
    SymbolText* committed_;
    CapsuleBadge* encryption_;
    RAMRingGauge* gauge_;
    DetailRow* allocated_;
    DetailRow* used_;
    DetailRow* files_;
    DetailRow* growth_;
};

}  // namespace hivelo

#pragma once
// The overview's first pair of cards: physical memory (pressure, ring gauge, segmented bar and
// legend pills) and swap (encryption badge, ring gauge of swap use and four detail rows). Both
// draw only from the latest sample.
#include "Hivelo/Screens/OverviewCardParts.h"

namespace hivelo {

class PhysicalMemoryCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kGaugeSize = 106, kGaugeLineWidth = 10;

    explicit PhysicalMemoryCard(StudioScreenModel& model, QWidget* parent = nullptr);

protected:
    QWidget* buildContent() override;
};

class SwapEngineCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kGaugeSize = 106, kGaugeLineWidth = 10;

    explicit SwapEngineCard(StudioScreenModel& model, QWidget* parent = nullptr);

protected:
    QWidget* buildContent() override;
};

}  // namespace hivelo

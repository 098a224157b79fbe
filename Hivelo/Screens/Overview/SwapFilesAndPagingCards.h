#pragma once
// The overview's last pair of cards: a tile per swap area of the kernel (or a sentence when
// there is none), and the paging rates, compressor count and free space of the swap volume with
// a warning while that space is below the recommended minimum.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

namespace hivelo {

class SwapFilesMapCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    static constexpr double kTileMinWidth = 118, kTileSpacing = 8;

    explicit SwapFilesMapCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // The tiles' grid; none when there are no swap areas.
    AdaptiveGrid* tileGrid() const { return grid_; }

protected:
    QWidget* buildContent() override;

private:
    AdaptiveGrid* grid_ = nullptr;
};

class PagingHeadroomCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    explicit PagingHeadroomCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // The low-headroom warning; none while the free space suffices.
    QWidget* warningRow() const { return warning_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* warning_ = nullptr;
};

}  // namespace hivelo

#pragma once
// The overview's last pair of cards: a tile per swap area of the kernel (or a sentence when
// there is none), and the paging rates, compressor count and free space of the swap volume with
// a warning while that space is below the recommended minimum.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <memory>

class QLabel;

namespace hivelo {

class SwapFileTile;

class SwapFilesMapCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kTileMinWidth = 118, kTileSpacing = 8;

    explicit SwapFilesMapCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~SwapFilesMapCard() override;

    // The tiles' grid, one tile per swap area (by its path); hidden when there are none, and the
    // sentence shows instead.
    AdaptiveGrid* tileGrid() const { return grid_; }
    QLabel* emptySentence() const { return empty_; }

protected:
    void refresh() override;

private:
    SymbolText* title_;
    SymbolText* count_;
    AdaptiveGrid* grid_;
    QLabel* empty_;
    std::unique_ptr<KeyedRows<std::string, SwapFileTile, AdaptiveGrid>> tiles_;
};

class PagingHeadroomCard final : public ModelCard {
    Q_OBJECT
public:
    explicit PagingHeadroomCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // The low-headroom warning; hidden while the free space suffices.
    QWidget* warningRow() const { return warning_; }

protected:
    void refresh() override;

private:
    SymbolText* title_;
    DetailRow* pageIns_;
    DetailRow* pageOuts_;
    DetailRow* swapOut_;
    DetailRow* compressions_;
    DetailRow* available_;
    DetailRow* reserve_;
    QWidget* warning_;
    QLabel* warningText_;
};

}  // namespace hivelo

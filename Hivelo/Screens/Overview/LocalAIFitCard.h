#pragma once
// The overview's collapsible local-AI fit card: which sizes of local language model fit into
// memory now, after a one-click preparation, or only with a raised memory limit; the preparation
// button and, where the engine recommends one (never on Linux), the limit command to copy. Its
// figures are named for the GPU when the report has one, for RAM otherwise. Whether it is open
// is kept in the configuration (closed by default).
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"

#include <array>
#include <memory>

namespace hivelo {

class TierTile;

class LocalAIFitCard final : public CollapsibleCard {
    Q_OBJECT
public:
    static constexpr double kTierMinWidth = 148, kTierSpacing = 8;

    explicit LocalAIFitCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~LocalAIFitCard() override;

    QAbstractButton* prepButton() const;
    // The best-fit pill; hidden when no tier fits now or after preparation.
    CapsuleBadge* bestFitPill() const { return pill_; }
    // The tier tiles' grid, one tile per evaluation (by its id); hidden with the body.
    AdaptiveGrid* tierGrid() const { return grid_; }
    // The tiles' panels, in the report's order.
    std::vector<FilledPanel*> tierPanels() const;
    // The wired-limit strip's Copy button; hidden without a recommended command.
    QAbstractButton* copyButton() const;

protected:
    std::string title() const override;
    void refreshHeader() override;
    void refreshBody() override;

private:
    struct SummaryTile {
        FilledPanel* tile = nullptr;
        SymbolText* title = nullptr;
        SymbolText* value = nullptr;
    };

    CapsuleBadge* pill_;
    quil::QuilButton* prep_;
    std::array<SummaryTile, 3> summary_;
    AdaptiveGrid* grid_;
    std::unique_ptr<KeyedRows<std::string, TierTile, AdaptiveGrid>> tiers_;
    FilledPanel* strip_;
    SymbolText* stripTitle_;
    SymbolText* command_;
    quil::QuilButton* copy_;
    std::string shownCommand_;
};

}  // namespace hivelo

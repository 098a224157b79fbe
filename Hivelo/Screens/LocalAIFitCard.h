#pragma once
// The overview's collapsible local-AI fit card: which sizes of local language model fit into
// memory now, after a one-click preparation, or only with a raised GPU wired limit; the
// preparation button and, where the engine recommends one, the limit command to copy. Whether it
// is open is kept in the configuration (closed by default).
#include "Hivelo/Screens/OverviewCardParts.h"

class QAbstractButton;

namespace hivelo {

class LocalAIFitCard final : public ModelCard {
    Q_OBJECT
public:
    static constexpr double kTierMinWidth = 148, kTierSpacing = 8;

    explicit LocalAIFitCard(StudioScreenModel& model, QWidget* parent = nullptr);

    QAbstractButton* toggleButton() const { return toggle_; }
    QAbstractButton* prepButton() const { return prep_; }
    // The best-fit pill; none when no tier fits now or after preparation.
    CapsuleBadge* bestFitPill() const { return pill_; }
    // The tier tiles' grid; none while collapsed.
    AdaptiveGrid* tierGrid() const { return grid_; }
    // The wired-limit strip's Copy button; none without a recommended command or while collapsed.
    QAbstractButton* copyButton() const { return copy_; }

    // Inverts expandAIFitCard and hands the whole configuration back to the model.
    void toggleExpanded();

protected:
    QWidget* buildContent() override;

private:
    QAbstractButton* toggle_ = nullptr;
    QAbstractButton* prep_ = nullptr;
    CapsuleBadge* pill_ = nullptr;
    AdaptiveGrid* grid_ = nullptr;
    QAbstractButton* copy_ = nullptr;
};

}  // namespace hivelo

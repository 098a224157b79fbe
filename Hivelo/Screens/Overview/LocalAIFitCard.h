#pragma once
// The overview's collapsible local-AI fit card: which sizes of local language model fit into
// memory now, after a one-click preparation, or only with a raised GPU memory limit; the
// preparation button and, where the engine recommends one (only for a GPU whose reader reports a
// wired limit), the limit command to copy. Whether it is open is kept in the configuration
// (closed by default).
#include "Hivelo/Screens/Shared/OverviewActionParts.h"

namespace hivelo {

class LocalAIFitCard final : public CollapsibleCard {
    Q_OBJECT
public:
    static constexpr double kTierMinWidth = 148, kTierSpacing = 8;

    explicit LocalAIFitCard(StudioScreenModel& model, QWidget* parent = nullptr);

    QAbstractButton* prepButton() const { return prep_; }
    // The best-fit pill; none when no tier fits now or after preparation.
    CapsuleBadge* bestFitPill() const { return pill_; }
    // The tier tiles' grid; none while collapsed.
    AdaptiveGrid* tierGrid() const { return grid_; }
    // The wired-limit strip's Copy button; none without a recommended command or while collapsed.
    QAbstractButton* copyButton() const { return copy_; }

protected:
    std::string title() const override;
    QWidget* headerTrailing() override;
    std::vector<QWidget*> body() override;

private:
    QAbstractButton* prep_ = nullptr;
    CapsuleBadge* pill_ = nullptr;
    AdaptiveGrid* grid_ = nullptr;
    QAbstractButton* copy_ = nullptr;
};

}  // namespace hivelo

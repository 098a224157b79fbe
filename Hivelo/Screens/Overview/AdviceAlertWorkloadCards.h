#pragma once
// The overview's cards that carry advice and one-click actions: the advisor banner, the active
// memory alerts (the newest four, each dismissable, and Clear All) and the detected heavy
// workloads with one action button each. The tab decides when the last two are shown.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

class QAbstractButton;

namespace hivelo {

class AdvisorBanner final : public RebuiltModelCard {
    Q_OBJECT
public:
    explicit AdvisorBanner(StudioScreenModel& model, QWidget* parent = nullptr);

    // The advice's action button; none for an advice without action.
    QAbstractButton* actionButton() const { return action_; }
    // The reclaimable chip; none at 150 MB or less.
    CapsuleBadge* chip() const { return chip_; }

protected:
    QWidget* buildContent() override;

private:
    QAbstractButton* action_ = nullptr;
    CapsuleBadge* chip_ = nullptr;
};

class ActiveAlertsCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    explicit ActiveAlertsCard(StudioScreenModel& model, QWidget* parent = nullptr);

    QAbstractButton* clearAllButton() const { return clearAll_; }
    // One close button per alert row shown, in row order.
    const std::vector<QAbstractButton*>& dismissButtons() const { return dismiss_; }

protected:
    QWidget* buildContent() override;

private:
    QAbstractButton* clearAll_ = nullptr;
    std::vector<QAbstractButton*> dismiss_;
};

class HeavyWorkloadsCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    explicit HeavyWorkloadsCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // One action button per insight, in list order.
    const std::vector<QAbstractButton*>& actionButtons() const { return actions_; }

protected:
    QWidget* buildContent() override;

private:
    std::vector<QAbstractButton*> actions_;
};

}  // namespace hivelo

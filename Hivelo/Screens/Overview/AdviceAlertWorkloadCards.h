#pragma once
// The overview's cards that carry advice and one-click actions: the advisor banner, the active
// memory alerts (the newest four, each dismissable, and Clear All) and the detected heavy
// workloads with one action button each. The tab decides when the last two are shown.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <memory>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quil {
class QuilButton;
}

namespace hivelo {

class AdvisorBanner final : public ModelCard {
    Q_OBJECT
public:
    explicit AdvisorBanner(StudioScreenModel& model, QWidget* parent = nullptr);

    // The advice's action button; hidden for an advice without action.
    QAbstractButton* actionButton() const;
    // The reclaimable chip; hidden at 150 MB or less.
    CapsuleBadge* chip() const { return chip_; }

protected:
    void refresh() override;

private:
    SymbolText* icon_;
    SymbolText* title_;
    CapsuleBadge* chip_;
    QLabel* detail_;
    quil::QuilButton* action_;
};

class AlertRow;

class ActiveAlertsCard final : public ModelCard {
    Q_OBJECT
public:
    explicit ActiveAlertsCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~ActiveAlertsCard() override;

    QAbstractButton* clearAllButton() const;
    // One close button per alert row shown, in row order.
    std::vector<QAbstractButton*> dismissButtons() const;

protected:
    void refresh() override;

private:
    SymbolText* title_;
    quil::QuilButton* clearAll_;
    std::unique_ptr<KeyedRows<std::string, AlertRow>> rows_;
};

class WorkloadRow;

class HeavyWorkloadsCard final : public ModelCard {
    Q_OBJECT
public:
    explicit HeavyWorkloadsCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~HeavyWorkloadsCard() override;

    // One action button per insight, in list order.
    std::vector<QAbstractButton*> actionButtons() const;

protected:
    void refresh() override;

private:
    SymbolText* title_;
    SymbolText* count_;
    std::unique_ptr<KeyedRows<std::string, WorkloadRow>> rows_;
};

}  // namespace hivelo

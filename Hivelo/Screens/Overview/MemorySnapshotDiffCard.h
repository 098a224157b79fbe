#pragma once
// The overview's snapshot diff card: without a baseline an invitation to take one; with one the
// four system deltas since, the applications that grew and shrank most, and buttons to copy the
// Markdown report, retake the baseline or clear it. The title and buttons share a row where it
// fits and stack otherwise.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

class QAbstractButton;

namespace hivelo {

class MemorySnapshotDiffCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    explicit MemorySnapshotDiffCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Present without a baseline only.
    QAbstractButton* takeBaselineButton() const { return take_; }
    // Present with a report only, in their order: Copy Markdown, Retake, clear.
    const std::vector<QAbstractButton*>& actionButtons() const { return actions_; }
    // The four delta chips' values, in order; empty without a report.
    const std::vector<SymbolText*>& deltaValues() const { return deltas_; }
    RowOrColumn* titleRow() const { return titleRow_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* emptyBaselineBar();
    QWidget* activeDiffBody(const MemoryDiffReport& report);

    QAbstractButton* take_ = nullptr;
    std::vector<QAbstractButton*> actions_;
    std::vector<SymbolText*> deltas_;
    RowOrColumn* titleRow_ = nullptr;
};

}  // namespace hivelo

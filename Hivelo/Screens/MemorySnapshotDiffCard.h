#pragma once
// The overview's snapshot diff card: without a baseline an invitation to take one; with one the
// four system deltas since, the applications that grew and shrank most, and buttons to copy the
// Markdown report, retake the baseline or clear it. The title and buttons share a row where it
// fits and stack otherwise.
#include "Hivelo/Screens/OverviewCardParts.h"

class QAbstractButton;

namespace hivelo {

// Two arrangements of the same two widgets: side by side (spacing 10, a gap of at least 8)
// where both fit the width, else stacked (spacing 8).
class FittingTitleRow final : public QWidget {
    Q_OBJECT
public:
    FittingTitleRow(QWidget* title, QWidget* trailing, QWidget* parent = nullptr);
    bool isStacked() const { return stacked_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fits(int width) const;

    QWidget* title_;
    QWidget* trailing_;
    bool stacked_ = false;
};

class MemorySnapshotDiffCard final : public ModelCard {
    Q_OBJECT
public:
    explicit MemorySnapshotDiffCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Present without a baseline only.
    QAbstractButton* takeBaselineButton() const { return take_; }
    // Present with a report only, in their order: Copy Markdown, Retake, clear.
    const std::vector<QAbstractButton*>& actionButtons() const { return actions_; }
    // The four delta chips' values, in order; empty without a report.
    const std::vector<SymbolText*>& deltaValues() const { return deltas_; }
    FittingTitleRow* titleRow() const { return titleRow_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* emptyBaselineBar();
    QWidget* activeDiffBody(const MemoryDiffReport& report);

    QAbstractButton* take_ = nullptr;
    std::vector<QAbstractButton*> actions_;
    std::vector<SymbolText*> deltas_;
    FittingTitleRow* titleRow_ = nullptr;
};

}  // namespace hivelo

#pragma once
// The overview's snapshot diff card: without a baseline an invitation to take one; with one the
// four system deltas since, the applications that grew and shrank most, and buttons to copy the
// Markdown report, retake the baseline or clear it. The title and buttons share a row where it
// fits and stack otherwise.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <array>
#include <memory>

class QAbstractButton;
class QLabel;

namespace quil {
class QuilButton;
}

namespace hivelo {

class FilledPanel;
class DiffRowLine;

class MemorySnapshotDiffCard final : public ModelCard {
    Q_OBJECT
public:
    explicit MemorySnapshotDiffCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~MemorySnapshotDiffCard() override;

    // Shown without a baseline only.
    QAbstractButton* takeBaselineButton() const;
    // Shown with a report only, in their order: Copy Markdown, Retake, clear.
    std::vector<QAbstractButton*> actionButtons() const;
    // The four delta chips' values, in order.
    std::vector<SymbolText*> deltaValues() const { return {deltas_.begin(), deltas_.end()}; }
    RowOrColumn* titleRow() const { return titleRow_; }

protected:
    void refresh() override;

private:
    // One list of applications: its panel in the grid, its title and its rows by id.
    struct DiffColumn {
        FilledPanel* panel = nullptr;
        SymbolText* title = nullptr;
        QColor tint;
        std::unique_ptr<KeyedRows<std::string, DiffRowLine>> rows;
    };

    QWidget* buildEmptyBaselineBar();
    QWidget* buildActiveDiffBody();
    void buildColumn(DiffColumn& column, const std::string& symbol, QColor tint);
    void refreshEmptyBaselineBar();
    void refreshActiveDiffBody(const MemoryDiffReport& report);
    void refreshColumn(DiffColumn& column, const std::string& title, const std::vector<AppMemoryDiffRow>& rows);

    QWidget* emptyBar_ = nullptr;
    SymbolText* emptyIcon_ = nullptr;
    SymbolText* emptyTitle_ = nullptr;
    QLabel* emptyDescription_ = nullptr;
    quil::QuilButton* take_ = nullptr;

    QWidget* active_ = nullptr;
    SymbolText* label_ = nullptr;
    SymbolText* status_ = nullptr;
    quil::QuilButton* copy_ = nullptr;
    quil::QuilButton* retake_ = nullptr;
    quil::QuilButton* clear_ = nullptr;
    RowOrColumn* titleRow_ = nullptr;
    std::array<SymbolText*, 4> chipTitles_{};
    std::array<SymbolText*, 4> deltas_{};
    QLabel* noChange_ = nullptr;
    AdaptiveGrid* columns_ = nullptr;
    DiffColumn growers_;
    DiffColumn shrinkers_;
};

}  // namespace hivelo

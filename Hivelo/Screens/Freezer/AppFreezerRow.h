#pragma once
// One row of the App Freezer: the group's identity, memory figures, badges and actions, and, when
// expanded, its processes with per-process freeze and thaw. The tab keeps a row while its group is
// listed; the row builds its widgets once and each change only sets their values, so a press, a
// hover or an open menu on it outlives the ticks.
#include "Hivelo/Screens/Freezer/AppFreezerListing.h"
#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace quil {
class QuilButton;
}

namespace hivelo {

class FilledPanel;
class PlainButton;

// One process of an expanded row, kept by pid.
class AppFreezerProcessLine final : public QWidget {
    Q_OBJECT
public:
    // `onMenu` opens the process context menu at a global position.
    AppFreezerProcessLine(StudioScreenModel& model, std::function<void(const ProcessMemoryRow&, QPoint)> onMenu,
                          QWidget* parent = nullptr);
    // Shows the process as a line of `group`.
    void setProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group);
    const ProcessMemoryRow& process() const { return process_; }

private:
    StudioScreenModel& model_;
    ProcessMemoryRow process_;
    AppMemoryGroup group_;
    FilledPanel* panel_;
    SymbolText* pid_;
    SymbolText* name_;
    CapsuleBadge* stopped_;
    CapsuleBadge* tab_;
    SymbolText* cpu_;
    SymbolText* memory_;
    quil::QuilButton* action_;
};

class AppFreezerRow final : public QWidget {
    Q_OBJECT
public:
    // Widths shared with the tab's column header, so that figures line up under their headings.
    static constexpr int kMemoryWidth = 104, kRSSWidth = 74, kIdleWidth = 54, kActionsWidth = 188;
    static constexpr int kHPad = 14, kVPad = 9, kSpacing = 10;

    // `barRoom`: the width of the list's scroll bar, which lies over the row's right edge. The tint
    // runs under it to the card's edge; the content keeps clear of it, under its column headers.
    AppFreezerRow(StudioScreenModel& model, AppFreezerFilterState& filter, int barRoom = 0, QWidget* parent = nullptr);
    ~AppFreezerRow() override;

    // Shows the group with the model's current trends, budgets and language.
    void setGroup(const AppMemoryGroup& group, bool showRSS);
    const AppMemoryGroup& group() const { return group_; }
    bool showsRSS() const { return showRSS_; }
    // The line of a process of the expanded list; null while collapsed or for another pid.
    AppFreezerProcessLine* processLine(std::int32_t pid) const;

    // The context menus with their actions wired, not opened.
    QMenu* buildGroupMenu(QWidget* parent = nullptr);
    QMenu* buildProcessMenu(const ProcessMemoryRow& process, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void perform(AppFreezerMenuItem::Action action, const AppMemoryGroup& group, const ProcessMemoryRow* process);
    QMenu* menuOf(const std::vector<AppFreezerMenuItem>& items, const ProcessMemoryRow* process, QWidget* parent);

    StudioScreenModel& model_;
    AppFreezerFilterState& filter_;
    AppMemoryGroup group_;
    bool showRSS_ = false;
    // What the background is tinted in: none while not frozen.
    std::optional<QColor> tint_;
    // The path whose icon is shown (none stands for the executable's); unset before the first.
    std::optional<std::optional<std::string>> iconPath_;

    PlainButton* chevron_;
    QWidget* noChevron_;
    QLabel* icon_;
    SymbolText* name_;
    CapsuleBadge* processCount_;
    std::array<CapsuleBadge*, 10> badges_{};
    SymbolText* bundle_;
    SymbolText* cpu_;
    SymbolText* peak_;
    SymbolText* memory_;
    QWidget* reclaimedLine_;
    SymbolText* reclaimed_;
    QWidget* growthLine_;
    SymbolText* growth_;
    QWidget* rssCell_;
    SymbolText* rss_;
    SymbolText* idle_;
    quil::QuilButton* inspect_;
    quil::QuilButton* protect_;
    quil::QuilButton* thaw_;
    quil::QuilButton* freeze_;
    SymbolText* actionText_;
    QWidget* processList_;
    std::unique_ptr<KeyedRows<std::int32_t, AppFreezerProcessLine>> processLines_;
};

}  // namespace hivelo

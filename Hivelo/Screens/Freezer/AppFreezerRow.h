#pragma once
// One row of the App Freezer: the group's identity, memory figures, badges and actions, and, when
// expanded, its processes with per-process freeze and thaw. The row is kept by the tab while its
// group is listed and is only rebuilt when something it draws has changed.
#include "Hivelo/Screens/Freezer/AppFreezerListing.h"
#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <optional>

class QMenu;

namespace hivelo {

class AppFreezerRow final : public QWidget {
    Q_OBJECT
public:
    // Widths shared with the tab's column header, so that figures line up under their headings.
    static constexpr int kMemoryWidth = 104, kRSSWidth = 74, kIdleWidth = 54, kActionsWidth = 188;
    static constexpr int kHPad = 14, kVPad = 9, kSpacing = 10;

    AppFreezerRow(StudioScreenModel& model, AppFreezerFilterState& filter, QWidget* parent = nullptr);

    // Shows the group with the model's current trends, budgets and language.
    void setGroup(const AppMemoryGroup& group, bool showRSS);
    const AppMemoryGroup& group() const { return group_; }
    bool showsRSS() const { return showRSS_; }
    // How many times the content was built: a tick that changes nothing the row draws builds nothing.
    int buildCount() const { return buildCount_; }

    // The context menus with their actions wired, not opened.
    QMenu* buildGroupMenu(QWidget* parent = nullptr);
    QMenu* buildProcessMenu(const ProcessMemoryRow& process, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Drawn {
        AppMemoryGroup group;
        bool showRSS = false;
        std::optional<AppMemoryTrend> trend;
        bool overBudget = false;
        bool expanded = false;
        quil::QuilLanguage language = quil::QuilLanguage::en;
        quil::QuilProductPalette palette{};
        bool operator==(const Drawn&) const = default;
    };

    void rebuild();
    QWidget* mainLine();
    QWidget* processLine(const ProcessMemoryRow& process);
    void perform(AppFreezerMenuItem::Action action, const AppMemoryGroup& group, const ProcessMemoryRow* process);
    QMenu* menuOf(const std::vector<AppFreezerMenuItem>& items, const ProcessMemoryRow* process, QWidget* parent);

    StudioScreenModel& model_;
    AppFreezerFilterState& filter_;
    AppMemoryGroup group_;
    bool showRSS_ = false;
    std::optional<Drawn> drawn_;
    int buildCount_ = 0;
    QWidget* content_ = nullptr;
};

}  // namespace hivelo

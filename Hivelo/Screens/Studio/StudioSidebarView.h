#pragma once
// The studio window's left column: the five tab rows (a row sets the selected tab; the App Freezer
// row counts frozen applications, the Disk Lab row pools and mounted disks), a flexible gap, the
// "Frozen Guard" card (frozen applications, freed memory, the auto-thaw state, thaw-all) and the
// machine card (chip, page size and swap areas, health score, own footprint, suspected leaks, and
// a button per sibling with its live-status dot).
//
// It takes the width its parent gives it and the full height, on a clear background. Where that
// height holds the rows and the cards, the gap between them takes the rest; where it does not,
// the column keeps every row and card at the height it needs and scrolls, by the wheel or a slim
// bar that floats in the right padding, so the rows and cards keep their width whether or not it
// shows. Its widgets live as long as the view; a published change only sets their values
// (ModelBinding.h).
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QScrollBar;

namespace quil {
class QuilButton;
class QuilGlassCard;
}  // namespace quil

namespace hivelo {

class SidebarNavButton;
class SiblingButton;
class StatusDot;
class SymbolText;

class StudioSidebarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 232, kNarrowWidth = 196;

    StudioSidebarView(StudioScreenModel& model, QWidget* parent = nullptr);

    // Reads the model again now.
    void refresh();

    // In tab order.
    const std::array<SidebarNavButton*, 5>& navButtons() const { return nav_; }

    quil::QuilGlassCard* frozenGuardCard() const { return frozenCard_; }
    QLabel* frozenGuardTitle() const { return frozenTitle_; }
    StatusDot* frozenGuardDot() const { return frozenDot_; }
    QLabel* frozenCountText() const { return frozenCount_; }
    // Hidden unless more than the threshold was freed.
    QLabel* reclaimedText() const { return reclaimed_; }
    QLabel* focusHintText() const { return focusHint_; }
    // Hidden while nothing is frozen.
    quil::QuilButton* thawAllButton() const { return thawAll_; }

    quil::QuilGlassCard* machineCard() const { return machineCard_; }
    SymbolText* chipText() const;
    QLabel* pageText() const { return page_; }
    QLabel* healthText() const { return health_; }
    // Hidden without a footprint.
    QLabel* selfFootprintText() const { return self_; }
    // Hidden without suspected leaks.
    QLabel* leakText() const { return leaks_; }
    SiblingButton* varnokButton() const { return varnok_; }
    SiblingButton* telmarButton() const { return telmar_; }

    // The rows, the gap and the cards, as tall as the area or as they need, whichever is more.
    QWidget* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The bar over the right padding; hidden while the column fits.
    QScrollBar* scrollBar() const { return bar_; }

    QSize sizeHint() const override;

    static constexpr int kPadding = 12;
    // Between the bar and the right edge, inside the padding.
    static constexpr int kBarInset = 2;

private:
    class ChipText;

    QWidget* buildFrozenGuard();
    QWidget* buildMachineCard();

    StudioScreenModel& model_;

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QScrollBar* bar_ = nullptr;

    std::array<SidebarNavButton*, 5> nav_{};
    quil::QuilGlassCard* frozenCard_ = nullptr;
    QLabel* frozenTitle_ = nullptr;
    StatusDot* frozenDot_ = nullptr;
    QLabel* frozenCount_ = nullptr;
    QLabel* reclaimed_ = nullptr;
    QLabel* focusHint_ = nullptr;
    quil::QuilButton* thawAll_ = nullptr;
    quil::QuilGlassCard* machineCard_ = nullptr;
    ChipText* chip_ = nullptr;
    QLabel* page_ = nullptr;
    QLabel* health_ = nullptr;
    QLabel* self_ = nullptr;
    QLabel* leaks_ = nullptr;
    SiblingButton* varnok_ = nullptr;
    SiblingButton* telmar_ = nullptr;
};

}  // namespace hivelo

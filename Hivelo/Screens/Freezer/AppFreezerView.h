#pragma once
// The App Freezer tab: the banner with the bulk freeze actions and the auto-thaw switch, the
// search, filter and sort row, and the list of application groups with its column header or,
// when no group passes the filters, the empty state. The tab owns the local filter state its rows
// read and change; the sort order and the user-apps filter live in the configuration. Its widgets
// are built once; a change of the model sets their values and adds or removes only the rows whose
// group came or went.
#include "Hivelo/Screens/Freezer/AppFreezerListing.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quil {
class QuilButton;
class QuilGlassCard;
}

namespace hivelo {

class AppFreezerListEntry;
class AppFreezerRow;
class GlassCheckBox;
class GlassSwitch;
class SymbolText;

// The sort picker: six equal segments in one capsule; a click selects a segment.
class AppFreezerSortPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 325, kHeight = 24;

    explicit AppFreezerSortPicker(QWidget* parent = nullptr);
    void setState(AppFreezerSortMode selected, quil::QuilLanguage language);
    AppFreezerSortMode selected() const { return selected_; }
    QRect segmentRect(AppFreezerSortMode mode) const;
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(hivelo::AppFreezerSortMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    AppFreezerSortMode selected_ = AppFreezerSortMode::memory;
    quil::QuilLanguage language_ = quil::QuilLanguage::en;
};

class AppFreezerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRSSMinimumListWidth = 760;
    static constexpr std::int64_t kIdleTabsMinimumMB = 150;
    static constexpr int kTopIdleLimit = 5, kAllIdleLimit = 30;

    explicit AppFreezerView(StudioScreenModel& model, QWidget* parent = nullptr);
    ~AppFreezerView() override;

    AppFreezerFilterState& filter() { return filter_; }
    // The groups listed now, in their order.
    const std::vector<AppMemoryGroup>& listedGroups() const { return listed_; }
    // The row of a listed group; null for a group not listed.
    AppFreezerRow* rowFor(const std::string& groupID) const;
    bool showsRSS() const { return showRSS_; }
    bool showsEmptyState() const;
    quil::QuilGlassCard* listCard() const { return listCard_; }
    // How many times the list was filtered and sorted.
    int listingCount() const { return listingCount_; }

    QScrollArea* listScrollArea() const { return scroll_; }

    // Filters, sorts and shows the list again now (a change of the model does so on the next pass).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBanner();
    QWidget* buildHeader();
    void updateBanner();
    void updateHeader();
    void updateFilterRow();
    void updateList();
    void updateRSSColumn();

    StudioScreenModel& model_;
    AppFreezerFilterState filter_;
    std::vector<AppMemoryGroup> listed_;
    bool showRSS_ = false;
    int listingCount_ = 0;

    SymbolText* bannerSymbol_ = nullptr;
    SymbolText* bannerTitle_ = nullptr;
    QLabel* bannerDescription_ = nullptr;
    SymbolText* autoThawTitle_ = nullptr;
    GlassSwitch* autoThaw_ = nullptr;
    QWidget* autoThawRow_ = nullptr;
    QWidget* bannerControls_ = nullptr;
    QWidget* bannerButtons_ = nullptr;
    quil::QuilButton* idleTabs_ = nullptr;
    quil::QuilButton* topIdle_ = nullptr;
    quil::QuilButton* allIdle_ = nullptr;
    quil::QuilButton* thawAll_ = nullptr;
    QLineEdit* search_ = nullptr;
    GlassCheckBox* userApps_ = nullptr;
    GlassCheckBox* frozenOnly_ = nullptr;
    GlassCheckBox* leaks_ = nullptr;
    AppFreezerSortPicker* sortPicker_ = nullptr;
    QWidget* refreshButton_ = nullptr;
    quil::QuilGlassCard* listCard_ = nullptr;
    SymbolText* headerApplication_ = nullptr;
    SymbolText* headerFootprint_ = nullptr;
    QWidget* headerRSS_ = nullptr;
    SymbolText* headerIdle_ = nullptr;
    SymbolText* headerActions_ = nullptr;
    QWidget* emptyState_ = nullptr;
    SymbolText* emptyText_ = nullptr;
    quil::QuilButton* resetButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, AppFreezerListEntry>> rows_;
};

}  // namespace hivelo

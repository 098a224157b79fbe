#pragma once
// The studio's Disk Pool & mmap Lab tab: one scrolling column of the sub-tab bar, the storage
// picker (on every sub-tab but the swap rescue) and the cards of the chosen sub-tab. The chosen
// sub-tab lives in the configuration. Every card is made once, with the tab; choosing a sub-tab
// shows its cards and hides the others.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/DiskLab/DiskLabStoragePickerCard.h"

#include <QScrollArea>

#include <array>
#include <vector>

namespace quil {
class QuilButton;
}

namespace hivelo {

class ActiveDiskPoolsCard;
class DiskLabArchitectureBanner;
class DiskLabBenchmarkCard;
class DiskPoolCreatorCard;
class RAMDiskCard;
class SwapHeadroomRescueCard;
class VirtualSparseDiskCard;

class DiskMemoryLabView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kInset = 20, kSpacing = 16, kSubTabSpacing = 8;

    DiskMemoryLabView(StudioScreenModel& model, QWidget* parent = nullptr);

    QWidget* column() const { return column_; }
    // The sub-tab the configuration names (an unknown name is the first).
    DiskLabSubTab subTab() const { return subTab_; }
    // In case order.
    const std::vector<quil::QuilButton*>& subTabButtons() const { return subTabButtons_; }
    // Hidden on the swap rescue.
    DiskLabStoragePickerCard* storagePicker() const { return storagePicker_; }
    // The cards of one sub-tab, top to bottom; shown only on it.
    QWidget* subTabPage(DiskLabSubTab tab) const { return pages_[static_cast<std::size_t>(tab)]; }
    // The virtual disks sub-tab's cards; the active pools card is hidden while it lists no pool.
    VirtualSparseDiskCard* sparseDisks() const { return sparseDisks_; }
    DiskPoolCreatorCard* poolCreator() const { return poolCreator_; }
    ActiveDiskPoolsCard* activePools() const { return activePools_; }
    RAMDiskCard* ramDisks() const { return ramDisks_; }
    // The benchmark sub-tab's cards and the swap rescue's one.
    DiskLabArchitectureBanner* architectureBanner() const { return banner_; }
    DiskLabBenchmarkCard* benchmark() const { return benchmark_; }
    SwapHeadroomRescueCard* swapRescue() const { return rescue_; }
    // The RAM disk card's range and shown size, from the last reading of the model.
    const ClampedSizeMB& ramDiskSize() const { return ramDiskSize_; }

private:
    void refresh();
    QWidget* subTabBar();
    quil::QuilButton* subTabButton(DiskLabSubTab tab, const std::string& symbol);
    void choose(DiskLabSubTab tab);

    StudioScreenModel& model_;
    QWidget* column_ = nullptr;
    DiskLabSubTab subTab_ = DiskLabSubTab::virtualDisks;
    std::vector<quil::QuilButton*> subTabButtons_;
    DiskLabStoragePickerCard* storagePicker_ = nullptr;
    std::array<QWidget*, kAllDiskLabSubTabs.size()> pages_{};
    VirtualSparseDiskCard* sparseDisks_ = nullptr;
    DiskPoolCreatorCard* poolCreator_ = nullptr;
    ActiveDiskPoolsCard* activePools_ = nullptr;
    RAMDiskCard* ramDisks_ = nullptr;
    DiskLabArchitectureBanner* banner_ = nullptr;
    DiskLabBenchmarkCard* benchmark_ = nullptr;
    SwapHeadroomRescueCard* rescue_ = nullptr;
    ClampedSizeMB ramDiskSize_;
};

}  // namespace hivelo

#pragma once
// The studio's Disk Pool & mmap Lab tab: one scrolling column of the sub-tab bar, the storage
// picker (on every sub-tab but the swap rescue) and the cards of the chosen sub-tab. The chosen
// sub-tab lives in the configuration; the tab keeps nothing of its own and is made afresh
// whenever it is shown.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/DiskLab/DiskLabStoragePickerCard.h"

#include <QScrollArea>

#include <vector>

namespace quil {
class QuilButton;
}

namespace hivelo {

class ActiveDiskPoolsCard;
class WidgetSlot;
class DiskPoolCreatorCard;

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
    // On the virtual disks sub-tab only; the active pools card is hidden while no pool is mapped.
    DiskPoolCreatorCard* poolCreator() const { return poolCreator_; }
    ActiveDiskPoolsCard* activePools() const { return activePools_; }
    // The RAM disk card's range and shown size, from the last reading of the model.
    const ClampedSizeMB& ramDiskSize() const { return ramDiskSize_; }

private:
    void sync();
    QWidget* subTabBar(const DynamicLimitsProfile& limits);
    quil::QuilButton* subTabButton(DiskLabSubTab tab, const std::string& symbol, const std::string& title);
    void choose(DiskLabSubTab tab);
    QWidget* subTabContent(DiskLabSubTab tab);
    void placeRAMDiskCard(const DynamicLimitsProfile& limits);

    StudioScreenModel& model_;
    bool syncPending_ = false;
    QWidget* column_ = nullptr;
    WidgetSlot* subTabBarSlot_ = nullptr;
    WidgetSlot* contentSlot_ = nullptr;
    DiskLabSubTab subTab_ = DiskLabSubTab::virtualDisks;
    std::vector<quil::QuilButton*> subTabButtons_;
    DiskLabStoragePickerCard* storagePicker_ = nullptr;
    DiskPoolCreatorCard* poolCreator_ = nullptr;
    ActiveDiskPoolsCard* activePools_ = nullptr;
    WidgetSlot* ramDiskSlot_ = nullptr;
    ClampedSizeMB ramDiskSize_;
};

}  // namespace hivelo

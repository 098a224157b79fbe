#pragma once
// The disk lab's RAM disk card: mounts a volatile tmpfs volume of a chosen name and size within a
// cap that follows free memory, and lists the RAM disks attached now, each with its pin for
// re-creation at launch, a reveal of its folder and Eject. Name and size live in the
// configuration; the tab hands the card the slider's upper bound and the clamped size it drew
// with (ramDiskMaxMB, ramDiskClampedMB).
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"

#include <QAbstractButton>

#include <vector>

class QLineEdit;

namespace quil {
class QuilButton;
}

namespace hivelo {

// One attached RAM disk: its identity line and the pin, reveal and eject buttons.
class RAMDiskRow final : public QWidget {
    Q_OBJECT
public:
    RAMDiskRow(StudioScreenModel& model, const MountedRAMDisk& disk, QWidget* parent = nullptr);
    const std::string& diskID() const { return diskID_; }
    quil::QuilButton* pinButton() const { return pin_; }
    quil::QuilButton* revealButton() const { return reveal_; }
    quil::QuilButton* ejectButton() const { return eject_; }
    MiddleElidedText* identityText() const { return identity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string diskID_;
    quil::QuilButton* pin_ = nullptr;
    quil::QuilButton* reveal_ = nullptr;
    quil::QuilButton* eject_ = nullptr;
    MiddleElidedText* identity_ = nullptr;
};

class RAMDiskControlsRow;

class RAMDiskCard final : public QWidget {
    Q_OBJECT
public:
    RAMDiskCard(StudioScreenModel& model, std::int64_t maxMB, std::int64_t clampedMB, QWidget* parent = nullptr);

    // The sizes of the tab's next draw. Between draws the card follows the stored size itself,
    // clamped the same way into the last upper bound.
    void setSizes(std::int64_t maxMB, std::int64_t clampedMB);
    // Reads the model again now.
    void sync();

    std::int64_t maxMB() const { return maxMB_; }
    double clampedMB() const { return clampedMB_; }
    QLineEdit* nameField() const { return nameField_; }
    DiskLabSlider* slider() const { return slider_; }
    const std::vector<quil::QuilButton*>& presetButtons() const { return presets_; }
    quil::QuilButton* mountButton() const { return mount_; }
    SymbolText* capText() const { return cap_; }
    // "2.00 GB".
    SymbolText* sizeLabel() const { return sizeLabel_; }
    const std::vector<RAMDiskRow*>& rows() const { return rows_; }
    bool isControlsStacked() const;

private:
    void storeSize(std::int64_t sizeMB);

    StudioScreenModel& model_;
    std::int64_t maxMB_;
    double clampedMB_;
    std::int64_t storedMBSeen_;
    bool syncPending_ = false;
    WidgetSlot* headerSlot_ = nullptr;
    WidgetSlot* descriptionSlot_ = nullptr;
    WidgetSlot* presetsSlot_ = nullptr;
    WidgetSlot* rowsSlot_ = nullptr;
    RAMDiskControlsRow* controls_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    DiskLabSlider* slider_ = nullptr;
    std::vector<quil::QuilButton*> presets_;
    quil::QuilButton* mount_ = nullptr;
    SymbolText* cap_ = nullptr;
    SymbolText* sizeLabel_ = nullptr;
    std::vector<RAMDiskRow*> rows_;
};

}  // namespace hivelo

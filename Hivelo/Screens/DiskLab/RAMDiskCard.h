#pragma once
// The disk lab's RAM disk card: mounts a volatile tmpfs volume of a chosen name and size within a
// cap that follows free memory, and lists the RAM disks attached now, each with its pin for
// re-creation at launch, a reveal of its folder and Eject; a row lives as long as its disk stays
// attached. Name and size live in the configuration; the tab hands the card the slider's upper
// bound and the clamped size it drew with (ramDiskMaxMB, ramDiskClampedMB).
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"

#include <QAbstractButton>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace quil {
class QuilButton;
class QuilFlowLayout;
}

namespace hivelo {

// One attached RAM disk: its identity line and the pin, reveal and eject buttons.
class RAMDiskRow final : public QWidget {
    Q_OBJECT
public:
    explicit RAMDiskRow(StudioScreenModel& model, QWidget* parent = nullptr);
    // Shows `disk` as the model has it now.
    void set(const MountedRAMDisk& disk);
    const std::string& diskID() const { return disk_.id; }
    quil::QuilButton* pinButton() const { return pin_; }
    quil::QuilButton* revealButton() const { return reveal_; }
    quil::QuilButton* ejectButton() const { return eject_; }
    MiddleElidedText* identityText() const { return identity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioScreenModel& model_;
    MountedRAMDisk disk_;
    quil::QuilButton* pin_ = nullptr;
    quil::QuilButton* reveal_ = nullptr;
    quil::QuilButton* eject_ = nullptr;
    MiddleElidedText* identity_ = nullptr;
};

class RAMDiskControlsRow;

class RAMDiskCard final : public ModelCard {
    Q_OBJECT
public:
    RAMDiskCard(StudioScreenModel& model, std::int64_t maxMB, std::int64_t clampedMB, QWidget* parent = nullptr);
    ~RAMDiskCard() override;

    // The sizes of the tab's next draw. Between draws the card follows the stored size itself,
    // clamped the same way into the last upper bound.
    void setSizes(std::int64_t maxMB, std::int64_t clampedMB);

    std::int64_t maxMB() const { return maxMB_; }
    double clampedMB() const { return clampedMB_; }
    QLineEdit* nameField() const { return nameField_; }
    DiskLabSlider* slider() const { return slider_; }
    std::vector<quil::QuilButton*> presetButtons() const;
    quil::QuilButton* mountButton() const { return mount_; }
    SymbolText* capText() const { return cap_; }
    // "2.00 GB".
    SymbolText* sizeLabel() const { return sizeLabel_; }
    std::vector<RAMDiskRow*> rows() const;
    bool isControlsStacked() const;

protected:
    void refresh() override;

private:
    void storeSize(std::int64_t sizeMB);

    std::int64_t maxMB_;
    double clampedMB_;
    std::int64_t storedMBSeen_;
    std::int64_t mountMB_ = 0;
    SymbolText* title_ = nullptr;
    SymbolText* cap_ = nullptr;
    QLabel* description_ = nullptr;
    QWidget* presetsHost_ = nullptr;
    std::unique_ptr<KeyedRows<std::int64_t, quil::QuilButton, quil::QuilFlowLayout>> presets_;
    RAMDiskControlsRow* controls_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    DiskLabSlider* slider_ = nullptr;
    quil::QuilButton* mount_ = nullptr;
    SymbolText* sizeLabel_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, RAMDiskRow>> rows_;
};

}  // namespace hivelo

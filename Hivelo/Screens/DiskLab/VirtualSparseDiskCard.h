#pragma once
// The disk lab's card of sparse virtual disks: a form that creates a disk image of a chosen name
// and size in the storage folder and attaches it under the volumes root, and one row per disk the
// storage engine knows, with its auto-mount pin, a reveal of its mounted folder, Compact,
// Mount/Eject and a move to the Trash; a row lives as long as its disk stays listed. The name and
// size live in the configuration; the card keeps nothing of its own.
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"

#include <QAbstractButton>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace quil {
class QuilButton;
}

namespace hivelo {

// One disk: identity (icon, name and sizes, location) and its buttons, side by side where they
// fit, else the buttons under the identity.
class SparseDiskRow final : public QWidget {
    Q_OBJECT
public:
    explicit SparseDiskRow(StudioScreenModel& model, QWidget* parent = nullptr);
    // Shows `disk` as the model has it now.
    void set(const VirtualSparseDisk& disk);
    const std::string& diskID() const { return disk_.id; }
    quil::QuilButton* pinButton() const { return pin_; }
    // Shown only while the disk is mounted at a known folder.
    quil::QuilButton* revealButton() const { return reveal_; }
    quil::QuilButton* compactButton() const { return compact_; }
    quil::QuilButton* mountButton() const { return mount_; }
    quil::QuilButton* trashButton() const { return trash_; }
    SymbolText* sizesText() const { return sizes_; }
    MiddleElidedText* locationText() const { return location_; }
    const std::string& symbol() const { return icon_->symbol(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioScreenModel& model_;
    VirtualSparseDisk disk_;
    SymbolText* icon_ = nullptr;
    SymbolText* name_ = nullptr;
    quil::QuilButton* pin_ = nullptr;
    quil::QuilButton* reveal_ = nullptr;
    quil::QuilButton* compact_ = nullptr;
    quil::QuilButton* mount_ = nullptr;
    quil::QuilButton* trash_ = nullptr;
    SymbolText* sizes_ = nullptr;
    MiddleElidedText* location_ = nullptr;
};

class SparseCreationRow;

class VirtualSparseDiskCard final : public ModelCard {
    Q_OBJECT
public:
    explicit VirtualSparseDiskCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~VirtualSparseDiskCard() override;

    QLineEdit* nameField() const { return nameField_; }
    DiskLabSlider* slider() const { return slider_; }
    std::vector<quil::QuilButton*> presetButtons() const;
    quil::QuilButton* createButton() const { return create_; }
    // "4 GB – 512 GB".
    CapsuleBadge* badge() const { return badge_; }
    // "32 GB / 512 GB".
    SymbolText* sizeLabel() const { return sizeLabel_; }
    std::vector<SparseDiskRow*> rows() const;
    // Shown only while there are rows.
    QWidget* rowsDivider() const { return divider_; }
    // Whether the form takes two lines at its width.
    bool isCreationStacked() const;

protected:
    void refresh() override;

private:
    void storeSize(std::int64_t sizeGB);

    std::int64_t chosenGB_ = 0;
    SymbolText* title_ = nullptr;
    CapsuleBadge* badge_ = nullptr;
    QLabel* description_ = nullptr;
    SparseCreationRow* creation_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    DiskLabSlider* slider_ = nullptr;
    quil::QuilButton* create_ = nullptr;
    SymbolText* sizeLabel_ = nullptr;
    QWidget* divider_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, SparseDiskRow>> rows_;
};

}  // namespace hivelo

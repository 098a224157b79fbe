#pragma once
// The disk lab's card of sparse virtual disks: a form that creates a disk image of a chosen name
// and size in the storage folder and attaches it under the volumes root, and one row per disk the
// storage engine knows, with its auto-mount pin, a reveal of its mounted folder, Compact,
// Mount/Eject and a move to the Trash. The name and size live in the configuration; the card
// keeps nothing of its own.
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"

#include <QAbstractButton>

#include <vector>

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
    SparseDiskRow(StudioScreenModel& model, const VirtualSparseDisk& disk, QWidget* parent = nullptr);
    const std::string& diskID() const { return diskID_; }
    quil::QuilButton* pinButton() const { return pin_; }
    // Present only while the disk is mounted at a known folder.
    quil::QuilButton* revealButton() const { return reveal_; }
    quil::QuilButton* compactButton() const { return compact_; }
    quil::QuilButton* mountButton() const { return mount_; }
    quil::QuilButton* trashButton() const { return trash_; }
    SymbolText* sizesText() const { return sizes_; }
    MiddleElidedText* locationText() const { return location_; }
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string diskID_;
    std::string symbol_;
    quil::QuilButton* pin_ = nullptr;
    quil::QuilButton* reveal_ = nullptr;
    quil::QuilButton* compact_ = nullptr;
    quil::QuilButton* mount_ = nullptr;
    quil::QuilButton* trash_ = nullptr;
    SymbolText* sizes_ = nullptr;
    MiddleElidedText* location_ = nullptr;
};

class SparseCreationRow;

class VirtualSparseDiskCard final : public QWidget {
    Q_OBJECT
public:
    explicit VirtualSparseDiskCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Reads the model again now.
    void sync();

    QLineEdit* nameField() const { return nameField_; }
    DiskLabSlider* slider() const { return slider_; }
    const std::vector<quil::QuilButton*>& presetButtons() const { return presets_; }
    quil::QuilButton* createButton() const { return create_; }
    // "4 GB – 512 GB".
    CapsuleBadge* badge() const { return badge_; }
    // "32 GB / 512 GB".
    SymbolText* sizeLabel() const { return sizeLabel_; }
    const std::vector<SparseDiskRow*>& rows() const { return rows_; }
    // Present only while there are rows.
    QWidget* rowsDivider() const { return divider_; }
    // Whether the form takes two lines at its width.
    bool isCreationStacked() const;

private:
    void storeSize(std::int64_t sizeGB);

    StudioScreenModel& model_;
    bool syncPending_ = false;
    WidgetSlot* headerSlot_ = nullptr;
    WidgetSlot* descriptionSlot_ = nullptr;
    WidgetSlot* sizeLabelSlot_ = nullptr;
    WidgetSlot* rowsSlot_ = nullptr;
    SparseCreationRow* creation_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    DiskLabSlider* slider_ = nullptr;
    std::vector<quil::QuilButton*> presets_;
    quil::QuilButton* create_ = nullptr;
    CapsuleBadge* badge_ = nullptr;
    SymbolText* sizeLabel_ = nullptr;
    std::vector<SparseDiskRow*> rows_;
    QWidget* divider_ = nullptr;
};

}  // namespace hivelo

#pragma once
// The disk lab's storage picker: the target folder for pools, disk images and the benchmark,
// with refresh and choose-folder buttons, and a strip of the mounted volumes (the one whose pool
// folder is the target lit), one button per volume kept while the volume stays listed.
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QHBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;

namespace quil {
class QuilButton;
}

namespace hivelo {

class MiddleElidedText;
class StorageVolumeButton;

class DiskLabStoragePickerCard final : public ModelCard {
    Q_OBJECT
public:
    // Asks for a folder with the dialog's prompt and message; none when cancelled.
    using FolderChooser = std::function<std::optional<std::string>(const std::string& prompt,
                                                                   const std::string& message, QWidget* parent)>;

    explicit DiskLabStoragePickerCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~DiskLabStoragePickerCard() override;

    // The desktop's folder dialog unless replaced.
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

    RowOrColumn* header() const { return header_; }
    MiddleElidedText* folderPath() const { return path_; }
    quil::QuilButton* refreshButton() const { return refresh_; }
    quil::QuilButton* chooseFolderButton() const { return choose_; }
    // One per mounted volume, in list order.
    std::vector<quil::QuilButton*> volumeButtons() const;
    // Hidden without volumes.
    QWidget* volumeStrip() const;

protected:
    void refresh() override;

private:
    QWidget* storageFolderIdentity();
    QWidget* storagePickerButtons();

    FolderChooser chooser_;
    RowOrColumn* header_ = nullptr;
    SymbolText* symbol_ = nullptr;
    SymbolText* caption_ = nullptr;
    MiddleElidedText* path_ = nullptr;
    quil::QuilButton* refresh_ = nullptr;
    quil::QuilButton* choose_ = nullptr;
    QScrollArea* strip_ = nullptr;
    std::unique_ptr<KeyedRows<std::string, StorageVolumeButton, QHBoxLayout>> volumes_;
};

}  // namespace hivelo

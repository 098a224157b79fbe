#pragma once
// The disk lab's storage picker: the target folder for pools, disk images and the benchmark,
// with refresh and choose-folder buttons, and a strip of the mounted volumes (the one whose pool
// folder is the target lit). Rebuilt from the model on the turn after a change.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quil {
class QuilButton;
}

namespace hivelo {

class MiddleElidedText;

class DiskLabStoragePickerCard final : public RebuiltModelCard {
    Q_OBJECT
public:
    // Asks for a folder with the dialog's prompt and message; none when cancelled.
    using FolderChooser = std::function<std::optional<std::string>(const std::string& prompt,
                                                                   const std::string& message, QWidget* parent)>;

    explicit DiskLabStoragePickerCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // The desktop's folder dialog unless replaced.
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

    RowOrColumn* header() const { return header_; }
    MiddleElidedText* folderPath() const { return path_; }
    quil::QuilButton* refreshButton() const { return refresh_; }
    quil::QuilButton* chooseFolderButton() const { return choose_; }
    // One per mounted volume, in list order; none (and no strip) without volumes.
    const std::vector<quil::QuilButton*>& volumeButtons() const { return volumes_; }
    QWidget* volumeStrip() const { return strip_; }

protected:
    QWidget* buildContent() override;

private:
    QWidget* storageFolderIdentity(QColor accent);
    QWidget* storagePickerButtons();
    quil::QuilButton* volumeButton(const MountedStorageVolume& volume, bool selected, QColor accent);

    FolderChooser chooser_;
    RowOrColumn* header_ = nullptr;
    MiddleElidedText* path_ = nullptr;
    quil::QuilButton* refresh_ = nullptr;
    quil::QuilButton* choose_ = nullptr;
    std::vector<quil::QuilButton*> volumes_;
    QWidget* strip_ = nullptr;
};

}  // namespace hivelo

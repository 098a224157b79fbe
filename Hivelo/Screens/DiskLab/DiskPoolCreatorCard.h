#pragma once
// The disk lab's pool creator: the pool's name, its allocation mode, its size (presets and a
// slider, clamped to the machine's limits) and the button that creates it. Every form value lives
// in the configuration; the card keeps nothing of its own. The name field and the slider live as
// long as the card, so a redraw never ends typing or a drag; the rest is rebuilt on the turn
// after a change.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <vector>

class QLabel;
class QLineEdit;
class QSlider;

namespace quil {
class QuilButton;
}

namespace hivelo {

class DiskLabSegmentedPicker;
class WidgetSlot;

class DiskPoolCreatorCard final : public QWidget {
    Q_OBJECT
public:
    explicit DiskPoolCreatorCard(StudioScreenModel& model, QWidget* parent = nullptr);

    // Reads the model again now.
    void sync();

    // The range and the shown size of the last sync.
    const ClampedSizeMB& size() const { return size_; }
    CapsuleBadge* maxBadge() const { return badge_; }
    QLineEdit* nameField() const { return name_; }
    DiskLabSegmentedPicker* modePicker() const { return modes_; }
    QLabel* modeDescription() const { return description_; }
    // One per preset, in list order.
    const std::vector<quil::QuilButton*>& presetButtons() const { return presets_; }
    // "1024 / 8192".
    SymbolText* sizeValue() const { return value_; }
    QSlider* slider() const { return slider_; }
    quil::QuilButton* createButton() const { return create_; }

private:
    QWidget* presetFlow(const DynamicLimitsProfile& limits);
    void syncSlider(QColor accent);
    void sliderMoved(int value);
    void writePoolSize(std::int64_t megabytes);

    StudioScreenModel& model_;
    bool syncPending_ = false;
    ClampedSizeMB size_;
    WidgetSlot* headerSlot_ = nullptr;
    WidgetSlot* descriptionSlot_ = nullptr;
    WidgetSlot* presetsSlot_ = nullptr;
    WidgetSlot* valueSlot_ = nullptr;
    CapsuleBadge* badge_ = nullptr;
    QLineEdit* name_ = nullptr;
    DiskLabSegmentedPicker* modes_ = nullptr;
    QLabel* description_ = nullptr;
    std::vector<quil::QuilButton*> presets_;
    SymbolText* value_ = nullptr;
    QSlider* slider_ = nullptr;
    quil::QuilButton* create_ = nullptr;
};

}  // namespace hivelo

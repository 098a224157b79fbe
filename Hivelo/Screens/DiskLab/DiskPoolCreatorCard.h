#pragma once
// The disk lab's pool creator: the pool's name, its allocation mode, its size (presets and a
// slider, clamped to the machine's limits) and the button that creates it. Every form value lives
// in the configuration; the card keeps nothing of its own. Its widgets are made once and set on
// every change, so a change never ends typing or a drag.
#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QSlider;

namespace quil {
class QuilButton;
class QuilFlowLayout;
}

namespace hivelo {

class DiskLabSegmentedPicker;

class DiskPoolCreatorCard final : public ModelCard {
    Q_OBJECT
public:
    explicit DiskPoolCreatorCard(StudioScreenModel& model, QWidget* parent = nullptr);
    ~DiskPoolCreatorCard() override;

    // The range and the shown size of the last refresh.
    const ClampedSizeMB& size() const { return size_; }
    CapsuleBadge* maxBadge() const { return badge_; }
    QLineEdit* nameField() const { return name_; }
    DiskLabSegmentedPicker* modePicker() const { return modes_; }
    QLabel* modeDescription() const { return description_; }
    // One per preset, in list order.
    std::vector<quil::QuilButton*> presetButtons() const;
    // "1024 / 8192".
    SymbolText* sizeValue() const { return value_; }
    QSlider* slider() const { return slider_; }
    quil::QuilButton* createButton() const { return create_; }

protected:
    void refresh() override;

private:
    void syncSlider(QColor accent);
    void sliderMoved(int value);
    void writePoolSize(std::int64_t megabytes);

    ClampedSizeMB size_;
    SymbolText* title_ = nullptr;
    CapsuleBadge* badge_ = nullptr;
    SymbolText* nameCaption_ = nullptr;
    QLineEdit* name_ = nullptr;
    SymbolText* modeTitle_ = nullptr;
    DiskLabSegmentedPicker* modes_ = nullptr;
    QLabel* description_ = nullptr;
    std::unique_ptr<KeyedRows<std::int64_t, quil::QuilButton, quil::QuilFlowLayout>> presets_;
    SymbolText* sizeCaption_ = nullptr;
    SymbolText* value_ = nullptr;
    QSlider* slider_ = nullptr;
    QColor sliderTint_;
    quil::QuilButton* create_ = nullptr;
};

}  // namespace hivelo

#pragma once
// The controls of the Rules & Settings tab. Each shows a value it is given and reports what the
// user asked for; the tab writes the configuration and the next sync shows the outcome, so a
// refused change (the login item) never sticks in a control.
#include "Hivelo/Screens/Settings/SettingsFigures.h"
#include "Hivelo/Screens/Shared/GlassCheckBox.h"
#include "Hivelo/Screens/Shared/GlassSwitch.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quil {
class QuilButton;
}

namespace hivelo {

// A check box with a caption-sized title. It shows what it is set to: a click only reports the
// wish through `onToggle`, the owner's next sync shows what came of it.
class SettingsToggle final : public GlassCheckBox {
    Q_OBJECT
public:
    SettingsToggle(const char* name, std::function<void(bool)> onToggle, QWidget* parent = nullptr);
    // The box is filled in the accent while on.
    void set(const std::string& title, bool on, QColor accent);

protected:
    void nextCheckState() override;

private:
    std::function<void(bool)> onToggle_;
};

// A value label with a minus and a plus button; a press asks for one step inside the range.
class SettingsStepper final : public QWidget {
    Q_OBJECT
public:
    SettingsStepper(const char* name, std::function<void(std::int64_t)> onChange, QWidget* parent = nullptr);
    void set(const std::string& label, std::int64_t value, SettingsStepRange range);
    std::int64_t value() const { return value_; }
    const SettingsStepRange& range() const { return range_; }
    const std::string& label() const;
    QAbstractButton* decrementButton() const;
    QAbstractButton* incrementButton() const;

private:
    std::function<void(std::int64_t)> onChange_;
    std::int64_t value_ = 0;
    SettingsStepRange range_;
    SymbolText* label_;
    quil::QuilButton* minus_;
    quil::QuilButton* plus_;
};

// Segments side by side, at most one selected; a press reports its index.
class SettingsSegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    SettingsSegmentedPicker(const char* name, std::vector<std::string> titles, std::function<void(std::size_t)> onSelect,
                            QWidget* parent = nullptr);
    void setSelected(std::optional<std::size_t> index);
    std::optional<std::size_t> selected() const { return selected_; }
    const std::vector<quil::QuilButton*>& segments() const { return segments_; }

private:
    std::vector<quil::QuilButton*> segments_;
    std::optional<std::size_t> selected_;
};


}  // namespace hivelo

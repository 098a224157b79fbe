#pragma once
// The studio's Rules & Settings tab: one scrolling column of the workload profiles, the automatic
// idle-app freezer, a grid of the tray & general card beside (or above, when narrow) the palette,
// shortcuts and reports card, the per-application budget card and the protected applications.
// Every control shows the model's configuration and writes it back whole (the studio saves it
// at once); buttons call the model's operations. The tab keeps only SettingsLocalState. Every
// card builds its widgets once and a change of the model sets their values, so a press, focus,
// typed text or an open list survives it.
#include "Hivelo/Screens/Settings/SettingsControls.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QScrollArea>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace quil {
class QuilButton;
}

namespace hivelo {

class AppBudgetRulesCard;

// What the tab keeps while it is shown: the identifier being typed into the protected apps
// field. Never saved; a fresh tab starts with an empty one.
struct SettingsLocalState {
    std::string newBundleID;
};

// What an export asks of the save dialog.
struct SettingsSaveRequest {
    std::string title;
    std::string suggestedName;  // "hivelo-telemetry.csv"
    std::string filter;         // "CSV (*.csv)"
};
// Shows a save dialog; none when the user cancelled.
using SettingsSaveDialog = std::function<std::optional<std::filesystem::path>(const SettingsSaveRequest&)>;

// A glass card (padding 16, corner radius 14) around a column of rows built once; refresh() sets
// their values after each change of the model.
class SettingsCard : public ModelCard {
    Q_OBJECT
protected:
    SettingsCard(StudioScreenModel& model, double spacing, QWidget* parent);
    // Once, at the end of the subclass's constructor.
    void setRows(std::vector<QWidget*> rows);
    QColor accent() const;

private:
    double spacing_;
};

// One profile of the profiles card; checked while it is the active profile.
class WorkloadProfileButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit WorkloadProfileButton(QuilWorkloadProfile profile, QWidget* parent = nullptr);
    // Repaints only what changed.
    void setState(bool isActive, QColor accent, quil::QuilLanguage language);
    QuilWorkloadProfile profile() const { return profile_; }
    bool isActive() const { return active_; }
    bool showsCheckmark() const;
    QColor fill() const;
    QColor border() const;
    double borderWidth() const { return active_ ? 1.5 : 1; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuilWorkloadProfile profile_;
    bool active_ = false;
    QColor accent_;
    SymbolText* name_;
    SymbolText* checkmark_;
    QLabel* summary_;
};

class WorkloadProfilesCard final : public SettingsCard {
    Q_OBJECT
public:
    explicit WorkloadProfilesCard(StudioScreenModel& model, QWidget* parent = nullptr);
    // In the order of the profiles.
    const std::vector<WorkloadProfileButton*>& profileButtons() const { return buttons_; }

protected:
    void refresh() override;

private:
    SymbolText* title_ = nullptr;
    std::vector<WorkloadProfileButton*> buttons_;
};

class AutoFreezeSettingsCard final : public SettingsCard {
    Q_OBJECT
public:
    explicit AutoFreezeSettingsCard(StudioScreenModel& model, QWidget* parent = nullptr);
    GlassSwitch* enabledSwitch() const { return switch_; }
    SymbolText* triggerLabel() const { return triggerLabel_; }
    QSlider* triggerSlider() const { return slider_; }
    SettingsStepper* idleStepper() const { return idle_; }
    SettingsStepper* minMemoryStepper() const { return minMemory_; }
    SettingsStepper* maxFrozenStepper() const { return maxFrozen_; }
    SettingsToggle* autoThawToggle() const { return autoThaw_; }
    SettingsToggle* warningPressureToggle() const { return warning_; }
    SettingsToggle* audioToggle() const { return audio_; }
    SettingsToggle* cpuDiskToggle() const { return cpuDisk_; }
    // Hidden while the CPU/disk guard is off.
    SettingsStepper* cpuThresholdStepper() const { return cpu_; }

protected:
    void refresh() override;

private:
    SymbolText* title_ = nullptr;
    QLabel* description_ = nullptr;
    SymbolText* guardTitle_ = nullptr;
    GlassSwitch* switch_ = nullptr;
    SymbolText* triggerLabel_ = nullptr;
    QSlider* slider_ = nullptr;
    std::optional<QColor> sliderAccent_;
    SettingsStepper* idle_ = nullptr;
    SettingsStepper* minMemory_ = nullptr;
    SettingsStepper* maxFrozen_ = nullptr;
    SettingsToggle* autoThaw_ = nullptr;
    SettingsToggle* warning_ = nullptr;
    SettingsToggle* audio_ = nullptr;
    SettingsToggle* cpuDisk_ = nullptr;
    SettingsStepper* cpu_ = nullptr;
};

// The tray & general card.
class GeneralSettingsCard final : public SettingsCard {
    Q_OBJECT
public:
    explicit GeneralSettingsCard(StudioScreenModel& model, QWidget* parent = nullptr);
    SettingsToggle* trayItemToggle() const { return trayItem_; }
    QComboBox* trayStylePicker() const { return trayStyle_; }
    SettingsToggle* semanticColorsToggle() const { return semantic_; }
    SettingsToggle* taskBarToggle() const { return taskBar_; }
    SettingsToggle* startMinimizedToggle() const { return startMinimized_; }
    SettingsToggle* launchAtLoginToggle() const { return login_; }
    SettingsToggle* restoreToggle() const { return restore_; }
    SettingsSegmentedPicker* intervalPicker() const { return interval_; }
    SettingsToggle* lowPowerToggle() const { return lowPower_; }
    SettingsStepper* swapReserveStepper() const { return reserve_; }

protected:
    void refresh() override;

private:
    SymbolText* title_ = nullptr;
    SymbolText* trayStyleTitle_ = nullptr;
    SymbolText* intervalTitle_ = nullptr;
    std::optional<QColor> comboAccent_;
    SettingsToggle* trayItem_ = nullptr;
    QComboBox* trayStyle_ = nullptr;
    SettingsToggle* semantic_ = nullptr;
    SettingsToggle* taskBar_ = nullptr;
    SettingsToggle* startMinimized_ = nullptr;
    SettingsToggle* login_ = nullptr;
    SettingsToggle* restore_ = nullptr;
    SettingsSegmentedPicker* interval_ = nullptr;
    SettingsToggle* lowPower_ = nullptr;
    SettingsStepper* reserve_ = nullptr;
};

// One palette of the palette grid; checked while it is the configured palette.
class PaletteSwatchButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaletteSwatchButton(quil::QuilProductPalette palette, QWidget* parent = nullptr);
    // Repaints only when it changes.
    void setSelected(bool selected);
    quil::QuilProductPalette palette() const { return palette_; }
    bool isSelected() const { return selected_; }
    const std::string& name() const { return name_; }
    QColor fill() const;
    QColor border() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quil::QuilProductPalette palette_;
    bool selected_ = false;
    std::string name_;
};

// The palette, shortcuts and reports card.
class PaletteShortcutsReportsCard final : public SettingsCard {
    Q_OBJECT
public:
    PaletteShortcutsReportsCard(StudioScreenModel& model, std::function<void(bool csv)> onExport,
                                QWidget* parent = nullptr);
    const std::vector<PaletteSwatchButton*>& swatches() const { return swatches_; }
    QLabel* shortcutReminder() const { return reminder_; }
    // Present only when the session refuses global hot keys.
    QLabel* hotKeysNote() const { return hotKeysNote_; }
    quil::QuilButton* exportCSVButton() const { return csv_; }
    quil::QuilButton* exportJSONButton() const { return json_; }
    SymbolText* versionText() const { return version_; }
    quil::QuilButton* versionLogsButton() const { return versionLogs_; }

protected:
    void refresh() override;

private:
    std::function<void(bool)> onExport_;
    SymbolText* paletteTitle_ = nullptr;
    SymbolText* shortcutsTitle_ = nullptr;
    std::vector<PaletteSwatchButton*> swatches_;
    QLabel* reminder_ = nullptr;
    QLabel* hotKeysNote_ = nullptr;
    quil::QuilButton* csv_ = nullptr;
    quil::QuilButton* json_ = nullptr;
    SymbolText* version_ = nullptr;
    quil::QuilButton* versionLogs_ = nullptr;
};

// One protected identifier with its remove button.
class ProtectedBundleChip final : public QWidget {
    Q_OBJECT
public:
    ProtectedBundleChip(const std::string& bundleID, std::function<void()> onRemove, QWidget* parent = nullptr);
    const std::string& bundleID() const { return bundleID_; }
    QAbstractButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string bundleID_;
    QAbstractButton* remove_;
};

class ProtectedAppsCard final : public SettingsCard {
    Q_OBJECT
public:
    ProtectedAppsCard(StudioScreenModel& model, SettingsLocalState& local, QWidget* parent = nullptr);
    SymbolText* countText() const { return count_; }
    QLineEdit* bundleIDField() const { return field_; }
    quil::QuilButton* addButton() const { return add_; }
    ~ProtectedAppsCard() override;
    // In stored order; empty (and the grid hidden) with an empty list.
    std::vector<ProtectedBundleChip*> chips() const;
    // Null while the list is empty.
    QWidget* chipGrid() const;

    // The add rule: the trimmed text appended unless empty or listed; the field empties on success.
    void addTypedBundleID();

protected:
    void refresh() override;

private:
    SettingsLocalState& local_;
    SymbolText* title_ = nullptr;
    SymbolText* count_ = nullptr;
    QLineEdit* field_ = nullptr;
    quil::QuilButton* add_ = nullptr;
    AdaptiveGrid* grid_ = nullptr;
    // Keyed by the identifier and how many equal ones come before it, so a repeated entry has a
    // chip of its own.
    std::unique_ptr<KeyedRows<std::string, ProtectedBundleChip, AdaptiveGrid>> chips_;
};

class SettingsAndRulesView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kInset = 20, kSpacing = 16;
    static constexpr double kGridMinColumnWidth = 320, kGridSpacing = 14;

    SettingsAndRulesView(StudioScreenModel& model, QWidget* parent = nullptr);

    // Replaces the desktop's save dialog (tests script it).
    void setSaveDialog(SettingsSaveDialog dialog) { saveDialog_ = std::move(dialog); }
    // Asks for a file and hands it (or the cancel) to the model's export.
    void exportReport(bool csv);

    SettingsLocalState& local() { return local_; }
    QWidget* column() const { return column_; }
    WorkloadProfilesCard* profilesCard() const { return profiles_; }
    AutoFreezeSettingsCard* autoFreezeCard() const { return autoFreeze_; }
    AdaptiveGrid* settingsGrid() const { return grid_; }
    GeneralSettingsCard* generalCard() const { return general_; }
    PaletteShortcutsReportsCard* paletteCard() const { return palette_; }
    AppBudgetRulesCard* budgetCard() const { return budget_; }
    ProtectedAppsCard* protectedAppsCard() const { return protected_; }

private:
    StudioScreenModel& model_;
    SettingsLocalState local_;
    SettingsSaveDialog saveDialog_;
    QWidget* column_ = nullptr;
    WorkloadProfilesCard* profiles_ = nullptr;
    AutoFreezeSettingsCard* autoFreeze_ = nullptr;
    AdaptiveGrid* grid_ = nullptr;
    GeneralSettingsCard* general_ = nullptr;
    PaletteShortcutsReportsCard* palette_ = nullptr;
    AppBudgetRulesCard* budget_ = nullptr;
    ProtectedAppsCard* protected_ = nullptr;
};

}  // namespace hivelo

/*
 * Builds the settings tab as a scroll area that stacks its cards: workload profiles, the automatic
 * freezer, a two-card grid for tray and general options and for palette, shortcuts and reports,
 * the app budget rules and the protected apps. Each card creates its widgets once in its
 * constructor and later sets their texts, values and accent tint from the model's configuration
 * and language in refresh(). User input goes back only through the model, mostly as modifyConfig
 * calls. Where refresh sets a control that would report the change as user input, a QSignalBlocker
 * keeps that write from coming back into the configuration. The export buttons reach the view
 * through a callback; the view asks a save dialog for a path and passes the result to the model.
 */
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "HiveloCore/Configuration/HiveloVersion.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Headings and labels in these cards cut their text with an ellipsis instead of widening the card.
// The default colour argument is evaluated again on each call.
SymbolText* title(const std::string& symbol, const std::string& text, QFont font, QColor color = qcolor(T::textPrimary)) {
    auto* label = new SymbolText(symbol, text, std::move(font), color);
    label->setElides(true);
    return label;
}

// Style sheet for a combo box. Token colours are written as #AARRGGBB. The accent uses name() with
// no format, so it comes out as #RRGGBB and its alpha is dropped. Each %n marker is replaced at
// every place it appears, so %2 and %3 serve both the box and its popup list.
QString comboStyle(QColor accent) {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 8px; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: #1C2230; color: %2; selection-background-color: %4; "
               "border: 1px solid %3; }")
        .arg(qcolor(T::surface2).name(QColor::HexArgb), qcolor(T::textPrimary).name(QColor::HexArgb),
             qcolor(T::borderSubtle).name(QColor::HexArgb), accent.name());
}

// The groove is the surface colour and the part left of the handle is the accent. The 14 px handle
// gets a -5 px margin, which is (14 - 4) / 2, so it sits centred on the 4 px groove.
QString sliderStyle(QColor accent) {
    return QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                          "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                          "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                          "border-radius: 7px; background: #F2F4F8; }")
        .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name());
}

// One line of text that gives up its middle when too narrow, so both ends of an identifier stay.
class MiddleElidedText final : public QWidget {
public:
    // The text is converted once here. Expanding width with a fixed height lets the chip's layout
    // hand this label all spare width while keeping it one line tall.
    MiddleElidedText(const std::string& text, QFont font, QColor color)
        : text_(ui::text(text)), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFont(std::move(font));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The preferred size is the whole unelided text at one line's height.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_), metrics.height()};
    }
    // The layout may shrink it to about one wide character on each side of an ellipsis, so some of
    // both ends always stays readable.
    QSize minimumSizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("w…w")), sizeHint().height()}; }

protected:
    // Elision is computed against the current width on every paint, so a resize only needs a
    // repaint and no stored state.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(text_, Qt::ElideMiddle, width()));
    }

private:
    QString text_;
    QColor color_;
};

}  // namespace

// MARK: SettingsCard

SettingsCard::SettingsCard(StudioScreenModel& model, double spacing, QWidget* parent)
    : ModelCard(model, 16, 14, parent), spacing_(spacing) {}

// Wraps the given rows in a margin-free column with this card's spacing and makes it the card's
// content. Each card's constructor calls it once.
void SettingsCard::setRows(std::vector<QWidget*> rows) { setContent(column(spacing_, std::move(rows))); }

// Looked up from the configured palette on every call, so a palette change shows up in the tints
// at the next refresh.
QColor SettingsCard::accent() const { return qcolor(quil::accentColor(model().config().palette)); }

// MARK: Profiles

WorkloadProfileButton::WorkloadProfileButton(QuilWorkloadProfile profile, QWidget* parent)
    : QAbstractButton(parent), profile_(profile) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // The object name follows the profile's raw value, for example "profile-" followed by that
    // value, which gives each button a stable name for lookup.
    setObjectName(QString::fromStdString("profile-" + rawValue(profile)));
    // Checkable so the checked state can mirror the active profile; setState is what keeps the two
    // in line.
    setCheckable(true);
    // The name, summary and checkmark colour stay empty until the first setState supplies them in
    // the current language and accent.
    name_ = title({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold));
    checkmark_ = new SymbolText("checkmark.circle.fill", {}, ui::font(QuilTextStyle::caption), QColor());
    summary_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    // The null item is a flexible space that pushes the checkmark to the right edge of the name
    // row.
    auto* content = column(5, {row(6, {name_, nullptr, checkmark_}), static_cast<QWidget*>(summary_)});
    // Clicks belong to the button, not to the labels on it.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    // The content stays at the top, and the stretch below takes any extra height when the grid
    // makes this button taller than its own content.
    layout->addWidget(content, 0, Qt::AlignTop);
    layout->addStretch(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height follows width because the wrapping summary takes more lines when narrow.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The texts are rewritten on every call, so a language change takes effect without rebuilding. A
// repaint is asked for only when the active flag or the accent changes, because only those two
// feed fill() and border().
void WorkloadProfileButton::setState(bool isActive, QColor accent, quil::QuilLanguage language) {
    name_->setText(screenText(titleEN(profile_), titleTR(profile_), language));
    summary_->setText(ui::text(screenText(summaryEN(profile_), summaryTR(profile_), language)));
    checkmark_->setColor(accent);
    setShown(checkmark_, isActive);
    // A click toggles a checkable button on its own. This puts the checked state back to what the
    // configuration says.
    if (isChecked() != isActive) setChecked(isActive);
    if (isActive == active_ && accent == accent_) return;
    active_ = isActive;
    accent_ = accent;
    update();
}

// Reports whether the checkmark is visible; setState shows it only for the active profile.
bool WorkloadProfileButton::showsCheckmark() const { return !checkmark_->isHidden(); }

// The active profile gets the lighter surface and a border in the accent at 80% opacity; the
// others get the subtle border.
QColor WorkloadProfileButton::fill() const { return qcolor(active_ ? T::surface3 : T::surface2); }
QColor WorkloadProfileButton::border() const { return active_ ? ui::withAlpha(accent_, 0.8) : qcolor(T::borderSubtle); }

// Draws a rounded box with radius 9 and then its border stroked inside the bounds, so the stroke
// is never clipped at the edges.
void WorkloadProfileButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.fillPath(ui::continuousRoundedRect(box, 9), fill());
    ui::strokeInnerBorder(painter, box, 9, border(), borderWidth());
}

WorkloadProfilesCard::WorkloadProfilesCard(StudioScreenModel& model, QWidget* parent) : SettingsCard(model, 10, parent) {
    // Columns are at least 195 px wide. Stretched cells make the buttons in a row equally tall,
    // which is why each button's content is pinned to the top.
    auto* grid = AdaptiveGrid::adaptive(195, 10, 10, Qt::AlignTop);
    grid->setStretchesCells(true);
    for (QuilWorkloadProfile profile : kAllQuilWorkloadProfiles) {
        auto* button = new WorkloadProfileButton(profile);
        // A click only asks the model to apply the profile. Which button shows as active is
        // decided afterwards by refresh().
        connect(button, &QAbstractButton::clicked, this, [this, profile] { this->model().applyWorkloadProfile(profile); });
        grid->addCell(button);
        buttons_.push_back(button);
    }
    title_ = title("dial.medium.fill", {}, ui::font(QuilTextStyle::headline));
    setRows({title_, grid});
}

// When no profile is active, the optional is empty and every button is set to inactive.
void WorkloadProfilesCard::refresh() {
    title_->setText(model().text("One-Click Workload Profiles", "Tek Tık Çalışma Profilleri"));
    const auto& active = model().config().activeWorkloadProfile;
    for (auto* button : buttons_)
        button->setState(active && *active == button->profile(), accent(), model().language());
}

// MARK: Automatic freezer

AutoFreezeSettingsCard::AutoFreezeSettingsCard(StudioScreenModel& model, QWidget* parent)
    : SettingsCard(model, 12, parent) {
    switch_ = new GlassSwitch;
    switch_->setObjectName(QStringLiteral("autoFreezeSwitch"));
    // The new value is the negation of the stored flag rather than the switch's own state, so the
    // configuration is always the source of truth for on and off.
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        const bool on = !this->model().config().autoFreeze.isEnabled;
        this->model().modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.isEnabled = on; });
    });
    title_ = title("wand.and.stars", {}, ui::font(QuilTextStyle::headline));
    auto* header = row(8, {title_, nullptr, switch_});
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));

    triggerLabel_ = title({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold));
    triggerLabel_->setObjectName(QStringLiteral("triggerLabel"));
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("triggerSlider"));
    // One unit per step and per page, so keyboard and page moves change the trigger by whole
    // percents.
    slider_->setRange(kTriggerSliderMinimum, kTriggerSliderMaximum);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    // Every value the slider passes through while dragged is written to the configuration.
    // refresh() blocks this signal when it moves the slider itself.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        this->model().modifyConfig([value](HiveloConfiguration& c) { c.autoFreeze.triggerUsedPercent = value; });
    });
    auto* cellA = column(4, {triggerLabel_, slider_});

    // Turns a field setter taking (configuration, value) into the int64 callback a stepper
    // expects, so the steppers below share one write path.
    const auto write = [this](auto change) {
        return [this, change](std::int64_t v) { this->model().modifyConfig([&](HiveloConfiguration& c) { change(c, v); }); };
    };
    idle_ = new SettingsStepper("idleStepper", write([](HiveloConfiguration& c, std::int64_t v) { c.autoFreeze.minIdleMinutes = v; }));
    minMemory_ = new SettingsStepper("minMemoryStepper",
                                     write([](HiveloConfiguration& c, std::int64_t v) { c.autoFreeze.minAppMemoryMB = v; }));
    maxFrozen_ = new SettingsStepper(
        "maxFrozenStepper", write([](HiveloConfiguration& c, std::int64_t v) { c.autoFreeze.maxConcurrentFrozenApps = v; }));
    auto* cellB = column(4, {idle_, minMemory_, maxFrozen_});
    // The two cells sit side by side when two columns of at least 270 px fit with 18 px between
    // them, and stack otherwise.
    auto* grid = AdaptiveGrid::adaptive(270, 18, 12, Qt::AlignTop);
    grid->addCell(cellA);
    grid->addCell(cellB);

    // A pointer to a member picks the boolean rule field, so one helper builds the toggle for each
    // of these four options.
    const auto toggle = [this](const char* name, bool AutoFreezeRuleSettings::*field) {
        return new SettingsToggle(name, [this, field](bool on) {
            this->model().modifyConfig([&](HiveloConfiguration& c) { c.autoFreeze.*field = on; });
        });
    };
    autoThaw_ = toggle("autoThawToggle", &AutoFreezeRuleSettings::autoThawOnFocus);
    warning_ = toggle("warningPressureToggle", &AutoFreezeRuleSettings::triggerOnWarningPressure);
    // The colour starts out invalid; refresh() sets it to the accent tint.
    guardTitle_ = title("ear.and.waveform", {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), QColor());
    audio_ = toggle("audioToggle", &AutoFreezeRuleSettings::protectActiveAudioApps);
    cpuDisk_ = toggle("cpuDiskToggle", &AutoFreezeRuleSettings::protectHighCPUAndDiskApps);
    // The stepper works in whole numbers, while the rule field is a double, so the value is
    // converted on write.
    cpu_ = new SettingsStepper("cpuThresholdStepper", write([](HiveloConfiguration& c, std::int64_t v) {
                                   c.autoFreeze.highCPUGuardThresholdPercent = static_cast<double>(v);
                               }));
    // The CPU threshold stepper is the last row because refresh() shows it only while the CPU and
    // disk guard is on.
    setRows({header, description_, divider(), grid, autoThaw_, warning_, divider(), guardTitle_, audio_, cpuDisk_, cpu_});
}

void AutoFreezeSettingsCard::refresh() {
    const QColor tint = accent();
    const AutoFreezeRuleSettings& rule = model().config().autoFreeze;
    const quil::QuilLanguage language = model().language();
    const DynamicLimitsProfile limits = model().dynamicLimits();
    const std::string heading = model().text("Automatic Idle App Freezer", "Otomatik Pasif Uygulama Dondurucu");
    title_->setText(heading);
    // The switch carries the same heading as its label, set here in the current language.
    switch_->setLabel(ui::text(heading));
    switch_->setOn(rule.isEnabled, tint);
    description_->setText(ui::text(model().text(
        "When RAM exceeds your threshold or enters Warning pressure, Hivelo automatically freezes heavy idle background "
        "GUI apps so the Linux kernel swaps them out cleanly. Focusing any frozen app wakes it immediately.",
        "RAM belirlediğiniz eşiği geçtiğinde veya Yüksek Basınç durumuna girdiğinde Hivelo boşta bekleyen ağır "
        "uygulamaları otomatik dondurur. Donmuş uygulamaya geçtiğinizde anında uyanır.")));

    // The label is built from the stored value, not the clamped one the slider shows.
    triggerLabel_->setText(triggerThresholdLabel(rule.triggerUsedPercent, language));
    {
        // Shown clamped into the slider's range; the stored value stays until the user drags.
        const double shown = std::isnan(rule.triggerUsedPercent)
                                 ? kTriggerSliderMinimum
                                 : std::clamp(rule.triggerUsedPercent, double(kTriggerSliderMinimum),
                                              double(kTriggerSliderMaximum));
        // Without the blocker, setValue would emit valueChanged and write the clamped or rounded
        // value back over the stored one.
        const QSignalBlocker block(slider_);
        // Rounds half away from zero, so a stored 72.5 shows as 73.
        slider_->setValue(static_cast<int>(std::lround(shown)));
    }
    // The style sheet is set again only when the tint changes, because setting it re-polishes the
    // widget.
    if (sliderAccent_ != tint) {
        sliderAccent_ = tint;
        slider_->setStyleSheet(sliderStyle(tint));
    }
    // Each stepper gets its label, its current value and its allowed range. The memory and
    // max-frozen ranges depend on the model's dynamic limits.
    idle_->set(idleTimeLabel(rule.minIdleMinutes, language), rule.minIdleMinutes, idleMinutesRange());
    minMemory_->set(minAppMemoryLabel(rule.minAppMemoryMB, language), rule.minAppMemoryMB,
                    minAppMemoryRange(limits));
    maxFrozen_->set(maxConcurrentFrozenLabel(rule.maxConcurrentFrozenApps, language),
                    rule.maxConcurrentFrozenApps, maxConcurrentFrozenRange(limits));
    autoThaw_->set(model().text("Auto-thaw frozen apps instantly when focused", "Odaklanınca donmuş uygulamayı anında uyandır"),
                   rule.autoThawOnFocus, tint);
    warning_->set(model().text("Also trigger on kernel Warning / Critical memory pressure",
                               "Çekirdek Yüksek / Kritik bellek basıncında da tetikle"),
                  rule.triggerOnWarningPressure, tint);
    guardTitle_->setText(model().text("Smart Activity Guard (Never Interrupt Active Work)",
                                      "Akıllı Aktivite Koruması (Aktif İşi Asla Kesmez)"));
    guardTitle_->setColor(tint);
    audio_->set(model().text("Protect apps actively playing audio or using microphone (PipeWire/PulseAudio + Sondrel)",
                             "Ses çalan veya mikrofon kullanan uygulamaları koru (PipeWire/PulseAudio + Sondrel)"),
                rule.protectActiveAudioApps, tint);
    cpuDisk_->set(model().text("Protect background apps doing heavy CPU or Disk I/O work (renders, builds, downloads)",
                               "Arka planda yoğun CPU veya Disk I/O yapan uygulamaları koru (render, derleme, indirme)"),
                  rule.protectHighCPUAndDiskApps, tint);
    // The stepper steps whole percents; a fractional stored value counts from its whole part.
    const double threshold = rule.highCPUGuardThresholdPercent;
    // NaN and infinities give 0. Otherwise the value is truncated and clamped before the cast, so
    // the conversion stays inside int64; for example 85.7 becomes 85 and -3.9 becomes -3.
    const std::int64_t thresholdValue =
        std::isfinite(threshold) ? static_cast<std::int64_t>(std::clamp(std::trunc(threshold), -1e15, 1e15)) : 0;
    cpu_->set(cpuGuardLabel(threshold, language), thresholdValue, cpuGuardRange());
    // The threshold only matters while the CPU and disk guard is on, so the stepper is hidden
    // otherwise.
    setShown(cpu_, rule.protectHighCPUAndDiskApps);
}

// MARK: Tray & general

GeneralSettingsCard::GeneralSettingsCard(StudioScreenModel& model, QWidget* parent) : SettingsCard(model, 11, parent) {
    const QFont captionFont = ui::font(QuilTextStyle::caption);
    // The same pointer-to-member pattern as the freezer card, here over top-level configuration
    // flags.
    auto toggle = [this](const char* name, bool HiveloConfiguration::*field) {
        return new SettingsToggle(name, [this, field](bool on) {
            this->model().modifyConfig([&](HiveloConfiguration& c) { c.*field = on; });
        });
    };
    trayItem_ = toggle("trayItemToggle", &HiveloConfiguration::showMenuBarItem);
    trayStyle_ = new QComboBox;
    trayStyle_->setObjectName(QStringLiteral("trayStylePicker"));
    trayStyle_->setFont(captionFont);
    // One empty item per tray style, in the same order as kAllRAMTrayDisplayStyles. refresh()
    // fills in the texts, so the list is never rebuilt when the language changes.
    for (std::size_t i = 0; i < kAllRAMTrayDisplayStyles.size(); ++i) trayStyle_->addItem(QString());
    connect(trayStyle_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Ignores -1, which the combo reports when it has no selection, and any index outside the
        // style list.
        if (index < 0 || index >= static_cast<int>(kAllRAMTrayDisplayStyles.size())) return;
        const RAMTrayDisplayStyle style = kAllRAMTrayDisplayStyles[static_cast<std::size_t>(index)];
        this->model().modifyConfig([style](HiveloConfiguration& c) { c.trayStyle = style; });
    });
    trayStyleTitle_ = title({}, {}, captionFont);
    auto* styleRow = row(8, {trayStyleTitle_, nullptr, trayStyle_});
    semantic_ = toggle("semanticColorsToggle", &HiveloConfiguration::useSemanticTrayColors);
    taskBar_ = toggle("taskBarToggle", &HiveloConfiguration::hideDockIcon);
    startMinimized_ = toggle("startMinimizedToggle", &HiveloConfiguration::startMinimized);
    // Shows the login item as the system reports it; the model writes the configuration.
    login_ = new SettingsToggle("launchAtLoginToggle", [this](bool on) { this->model().setLaunchAtLogin(on); });
    restore_ = toggle("restoreToggle", &HiveloConfiguration::autoRestoreVirtualDisksOnLaunch);

    std::vector<std::string> titles;
    for (const auto& segment : kIntervalSegments) titles.emplace_back(segment.title);
    // The picker reports an index into kIntervalSegments, and that segment's seconds become the
    // sampling interval.
    interval_ = new SettingsSegmentedPicker("intervalPicker", titles, [this](std::size_t index) {
        const double seconds = kIntervalSegments[index].seconds;
        this->model().modifyConfig([seconds](HiveloConfiguration& c) { c.sampleIntervalSeconds = seconds; });
    });
    intervalTitle_ = title({}, {}, captionFont);
    auto* intervalRow = row(8, {intervalTitle_, interval_});
    lowPower_ = toggle("lowPowerToggle", &HiveloConfiguration::lowPowerWhenBackgrounded);
    // The stepper's whole number is stored directly as gigabytes of swap headroom.
    reserve_ = new SettingsStepper("swapReserveStepper", [this](std::int64_t v) {
        this->model().modifyConfig([v](HiveloConfiguration& c) { c.swapHeadroomReserveGB = v; });
    });
    title_ = title("menubar.rectangle", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold));
    setRows({title_, trayItem_, styleRow, semantic_, taskBar_, startMinimized_, login_, restore_, divider(), intervalRow,
             lowPower_, reserve_});
}

void GeneralSettingsCard::refresh() {
    const QColor tint = accent();
    const HiveloConfiguration& c = model().config();
    title_->setText(model().text("Tray & General", "Sistem Tepsisi & Genel"));
    trayItem_->set(model().text("Show the RAM monitor in the system tray", "Sistem tepsisinde RAM monitörünü göster"),
                   c.showMenuBarItem, tint);
    trayStyleTitle_->setText(model().text("Tray Style", "Tray Görünümü"));
    {
        // The blocker covers the style sheet, the item texts and the selection below, so none of
        // them fires currentIndexChanged into modifyConfig.
        const QSignalBlocker block(trayStyle_);
        if (comboAccent_ != tint) {
            comboAccent_ = tint;
            trayStyle_->setStyleSheet(comboStyle(tint));
        }
        for (std::size_t i = 0; i < kAllRAMTrayDisplayStyles.size(); ++i) {
            const QString text = ui::text(model().text(titleEN(kAllRAMTrayDisplayStyles[i]), titleTR(kAllRAMTrayDisplayStyles[i])));
            // Only texts that differ are replaced, so a refresh that changes nothing leaves the
            // items untouched.
            if (trayStyle_->itemText(static_cast<int>(i)) != text) trayStyle_->setItemText(static_cast<int>(i), text);
        }
        // A stored style that is not in the list clears the selection with -1 instead of showing a
        // wrong style.
        const auto at = std::find(kAllRAMTrayDisplayStyles.begin(), kAllRAMTrayDisplayStyles.end(), c.trayStyle);
        trayStyle_->setCurrentIndex(at == kAllRAMTrayDisplayStyles.end()
                                        ? -1
                                        : static_cast<int>(at - kAllRAMTrayDisplayStyles.begin()));
    }
    semantic_->set(model().text("Semantic pressure colors in the tray", "Sistem tepsisinde basınç renkleri"),
                   c.useSemanticTrayColors, tint);
    taskBar_->set(model().text("Hide from the task bar (tray mode)", "Görev çubuğunda gösterme (Tepsi modu)"),
                  c.hideDockIcon, tint);
    startMinimized_->set(model().text("Start minimized to the tray", "Sistem tepsisinde gizli başlat"), c.startMinimized, tint);
    // The state comes from the model's report of the login item, not from a configuration field.
    login_->set(model().text("Launch at Login", "Oturum açılışında başlat"), model().isLaunchAtLoginEnabled(), tint);
    restore_->set(model().text("Restore Virtual Disks, mmap Pools & RAM-Disks on launch",
                               "Açılışta Sanal Disk, mmap Havuzu ve RAM-Diskleri geri yükle"),
                  c.autoRestoreVirtualDisksOnLaunch, tint);
    intervalTitle_->setText(model().text("Refresh Interval", "Örnekleme Aralığı"));
    // The stored seconds are mapped to a segment index for the picker.
    interval_->setSelected(selectedIntervalSegment(c.sampleIntervalSeconds));
    lowPower_->set(model().text("Low-Power Mode when window is closed (0% idle CPU)",
                                "Pencere kapalıyken Düşük Güç Modu (%0 boşta CPU)"),
                   c.lowPowerWhenBackgrounded, tint);
    // The reserve range depends on the model's dynamic limits, like the freezer's memory range.
    reserve_->set(swapReserveLabel(c.swapHeadroomReserveGB, model().language()), c.swapHeadroomReserveGB,
                  swapReserveRange(model().dynamicLimits()));
}

// MARK: Palette, shortcuts and reports

PaletteSwatchButton::PaletteSwatchButton(quil::QuilProductPalette palette, QWidget* parent)
    : QAbstractButton(parent), palette_(palette), name_(paletteDisplayName(palette)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // Named after the palette's raw value, with the same prefix scheme as the profile buttons.
    setObjectName(QString::fromStdString("palette-" + std::string(quil::rawValue(palette))));
    setCheckable(true);
    // Swatches fill their grid column's width but keep their hinted height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps the checkable state in line with the configuration after a click has toggled it, and
// repaints only when the selection really changes.
void PaletteSwatchButton::setSelected(bool selected) {
    if (isChecked() != selected) setChecked(selected);
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QColor PaletteSwatchButton::fill() const { return qcolor(selected_ ? T::surface3 : T::surface2); }
QColor PaletteSwatchButton::border() const {
    return selected_ ? qcolor(quil::accentColor(palette_)) : qcolor(T::borderSubtle);
}

// Width is an 8 px left pad, the 10 px dot, a 6 px gap, the name and an 8 px right pad. Height is
// 6 px above and below the taller of the dot and the font. For a 40 px name in a 13 px font that
// gives 72 by 25.
QSize PaletteSwatchButton::sizeHint() const {
    const QFontMetrics metrics(ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
    return {8 + 10 + 6 + metrics.horizontalAdvance(ui::text(name_)) + 8, 6 + std::max(10, metrics.height()) + 6};
}

// The dot and name are centred as a group but never start before 8 px. For example, a 100 px wide
// box with a 40 px name gives content 56 and x = (100 - 56) / 2 = 22; a box narrower than the
// content clamps x to 8. The text starts 16 px after x (dot plus gap), ends 4 px short of the
// right edge, and is cut with a trailing ellipsis.
void PaletteSwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.fillPath(ui::continuousRoundedRect(box, 8), fill());
    ui::strokeInnerBorder(painter, box, 8, border(), 1);
    const QFont font = ui::font(QuilTextStyle::caption2, QuilFontWeight::bold);
    const QFontMetricsF metrics(font);
    const QString text = ui::text(name_);
    const double content = 10 + 6 + metrics.horizontalAdvance(text);
    const double x = std::max(8.0, (box.width() - content) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qcolor(quil::accentColor(palette_)));
    painter.drawEllipse(QRectF(x, box.center().y() - 5, 10, 10));
    painter.setFont(font);
    painter.setPen(qcolor(T::textPrimary));
    const QRectF textBox(x + 16, 0, box.width() - x - 16 - 4, box.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, textBox.width()));
}

PaletteShortcutsReportsCard::PaletteShortcutsReportsCard(StudioScreenModel& model, std::function<void(bool)> onExport,
                                                         QWidget* parent)
    : SettingsCard(model, 12, parent), onExport_(std::move(onExport)) {
    // Swatches get columns of at least 84 px and keep their hinted height, centred in each row.
    auto* grid = AdaptiveGrid::adaptive(84, 8, 8, Qt::AlignVCenter);
    for (quil::QuilProductPalette palette : quil::productPalette::allCases()) {
        auto* swatch = new PaletteSwatchButton(palette);
        // A click writes the palette; refresh() then marks the matching swatch and every card
        // picks up the new accent.
        connect(swatch, &QAbstractButton::clicked, this, [this, palette] {
            this->model().modifyConfig([palette](HiveloConfiguration& c) { c.palette = palette; });
        });
        grid->addCell(swatch);
        swatches_.push_back(swatch);
    }
    paletteTitle_ = title("paintpalette.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold));
    shortcutsTitle_ = title("keyboard", {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
    std::vector<QWidget*> items{paletteTitle_, grid, divider(), shortcutsTitle_};
    // Wraps only after a separator in a narrow card: no line ends inside a shortcut or its name.
    std::string reminder = shortcutReminderText();
    // Each space is made non-breaking unless it comes right after a "·" separator and is not
    // itself followed by one. The separator and the non-breaking space are each two bytes in
    // UTF-8, as the compare lengths assume, so the replacement lengthens the string by one and `at
    // += 2` steps past it. For "Ctrl K Search · Ctrl F Find", only the space after the "·" can
    // break.
    for (std::size_t at = 0; (at = reminder.find(' ', at)) != std::string::npos;) {
        const bool beforeSeparator = reminder.compare(at + 1, 2, "\u00B7") == 0;
        const bool afterSeparator = at >= 2 && reminder.compare(at - 2, 2, "\u00B7") == 0;
        if (afterSeparator && !beforeSeparator) {
            ++at;
            continue;
        }
        reminder.replace(at, 1, "\u00A0");
        at += 2;
    }
    reminder_ = wrappingText(reminder, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                             qcolor(T::textPrimary));
    reminder_->setObjectName(QStringLiteral("shortcutReminder"));
    items.push_back(reminder_);
    // The session's display server does not change while the application runs.
    if (hotKeysUnavailableText(platform::displayServer(), model.language())) {
        hotKeysNote_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
        hotKeysNote_->setObjectName(QStringLiteral("hotKeysNote"));
        items.push_back(hotKeysNote_);
    }

    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    // Both buttons call the same callback: true asks for a CSV export and false for JSON.
    csv_ = glassButton("Export CSV", "tablecells", false, buttonFont);
    csv_->setObjectName(QStringLiteral("exportCSV"));
    json_ = glassButton("Export JSON", "curlybraces", false, buttonFont);
    json_->setObjectName(QStringLiteral("exportJSON"));
    connect(csv_, &QAbstractButton::clicked, this, [this] { onExport_(true); });
    connect(json_, &QAbstractButton::clicked, this, [this] { onExport_(false); });
    auto* exports = new QWidget;
    exports->setAttribute(Qt::WA_TranslucentBackground);
    // The flow layout wraps the second button below the first when the card is too narrow for both
    // on one line.
    auto* flow = new quil::QuilFlowLayout(8, 8, exports);
    flow->addWidget(csv_);
    flow->addWidget(json_);
    items.push_back(exports);
    items.push_back(divider());

    // Set once here; refresh() never changes the version text.
    version_ = title({}, "Hivelo " + HiveloVersion::displayString(),
                     ui::font(11, QuilFontWeight::semibold, QuilFontDesign::monospaced));
    version_->setObjectName(QStringLiteral("versionText"));
    versionLogs_ = glassButton({}, "doc.text.magnifyingglass", false,
                               ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
    versionLogs_->setObjectName(QStringLiteral("versionLogs"));
    // The button only sets the model's flag for the version and logs sheet; whatever shows the
    // sheet acts on that flag.
    connect(versionLogs_, &QAbstractButton::clicked, this, [this] { this->model().setIsVersionLogsSheetPresented(true); });
    items.push_back(row(8, {version_, nullptr, versionLogs_}));
    setRows(std::move(items));
}

void PaletteShortcutsReportsCard::refresh() {
    paletteTitle_->setText(model().text("Chromatophore Deep Sea Palette", "Chromatophore Derin Deniz Paleti"));
    // Each swatch is marked selected exactly when its palette equals the configured one.
    for (auto* swatch : swatches_) swatch->setSelected(swatch->palette() == model().config().palette);
    shortcutsTitle_->setText(model().text("Shortcuts & Reports", "Kısayollar & Raporlar"));
    if (hotKeysNote_) {
        // If no note text comes back for the current language, the note keeps its previous text.
        if (auto note = hotKeysUnavailableText(platform::displayServer(), model().language()))
            hotKeysNote_->setText(ui::text(*note));
    }
    versionLogs_->setText(ui::text(model().text("Version & Logs", "Sürüm & Loglar")));
}

// MARK: Protected apps

ProtectedBundleChip::ProtectedBundleChip(const std::string& bundleID, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), bundleID_(bundleID) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("protectedChip"));
    auto* lock = new SymbolText("lock.fill", {}, ui::font(QuilTextStyle::caption2), qcolor(T::warning));
    // Middle elision keeps both the start and the end of a long bundle identifier visible.
    auto* name = new MiddleElidedText(bundleID, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                      qcolor(T::textPrimary));
    auto* remove = new PlainButton("xmark.circle.fill", {}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    remove->setObjectName(QStringLiteral("removeProtected"));
    // The remove action is moved into the click handler, which makes the handler the only owner of
    // it.
    connect(remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    remove_ = remove;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 6, 9, 6);
    layout->setSpacing(6);
    layout->addWidget(lock);
    // A stretch factor of 1 gives the identifier all spare width, so the lock and remove icons
    // stay at their hinted sizes.
    layout->addWidget(name, 1);
    layout->addWidget(remove);
}

// The chip draws only a filled rounded box with radius 7 and no border.
void ProtectedBundleChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 7), qcolor(T::surface2));
}

ProtectedAppsCard::ProtectedAppsCard(StudioScreenModel& model, SettingsLocalState& local, QWidget* parent)
    : SettingsCard(model, 10, parent), local_(local) {
    count_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                            qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("protectedCount"));
    title_ = title("lock.shield.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold));
    auto* header = row(8, {title_, nullptr, count_});

    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("bundleIDField"));
    field_->setPlaceholderText(QStringLiteral("com.example.MyApp"));
    field_->setMaximumWidth(300);
    // The field starts from the local state held by the view, so text typed but not yet added is
    // kept there.
    field_->setText(QString::fromStdString(local_.newBundleID));
    quil::QuilGlassInputField::apply(field_, 6, 8, 4);
    // Every edit is copied into the local state right away, which is what addTypedBundleID reads.
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { local_.newBundleID = text.toStdString(); });
    add_ = glassButton({}, {}, false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    add_->setObjectName(QStringLiteral("addProtection"));
    connect(add_, &QAbstractButton::clicked, this, &ProtectedAppsCard::addTypedBundleID);
    auto* input = new QWidget;
    input->setAttribute(Qt::WA_TranslucentBackground);
    auto* inputLayout = new QHBoxLayout(input);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(8);
    inputLayout->addWidget(field_, 1);
    inputLayout->addWidget(add_);
    // The field is capped at 300 px, and the trailing stretch keeps the field and button together
    // on the left when the card is wider.
    inputLayout->addStretch(0);

    // Chips get columns of at least 210 px. KeyedRows keeps one chip per string key inside this
    // grid.
    grid_ = AdaptiveGrid::adaptive(210, 8, 8, Qt::AlignVCenter);
    chips_ = std::make_unique<KeyedRows<std::string, ProtectedBundleChip, AdaptiveGrid>>(grid_);
    setRows({header, input, grid_});
}

ProtectedAppsCard::~ProtectedAppsCard() = default;

// Returns the chips in the order KeyedRows reports them.
std::vector<ProtectedBundleChip*> ProtectedAppsCard::chips() const {
    std::vector<ProtectedBundleChip*> chips;
    for (const auto& [key, chip] : chips_->rows()) chips.push_back(chip);
    return chips;
}

// Returns null while the grid is hidden, which refresh() does when the list is empty.
QWidget* ProtectedAppsCard::chipGrid() const { return grid_->isHidden() ? nullptr : grid_; }

void ProtectedAppsCard::refresh() {
    const auto& ids = model().config().protectedBundleIDs;
    title_->setText(model().text("Protected Apps (Never Freeze)", "Korumalı Uygulamalar (Asla Dondurulmaz)"));
    count_->setText(protectedCountText(ids.size()));
    add_->setText(ui::text(model().text("Add Protection", "Korumaya Ekle")));
    // Typed text is the field's own; it is set from the local state only when they differ.
    if (field_->text().toStdString() != local_.newBundleID) field_->setText(QString::fromStdString(local_.newBundleID));

    // Keys pair each ID with its occurrence count, so duplicate IDs still get distinct chips;
    // ["a", "b", "a"] gives keys "a\n0", "b\n0" and "a\n1". The update callback does nothing
    // because a chip's content is fixed by the ID built into its key.
    struct Entry {
        std::string key;
        std::string id;
    };
    std::vector<Entry> entries;
    std::map<std::string, int> seen;
    for (const auto& id : ids) entries.push_back({id + '\n' + std::to_string(seen[id]++), id});
    chips_->sync(
        entries, [](const Entry& e) { return e.key; },
        [this](const Entry& e) {
            // The ID is copied into the handler. Removal rebuilds the list through
            // removingProtectedBundleID and writes the result to the configuration.
            return new ProtectedBundleChip(e.id, [this, id = e.id] {
                model().modifyConfig([&id](HiveloConfiguration& c) {
                    c.protectedBundleIDs = removingProtectedBundleID(c.protectedBundleIDs, id);
                });
            });
        },
        [](ProtectedBundleChip*, const Entry&) {});
    // The grid is hidden when the list is empty, so no empty space sits under the input row.
    setShown(grid_, !ids.empty());
}

// addingProtectedBundleID returns the new list, or nothing when the typed ID is not added. In that
// case the typed text is left as it is. The local state is cleared before the field, so the
// textChanged that clear() emits writes the same empty string.
void ProtectedAppsCard::addTypedBundleID() {
    auto added = addingProtectedBundleID(model().config().protectedBundleIDs, local_.newBundleID);
    if (!added) return;
    local_.newBundleID.clear();
    field_->clear();
    model().modifyConfig([&added](HiveloConfiguration& c) { c.protectedBundleIDs = std::move(*added); });
}

// MARK: SettingsAndRulesView

SettingsAndRulesView::SettingsAndRulesView(StudioScreenModel& model, QWidget* parent)
    : QScrollArea(parent), model_(model) {
    // Returns the column's layout; the cards are added to it top to bottom.
    QVBoxLayout* layout = setUpTabColumn(this, column_, kInset, kSpacing);
    profiles_ = new WorkloadProfilesCard(model_);
    autoFreeze_ = new AutoFreezeSettingsCard(model_);
    general_ = new GeneralSettingsCard(model_);
    palette_ = new PaletteShortcutsReportsCard(model_, [this](bool csv) { exportReport(csv); });
    // The general card and the palette card share one adaptive grid, so they sit side by side when
    // the width allows.
    grid_ = AdaptiveGrid::adaptive(kGridMinColumnWidth, kGridSpacing, kGridSpacing, Qt::AlignTop);
    grid_->setObjectName(QStringLiteral("settingsGrid"));
    grid_->addCell(general_);
    grid_->addCell(palette_);
    budget_ = new AppBudgetRulesCard(model_);
    protected_ = new ProtectedAppsCard(model_, local_);
    for (QWidget* item : std::initializer_list<QWidget*>{profiles_, autoFreeze_, grid_, budget_, protected_})
        layout->addWidget(item);
    // The trailing stretch keeps the cards at the top when the view is taller than they are.
    layout->addStretch(1);
    quil::ui::setScrolledContent(this, column_);

    // The default dialog is the platform save dialog. An empty choice, as when the user cancels,
    // becomes nullopt.
    saveDialog_ = [this](const SettingsSaveRequest& request) -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getSaveFileName(this, ui::text(request.title), ui::text(request.suggestedName),
                                                            ui::text(request.filter));
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };
}

// The title, suggested file name and filter are chosen by export kind and shown in the current
// language.
void SettingsAndRulesView::exportReport(bool csv) {
    const SettingsSaveRequest request =
        csv ? SettingsSaveRequest{model_.text("Export History CSV", "Geçmişi CSV Olarak Dışa Aktar"), "hivelo-telemetry.csv",
                                  "CSV (*.csv)"}
            : SettingsSaveRequest{model_.text("Export JSON Report", "JSON Raporunu Dışa Aktar"), "hivelo-report.json",
                                  "JSON (*.json)"};
    // With no dialog set, or when the user cancels, the destination is empty. The model's export
    // call still runs and receives the empty destination.
    const std::optional<std::filesystem::path> destination = saveDialog_ ? saveDialog_(request) : std::nullopt;
    if (csv) model_.exportHistoryCSV(destination);
    else model_.exportJSONReport(destination);
}

}  // namespace hivelo

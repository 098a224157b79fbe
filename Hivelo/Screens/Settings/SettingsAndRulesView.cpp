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

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string languageKey(quil::QuilLanguage language) { return language == quil::QuilLanguage::tr ? "tr" : "en"; }

SymbolText* title(const std::string& symbol, const std::string& text, QFont font, QColor color = qcolor(T::textPrimary)) {
    auto* label = new SymbolText(symbol, text, std::move(font), color);
    label->setElides(true);
    return label;
}

QWidget* caption(const std::string& text, QColor color = qcolor(T::textSecondary)) {
    return wrappingText(text, ui::font(QuilTextStyle::caption), color);
}

QString comboStyle(QColor accent) {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 8px; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: #1C2230; color: %2; selection-background-color: %4; "
               "border: 1px solid %3; }")
        .arg(qcolor(T::surface2).name(QColor::HexArgb), qcolor(T::textPrimary).name(QColor::HexArgb),
             qcolor(T::borderSubtle).name(QColor::HexArgb), accent.name());
}

QString sliderStyle(QColor accent) {
    return QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                          "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                          "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                          "border-radius: 7px; background: #F2F4F8; }")
        .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name());
}

// Lays a grid out again when one of its cells asks for more or less room (a card rebuilt in
// another language): the grid places its cells only when resized.
class RelayoutOnRequest final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            auto* grid = static_cast<QWidget*>(watched);
            grid->updateGeometry();
            QResizeEvent resize(grid->size(), grid->size());
            QCoreApplication::sendEvent(grid, &resize);
        }
        return false;
    }
};

// One line of text that gives up its middle when too narrow, so both ends of an identifier stay.
class MiddleElidedText final : public QWidget {
public:
    MiddleElidedText(const std::string& text, QFont font, QColor color)
        : text_(ui::text(text)), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFont(std::move(font));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_), metrics.height()};
    }
    QSize minimumSizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("w…w")), sizeHint().height()}; }

protected:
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
    : QWidget(parent), model_(model), spacing_(spacing) {
    setAttribute(Qt::WA_TranslucentBackground);
    slot_ = new WidgetSlot;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, slot_));
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); }); });
}

void SettingsCard::sync() {
    syncPending_ = false;
    const std::string key = languageKey(model_.language()) + "|" +
                            std::string(quil::rawValue(model_.config().palette)) + "|" + structureKey();
    if (builtKey_ != key) {
        builtKey_ = key;
        slot_->set(column(spacing_, build()));
    }
    updateValues();
}

QColor SettingsCard::accent() const { return qcolor(quil::accentColor(model_.config().palette)); }

// MARK: Profiles

WorkloadProfileButton::WorkloadProfileButton(QuilWorkloadProfile profile, bool isActive, QColor accent,
                                             quil::QuilLanguage language, QWidget* parent)
    : QAbstractButton(parent), profile_(profile), active_(isActive), accent_(accent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QString::fromStdString("profile-" + rawValue(profile)));
    setCheckable(true);
    setChecked(isActive);
    auto* name = title({}, screenText(titleEN(profile), titleTR(profile), language),
                       ui::font(QuilTextStyle::callout, QuilFontWeight::bold));
    if (isActive) checkmark_ = new SymbolText("checkmark.circle.fill", {}, ui::font(QuilTextStyle::caption), accent);
    auto* summary = wrappingText(screenText(summaryEN(profile), summaryTR(profile), language),
                                 ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    auto* content = column(5, {row(6, {name, nullptr, checkmark_}), static_cast<QWidget*>(summary)});
    // Clicks belong to the button, not to the labels on it.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(content, 0, Qt::AlignTop);
    layout->addStretch(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QColor WorkloadProfileButton::fill() const { return qcolor(active_ ? T::surface3 : T::surface2); }
QColor WorkloadProfileButton::border() const { return active_ ? ui::withAlpha(accent_, 0.8) : qcolor(T::borderSubtle); }

void WorkloadProfileButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.fillPath(ui::continuousRoundedRect(box, 9), fill());
    ui::strokeInnerBorder(painter, box, 9, border(), borderWidth());
}

WorkloadProfilesCard::WorkloadProfilesCard(StudioScreenModel& model, QWidget* parent) : SettingsCard(model, 10, parent) {
    sync();
}

std::string WorkloadProfilesCard::structureKey() const {
    const auto& active = model().config().activeWorkloadProfile;
    return active ? rawValue(*active) : std::string("none");
}

std::vector<QWidget*> WorkloadProfilesCard::build() {
    buttons_.clear();
    const auto& active = model().config().activeWorkloadProfile;
    auto* grid = AdaptiveGrid::adaptive(195, 10, 10, Qt::AlignTop);
    grid->setStretchesCells(true);
    for (QuilWorkloadProfile profile : kAllQuilWorkloadProfiles) {
        auto* button = new WorkloadProfileButton(profile, active && *active == profile, accent(), model().language());
        connect(button, &QAbstractButton::clicked, this, [this, profile] { model().applyWorkloadProfile(profile); });
        grid->addCell(button);
        buttons_.push_back(button);
    }
    return {title("dial.medium.fill", model().text("One-Click Workload Profiles", "Tek Tık Çalışma Profilleri"),
                  ui::font(QuilTextStyle::headline)),
            grid};
}

// MARK: Automatic freezer

AutoFreezeSettingsCard::AutoFreezeSettingsCard(StudioScreenModel& model, QWidget* parent)
    : SettingsCard(model, 12, parent) {
    sync();
}

std::vector<QWidget*> AutoFreezeSettingsCard::build() {
    const QColor tint = accent();
    switch_ = new SettingsSwitch;
    switch_->setObjectName(QStringLiteral("autoFreezeSwitch"));
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        const bool on = !model().config().autoFreeze.isEnabled;
        model().modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.isEnabled = on; });
    });
    auto* header = row(8, {title("wand.and.stars", model().text("Automatic Idle App Freezer", "Otomatik Pasif Uygulama Dondurucu"),
                                 ui::font(QuilTextStyle::headline)),
                           nullptr, switch_});
    auto* description = caption(model().text(
        "When RAM exceeds your threshold or enters Warning pressure, Hivelo automatically freezes heavy idle background "
        "GUI apps so the Linux kernel swaps them out cleanly. Focusing any frozen app wakes it immediately.",
        "RAM belirlediğiniz eşiği geçtiğinde veya Yüksek Basınç durumuna girdiğinde Hivelo boşta bekleyen ağır "
        "uygulamaları otomatik dondurur. Donmuş uygulamaya geçtiğinizde anında uyanır."));

    triggerLabelSlot_ = new WidgetSlot;
    triggerLabel_ = nullptr;
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("triggerSlider"));
    slider_->setRange(kTriggerSliderMinimum, kTriggerSliderMaximum);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setStyleSheet(sliderStyle(tint));
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        model().modifyConfig([value](HiveloConfiguration& c) { c.autoFreeze.triggerUsedPercent = value; });
    });
    auto* cellA = column(4, {triggerLabelSlot_, slider_});

    idle_ = new SettingsStepper("idleStepper", [this](std::int64_t v) {
        model().modifyConfig([v](HiveloConfiguration& c) { c.autoFreeze.minIdleMinutes = v; });
    });
    minMemory_ = new SettingsStepper("minMemoryStepper", [this](std::int64_t v) {
        model().modifyConfig([v](HiveloConfiguration& c) { c.autoFreeze.minAppMemoryMB = v; });
    });
    maxFrozen_ = new SettingsStepper("maxFrozenStepper", [this](std::int64_t v) {
        model().modifyConfig([v](HiveloConfiguration& c) { c.autoFreeze.maxConcurrentFrozenApps = v; });
    });
    auto* cellB = column(4, {idle_, minMemory_, maxFrozen_});
    auto* grid = AdaptiveGrid::adaptive(270, 18, 12, Qt::AlignTop);
    grid->addCell(cellA);
    grid->addCell(cellB);
    grid->installEventFilter(new RelayoutOnRequest(grid));

    autoThaw_ = new SettingsToggle("autoThawToggle", [this](bool on) {
        model().modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.autoThawOnFocus = on; });
    });
    warning_ = new SettingsToggle("warningPressureToggle", [this](bool on) {
        model().modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.triggerOnWarningPressure = on; });
    });
    auto* guard = title("ear.and.waveform",
                        model().text("Smart Activity Guard (Never Interrupt Active Work)",
                                     "Akıllı Aktivite Koruması (Aktif İşi Asla Kesmez)"),
                        ui::font(QuilTextStyle::caption, QuilFontWeight::bold), tint);
    audio_ = new SettingsToggle("audioToggle", [this](bool on) {
        model().modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.protectActiveAudioApps = on; });
    });
    cpuDisk_ = new SettingsToggle("cpuDiskToggle", [this](bool on) {
        model().modifyConfig([on](HiveloConfiguration& c) { c.autoFreeze.protectHighCPUAndDiskApps = on; });
    });
    cpu_ = new SettingsStepper("cpuThresholdStepper", [this](std::int64_t v) {
        model().modifyConfig([v](HiveloConfiguration& c) { c.autoFreeze.highCPUGuardThresholdPercent = static_cast<double>(v); });
    });
    return {header, description, divider(), grid, autoThaw_, warning_, divider(), guard, audio_, cpuDisk_, cpu_};
}

void AutoFreezeSettingsCard::updateValues() {
    const QColor tint = accent();
    const AutoFreezeRuleSettings& rule = model().config().autoFreeze;
    const quil::QuilLanguage language = model().language();
    const DynamicLimitsProfile limits = model().dynamicLimits();
    switch_->setOn(rule.isEnabled, tint);

    const std::string trigger = triggerThresholdLabel(rule.triggerUsedPercent, language);
    if (!triggerLabel_ || triggerLabel_->text() != trigger) {
        triggerLabel_ = title({}, trigger, ui::font(QuilTextStyle::caption, QuilFontWeight::bold));
        triggerLabel_->setObjectName(QStringLiteral("triggerLabel"));
        triggerLabelSlot_->set(triggerLabel_);
    }
    {
        // Shown clamped into the slider's range; the stored value stays until the user drags.
        const double shown = std::isnan(rule.triggerUsedPercent)
                                 ? kTriggerSliderMinimum
                                 : std::clamp(rule.triggerUsedPercent, double(kTriggerSliderMinimum),
                                              double(kTriggerSliderMaximum));
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(std::lround(shown)));
    }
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
    audio_->set(model().text("Protect apps actively playing audio or using microphone (PipeWire/PulseAudio + Sondrel)",
                             "Ses çalan veya mikrofon kullanan uygulamaları koru (PipeWire/PulseAudio + Sondrel)"),
                rule.protectActiveAudioApps, tint);
    cpuDisk_->set(model().text("Protect background apps doing heavy CPU or Disk I/O work (renders, builds, downloads)",
                               "Arka planda yoğun CPU veya Disk I/O yapan uygulamaları koru (render, derleme, indirme)"),
                  rule.protectHighCPUAndDiskApps, tint);
    // The stepper steps whole percents; a fractional stored value counts from its whole part.
    const double threshold = rule.highCPUGuardThresholdPercent;
    const std::int64_t thresholdValue =
        std::isfinite(threshold) ? static_cast<std::int64_t>(std::clamp(std::trunc(threshold), -1e15, 1e15)) : 0;
    cpu_->set(cpuGuardLabel(threshold, language), thresholdValue, cpuGuardRange());
    cpu_->setVisible(rule.protectHighCPUAndDiskApps);
}

// MARK: Tray & general

GeneralSettingsCard::GeneralSettingsCard(StudioScreenModel& model, QWidget* parent) : SettingsCard(model, 11, parent) {
    sync();
}

std::vector<QWidget*> GeneralSettingsCard::build() {
    const QFont captionFont = ui::font(QuilTextStyle::caption);
    auto toggle = [this](const char* name, bool HiveloConfiguration::*field) {
        return new SettingsToggle(name, [this, field](bool on) { model().modifyConfig([&](HiveloConfiguration& c) { c.*field = on; }); });
    };
    trayItem_ = toggle("trayItemToggle", &HiveloConfiguration::showMenuBarItem);
    trayStyle_ = new QComboBox;
    trayStyle_->setObjectName(QStringLiteral("trayStylePicker"));
    trayStyle_->setFont(captionFont);
    trayStyle_->setStyleSheet(comboStyle(accent()));
    for (RAMTrayDisplayStyle style : kAllRAMTrayDisplayStyles)
        trayStyle_->addItem(ui::text(model().text(titleEN(style), titleTR(style))));
    connect(trayStyle_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(kAllRAMTrayDisplayStyles.size())) return;
        const RAMTrayDisplayStyle style = kAllRAMTrayDisplayStyles[static_cast<std::size_t>(index)];
        model().modifyConfig([style](HiveloConfiguration& c) { c.trayStyle = style; });
    });
    auto* styleRow = row(8, {title({}, model().text("Tray Style", "Tray Görünümü"), captionFont), nullptr, trayStyle_});
    semantic_ = toggle("semanticColorsToggle", &HiveloConfiguration::useSemanticTrayColors);
    taskBar_ = toggle("taskBarToggle", &HiveloConfiguration::hideDockIcon);
    startMinimized_ = toggle("startMinimizedToggle", &HiveloConfiguration::startMinimized);
    // Shows the login item as the system reports it; the model writes the configuration.
    login_ = new SettingsToggle("launchAtLoginToggle", [this](bool on) { model().setLaunchAtLogin(on); });
    restore_ = toggle("restoreToggle", &HiveloConfiguration::autoRestoreVirtualDisksOnLaunch);

    std::vector<std::string> titles;
    for (const auto& segment : kIntervalSegments) titles.emplace_back(segment.title);
    interval_ = new SettingsSegmentedPicker("intervalPicker", titles, [this](std::size_t index) {
        const double seconds = kIntervalSegments[index].seconds;
        model().modifyConfig([seconds](HiveloConfiguration& c) { c.sampleIntervalSeconds = seconds; });
    });
    auto* intervalRow =
        row(8, {title({}, model().text("Refresh Interval", "Örnekleme Aralığı"), captionFont), interval_});
    lowPower_ = toggle("lowPowerToggle", &HiveloConfiguration::lowPowerWhenBackgrounded);
    reserve_ = new SettingsStepper("swapReserveStepper", [this](std::int64_t v) {
        model().modifyConfig([v](HiveloConfiguration& c) { c.swapHeadroomReserveGB = v; });
    });
    return {title("menubar.rectangle", model().text("Tray & General", "Sistem Tepsisi & Genel"),
                  ui::font(QuilTextStyle::callout, QuilFontWeight::bold)),
            trayItem_, styleRow, semantic_, taskBar_, startMinimized_, login_, restore_, divider(), intervalRow,
            lowPower_, reserve_};
}

void GeneralSettingsCard::updateValues() {
    const QColor tint = accent();
    const HiveloConfiguration& c = model().config();
    trayItem_->set(model().text("Show the RAM monitor in the system tray", "Sistem tepsisinde RAM monitörünü göster"),
                   c.showMenuBarItem, tint);
    {
        const auto at = std::find(kAllRAMTrayDisplayStyles.begin(), kAllRAMTrayDisplayStyles.end(), c.trayStyle);
        const QSignalBlocker block(trayStyle_);
        trayStyle_->setCurrentIndex(at == kAllRAMTrayDisplayStyles.end()
                                        ? -1
                                        : static_cast<int>(at - kAllRAMTrayDisplayStyles.begin()));
    }
    semantic_->set(model().text("Semantic pressure colors in the tray", "Sistem tepsisinde basınç renkleri"),
                   c.useSemanticTrayColors, tint);
    taskBar_->set(model().text("Hide from the task bar (tray mode)", "Görev çubuğunda gösterme (Tepsi modu)"),
                  c.hideDockIcon, tint);
    startMinimized_->set(model().text("Start minimized to the tray", "Sistem tepsisinde gizli başlat"), c.startMinimized, tint);
    login_->set(model().text("Launch at Login", "Oturum açılışında başlat"), model().isLaunchAtLoginEnabled(), tint);
    restore_->set(model().text("Restore Virtual Disks, mmap Pools & RAM-Disks on launch",
                               "Açılışta Sanal Disk, mmap Havuzu ve RAM-Diskleri geri yükle"),
                  c.autoRestoreVirtualDisksOnLaunch, tint);
    interval_->setSelected(selectedIntervalSegment(c.sampleIntervalSeconds));
    lowPower_->set(model().text("Low-Power Mode when window is closed (0% idle CPU)",
                                "Pencere kapalıyken Düşük Güç Modu (%0 boşta CPU)"),
                   c.lowPowerWhenBackgrounded, tint);
    reserve_->set(swapReserveLabel(c.swapHeadroomReserveGB, model().language()), c.swapHeadroomReserveGB,
                  swapReserveRange(model().dynamicLimits()));
}

// MARK: Palette, shortcuts and reports

PaletteSwatchButton::PaletteSwatchButton(quil::QuilProductPalette palette, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), palette_(palette), selected_(isSelected), name_(paletteDisplayName(palette)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QString::fromStdString("palette-" + std::string(quil::rawValue(palette))));
    setCheckable(true);
    setChecked(isSelected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor PaletteSwatchButton::fill() const { return qcolor(selected_ ? T::surface3 : T::surface2); }
QColor PaletteSwatchButton::border() const {
    return selected_ ? qcolor(quil::accentColor(palette_)) : qcolor(T::borderSubtle);
}

QSize PaletteSwatchButton::sizeHint() const {
    const QFontMetrics metrics(ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
    return {8 + 10 + 6 + metrics.horizontalAdvance(ui::text(name_)) + 8, 6 + std::max(10, metrics.height()) + 6};
}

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
    sync();
}

std::vector<QWidget*> PaletteShortcutsReportsCard::build() {
    swatches_.clear();
    auto* grid = AdaptiveGrid::adaptive(84, 8, 8, Qt::AlignVCenter);
    const quil::QuilProductPalette current = model().config().palette;
    for (quil::QuilProductPalette palette : quil::productPalette::allCases()) {
        auto* swatch = new PaletteSwatchButton(palette, palette == current);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, palette] { model().modifyConfig([palette](HiveloConfiguration& c) { c.palette = palette; }); });
        grid->addCell(swatch);
        swatches_.push_back(swatch);
    }
    std::vector<QWidget*> items{
        title("paintpalette.fill", model().text("Chromatophore Deep Sea Palette", "Chromatophore Derin Deniz Paleti"),
              ui::font(QuilTextStyle::callout, QuilFontWeight::bold)),
        grid,
        divider(),
        title("keyboard", model().text("Shortcuts & Reports", "Kısayollar & Raporlar"),
              ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary)),
    };
    // Wraps at its separators in a narrow card rather than losing keys.
    reminder_ = wrappingText(shortcutReminderText(), ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                             qcolor(T::textPrimary));
    reminder_->setObjectName(QStringLiteral("shortcutReminder"));
    items.push_back(reminder_);
    hotKeysNote_ = nullptr;
    if (auto note = hotKeysUnavailableText(platform::displayServer(), model().language())) {
        hotKeysNote_ = wrappingText(*note, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
        hotKeysNote_->setObjectName(QStringLiteral("hotKeysNote"));
        items.push_back(hotKeysNote_);
    }

    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    csv_ = glassButton("Export CSV", "tablecells", false, buttonFont);
    csv_->setObjectName(QStringLiteral("exportCSV"));
    json_ = glassButton("Export JSON", "curlybraces", false, buttonFont);
    json_->setObjectName(QStringLiteral("exportJSON"));
    connect(csv_, &QAbstractButton::clicked, this, [this] { onExport_(true); });
    connect(json_, &QAbstractButton::clicked, this, [this] { onExport_(false); });
    auto* exports = new QWidget;
    exports->setAttribute(Qt::WA_TranslucentBackground);
    auto* flow = new quil::QuilFlowLayout(8, 8, exports);
    flow->addWidget(csv_);
    flow->addWidget(json_);
    items.push_back(exports);
    items.push_back(divider());

    version_ = title({}, "Hivelo " + HiveloVersion::displayString(),
                     ui::font(11, QuilFontWeight::semibold, QuilFontDesign::monospaced));
    version_->setObjectName(QStringLiteral("versionText"));
    versionLogs_ = glassButton(model().text("Version & Logs", "Sürüm & Loglar"), "doc.text.magnifyingglass", false,
                               ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
    versionLogs_->setObjectName(QStringLiteral("versionLogs"));
    connect(versionLogs_, &QAbstractButton::clicked, this, [this] { model().setIsVersionLogsSheetPresented(true); });
    items.push_back(row(8, {version_, nullptr, versionLogs_}));
    return items;
}

// MARK: Protected apps

ProtectedBundleChip::ProtectedBundleChip(const std::string& bundleID, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), bundleID_(bundleID) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("protectedChip"));
    auto* lock = new SymbolText("lock.fill", {}, ui::font(QuilTextStyle::caption2), qcolor(T::warning));
    auto* name = new MiddleElidedText(bundleID, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                      qcolor(T::textPrimary));
    auto* remove = new PlainButton("xmark.circle.fill", {}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    remove->setObjectName(QStringLiteral("removeProtected"));
    connect(remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    remove_ = remove;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 6, 9, 6);
    layout->setSpacing(6);
    layout->addWidget(lock);
    layout->addWidget(name, 1);
    layout->addWidget(remove);
}

void ProtectedBundleChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 7), qcolor(T::surface2));
}

ProtectedAppsCard::ProtectedAppsCard(StudioScreenModel& model, SettingsLocalState& local, QWidget* parent)
    : SettingsCard(model, 10, parent), local_(local) {
    sync();
}

std::string ProtectedAppsCard::structureKey() const {
    std::string key;
    for (const auto& id : model().config().protectedBundleIDs) key += id + '\n';
    return key;
}

std::vector<QWidget*> ProtectedAppsCard::build() {
    const auto& ids = model().config().protectedBundleIDs;
    count_ = new SymbolText({}, protectedCountText(ids.size()),
                            ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                            qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("protectedCount"));
    auto* header = row(8, {title("lock.shield.fill",
                                 model().text("Protected Apps (Never Freeze)", "Korumalı Uygulamalar (Asla Dondurulmaz)"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold)),
                           nullptr, count_});

    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("bundleIDField"));
    field_->setPlaceholderText(QStringLiteral("com.example.MyApp"));
    field_->setMaximumWidth(300);
    field_->setText(QString::fromStdString(local_.newBundleID));
    quil::QuilGlassInputField::apply(field_, 6, 8, 4);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { local_.newBundleID = text.toStdString(); });
    add_ = glassButton(model().text("Add Protection", "Korumaya Ekle"), {}, false,
                       ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    add_->setObjectName(QStringLiteral("addProtection"));
    connect(add_, &QAbstractButton::clicked, this, &ProtectedAppsCard::addTypedBundleID);
    auto* input = new QWidget;
    input->setAttribute(Qt::WA_TranslucentBackground);
    auto* inputLayout = new QHBoxLayout(input);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(8);
    inputLayout->addWidget(field_, 1);
    inputLayout->addWidget(add_);
    inputLayout->addStretch(0);

    chips_.clear();
    grid_ = nullptr;
    std::vector<QWidget*> items{header, input};
    if (!ids.empty()) {
        auto* grid = AdaptiveGrid::adaptive(210, 8, 8, Qt::AlignVCenter);
        for (const auto& id : ids) {
            auto* chip = new ProtectedBundleChip(id, [this, id] {
                model().modifyConfig([&id](HiveloConfiguration& c) {
                    c.protectedBundleIDs = removingProtectedBundleID(c.protectedBundleIDs, id);
                });
            });
            grid->addCell(chip);
            chips_.push_back(chip);
        }
        grid_ = grid;
        items.push_back(grid);
    }
    return items;
}

void ProtectedAppsCard::updateValues() {
    // Typed text survives a rebuild; a fresh field shows it without moving the cursor of the old.
    if (field_->text().toStdString() != local_.newBundleID) field_->setText(QString::fromStdString(local_.newBundleID));
}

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
    QVBoxLayout* layout = setUpTabColumn(this, column_, kInset, kSpacing);
    profiles_ = new WorkloadProfilesCard(model_);
    autoFreeze_ = new AutoFreezeSettingsCard(model_);
    general_ = new GeneralSettingsCard(model_);
    palette_ = new PaletteShortcutsReportsCard(model_, [this](bool csv) { exportReport(csv); });
    grid_ = AdaptiveGrid::adaptive(kGridMinColumnWidth, kGridSpacing, kGridSpacing, Qt::AlignTop);
    grid_->setObjectName(QStringLiteral("settingsGrid"));
    grid_->addCell(general_);
    grid_->addCell(palette_);
    grid_->installEventFilter(new RelayoutOnRequest(grid_));
    budget_ = new AppBudgetRulesCard(model_);
    protected_ = new ProtectedAppsCard(model_, local_);
    for (QWidget* item : std::initializer_list<QWidget*>{profiles_, autoFreeze_, grid_, budget_, protected_})
        layout->addWidget(item);
    layout->addStretch(1);
    setWidget(column_);

    saveDialog_ = [this](const SettingsSaveRequest& request) -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getSaveFileName(this, ui::text(request.title), ui::text(request.suggestedName),
                                                            ui::text(request.filter));
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };
}

void SettingsAndRulesView::exportReport(bool csv) {
    const SettingsSaveRequest request =
        csv ? SettingsSaveRequest{model_.text("Export History CSV", "Geçmişi CSV Olarak Dışa Aktar"), "hivelo-telemetry.csv",
                                  "CSV (*.csv)"}
            : SettingsSaveRequest{model_.text("Export JSON Report", "JSON Raporunu Dışa Aktar"), "hivelo-report.json",
                                  "JSON (*.json)"};
    const std::optional<std::filesystem::path> destination = saveDialog_ ? saveDialog_(request) : std::nullopt;
    if (csv) model_.exportHistoryCSV(destination);
    else model_.exportJSONReport(destination);
}

}  // namespace hivelo

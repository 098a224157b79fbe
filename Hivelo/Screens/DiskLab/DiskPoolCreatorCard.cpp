#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"

#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/Offload/OffloadTabFigures.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string modeDescriptionText(PoolAllocationMode mode, quil::QuilLanguage language) {
    if (mode == PoolAllocationMode::preallocated)
        return screenText("Reserves real physical blocks immediately via fallocate so space stays guaranteed.",
                          "fallocate ile disk bloklarını peşin rezerve eder; yer garanti altında kalır.", language);
    return screenText("Instant sparse-file mapping — allocates physical disk blocks only as pages are written.",
                      "Anlık sparse dosya eşleme — disk blokları yalnızca sayfalar yazıldıkça ayrılır (sıfır bekleme).",
                      language);
}

SymbolText* caption(const std::string& text) {
    return new SymbolText({}, text, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
}

}  // namespace

DiskPoolCreatorCard::DiskPoolCreatorCard(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    headerSlot_ = new WidgetSlot;
    descriptionSlot_ = new WidgetSlot;
    presetsSlot_ = new WidgetSlot;
    valueSlot_ = new WidgetSlot;

    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("poolName"));
    name_->setPlaceholderText(QStringLiteral("QuilPool"));
    name_->setFont(ui::font(QuilTextStyle::callout));
    quil::QuilGlassInputField::apply(name_, 6, 8, 3);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.modifyConfig([&text](HiveloConfiguration& c) { c.diskLab.poolName = text.toStdString(); });
    });
    auto* nameCaption = caption(model_.text("Pool Name", "Havuz Adı"));

    modes_ = new DiskLabSegmentedPicker;
    modes_->setObjectName(QStringLiteral("poolMode"));
    connect(modes_, &DiskLabSegmentedPicker::picked, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(kAllPoolAllocationModes.size())) return;
        const PoolAllocationMode mode = kAllPoolAllocationModes[static_cast<std::size_t>(index)];
        model_.modifyConfig([mode](HiveloConfiguration& c) { c.diskLab.poolAllocationMode = mode; });
    });
    auto* modeTitle = caption(model_.text("Mode", "Mod"));

    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("poolSize"));
    connect(slider_, &QSlider::valueChanged, this, &DiskPoolCreatorCard::sliderMoved);

    create_ = new quil::QuilButton(ui::text(model_.text("Allocate & Verify mmap Pool", "mmap Havuzu Oluştur & Doğrula")),
                                   quil::QuilPrimaryButtonStyle{});
    create_->setObjectName(QStringLiteral("createPool"));
    create_->setSymbolName("plus.circle.fill");
    create_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(create_, &QAbstractButton::clicked, this, [this] {
        if (model_.isCreatingPool()) return;
        // The size the card shows, from one reading of the limits.
        const auto& lab = model_.config().diskLab;
        const ClampedSizeMB size = poolCreatorSize(model_.dynamicLimits(), lab.poolSizeMB);
        model_.createDiskPool(lab.poolName, roundedMB(size.clampedMB), lab.poolAllocationMode);
    });

    auto* nameRow = row(8, {nameCaption, name_});
    auto* modeColumn = column(5, {row(8, {modeTitle, modes_, nullptr}), descriptionSlot_});
    auto* sizeColumn = column(4, {valueSlot_, slider_});
    auto* content = column(12, {headerSlot_, nameRow, modeColumn, presetsSlot_, sizeColumn, create_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, content));
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); }); });
    sync();
}

void DiskPoolCreatorCard::sync() {
    syncPending_ = false;
    // One reading of the limits for the whole card.
    const DynamicLimitsProfile limits = model_.dynamicLimits();
    const auto& lab = model_.config().diskLab;
    size_ = poolCreatorSize(limits, lab.poolSizeMB);
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    const quil::QuilLanguage language = model_.language();

    auto* title = new SymbolText("cylinder.split.1x2.fill",
                                 model_.text("Disk-Backed Virtual Pool (mmap)", "Disk-Destekli Sanal Havuz (mmap)"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    const std::string maxText = DynamicLimitsProfile::formatMB(size_.maxMB);
    badge_ = new CapsuleBadge({}, model_.text("Max " + maxText, "Maks " + maxText),
                              ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced), accent,
                              ui::withAlpha(accent, 0.18), 7, 2);
    badge_->setObjectName(QStringLiteral("poolMax"));
    headerSlot_->set(new RowOrColumn(title, badge_, 8, 6));

    if (name_->text().toStdString() != lab.poolName) name_->setText(ui::text(lab.poolName));

    std::vector<std::string> modeTitles;
    int selectedMode = -1;
    for (std::size_t index = 0; index < kAllPoolAllocationModes.size(); ++index) {
        const PoolAllocationMode mode = kAllPoolAllocationModes[index];
        modeTitles.push_back(screenText(titleEN(mode), titleTR(mode), language));
        if (mode == lab.poolAllocationMode) selectedMode = static_cast<int>(index);
    }
    modes_->setState(std::move(modeTitles), selectedMode);
    description_ = wrappingText(modeDescriptionText(lab.poolAllocationMode, language), ui::font(QuilTextStyle::caption2),
                                qcolor(T::textMuted));
    description_->setObjectName(QStringLiteral("poolModeDescription"));
    descriptionSlot_->set(description_);

    presetsSlot_->set(presetFlow(limits));

    value_ = new SymbolText({}, fmt::format("{} / {}", roundedMB(size_.clampedMB), size_.maxMB),
                            ui::font(12, QuilFontWeight::bold, QuilFontDesign::monospaced), accent);
    value_->setObjectName(QStringLiteral("poolSizeValue"));
    valueSlot_->set(row(8, {caption(model_.text("Virtual Pool Size", "Sanal Havuz Boyutu")), nullptr, value_}));
    syncSlider(accent);

    const bool creating = model_.isCreatingPool();
    create_->setShowsActivity(creating);
    create_->setEnabled(!creating);
}

QWidget* DiskPoolCreatorCard::presetFlow(const DynamicLimitsProfile& limits) {
    presets_.clear();
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* flow = new quil::QuilFlowLayout(6, 6, host);
    for (std::int64_t preset : limits.diskPoolPresetsGB) {
        auto* button = glassButton(DynamicLimitsProfile::formatGB(preset), {}, isPoolPresetActive(preset, size_),
                                   ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
        connect(button, &QAbstractButton::clicked, this, [this, preset] {
            writePoolSize(poolPresetTargetMB(preset, poolCreatorSize(model_.dynamicLimits(), 0).maxMB));
        });
        flow->addWidget(button);
        presets_.push_back(button);
    }
    return host;
}

void DiskPoolCreatorCard::syncSlider(QColor accent) {
    const QSignalBlocker block(slider_);
    const int step = static_cast<int>(poolSliderStepMB(size_.maxMB));
    slider_->setRange(static_cast<int>(kPoolMinimumMB), static_cast<int>(std::min<std::int64_t>(size_.maxMB, 1 << 30)));
    slider_->setSingleStep(step);
    slider_->setPageStep(step);
    slider_->setValue(static_cast<int>(std::min<std::int64_t>(roundedMB(size_.clampedMB), 1 << 30)));
    slider_->setStyleSheet(QStringLiteral(
                               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                               "border-radius: 7px; background: #F2F4F8; }")
                               .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name()));
}

void DiskPoolCreatorCard::sliderMoved(int value) {
    const std::int64_t stored = poolSliderStoredMB(value, poolCreatorSize(model_.dynamicLimits(), 0).maxMB);
    if (slider_->value() != stored) {
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(stored));
    }
    writePoolSize(stored);
}

void DiskPoolCreatorCard::writePoolSize(std::int64_t megabytes) {
    model_.modifyConfig([megabytes](HiveloConfiguration& c) { c.diskLab.poolSizeMB = megabytes; });
}

}  // namespace hivelo

/*
 * Builds the form that creates a disk-backed pool and keeps it in step with the configuration. The
 * constructor makes every widget once; each edit (typed name, picked mode, preset, slider) only
 * writes the configuration, and refresh reads the configuration and one reading of the limits back
 * into every widget, with size_ holding the clamped size it computed. The slider writes through
 * sliderMoved, which snaps its value to a stored size, and both presets and slider go through
 * writePoolSize. The create button reads the configuration again and asks the model for the pool,
 * and does nothing while one is being created.
 */
#include "Hivelo/Screens/DiskLab/DiskPoolCreatorCard.h"

#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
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

// Every mode other than preallocated gets the sparse text.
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

DiskPoolCreatorCard::DiskPoolCreatorCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("cylinder.split.1x2.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    badge_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced), {},
                              {}, 7, 2);
    badge_->setObjectName(QStringLiteral("poolMax"));
    auto* header = new RowOrColumn(title_, badge_, 8, 6);

    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("poolName"));
    name_->setPlaceholderText(QStringLiteral("QuilPool"));
    name_->setFont(ui::font(QuilTextStyle::callout));
    quil::QuilGlassInputField::apply(name_, 6, 8, 3);
    // textEdited fires only for the user's typing, not when refresh sets the text through
    // syncNameField, so refresh never writes the name back into the configuration.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        this->model().modifyConfig([&text](HiveloConfiguration& c) { c.diskLab.poolName = text.toStdString(); });
    });
    nameCaption_ = caption({});

    modes_ = new DiskLabSegmentedPicker;
    modes_->setObjectName(QStringLiteral("poolMode"));
    connect(modes_, &DiskLabSegmentedPicker::picked, this, [this](int index) {
        // A picked index outside the mode list, such as -1, is ignored.
        if (index < 0 || index >= static_cast<int>(kAllPoolAllocationModes.size())) return;
        const PoolAllocationMode mode = kAllPoolAllocationModes[static_cast<std::size_t>(index)];
        this->model().modifyConfig([mode](HiveloConfiguration& c) { c.diskLab.poolAllocationMode = mode; });
    });
    modeTitle_ = caption({});
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    description_->setObjectName(QStringLiteral("poolModeDescription"));

    auto* presets = new QWidget;
    presets->setAttribute(Qt::WA_TranslucentBackground);
    // Preset buttons are keyed by their size in GB and wrap in a flow layout.
    presets_ = std::make_unique<KeyedRows<std::int64_t, quil::QuilButton, quil::QuilFlowLayout>>(
        new quil::QuilFlowLayout(6, 6, presets));

    sizeCaption_ = caption({});
    value_ = new SymbolText({}, {}, ui::font(12, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
    value_->setObjectName(QStringLiteral("poolSizeValue"));
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("poolSize"));
    // Moves reach the configuration through sliderMoved; syncSlider blocks this signal while
    // refresh sets the slider.
    connect(slider_, &QSlider::valueChanged, this, &DiskPoolCreatorCard::sliderMoved);

    create_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    create_->setObjectName(QStringLiteral("createPool"));
    create_->setSymbolName("plus.circle.fill");
    create_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(create_, &QAbstractButton::clicked, this, [this] {
        // A second click while a pool is being created does nothing; refresh also disables the
        // button then.
        if (this->model().isCreatingPool()) return;
        // The size the card shows, from one reading of the limits.
        const auto& lab = this->model().config().diskLab;
        const ClampedSizeMB size = poolCreatorSize(this->model().dynamicLimits(), lab.poolSizeMB);
        // The name is passed as stored, even when the field is empty and shows only its
        // placeholder.
        this->model().createDiskPool(lab.poolName, roundedMB(size.clampedMB), lab.poolAllocationMode);
    });

    auto* nameRow = row(8, {nameCaption_, name_});
    auto* modeColumn = column(5, {row(8, {modeTitle_, modes_, nullptr}), description_});
    auto* sizeColumn = column(4, {row(8, {sizeCaption_, nullptr, value_}), slider_});
    setContent(column(12, {header, nameRow, modeColumn, presets, sizeColumn, create_}));
    keepFocusOnClick(this);
}

DiskPoolCreatorCard::~DiskPoolCreatorCard() = default;

std::vector<quil::QuilButton*> DiskPoolCreatorCard::presetButtons() const {
    std::vector<quil::QuilButton*> buttons;
    for (const auto& [preset, button] : presets_->rows()) buttons.push_back(button);
    return buttons;
}

void DiskPoolCreatorCard::refresh() {
    // One reading of the limits for the whole card.
    const DynamicLimitsProfile limits = model().dynamicLimits();
    const auto& lab = model().config().diskLab;
    // size_ is set first, because the lit lambda and syncSlider below both read it.
    size_ = poolCreatorSize(limits, lab.poolSizeMB);
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    const quil::QuilLanguage language = model().language();

    title_->setText(model().text("Disk-Backed Virtual Pool (mmap)", "Disk-Destekli Sanal Havuz (mmap)"));
    const std::string maxText = DynamicLimitsProfile::formatMB(size_.maxMB);
    badge_->setText(model().text("Max " + maxText, "Maks " + maxText));
    badge_->setColors(accent, ui::withAlpha(accent, 0.18));

    nameCaption_->setText(model().text("Pool Name", "Havuz Adı"));
    syncNameField(name_, lab.poolName);

    modeTitle_->setText(model().text("Mode", "Mod"));
    std::vector<std::string> modeTitles;
    // Stays -1 when the stored mode is not in kAllPoolAllocationModes, and is handed to the picker
    // as is.
    int selectedMode = -1;
    for (std::size_t index = 0; index < kAllPoolAllocationModes.size(); ++index) {
        const PoolAllocationMode mode = kAllPoolAllocationModes[index];
        modeTitles.push_back(screenText(titleEN(mode), titleTR(mode), language));
        if (mode == lab.poolAllocationMode) selectedMode = static_cast<int>(index);
    }
    modes_->setState(std::move(modeTitles), selectedMode);
    setLabelText(description_, modeDescriptionText(lab.poolAllocationMode, language));

    // Captures this, so each call reads size_ as it is now, for new and kept buttons alike.
    const auto lit = [this](quil::QuilButton* button, std::int64_t preset) {
        setGlassButtonActive(button, isPoolPresetActive(preset, size_));
    };
    // Presets are keyed by their own value: a new value gets a button from the second lambda, a
    // kept one is only relit, and the lit state follows isPoolPresetActive against size_.
    presets_->sync(
        limits.diskPoolPresetsGB, [](std::int64_t preset) { return preset; },
        [&](std::int64_t preset) {
            auto* button = glassButton(DynamicLimitsProfile::formatGB(preset), {}, false,
                                       ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
            connect(button, &QAbstractButton::clicked, this, [this, preset] {
                // The target is worked out at click time from the current maximum; only maxMB is
                // used from poolCreatorSize, so the stored size passed is 0.
                writePoolSize(poolPresetTargetMB(preset, poolCreatorSize(model().dynamicLimits(), 0).maxMB));
            });
            lit(button, preset);
            keepFocusOnClick(button);
            return button;
        },
        lit);

    sizeCaption_->setText(model().text("Virtual Pool Size", "Sanal Havuz Boyutu"));
    // Shows the rounded clamped size against the maximum, e.g. "1024 / 8192".
    value_->setText(fmt::format("{} / {}", roundedMB(size_.clampedMB), size_.maxMB));
    value_->setColor(accent);
    syncSlider(accent);

    const bool creating = model().isCreatingPool();
    setButtonText(create_, model().text("Allocate & Verify mmap Pool", "mmap Havuzu Oluştur & Doğrula"));
    // While a pool is being created, the button shows activity and is disabled.
    create_->setShowsActivity(creating);
    create_->setEnabled(!creating);
}

void DiskPoolCreatorCard::syncSlider(QColor accent) {
    // The blocker keeps the range and value changes below from calling sliderMoved, which would
    // write the configuration back from inside refresh.
    const QSignalBlocker block(slider_);
    const int step = static_cast<int>(poolSliderStepMB(size_.maxMB));
    // QSlider holds an int, so both ends are capped at 1 << 30 MB (1073741824); a maximum of 8192
    // gives the range kPoolMinimumMB to 8192.
    slider_->setRange(static_cast<int>(kPoolMinimumMB), static_cast<int>(std::min<std::int64_t>(size_.maxMB, 1 << 30)));
    slider_->setSingleStep(step);
    slider_->setPageStep(step);
    slider_->setValue(static_cast<int>(std::min<std::int64_t>(roundedMB(size_.clampedMB), 1 << 30)));
    // The style sheet is rebuilt only when the accent differs from sliderTint_, not on every
    // refresh.
    if (accent == sliderTint_) return;
    sliderTint_ = accent;
    // The groove is drawn in surface3, the filled part in the accent, and the handle is round and
    // 14 pixels wide.
    slider_->setStyleSheet(QStringLiteral(
                               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                               "border-radius: 7px; background: #F2F4F8; }")
                               .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name()));
}

void DiskPoolCreatorCard::sliderMoved(int value) {
    // The raw value becomes a stored size for the current maximum; when the two differ, the slider
    // is snapped to it under a blocker, so the snap does not call sliderMoved again.
    const std::int64_t stored = poolSliderStoredMB(value, poolCreatorSize(model().dynamicLimits(), 0).maxMB);
    if (slider_->value() != stored) {
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(stored));
    }
    writePoolSize(stored);
}

void DiskPoolCreatorCard::writePoolSize(std::int64_t megabytes) {
    // Only the configuration changes; the slider, the value and the lit preset follow when refresh
    // next runs.
    model().modifyConfig([megabytes](HiveloConfiguration& c) { c.diskLab.poolSizeMB = megabytes; });
}

}  // namespace hivelo

/*
 * Builds the RAM disk card: title, cap, description, size presets, a controls row and one row per
 * mounted RAM disk. The owner supplies the maximum and clamped size at construction and through
 * setSizes; storedMBSeen_ records which configured size those figures already cover, so refresh
 * recomputes the clamped size only when the configured size changes. Slider, presets and name
 * field only write the configuration; mountMB_, the rounded clamped size, is what the mount button
 * asks for. RAMDiskControlsRow places its parts by hand on one line or two, and RAMDiskRow shows
 * one mounted disk with pin, reveal and eject buttons.
 */
#include "Hivelo/Screens/DiskLab/RAMDiskCard.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hivelo {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Name field, slider, size label and mount button on one line where they fit; else the field and
// the button, then the slider and the label.
class RAMDiskControlsRow final : public SelfArrangingWidget {
public:
    // Pixel widths and gaps; the one-line layout uses the fixed widths, the two-line layout the
    // narrow field bounds.
    static constexpr int kFieldWidth = 150, kSliderMin = 120, kSliderMax = 260, kLabelWidth = 68, kSpacing = 10,
                         kMinSpacer = 4, kLineSpacing = 8, kNarrowFieldMin = 130, kNarrowFieldMax = 220;

    // Field and slider are taken here; the label and mount button arrive later through setParts,
    // and arrange waits for them.
    RAMDiskControlsRow(QLineEdit* field, QWidget* slider) : field_(field), slider_(slider) {
        setAttribute(Qt::WA_TranslucentBackground);
        field_->setParent(this);
        slider_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height depends on width, since a narrow row stacks onto two lines.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Once: the size label and the mount button.
    void setParts(QWidget* label, QWidget* mount) {
        label_ = label;
        mount_ = mount;
        for (QWidget* part : {label_, mount_}) {
            part->setParent(this);
            part->show();
        }
        // The size hints depend on the mount button's width, so they are renewed once it is set.
        updateGeometry();
        arrange();
    }

    // wideWidth is 382 plus the mount button's width; with a 120-pixel button, any width under 502
    // stacks.
    bool stacked(int width) const { return wideWidth() > width; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The first line holds the field and the mount button, plus the slider and the label only
        // when not stacked.
        const int first = std::max({h(field_), h(mount_), stacked(width) ? 0 : std::max(h(slider_), h(label_))});
        // Stacking adds kLineSpacing and the taller of slider and label as a second line.
        return stacked(width) ? first + kLineSpacing + std::max(h(slider_), h(label_)) : first;
    }
    QSize sizeHint() const override {
        // Wide enough for the slider at kSliderMax: wideWidth plus 140.
        const int width = wideWidth() + (kSliderMax - kSliderMin);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        // The narrowest stacked first line: the 130-pixel field, the gaps and the mount button,
        // i.e. 154 plus the button's width.
        const int width = kNarrowFieldMin + kSpacing + kMinSpacer + kSpacing + w(mount_);
        return {width, heightForWidth(width)};
    }

protected:
    void arrange() override {
        // Nothing is placed until setParts has supplied label_ and mount_.
        if (!mount_) return;
        const int width = this->width();
        if (!stacked(width)) {
            const int line = height();
            // The slider takes whatever exceeds the fixed parts, kept within 120 to 260; e.g.
            // width 560 with a 120-pixel button gives 560 - 382 = 178.
            const int slider = std::clamp(width - (wideWidth() - kSliderMin), kSliderMin, kSliderMax);
            centred(field_, 0, 0, kFieldWidth, line);
            centred(slider_, kFieldWidth + kSpacing, 0, slider, line);
            centred(label_, kFieldWidth + kSpacing + slider + kSpacing, 0, kLabelWidth, line);
            // The mount button hugs the right edge; the space between label and button absorbs the
            // rest.
            centred(mount_, width - w(mount_), 0, w(mount_), line);
            return;
        }
        const int first = std::max(h(field_), h(mount_));
        // E.g. width 400 with a 120-pixel button gives 400 - 120 - 20 - 4 = 256, which is clamped
        // to 220.
        const int field = std::clamp(width - w(mount_) - 2 * kSpacing - kMinSpacer, kNarrowFieldMin, kNarrowFieldMax);
        centred(field_, 0, 0, field, first);
        centred(mount_, width - w(mount_), 0, w(mount_), first);
        const int second = std::max(h(slider_), h(label_));
        const int y = first + kLineSpacing;
        // The figure keeps the width it has on one line, so "2.00 GB" is never cut.
        const int label = std::max(w(label_), kLabelWidth);
        // The slider fills what the label leaves, never going below zero width.
        centred(slider_, 0, y, std::max(0, width - kSpacing - label), second);
        centred(label_, width - label, y, label, second);
    }

private:
    // Null-tolerant, since label_ and mount_ are null until setParts.
    static int h(const QWidget* widget) { return widget ? widget->sizeHint().height() : 0; }
    static int w(const QWidget* widget) { return widget ? widget->sizeHint().width() : 0; }
    int wideWidth() const {
        return kFieldWidth + kSpacing + kSliderMin + kSpacing + kLabelWidth + kSpacing + kMinSpacer + kSpacing +
               w(mount_);
    }
    // Each widget keeps its hinted height and is centred in the line; integer halving puts any odd
    // pixel below it.
    static void centred(QWidget* widget, int x, int y, int width, int line) {
        widget->setGeometry(x, y + (line - h(widget)) / 2, width, h(widget));
    }
    QLineEdit* field_;
    QWidget* slider_;
    QWidget* label_ = nullptr;
    QWidget* mount_ = nullptr;
};

namespace {

quil::QuilButton* rowButton(const std::string& text, const std::string& symbol, bool isActive) {
    return glassButton(text, symbol, isActive, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
}

// Auto-restore names are looked up by the volume name lowercased through QString.
std::string lowerCased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

// MARK: RAMDiskRow

RAMDiskRow::RAMDiskRow(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* icon = new SymbolText("externaldrive.connected.to.line.below.fill", {}, ui::font(QuilTextStyle::callout),
                                qcolor(T::success));
    identity_ = new MiddleElidedText({}, ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                     qcolor(T::textPrimary));
    auto* identity = row(8, {icon, identity_});
    pin_ = rowButton({}, "pin", false);
    reveal_ = rowButton({}, {}, false);
    eject_ = rowButton({}, {}, true);
    // All three buttons act on disk_, the disk last passed to set, as it is at click time.
    connect(pin_, &QAbstractButton::clicked, this, [this] { model_.toggleRAMDiskAutoRestore(disk_); });
    connect(reveal_, &QAbstractButton::clicked, this, [this] { revealDirectory(disk_.mountPath); });
    connect(eject_, &QAbstractButton::clicked, this, [this] { model_.ejectRAMDisk(disk_); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new RowOrColumn(identity, row(8, {pin_, reveal_, eject_}), 8, 8));
    keepFocusOnClick(this);
}

void RAMDiskRow::set(const MountedRAMDisk& disk) {
    disk_ = disk;
    const auto language = model_.language();
    // Reads as the name, the formatted size, an em dash and the mount path.
    identity_->setText(disk.volumeName + " (" + quil::QuilByteFormatter::format(disk.sizeBytes) + ") \u2014 " +
                       disk.mountPath);
    // A disk is pinned when its lowercased volume name is among the auto-restore names; the pin's
    // symbol, tint, lit state and tooltip all follow from that.
    const bool pinned = model_.autoRestoreRAMDiskNames().contains(lowerCased(disk.volumeName));
    setButtonSymbol(pin_, pinned ? "pin.fill" : "pin");
    pin_->setSymbolColor(pinned ? qcolor(quil::accentColor(model_.config().palette)) : qcolor(T::textSecondary));
    setGlassButtonActive(pin_, pinned);
    setToolTipText(pin_, pinned ? screenText("Auto-restore on launch after reboot: ON",
                                             "Yeniden ba\u015flatma sonras\u0131 otomatik geri y\u00fckle: A\u00c7IK", language)
                                : screenText("Pin RAM-Disk to auto-restore after reboot",
                                             "Yeniden ba\u015flatma sonras\u0131 otomatik geri y\u00fcklemek i\u00e7in sabitle",
                                             language));
    setButtonText(reveal_, screenText("Reveal", "Dosya Y\u00f6neticisinde A\u00e7", language));
    setButtonText(eject_, screenText("Eject", "\u00c7\u0131kar", language));
}

void RAMDiskRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The row draws its own rounded 8-pixel background in surface2 over a translucent widget.
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), qcolor(T::surface2));
}

// MARK: RAMDiskCard

RAMDiskCard::RAMDiskCard(StudioScreenModel& model, std::int64_t maxMB, std::int64_t clampedMB, QWidget* parent)
    : ModelCard(model, 16, 14, parent), maxMB_(maxMB), clampedMB_(static_cast<double>(clampedMB)),
      storedMBSeen_(model.config().diskLab.ramDiskSizeMB) {
    // storedMBSeen_ starts at the configured size, so the first refresh keeps the clamped size the
    // owner passed in rather than recomputing it.
    title_ = new SymbolText("bolt.horizontal.circle.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    cap_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                          qcolor(T::textSecondary));
    auto* header = new RowOrColumn(title_, cap_, 8, 4);
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));

    presetsHost_ = new QWidget;
    presetsHost_->setAttribute(Qt::WA_TranslucentBackground);
    presets_ = std::make_unique<KeyedRows<std::int64_t, quil::QuilButton, quil::QuilFlowLayout>>(
        new quil::QuilFlowLayout(6, 6, presetsHost_));

    nameField_ = diskLabNameField("QuilScratch", [this](const std::string& text) {
        this->model().modifyConfig([&text](HiveloConfiguration& c) { c.diskLab.ramDiskName = text; });
    });
    nameField_->setObjectName(QStringLiteral("ramDiskNameField"));
    // Slider values below 128 MB are stored as 128, the slider's own lower bound in refresh.
    slider_ = new DiskLabSlider([this](std::int64_t value) { storeSize(std::max<std::int64_t>(value, 128)); });
    slider_->setObjectName(QStringLiteral("ramDiskSlider"));
    // The row adopts the field and slider now, and the label and mount button through setParts
    // below.
    controls_ = new RAMDiskControlsRow(nameField_, slider_);
    sizeLabel_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                qcolor(T::textPrimary));
    // A stretch pushes the size label to the right of a wrapper that is at least kLabelWidth wide.
    auto* label = new QWidget;
    label->setAttribute(Qt::WA_TranslucentBackground);
    auto* labelLayout = new QHBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addStretch(1);
    labelLayout->addWidget(sizeLabel_);
    label->setMinimumWidth(RAMDiskControlsRow::kLabelWidth);
    mount_ = glassButton({}, "externaldrive.badge.plus", false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    // Mounts with the name stored at click time and the mountMB_ from the last refresh.
    connect(mount_, &QAbstractButton::clicked, this,
            [this] { this->model().createRAMDisk(this->model().config().diskLab.ramDiskName, mountMB_); });
    controls_->setParts(label, mount_);

    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(10);
    rows_ = std::make_unique<KeyedRows<std::string, RAMDiskRow>>(rowsLayout);
    setContent(column(10, {header, description_, presetsHost_, controls_, rows}));
    keepFocusOnClick(this);
}

RAMDiskCard::~RAMDiskCard() = default;

void RAMDiskCard::setSizes(std::int64_t maxMB, std::int64_t clampedMB) {
    // Takes the owner's new figures and marks the current configured size as seen, so the refresh
    // below shows them instead of recomputing from the configuration.
    maxMB_ = maxMB;
    clampedMB_ = static_cast<double>(clampedMB);
    storedMBSeen_ = model().config().diskLab.ramDiskSizeMB;
    refresh();
}

std::vector<quil::QuilButton*> RAMDiskCard::presetButtons() const {
    std::vector<quil::QuilButton*> buttons;
    for (const auto& [preset, button] : presets_->rows()) buttons.push_back(button);
    return buttons;
}

std::vector<RAMDiskRow*> RAMDiskCard::rows() const {
    std::vector<RAMDiskRow*> rows;
    for (const auto& [id, row] : rows_->rows()) rows.push_back(row);
    return rows;
}

// Judged at the row's current width.
bool RAMDiskCard::isControlsStacked() const { return controls_->stacked(controls_->width()); }

void RAMDiskCard::storeSize(std::int64_t sizeMB) {
    // Only the configuration changes; clampedMB_ follows on the next refresh, when the stored
    // value differs from storedMBSeen_.
    model().modifyConfig([sizeMB](HiveloConfiguration& c) { c.diskLab.ramDiskSizeMB = sizeMB; });
}

void RAMDiskCard::refresh() {
    const auto language = model().language();
    const auto& lab = model().config().diskLab;
    // E.g. a drag that stores 1536 differs from the size seen, so clampedMB_ becomes
    // ramDiskClampedMB(maxMB_, 1536); an unchanged stored size keeps what setSizes gave.
    if (lab.ramDiskSizeMB != storedMBSeen_) {
        storedMBSeen_ = lab.ramDiskSizeMB;
        clampedMB_ = ramDiskClampedMB(maxMB_, lab.ramDiskSizeMB);
    }
    // Rounded once here; the lit presets and the mount button both use this whole-megabyte figure.
    mountMB_ = std::llround(clampedMB_);
    const QColor accent = qcolor(quil::accentColor(model().config().palette));

    title_->setText(screenText("Bonus Utility: Safety-Capped Volatile ext4 RAM-Disk",
                               "Ek Ara\u00e7: G\u00fcvenli Limitli Ge\u00e7ici ext4 RAM-Disk", language));
    const std::string cap = DynamicLimitsProfile::formatMB(maxMB_);
    cap_->setText(screenText("Dynamic max right now: " + cap + " (60% free / 50% RAM)",
                             "Anl\u0131k dinamik maks: " + cap + " (bo\u015f RAM %60 / toplam %50)", language));
    setLabelText(
        description_,
        screenText("Need zero-SSD-wear temporary scratch space for builds or caches when you have free RAM? Mounts a "
                   "volatile ext4 image on a loop device backed by /dev/shm under the volumes folder, dynamically "
                   "scaled to your machine's free memory. Data disappears when ejected or rebooted.",
                   "Bo\u015f RAM'iniz varken derleme veya ge\u00e7ici \u00f6nbellek i\u00e7in SSD a\u015f\u0131nd\u0131rmayan "
                   "ultra h\u0131zl\u0131 ge\u00e7ici disk ister misiniz? Makinenizin anl\u0131k bo\u015f belle\u011fine "
                   "g\u00f6re otomatik \u00f6l\u00e7eklenen, /dev/shm destekli bir loop ayg\u0131t\u0131nda ge\u00e7ici "
                   "bir ext4 imaj\u0131n\u0131 birimler klas\u00f6r\u00fcne ba\u011flar. \u00c7\u0131kar\u0131ld\u0131\u011f\u0131nda "
                   "veya yeniden ba\u015flat\u0131ld\u0131\u011f\u0131nda veriler silinir.",
                   language));

    const std::int64_t rounded = mountMB_;
    // A preset is lit only when it equals the rounded mount size exactly.
    const auto lit = [rounded](quil::QuilButton* button, std::int64_t preset) { setGlassButtonActive(button, preset == rounded); };
    presets_->sync(
        model().dynamicLimits().ramDiskPresetsMB, [](std::int64_t preset) { return preset; },
        [&](std::int64_t preset) {
            auto* button = glassButton(DynamicLimitsProfile::formatMB(preset), {}, false,
                                       ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
            // A preset is stored as it is, without the slider's 128 MB floor.
            connect(button, &QAbstractButton::clicked, this, [this, preset] { storeSize(preset); });
            lit(button, preset);
            keepFocusOnClick(button);
            return button;
        },
        lit);

    syncNameField(nameField_, lab.ramDiskName);
    // The slider runs from 128 MB to the current maximum in kRAMDiskSliderStepMB steps.
    slider_->setRange(128, maxMB_, kRAMDiskSliderStepMB);
    slider_->showValue(clampedMB_);
    slider_->setTint(accent);
    sizeLabel_->setText(ramDiskSizeLabel(clampedMB_));
    setButtonText(mount_, screenText("Mount RAM-Disk", "RAM-Disk Ba\u011fla", language));
    // Disabled while the model is busy with a RAM disk.
    mount_->setEnabled(!model().isManagingRAMDisk());

    // Rows are keyed by disk id: a new id gets a fresh row filled by set, and a kept one is set
    // again with the latest disk.
    rows_->sync(
        model().mountedRAMDisks(), [](const MountedRAMDisk& disk) { return disk.id; },
        [this](const MountedRAMDisk& disk) {
            auto* row = new RAMDiskRow(model());
            row->set(disk);
            return row;
        },
        [](RAMDiskRow* row, const MountedRAMDisk& disk) { row->set(disk); });
}

}  // namespace hivelo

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
class RAMDiskControlsRow final : public QWidget {
public:
    static constexpr int kFieldWidth = 150, kSliderMin = 120, kSliderMax = 260, kLabelWidth = 68, kSpacing = 10,
                         kMinSpacer = 4, kLineSpacing = 8, kNarrowFieldMin = 130, kNarrowFieldMax = 220;

    RAMDiskControlsRow(QLineEdit* field, QWidget* slider) : field_(field), slider_(slider) {
        setAttribute(Qt::WA_TranslucentBackground);
        field_->setParent(this);
        slider_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setParts(QWidget* label, QWidget* mount) {
        for (QWidget* old : {label_, mount_}) {
            if (!old) continue;
            old->hide();
            old->deleteLater();
        }
        label_ = label;
        mount_ = mount;
        for (QWidget* part : {label_, mount_}) {
            part->setParent(this);
            part->show();
        }
        updateGeometry();
        place();
    }

    bool stacked(int width) const { return wideWidth() > width; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int first = std::max({h(field_), h(mount_), stacked(width) ? 0 : std::max(h(slider_), h(label_))});
        return stacked(width) ? first + kLineSpacing + std::max(h(slider_), h(label_)) : first;
    }
    QSize sizeHint() const override {
        const int width = wideWidth() + (kSliderMax - kSliderMin);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        const int width = kNarrowFieldMin + kSpacing + kMinSpacer + kSpacing + w(mount_);
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    static int h(const QWidget* widget) { return widget ? widget->sizeHint().height() : 0; }
    static int w(const QWidget* widget) { return widget ? widget->sizeHint().width() : 0; }
    int wideWidth() const {
        return kFieldWidth + kSpacing + kSliderMin + kSpacing + kLabelWidth + kSpacing + kMinSpacer + kSpacing +
               w(mount_);
    }
    static void centred(QWidget* widget, int x, int y, int width, int line) {
        widget->setGeometry(x, y + (line - h(widget)) / 2, width, h(widget));
    }
    void place() {
        if (!mount_) return;
        const int width = this->width();
        if (!stacked(width)) {
            const int line = height();
            const int slider = std::clamp(width - (wideWidth() - kSliderMin), kSliderMin, kSliderMax);
            centred(field_, 0, 0, kFieldWidth, line);
            centred(slider_, kFieldWidth + kSpacing, 0, slider, line);
            centred(label_, kFieldWidth + kSpacing + slider + kSpacing, 0, kLabelWidth, line);
            centred(mount_, width - w(mount_), 0, w(mount_), line);
            return;
        }
        const int first = std::max(h(field_), h(mount_));
        const int field = std::clamp(width - w(mount_) - 2 * kSpacing - kMinSpacer, kNarrowFieldMin, kNarrowFieldMax);
        centred(field_, 0, 0, field, first);
        centred(mount_, width - w(mount_), 0, w(mount_), first);
        const int second = std::max(h(slider_), h(label_));
        const int y = first + kLineSpacing;
        // The figure keeps the width it has on one line, so "2.00 GB" is never cut.
        const int label = std::max(w(label_), kLabelWidth);
        centred(slider_, 0, y, std::max(0, width - kSpacing - label), second);
        centred(label_, width - label, y, label, second);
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

std::string lowerCased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

// MARK: RAMDiskRow

RAMDiskRow::RAMDiskRow(StudioScreenModel& model, const MountedRAMDisk& disk, QWidget* parent)
    : QWidget(parent), diskID_(disk.id) {
    setAttribute(Qt::WA_TranslucentBackground);
    const auto language = model.language();
    auto* icon = new SymbolText("externaldrive.connected.to.line.below.fill", {}, ui::font(QuilTextStyle::callout),
                                qcolor(T::success));
    identity_ = new MiddleElidedText(disk.volumeName + " (" + quil::QuilByteFormatter::format(disk.sizeBytes) +
                                         ") \u2014 " + disk.mountPath,
                                     ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                     qcolor(T::textPrimary));
    auto* identity = row(8, {icon, identity_});

    const bool pinned = model.autoRestoreRAMDiskNames().contains(lowerCased(disk.volumeName));
    pin_ = rowButton({}, pinned ? "pin.fill" : "pin", pinned);
    pin_->setToolTip(ui::text(
        pinned ? screenText("Auto-restore on launch after reboot: ON",
                            "Yeniden ba\u015flatma sonras\u0131 otomatik geri y\u00fckle: A\u00c7IK", language)
               : screenText("Pin RAM-Disk to auto-restore after reboot",
                            "Yeniden ba\u015flatma sonras\u0131 otomatik geri y\u00fcklemek i\u00e7in sabitle", language)));
    reveal_ = rowButton(screenText("Reveal", "Dosya Y\u00f6neticisinde A\u00e7", language), {}, false);
    eject_ = rowButton(screenText("Eject", "\u00c7\u0131kar", language), {}, true);

    StudioScreenModel* m = &model;
    const std::string folder = disk.mountPath;
    connect(pin_, &QAbstractButton::clicked, this, [m, disk] { m->toggleRAMDiskAutoRestore(disk); });
    connect(reveal_, &QAbstractButton::clicked, this, [folder] { revealDirectory(folder); });
    connect(eject_, &QAbstractButton::clicked, this, [m, disk] { m->ejectRAMDisk(disk); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new RowOrColumn(identity, row(8, {pin_, reveal_, eject_}), 8, 8));
}

void RAMDiskRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), qcolor(T::surface2));
}

// MARK: RAMDiskCard

RAMDiskCard::RAMDiskCard(StudioScreenModel& model, std::int64_t maxMB, std::int64_t clampedMB, QWidget* parent)
    : QWidget(parent), model_(model), maxMB_(maxMB), clampedMB_(static_cast<double>(clampedMB)),
      storedMBSeen_(model.config().diskLab.ramDiskSizeMB) {
    setAttribute(Qt::WA_TranslucentBackground);
    headerSlot_ = new WidgetSlot;
    descriptionSlot_ = new WidgetSlot;
    presetsSlot_ = new WidgetSlot;
    rowsSlot_ = new WidgetSlot;
    nameField_ = diskLabNameField("QuilScratch", [this](const std::string& text) {
        model_.modifyConfig([&text](HiveloConfiguration& c) { c.diskLab.ramDiskName = text; });
    });
    nameField_->setObjectName(QStringLiteral("ramDiskNameField"));
    slider_ = new DiskLabSlider([this](std::int64_t value) { storeSize(std::max<std::int64_t>(value, 128)); });
    slider_->setObjectName(QStringLiteral("ramDiskSlider"));
    controls_ = new RAMDiskControlsRow(nameField_, slider_);

    auto* content = column(10, {headerSlot_, descriptionSlot_, presetsSlot_, controls_, rowsSlot_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, content));
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); }); });
    sync();
}

void RAMDiskCard::setSizes(std::int64_t maxMB, std::int64_t clampedMB) {
    maxMB_ = maxMB;
    clampedMB_ = static_cast<double>(clampedMB);
    storedMBSeen_ = model_.config().diskLab.ramDiskSizeMB;
    sync();
}

bool RAMDiskCard::isControlsStacked() const { return controls_->stacked(controls_->width()); }

void RAMDiskCard::storeSize(std::int64_t sizeMB) {
    model_.modifyConfig([sizeMB](HiveloConfiguration& c) { c.diskLab.ramDiskSizeMB = sizeMB; });
}

void RAMDiskCard::sync() {
    syncPending_ = false;
    const auto language = model_.language();
    const auto& lab = model_.config().diskLab;
    if (lab.ramDiskSizeMB != storedMBSeen_) {
        storedMBSeen_ = lab.ramDiskSizeMB;
        clampedMB_ = ramDiskClampedMB(maxMB_, lab.ramDiskSizeMB);
    }
    const std::int64_t rounded = std::llround(clampedMB_);
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));

    auto* title = new SymbolText("bolt.horizontal.circle.fill",
                                 screenText("Bonus Utility: Safety-Capped Volatile tmpfs RAM-Disk",
                                            "Ek Ara\u00e7: G\u00fcvenli Limitli Ge\u00e7ici tmpfs RAM-Disk", language),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    const std::string cap = DynamicLimitsProfile::formatMB(maxMB_);
    cap_ = new SymbolText({},
                          screenText("Dynamic max right now: " + cap + " (60% free / 50% RAM)",
                                     "Anl\u0131k dinamik maks: " + cap + " (bo\u015f RAM %60 / toplam %50)", language),
                          ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                          qcolor(T::textSecondary));
    headerSlot_->set(new RowOrColumn(title, cap_, 8, 4));
    descriptionSlot_->set(wrappingText(
        screenText("Need zero-SSD-wear temporary scratch space for builds or caches when you have free RAM? Mounts a "
                   "volatile tmpfs volume dynamically scaled to your machine's free memory. Data disappears when "
                   "ejected or rebooted.",
                   "Bo\u015f RAM'iniz varken derleme veya ge\u00e7ici \u00f6nbellek i\u00e7in SSD a\u015f\u0131nd\u0131rmayan "
                   "ultra h\u0131zl\u0131 ge\u00e7ici disk ister misiniz? Makinenizin anl\u0131k bo\u015f belle\u011fine "
                   "g\u00f6re otomatik \u00f6l\u00e7eklenen ge\u00e7ici tmpfs RAM-Disk ba\u011flar. \u00c7\u0131kar\u0131ld\u0131\u011f\u0131nda "
                   "veya yeniden ba\u015flat\u0131ld\u0131\u011f\u0131nda veriler silinir.",
                   language),
        ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary)));

    presets_.clear();
    const auto presets = model_.dynamicLimits().ramDiskPresetsMB;
    if (presets.empty()) {
        presetsSlot_->set(nullptr);
    } else {
        auto* flowHost = new QWidget;
        flowHost->setAttribute(Qt::WA_TranslucentBackground);
        auto* flow = new quil::QuilFlowLayout(6, 6, flowHost);
        for (const std::int64_t preset : presets) {
            auto* button = glassButton(DynamicLimitsProfile::formatMB(preset), {}, preset == rounded,
                                       ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
            connect(button, &QAbstractButton::clicked, this, [this, preset] { storeSize(preset); });
            flow->addWidget(button);
            presets_.push_back(button);
        }
        presetsSlot_->set(flowHost);
    }

    syncNameField(nameField_, lab.ramDiskName);
    slider_->setRange(128, maxMB_, kRAMDiskSliderStepMB);
    slider_->showValue(clampedMB_);
    slider_->setTint(accent);
    sizeLabel_ = new SymbolText({}, ramDiskSizeLabel(clampedMB_),
                                ui::font(QuilTextStyle::caption, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                qcolor(T::textPrimary));
    auto* label = new QWidget;
    label->setAttribute(Qt::WA_TranslucentBackground);
    auto* labelLayout = new QHBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addStretch(1);
    labelLayout->addWidget(sizeLabel_);
    label->setMinimumWidth(RAMDiskControlsRow::kLabelWidth);
    mount_ = glassButton(screenText("Mount RAM-Disk", "RAM-Disk Ba\u011fla", language), "externaldrive.badge.plus", false,
                         ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    mount_->setEnabled(!model_.isManagingRAMDisk());
    connect(mount_, &QAbstractButton::clicked, this,
            [this, rounded] { model_.createRAMDisk(model_.config().diskLab.ramDiskName, rounded); });
    controls_->setParts(label, mount_);

    rows_.clear();
    const auto& disks = model_.mountedRAMDisks();
    if (disks.empty()) {
        rowsSlot_->set(nullptr);
        return;
    }
    std::vector<QWidget*> items;
    for (const auto& disk : disks) {
        auto* diskRow = new RAMDiskRow(model_, disk);
        rows_.push_back(diskRow);
        items.push_back(diskRow);
    }
    rowsSlot_->set(column(10, items));
}

}  // namespace hivelo

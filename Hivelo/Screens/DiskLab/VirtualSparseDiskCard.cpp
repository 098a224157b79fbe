#include "Hivelo/Screens/DiskLab/VirtualSparseDiskCard.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/paths.h"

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

// The name field, the preset buttons and the create button: on one line where all fit, else the
// field and the button on the first line and the presets flowing below.
class SparseCreationRow final : public QWidget {
public:
    static constexpr int kFieldWidth = 168, kNarrowFieldMin = 140, kNarrowFieldMax = 260, kSpacing = 10,
                         kPresetSpacing = 6, kMinSpacer = 4, kLineSpacing = 8;

    explicit SparseCreationRow(QLineEdit* field) : field_(field) {
        setAttribute(Qt::WA_TranslucentBackground);
        field_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setParts(std::vector<quil::QuilButton*> presets, quil::QuilButton* create) {
        for (auto* old : presets_) retire(old);
        retire(create_);
        presets_ = std::move(presets);
        create_ = create;
        for (auto* button : presets_) add(button);
        add(create_);
        updateGeometry();
        place();
    }

    bool stacked(int width) const { return wideWidth() > width; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (!stacked(width)) return std::max({field_->sizeHint().height(), presetsHeight(), createSize().height()});
        const int first = std::max(field_->sizeHint().height(), createSize().height());
        return first + (presets_.empty() ? 0 : kLineSpacing + flowHeight(width));
    }
    QSize sizeHint() const override { return {wideWidth(), heightForWidth(wideWidth())}; }
    QSize minimumSizeHint() const override {
        const int width = kNarrowFieldMin + kSpacing + kMinSpacer + kSpacing + createSize().width();
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void retire(QWidget* widget) {
        if (!widget) return;
        widget->hide();
        widget->deleteLater();
    }
    void add(QWidget* widget) {
        widget->setParent(this);
        widget->show();
    }
    QSize createSize() const { return create_ ? create_->sizeHint() : QSize(); }
    std::vector<QSizeF> presetSizes() const {
        std::vector<QSizeF> sizes;
        for (auto* button : presets_) sizes.emplace_back(button->sizeHint());
        return sizes;
    }
    int presetsRowWidth() const {
        int width = 0;
        for (auto* button : presets_) width += button->sizeHint().width();
        return width + std::max<int>(0, static_cast<int>(presets_.size()) - 1) * kPresetSpacing;
    }
    int presetsHeight() const {
        int height = 0;
        for (auto* button : presets_) height = std::max(height, button->sizeHint().height());
        return height;
    }
    int flowHeight(int width) const {
        return static_cast<int>(std::ceil(
            quil::QuilFlowLayout::measure(presetSizes(), width, kPresetSpacing, kPresetSpacing).height()));
    }
    int wideWidth() const {
        return kFieldWidth + kSpacing + presetsRowWidth() + kSpacing + kMinSpacer + kSpacing + createSize().width();
    }
    void placeCentred(QWidget* widget, int x, int y, int width, int lineHeight) {
        const int h = widget->sizeHint().height();
        widget->setGeometry(x, y + (lineHeight - h) / 2, width, h);
    }
    void place() {
        if (!create_) return;
        const int w = width();
        const QSize create = createSize();
        if (!stacked(w)) {
            const int line = height();
            placeCentred(field_, 0, 0, kFieldWidth, line);
            int x = kFieldWidth + kSpacing;
            for (auto* button : presets_) {
                placeCentred(button, x, 0, button->sizeHint().width(), line);
                x += button->sizeHint().width() + kPresetSpacing;
            }
            placeCentred(create_, w - create.width(), 0, create.width(), line);
            return;
        }
        const int line = std::max(field_->sizeHint().height(), create.height());
        const int fieldWidth = std::clamp(w - create.width() - kSpacing - kMinSpacer - kSpacing, kNarrowFieldMin,
                                          kNarrowFieldMax);
        placeCentred(field_, 0, 0, fieldWidth, line);
        placeCentred(create_, w - create.width(), 0, create.width(), line);
        const auto sizes = presetSizes();
        const auto points = quil::QuilFlowLayout::place(QRectF(0, line + kLineSpacing, w, 10000), sizes,
                                                        kPresetSpacing, kPresetSpacing);
        for (std::size_t i = 0; i < presets_.size() && i < points.size(); ++i)
            presets_[i]->setGeometry(QRect(points[i].toPoint(), sizes[i].toSize()));
    }

    QLineEdit* field_;
    std::vector<quil::QuilButton*> presets_;
    quil::QuilButton* create_ = nullptr;
};

namespace {

quil::QuilButton* rowButton(const std::string& text, const std::string& symbol, bool isActive) {
    return glassButton(text, symbol, isActive, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
}

}  // namespace

// MARK: SparseDiskRow

SparseDiskRow::SparseDiskRow(StudioScreenModel& model, const VirtualSparseDisk& disk, QWidget* parent)
    : QWidget(parent), diskID_(disk.id) {
    setAttribute(Qt::WA_TranslucentBackground);
    const auto language = model.language();
    const bool busy = model.isManagingSparseDisk();

    symbol_ = disk.isMounted ? "externaldrive.fill.badge.checkmark" : "externaldrive";
    auto* icon = new SymbolText(symbol_, {}, ui::font(QuilTextStyle::title3),
                                qcolor(disk.isMounted ? T::success : T::textMuted));
    auto* name = new SymbolText({}, disk.name, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                qcolor(T::textPrimary));
    name->setElides(true);
    const std::string virtualSize = quil::QuilByteFormatter::format(disk.virtualSizeBytes);
    const std::string onDisk = quil::QuilByteFormatter::format(disk.actualDiskBytes);
    sizes_ = new SymbolText({}, screenText("Virtual: " + virtualSize + " \u00b7 On Disk: " + onDisk,
                                           "Sanal: " + virtualSize + " \u00b7 Diskte: " + onDisk, language),
                            ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textSecondary));
    sizes_->setElides(true);
    location_ = new MiddleElidedText(disk.mountPath ? *disk.mountPath : disk.bundlePath,
                                     ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                     qcolor(T::textMuted));
    auto* texts = column(2, {new RowOrColumn(name, sizes_, 6, 1), location_});
    auto* identity = row(10, {icon, texts});

    const bool marked = model.isSparseDiskAutoRestoreEnabled(disk);
    pin_ = rowButton({}, marked ? "pin.fill" : "pin", marked);
    pin_->setToolTip(ui::text(marked ? screenText("Auto-mount on launch: ON (click to disable)",
                                                  "A\u00e7\u0131l\u0131\u015fta otomatik ba\u011fla: A\u00c7IK "
                                                  "(kapatmak i\u00e7in t\u0131klay\u0131n)",
                                                  language)
                                     : screenText("Auto-mount on launch: OFF (click to enable)",
                                                  "A\u00e7\u0131l\u0131\u015fta otomatik ba\u011fla: KAPALI "
                                                  "(a\u00e7mak i\u00e7in t\u0131klay\u0131n)",
                                                  language)));
    std::vector<QWidget*> buttons{pin_};
    if (disk.isMounted && disk.mountPath) {
        // Opens the mounted folder in the file manager.
        reveal_ = rowButton(screenText("Reveal", "G\u00f6ster", language), {}, false);
        buttons.push_back(reveal_);
        const std::string folder = *disk.mountPath;
        connect(reveal_, &QAbstractButton::clicked, this, [folder] { revealDirectory(folder); });
    }
    compact_ = rowButton(screenText("Compact", "S\u0131k\u0131\u015ft\u0131r", language), {}, false);
    mount_ = rowButton(disk.isMounted ? screenText("Eject", "\u00c7\u0131kar", language)
                                      : screenText("Mount", "Ba\u011fla", language),
                       {}, !disk.isMounted);
    trash_ = rowButton({}, "trash", false);
    trash_->setToolTip(
        ui::text(screenText("Move virtual disk to Trash", "Sanal diski \u00c7\u00f6p Sepetine ta\u015f\u0131", language)));
    for (auto* button : {compact_, mount_, trash_}) {
        button->setEnabled(!busy);
        buttons.push_back(button);
    }
    auto* actions = row(6, buttons);

    StudioScreenModel* m = &model;
    connect(pin_, &QAbstractButton::clicked, this, [m, disk] { m->toggleSparseDiskAutoRestore(disk); });
    connect(compact_, &QAbstractButton::clicked, this, [m, disk] { m->compactVirtualSparseDisk(disk); });
    connect(mount_, &QAbstractButton::clicked, this, [m, disk] { m->toggleMountSparseDisk(disk); });
    connect(trash_, &QAbstractButton::clicked, this, [m, disk] { m->deleteVirtualSparseDisk(disk); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addWidget(new RowOrColumn(identity, actions, 8, 8));
}

void SparseDiskRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), qcolor(T::surface2));
}

// MARK: VirtualSparseDiskCard

VirtualSparseDiskCard::VirtualSparseDiskCard(StudioScreenModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    headerSlot_ = new WidgetSlot;
    descriptionSlot_ = new WidgetSlot;
    sizeLabelSlot_ = new WidgetSlot;
    rowsSlot_ = new WidgetSlot;
    nameField_ = diskLabNameField("QuilWorkspace", [this](const std::string& text) {
        model_.modifyConfig([&text](HiveloConfiguration& c) { c.diskLab.sparseDiskName = text; });
    });
    nameField_->setObjectName(QStringLiteral("sparseDiskNameField"));
    creation_ = new SparseCreationRow(nameField_);
    slider_ = new DiskLabSlider([this](std::int64_t value) { storeSize(std::max<std::int64_t>(value, 4)); });
    slider_->setObjectName(QStringLiteral("sparseDiskSlider"));
    auto* low = new SymbolText({}, "4 GB", ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                               qcolor(T::textMuted));
    low->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* sizeRow = row(10, {low, slider_, sizeLabelSlot_});

    auto* content = column(12, {headerSlot_, descriptionSlot_, creation_, sizeRow, rowsSlot_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, content));
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); }); });
    sync();
}

bool VirtualSparseDiskCard::isCreationStacked() const { return creation_->stacked(creation_->width()); }

void VirtualSparseDiskCard::storeSize(std::int64_t sizeGB) {
    model_.modifyConfig([sizeGB](HiveloConfiguration& c) { c.diskLab.sparseDiskSizeGB = sizeGB; });
}

void VirtualSparseDiskCard::sync() {
    syncPending_ = false;
    const auto language = model_.language();
    // One read of the limits for the whole card.
    const DynamicLimitsProfile limits = model_.dynamicLimits();
    const std::int64_t upper = sparseDiskUpperBoundGB(limits);
    const double clamped = sparseDiskClampedGB(model_.config().diskLab.sparseDiskSizeGB, upper);
    const std::int64_t chosen = sparseDiskChosenGB(clamped);
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    const bool busy = model_.isManagingSparseDisk();

    auto* title = new SymbolText("internaldrive.fill.badge.plus",
                                 screenText("Mountable ext4 Virtual Disk (.sparsebundle)",
                                            "Ba\u011flanabilir ext4 Sanal Disk (.sparsebundle)", language),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    badge_ = new CapsuleBadge({}, "4 GB \u2013 " + DynamicLimitsProfile::formatGB(upper),
                              ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                              accent, ui::withAlpha(accent, 0.18), 7, 2);
    headerSlot_->set(new RowOrColumn(title, badge_, 8, 4));
    // Volumes appear under the volumes root, attached through a loop device.
    const std::string root = platform::paths::volumesRoot().string();
    descriptionSlot_->set(wrappingText(
        screenText("Creates a real usable ext4 volume under " + root +
                       "/<Name> backed by a sparse disk image on your chosen drive, attached through a loop device. "
                       "Put heavy project caches or builds inside, and hit 'Compact' anytime to immediately return "
                       "deleted space back to SSD for swap.",
                   "Se\u00e7ti\u011finiz diskte, loop ayg\u0131t\u0131yla ba\u011flanan seyrek bir disk "
                   "imaj\u0131yla desteklenen ve " + root + "/<Ad> alt\u0131nda a\u00e7\u0131lan ger\u00e7ek bir "
                   "ext4 sanal disk olu\u015fturur. A\u011f\u0131r proje \u00f6nbelleklerini veya derlemeleri "
                   "i\u00e7ine koyup diledi\u011finizde 'S\u0131k\u0131\u015ft\u0131r (Compact)' ile bo\u015falan "
                   "bloklar\u0131 an\u0131nda swap i\u00e7in SSD'ye iade edebilirsiniz.",
                   language),
        ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary)));

    syncNameField(nameField_, model_.config().diskLab.sparseDiskName);
    std::vector<quil::QuilButton*> presets;
    for (const std::int64_t preset : limits.sparseDiskPresetsGB) {
        auto* button = glassButton(DynamicLimitsProfile::formatGB(preset), {}, preset == chosen,
                                   ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
        // Stored as offered: the card shows it clamped.
        connect(button, &QAbstractButton::clicked, this, [this, preset] { storeSize(preset); });
        presets.push_back(button);
    }
    presets_ = presets;
    const std::string sizeText = DynamicLimitsProfile::formatGB(chosen);
    create_ = new quil::QuilButton(
        ui::text(screenText("Create & Mount " + sizeText, sizeText + " Olu\u015ftur & Ba\u011fla", language)),
        quil::QuilPrimaryButtonStyle{});
    create_->setLabelFont(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    create_->setSymbolName("externaldrive.badge.plus");
    create_->setShowsActivity(busy);
    create_->setEnabled(!busy);
    create_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(create_, &QAbstractButton::clicked, this, [this, chosen] {
        // The name as typed; the engine filters it.
        model_.createVirtualSparseDisk(model_.config().diskLab.sparseDiskName, chosen);
    });
    creation_->setParts(presets, create_);

    slider_->setRange(4, upper, sparseDiskSliderStepGB(upper));
    slider_->showValue(clamped);
    slider_->setTint(accent);
    sizeLabel_ = new SymbolText({}, sizeText + " / " + DynamicLimitsProfile::formatGB(upper),
                                ui::font(QuilTextStyle::caption2, QuilFontWeight::bold, QuilFontDesign::monospaced), accent);
    sizeLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sizeLabelSlot_->set(sizeLabel_);

    rows_.clear();
    divider_ = nullptr;
    const auto& disks = model_.virtualSparseDisks();
    if (disks.empty()) {
        rowsSlot_->set(nullptr);
        return;
    }
    divider_ = divider();
    std::vector<QWidget*> items{divider_};
    for (const auto& disk : disks) {
        auto* diskRow = new SparseDiskRow(model_, disk);
        rows_.push_back(diskRow);
        items.push_back(diskRow);
    }
    rowsSlot_->set(column(12, items));
}

}  // namespace hivelo

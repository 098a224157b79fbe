/*
 * Builds the virtual sparse-disk card: a self-arranging row with the name field, the preset size
 * buttons and the Create button, then a size slider, then one row per sparse disk the model lists.
 * refresh() reads the dynamic limits once, clamps the stored size into the upper bound, and from
 * that derives the chosen size used by Create, its label and the preset highlight. It then
 * reconciles the preset buttons through SparseCreationRow::syncPresets and the disk rows by id
 * through KeyedRows. The name field, the slider and the presets only write the configuration, and
 * refresh() reads those values back. Each SparseDiskRow keeps a copy of its disk and hands that
 * copy to the model from its buttons.
 */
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
class SparseCreationRow final : public SelfArrangingWidget {
public:
    // On one line the field is a fixed 168 px wide. When stacked, its width is clamped to 140–260
    // px. kMinSpacer is the smallest gap allowed before the Create button.
    static constexpr int kFieldWidth = 168, kNarrowFieldMin = 140, kNarrowFieldMax = 260, kSpacing = 10,
                         kPresetSpacing = 6, kMinSpacer = 4, kLineSpacing = 8;

    // The field and the button are reparented here without a layout, and place() positions them by
    // hand. Height-for-width is needed because the stacked height depends on how the presets wrap.
    SparseCreationRow(QLineEdit* field, quil::QuilButton* create) : field_(field), create_(create) {
        setAttribute(Qt::WA_TranslucentBackground);
        field_->setParent(this);
        create_->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // One button per value, in order: the button of a value that stays is kept and handed to
    // `update`, one for a new value comes from `make`, and those of values gone are deleted.
    template <class Make, class Update>
    void syncPresets(const std::vector<std::int64_t>& values, Make make, Update update) {
        // Built in the order of `values`; a value that appears again is skipped, so each value
        // gets one button.
        std::vector<std::pair<std::int64_t, quil::QuilButton*>> next;
        for (const std::int64_t value : values) {
            if (std::any_of(next.begin(), next.end(), [&](const auto& entry) { return entry.first == value; })) continue;
            // A reused button's slot is set to null, so the loop below deletes only the buttons
            // whose values are gone.
            auto kept = std::find_if(presets_.begin(), presets_.end(), [&](const auto& entry) { return entry.first == value; });
            quil::QuilButton* button = nullptr;
            if (kept != presets_.end()) {
                button = kept->second;
                kept->second = nullptr;
                update(button, value);
            } else {
                // Parented and shown by hand, because no layout does this for children of this
                // widget.
                button = make(value);
                button->setParent(this);
                button->show();
            }
            next.emplace_back(value, button);
        }
        // Relayout is needed if the count changed, any button was dropped or the order changed.
        // For example, [8, 16, 32] to [8, 16, 32] needs none, while [8, 16] to [16, 8] needs one.
        bool changed = next.size() != presets_.size();
        for (auto& [value, button] : presets_) {
            if (!button) continue;
            changed = true;
            button->hide();
            // Hidden at once, but deleted later on the event loop rather than on the spot.
            button->deleteLater();
        }
        // Runs only while nothing has changed, which means both vectors have the same size, so
        // presets_[i] is in range.
        for (std::size_t i = 0; !changed && i < next.size(); ++i) changed = next[i].first != presets_[i].first;
        presets_ = std::move(next);
        // With the same values in the same order, the geometry stands; update() has already
        // restyled the kept buttons.
        if (!changed) return;
        updateGeometry();
        arrange();
    }
    std::vector<quil::QuilButton*> presets() const {
        std::vector<quil::QuilButton*> buttons;
        for (const auto& [value, button] : presets_) buttons.push_back(button);
        return buttons;
    }

    // Stacks whenever the one-line width does not fit the given width.
    bool stacked(int width) const { return wideWidth() > width; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // On one line, the height is the tallest of the field, the preset buttons and Create.
        if (!stacked(width)) return std::max({field_->sizeHint().height(), presetsHeight(), createSize().height()});
        const int first = std::max(field_->sizeHint().height(), createSize().height());
        // Stacked: the first line, plus the line spacing and the wrapped presets' height when
        // there are any presets.
        return first + (presets_.empty() ? 0 : kLineSpacing + flowHeight(width));
    }
    QSize sizeHint() const override { return {wideWidth(), heightForWidth(wideWidth())}; }
    QSize minimumSizeHint() const override {
        // Presets do not count here, since they wrap below. For example, with a 120 px Create
        // button the minimum width is 140 + 10 + 4 + 10 + 120 = 284.
        const int width = kNarrowFieldMin + kSpacing + kMinSpacer + kSpacing + createSize().width();
        return {width, heightForWidth(width)};
    }

protected:
    void arrange() override { place(); }

private:
    QSize createSize() const { return create_->sizeHint(); }
    std::vector<QSizeF> presetSizes() const {
        std::vector<QSizeF> sizes;
        for (const auto& [value, button] : presets_) sizes.emplace_back(button->sizeHint());
        return sizes;
    }
    int presetsRowWidth() const {
        int width = 0;
        for (const auto& [value, button] : presets_) width += button->sizeHint().width();
        // The max with 0 makes an empty preset list 0 wide instead of −6.
        return width + std::max<int>(0, static_cast<int>(presets_.size()) - 1) * kPresetSpacing;
    }
    int presetsHeight() const {
        int height = 0;
        for (const auto& [value, button] : presets_) height = std::max(height, button->sizeHint().height());
        return height;
    }
    int flowHeight(int width) const {
        // Rounded up so the last wrapped line is not cut off by truncation.
        return static_cast<int>(std::ceil(
            quil::QuilFlowLayout::measure(presetSizes(), width, kPresetSpacing, kPresetSpacing).height()));
    }
    int wideWidth() const {
        // For example, three 50 px presets (162 px with spacing) and a 120 px Create give 168 + 10
        // + 162 + 10 + 4 + 10 + 120 = 484.
        return kFieldWidth + kSpacing + presetsRowWidth() + kSpacing + kMinSpacer + kSpacing + createSize().width();
    }
    void placeCentred(QWidget* widget, int x, int y, int width, int lineHeight) {
        const int h = widget->sizeHint().height();
        // Centres the widget vertically in the line using integer halving.
        widget->setGeometry(x, y + (lineHeight - h) / 2, width, h);
    }
    void place() {
        const int w = width();
        const QSize create = createSize();
        if (!stacked(w)) {
            const int line = height();
            placeCentred(field_, 0, 0, kFieldWidth, line);
            int x = kFieldWidth + kSpacing;
            for (const auto& [value, button] : presets_) {
                placeCentred(button, x, 0, button->sizeHint().width(), line);
                x += button->sizeHint().width() + kPresetSpacing;
            }
            // Create is pinned to the right edge; any spare width falls between the last preset
            // and Create.
            placeCentred(create_, w - create.width(), 0, create.width(), line);
            return;
        }
        const int line = std::max(field_->sizeHint().height(), create.height());
        // The field takes what Create leaves, clamped. At w = 400 with a 120 px Create: 400 − 120
        // − 24 = 256. At w = 600 the result is 456, clamped to 260.
        const int fieldWidth = std::clamp(w - create.width() - kSpacing - kMinSpacer - kSpacing, kNarrowFieldMin,
                                          kNarrowFieldMax);
        placeCentred(field_, 0, 0, fieldWidth, line);
        placeCentred(create_, w - create.width(), 0, create.width(), line);
        const auto sizes = presetSizes();
        // The presets wrap below the first line; the 10000 px height means the rectangle never
        // limits how far down they go.
        const auto points = quil::QuilFlowLayout::place(QRectF(0, line + kLineSpacing, w, 10000), sizes,
                                                        kPresetSpacing, kPresetSpacing);
        // Bounded by both counts in case the flow returns fewer points than there are buttons.
        for (std::size_t i = 0; i < presets_.size() && i < points.size(); ++i)
            presets_[i].second->setGeometry(QRect(points[i].toPoint(), sizes[i].toSize()));
    }

    QLineEdit* field_;
    quil::QuilButton* create_;
    std::vector<std::pair<std::int64_t, quil::QuilButton*>> presets_;
};

namespace {

quil::QuilButton* rowButton(const std::string& text, const std::string& symbol, bool isActive) {
    return glassButton(text, symbol, isActive, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
}

}  // namespace

// MARK: SparseDiskRow

SparseDiskRow::SparseDiskRow(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    icon_ = new SymbolText({}, {}, ui::font(QuilTextStyle::title3), {});
    name_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), qcolor(T::textPrimary));
    name_->setElides(true);
    sizes_ = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                            qcolor(T::textSecondary));
    sizes_->setElides(true);
    location_ = new MiddleElidedText({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                     qcolor(T::textMuted));
    auto* texts = column(2, {new RowOrColumn(name_, sizes_, 6, 1), location_});
    auto* identity = row(10, {icon_, texts});

    // The pin's symbol, colour and tooltip are replaced in set() from the model's auto-restore
    // state.
    pin_ = rowButton({}, "pin", false);
    // Opens the mounted folder in the file manager.
    reveal_ = rowButton({}, {}, false);
    compact_ = rowButton({}, {}, false);
    mount_ = rowButton({}, {}, false);
    trash_ = rowButton({}, "trash", false);
    auto* actions = row(6, {pin_, reveal_, compact_, mount_, trash_});
    connect(pin_, &QAbstractButton::clicked, this, [this] { model_.toggleSparseDiskAutoRestore(disk_); });
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        // Guarded here, and set() also hides the button unless the disk is mounted with a path.
        if (disk_.mountPath) revealDirectory(*disk_.mountPath);
    });
    connect(compact_, &QAbstractButton::clicked, this, [this] { model_.compactVirtualSparseDisk(disk_); });
    connect(mount_, &QAbstractButton::clicked, this, [this] { model_.toggleMountSparseDisk(disk_); });
    connect(trash_, &QAbstractButton::clicked, this, [this] { model_.deleteVirtualSparseDisk(disk_); });

    auto* layout = new QVBoxLayout(this);
    // The 9 px margins keep the content inside the rounded background that paintEvent draws.
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addWidget(new RowOrColumn(identity, actions, 8, 8));
    keepFocusOnClick(this);
}

void SparseDiskRow::set(const VirtualSparseDisk& disk) {
    disk_ = disk;
    const auto language = model_.language();
    // Busy disables only Compact, Mount and Trash; the pin and Reveal stay usable.
    const bool busy = model_.isManagingSparseDisk();
    icon_->setSymbol(disk.isMounted ? "externaldrive.fill.badge.checkmark" : "externaldrive");
    icon_->setColor(qcolor(disk.isMounted ? T::success : T::textMuted));
    name_->setText(disk.name);
    const std::string virtualSize = quil::QuilByteFormatter::format(disk.virtualSizeBytes);
    const std::string onDisk = quil::QuilByteFormatter::format(disk.actualDiskBytes);
    sizes_->setText(screenText("Virtual: " + virtualSize + " \u00b7 On Disk: " + onDisk,
                               "Sanal: " + virtualSize + " \u00b7 Diskte: " + onDisk, language));
    // Shows the mount path when there is one, else the bundle's path.
    location_->setText(disk.mountPath ? *disk.mountPath : disk.bundlePath);

    // The pin state is asked of the model for this disk, not read from the disk itself.
    const bool marked = model_.isSparseDiskAutoRestoreEnabled(disk);
    setButtonSymbol(pin_, marked ? "pin.fill" : "pin");
    pin_->setSymbolColor(marked ? qcolor(quil::accentColor(model_.config().palette)) : qcolor(T::textSecondary));
    setGlassButtonActive(pin_, marked);
    setToolTipText(pin_, marked ? screenText("Auto-mount on launch: ON (click to disable)",
                                             "A\u00e7\u0131l\u0131\u015fta otomatik ba\u011fla: A\u00c7IK "
                                             "(kapatmak i\u00e7in t\u0131klay\u0131n)",
                                             language)
                                : screenText("Auto-mount on launch: OFF (click to enable)",
                                             "A\u00e7\u0131l\u0131\u015fta otomatik ba\u011fla: KAPALI "
                                             "(a\u00e7mak i\u00e7in t\u0131klay\u0131n)",
                                             language));
    setButtonText(reveal_, screenText("Reveal", "G\u00f6ster", language));
    setShown(reveal_, disk.isMounted && disk.mountPath.has_value());
    setButtonText(compact_, screenText("Compact", "S\u0131k\u0131\u015ft\u0131r", language));
    setButtonText(mount_, disk.isMounted ? screenText("Eject", "\u00c7\u0131kar", language)
                                         : screenText("Mount", "Ba\u011fla", language));
    // The active style marks Mount; Eject gets the plain style.
    setGlassButtonActive(mount_, !disk.isMounted);
    setToolTipText(trash_, screenText("Move virtual disk to Trash", "Sanal diski \u00c7\u00f6p Sepetine ta\u015f\u0131",
                                      language));
    for (auto* button : {compact_, mount_, trash_}) button->setEnabled(!busy);
}

// The row's own background: a surface2 rounded rectangle with a radius of 8, filled over the whole
// rect.
void SparseDiskRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ui::continuousRoundedRect(rect(), 8), qcolor(T::surface2));
}

// MARK: VirtualSparseDiskCard

VirtualSparseDiskCard::VirtualSparseDiskCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("internaldrive.fill.badge.plus", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    badge_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                              {}, {}, 7, 2);
    auto* header = new RowOrColumn(title_, badge_, 8, 4);
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));

    // Each edit writes the name straight into the configuration; refresh() syncs the field back
    // from it.
    nameField_ = diskLabNameField("QuilWorkspace", [this](const std::string& text) {
        this->model().modifyConfig([&text](HiveloConfiguration& c) { c.diskLab.sparseDiskName = text; });
    });
    nameField_->setObjectName(QStringLiteral("sparseDiskNameField"));
    create_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    create_->setLabelFont(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    create_->setSymbolName("externaldrive.badge.plus");
    create_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Uses the stored name and the chosenGB_ computed by the last refresh(), so it creates what
    // the button's label showed.
    connect(create_, &QAbstractButton::clicked, this, [this] {
        // The name as typed; the engine filters it.
        this->model().createVirtualSparseDisk(this->model().config().diskLab.sparseDiskName, chosenGB_);
    });
    creation_ = new SparseCreationRow(nameField_, create_);

    // Values below 4 are stored as 4, matching the slider's lower bound and the "4 GB" label.
    slider_ = new DiskLabSlider([this](std::int64_t value) { storeSize(std::max<std::int64_t>(value, 4)); });
    slider_->setObjectName(QStringLiteral("sparseDiskSlider"));
    auto* low = new SymbolText({}, "4 GB", ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                               qcolor(T::textMuted));
    low->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sizeLabel_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
    sizeLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* sizeRow = row(10, {low, slider_, sizeLabel_});

    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(12);
    divider_ = divider();
    rowsLayout->addWidget(divider_);
    // The 1 matches the divider already in the layout, so disk rows come after it.
    rows_ = std::make_unique<KeyedRows<std::string, SparseDiskRow>>(rowsLayout, 1);
    setContent(column(12, {header, description_, creation_, sizeRow, rows}));
    keepFocusOnClick(this);
}

VirtualSparseDiskCard::~VirtualSparseDiskCard() = default;

std::vector<quil::QuilButton*> VirtualSparseDiskCard::presetButtons() const { return creation_->presets(); }

std::vector<SparseDiskRow*> VirtualSparseDiskCard::rows() const {
    std::vector<SparseDiskRow*> rows;
    for (const auto& [id, row] : rows_->rows()) rows.push_back(row);
    return rows;
}

// Measured at the row's current width.
bool VirtualSparseDiskCard::isCreationStacked() const { return creation_->stacked(creation_->width()); }

// Writes the size unclamped; refresh() clamps it into the current upper bound.
void VirtualSparseDiskCard::storeSize(std::int64_t sizeGB) {
    model().modifyConfig([sizeGB](HiveloConfiguration& c) { c.diskLab.sparseDiskSizeGB = sizeGB; });
}

void VirtualSparseDiskCard::refresh() {
    const auto language = model().language();
    // One read of the limits for the whole card.
    const DynamicLimitsProfile limits = model().dynamicLimits();
    const std::int64_t upper = sparseDiskUpperBoundGB(limits);
    // The clamped size is fractional; chosenGB_ is derived from it and drives the Create label,
    // the preset highlight and the Create click.
    const double clamped = sparseDiskClampedGB(model().config().diskLab.sparseDiskSizeGB, upper);
    chosenGB_ = sparseDiskChosenGB(clamped);
    const std::int64_t chosen = chosenGB_;
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    const bool busy = model().isManagingSparseDisk();

    title_->setText(screenText("Mountable ext4 Virtual Disk (.sparsebundle)",
                               "Ba\u011flanabilir ext4 Sanal Disk (.sparsebundle)", language));
    // The badge shows the offered range from 4 GB up to the upper bound.
    badge_->setText("4 GB \u2013 " + DynamicLimitsProfile::formatGB(upper));
    badge_->setColors(accent, ui::withAlpha(accent, 0.18));
    // Volumes appear under the volumes root, attached through a loop device.
    const std::string root = platform::paths::volumesRoot().string();
    setLabelText(
        description_,
        screenText("Creates a real usable ext4 volume under " + root +
                       "/<Name> backed by a sparse disk image on your chosen drive, attached through a loop device. "
                       "Put heavy project caches or builds inside, and hit 'Compact' anytime to immediately return "
                       "deleted space back to SSD for swap.",
                   "Se\u00e7ti\u011finiz diskte, loop ayg\u0131t\u0131yla ba\u011flanan seyrek bir disk "
                   "imaj\u0131yla desteklenen ve " + root + "/<Ad> alt\u0131nda a\u00e7\u0131lan ger\u00e7ek bir "
                   "ext4 sanal disk olu\u015fturur. A\u011f\u0131r proje \u00f6nbelleklerini veya derlemeleri "
                   "i\u00e7ine koyup diledi\u011finizde 'S\u0131k\u0131\u015ft\u0131r (Compact)' ile bo\u015falan "
                   "bloklar\u0131 an\u0131nda swap i\u00e7in SSD'ye iade edebilirsiniz.",
                   language));

    syncNameField(nameField_, model().config().diskLab.sparseDiskName);
    // Lights only the preset equal to the chosen size. For example, with presets of 8, 16 and 32
    // and a chosen size of 16, only 16 is lit.
    const auto lit = [chosen](quil::QuilButton* button, std::int64_t preset) { setGlassButtonActive(button, preset == chosen); };
    creation_->syncPresets(
        limits.sparseDiskPresetsGB,
        [&](std::int64_t preset) {
            auto* button = glassButton(DynamicLimitsProfile::formatGB(preset), {}, false,
                                       ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
            // Stored as offered: the card shows it clamped.
            connect(button, &QAbstractButton::clicked, this, [this, preset] { storeSize(preset); });
            lit(button, preset);
            keepFocusOnClick(button);
            return button;
        },
        lit);
    const std::string sizeText = DynamicLimitsProfile::formatGB(chosen);
    setButtonText(create_, screenText("Create & Mount " + sizeText, sizeText + " Olu\u015ftur & Ba\u011fla", language));
    create_->setShowsActivity(busy);
    create_->setEnabled(!busy);

    // The range starts at 4, matching the slider's store callback; the step size depends on the
    // upper bound.
    slider_->setRange(4, upper, sparseDiskSliderStepGB(upper));
    slider_->showValue(clamped);
    slider_->setTint(accent);
    sizeLabel_->setText(sizeText + " / " + DynamicLimitsProfile::formatGB(upper));
    sizeLabel_->setColor(accent);

    const auto& disks = model().virtualSparseDisks();
    // The divider shows only when there is at least one disk row below it.
    setShown(divider_, !disks.empty());
    // Keyed by disk id; kept rows are set again, so their mount state, pin and busy state stay
    // current.
    rows_->sync(
        disks, [](const VirtualSparseDisk& disk) { return disk.id; },
        [this](const VirtualSparseDisk& disk) {
            auto* row = new SparseDiskRow(model());
            row->set(disk);
            return row;
        },
        [](SparseDiskRow* row, const VirtualSparseDisk& disk) { row->set(disk); });
}

}  // namespace hivelo

/*
 * Builds the card where the user picks where disk pools are stored. A header shows a drive symbol,
 * a caption and the target folder's path beside Refresh and Choose Folder buttons, and a strip
 * below holds one button per mounted volume. refresh reads the model's configuration and volume
 * list, sets every text in the current language and syncs the volume buttons by volume id, so
 * buttons for known ids are updated in place. Clicks go back to the model: a volume button selects
 * that volume, Refresh asks for a rescan, and Choose Folder passes the chooser's result on.
 */
#include "Hivelo/Screens/DiskLab/DiskLabStoragePickerCard.h"

#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
#include "Hivelo/Screens/DiskLab/DiskLabCardParts.h"
#include "Hivelo/Screens/DiskLab/DiskLabParts.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// The caption argument titles the dialog with `message`, and the accept button is labelled
// `prompt`. Directory mode with ShowDirsOnly limits the choice to folders. Cancelling, or
// accepting with nothing selected, gives nullopt; otherwise the first selected path is returned.
std::optional<std::string> chooseWithDialog(const std::string& prompt, const std::string& message,
                                            const std::string& start, QWidget* parent) {
    QFileDialog dialog(parent, ui::text(message), ui::text(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, ui::text(prompt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// A glass button whose label is a row of widgets in fonts of their own: one mounted volume.
class StorageVolumeButton final : public quil::QuilButton {
public:
    // The label row passes mouse events through so clicks reach the button underneath. The clicked
    // handler reports volume_ at click time, and set() keeps it current, so a reused button
    // reports its latest volume.
    explicit StorageVolumeButton(std::function<void(const MountedStorageVolume&)> chosen)
        : quil::QuilButton(QString(), quil::QuilGlassButtonStyle{false}) {
        symbol_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        name_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary));
        free_ = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                               qcolor(T::textMuted));
        label_ = row(6, {symbol_, name_, free_});
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        const quil::QuilButtonLook look = currentLook();
        auto* layout = new QHBoxLayout(this);
        const int h = static_cast<int>(std::lround(look.horizontalPadding));
        const int v = static_cast<int>(std::lround(look.verticalPadding));
        layout->setContentsMargins(h, v, h, v);
        layout->addWidget(label_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        keepFocusOnClick(this);
        connect(this, &QAbstractButton::clicked, this, [this, chosen = std::move(chosen)] { chosen(volume_); });
    }

    // Called both when the button is made and on each refresh. The selected volume gets the accent
    // on its symbol and the active glass look.
    void set(const MountedStorageVolume& volume, bool selected, QColor accent) {
        volume_ = volume;
        setObjectName(QString::fromStdString("volume-" + volume.id));
        symbol_->setSymbol(volume.isInternal ? "internaldrive.fill" : "externaldrive.fill.badge.checkmark");
        symbol_->setColor(selected ? accent : qcolor(T::textSecondary));
        name_->setText(volume.name);
        free_->setText(quil::QuilByteFormatter::format(volume.availableBytes));
        setGlassButtonActive(this, selected);
    }

    // Wraps the label row's hint plus the layout margins. The minimum equals it, so a layout
    // cannot squeeze the button narrower than its content.
    QSize sizeHint() const override {
        const QMargins margins = layout()->contentsMargins();
        const QSize label = label_->sizeHint();
        return {label.width() + margins.left() + margins.right(), label.height() + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    MountedStorageVolume volume_;
    QWidget* label_ = nullptr;
    SymbolText* symbol_ = nullptr;
    SymbolText* name_ = nullptr;
    SymbolText* free_ = nullptr;
};

// Scroll bars are always off and the scroll area resizes its content, and refresh gives the strip
// a fixed height. keepFocusOnClick runs after the content is built so it covers the header
// buttons; volume buttons made later call it themselves.
DiskLabStoragePickerCard::DiskLabStoragePickerCard(StudioScreenModel& model, QWidget* parent)
    : ModelCard(model, 14, 12, parent) {
    header_ = new RowOrColumn(storageFolderIdentity(), storagePickerButtons(), 8, 8);

    auto* strip = new QWidget;
    strip->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    volumes_ = std::make_unique<KeyedRows<std::string, StorageVolumeButton, QHBoxLayout>>(layout);
    strip_ = new QScrollArea;
    strip_->setObjectName(QStringLiteral("volumeStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setWidgetResizable(true);
    strip_->setWidget(strip);
    showGroundThrough(strip_);
    setContent(column(10, {header_, strip_}));
    keepFocusOnClick(this);
}

DiskLabStoragePickerCard::~DiskLabStoragePickerCard() = default;

QWidget* DiskLabStoragePickerCard::volumeStrip() const { return strip_; }

std::vector<quil::QuilButton*> DiskLabStoragePickerCard::volumeButtons() const {
    std::vector<quil::QuilButton*> buttons;
    for (const auto& [id, button] : volumes_->rows()) buttons.push_back(button);
    return buttons;
}

// `target` feeds both the path line and the selection test, so any volume whose pool folder equals
// the shown path lights.
void DiskLabStoragePickerCard::refresh() {
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    const std::string target = model().config().effectivePoolDirectoryURL().string();
    symbol_->setColor(accent);
    caption_->setText(model().text("Target Storage Folder (Internal or External SSD)",
                                   "Hedef Depolama Klasörü (Dahili veya Harici SSD)"));
    path_->setText(target);
    setToolTipText(refresh_, model().text("Refresh drives", "Diskleri yenile"));
    setButtonText(choose_, model().text("Choose Folder…", "Klasör Seç…"));

    const auto& volumes = model().mountedVolumes();
    const auto show = [&](StorageVolumeButton* button, const MountedStorageVolume& volume) {
        button->set(volume, isSelectedStorageVolume(volume, target), accent);
    };
    // Keyed by volume.id. An id with no button gets a new one through the factory, and an existing
    // button is updated through `show`.
    volumes_->sync(
        volumes, [](const MountedStorageVolume& volume) { return volume.id; },
        [&](const MountedStorageVolume& volume) {
            auto* button = new StorageVolumeButton([this](const MountedStorageVolume& chosen) {
                model().selectStorageVolume(chosen);
            });
            show(button, volume);
            return button;
        },
        show);
    // The strip is hidden when there are no volumes. Its height comes from the content's hint,
    // because it never scrolls vertically, and is set only when it differs so a refresh that
    // changes nothing asks for no relayout.
    setShown(strip_, !volumes.empty());
    const int height = strip_->widget()->sizeHint().height();
    if (!volumes.empty() && strip_->maximumHeight() != height) strip_->setFixedHeight(height);
}

// The symbol starts with no colour, and refresh gives it the accent. The caption elides, and the
// path shortens in the middle so both ends of a long folder stay visible. The expanding text
// column takes the row's spare width.
QWidget* DiskLabStoragePickerCard::storageFolderIdentity() {
    symbol_ = new SymbolText("externaldrive.fill", {}, ui::font(QuilTextStyle::title3), {});
    caption_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
    caption_->setElides(true);
    path_ = new MiddleElidedText({}, ui::font(11.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                 qcolor(T::textPrimary));
    path_->setObjectName(QStringLiteral("targetFolder"));
    auto* text = column(2, {caption_, path_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row(10, {symbol_, text});
}

// Both buttons start without text; refresh supplies the tooltip and label in the current language.
QWidget* DiskLabStoragePickerCard::storagePickerButtons() {
    const QFont font = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    refresh_ = glassButton({}, "arrow.clockwise", false, font);
    refresh_->setObjectName(QStringLiteral("refreshDrives"));
    connect(refresh_, &QAbstractButton::clicked, this, [this] { model().refreshAllStorageAndVirtualDisks(); });
    choose_ = glassButton({}, {}, false, font);
    choose_->setObjectName(QStringLiteral("chooseFolder"));
    // When chooser_ is set it replaces the dialog and receives only the prompt, the message and
    // the window. Either way the result, including nullopt on cancel, goes unchanged to
    // choosePoolDirectory.
    connect(choose_, &QAbstractButton::clicked, this, [this] {
        const std::string prompt = model().poolDirectoryPanelPrompt();
        const std::string message = model().poolDirectoryPanelMessage();
        const std::string start = model().config().effectivePoolDirectoryURL().string();
        std::optional<std::string> folder = chooser_ ? chooser_(prompt, message, window())
                                                     : chooseWithDialog(prompt, message, start, window());
        model().choosePoolDirectory(folder);
    });
    return row(8, {refresh_, choose_});
}

}  // namespace hivelo

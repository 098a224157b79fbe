#include "Hivelo/Screens/DiskLab/DiskLabStoragePickerCard.h"

#include "Hivelo/Screens/DiskLab/DiskLabFigures.h"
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

// A glass button whose label is a row of widgets in fonts of their own.
class VolumeButton final : public quil::QuilButton {
public:
    VolumeButton(QWidget* label, bool isActive) : quil::QuilButton(QString(), quil::QuilGlassButtonStyle{isActive}) {
        label_ = label;
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        const quil::QuilButtonLook look = currentLook();
        auto* layout = new QHBoxLayout(this);
        const int h = static_cast<int>(std::lround(look.horizontalPadding));
        const int v = static_cast<int>(std::lround(look.verticalPadding));
        layout->setContentsMargins(h, v, h, v);
        layout->addWidget(label_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QMargins margins = layout()->contentsMargins();
        const QSize label = label_->sizeHint();
        return {label.width() + margins.left() + margins.right(), label.height() + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QWidget* label_ = nullptr;
};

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

DiskLabStoragePickerCard::DiskLabStoragePickerCard(StudioScreenModel& model, QWidget* parent)
    : RebuiltModelCard(model, 14, 12, parent) {
    refresh();
}

QWidget* DiskLabStoragePickerCard::buildContent() {
    volumes_.clear();
    strip_ = nullptr;
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    header_ = new RowOrColumn(storageFolderIdentity(accent), storagePickerButtons(), 8, 8);
    std::vector<QWidget*> items{header_};

    const auto& volumes = model().mountedVolumes();
    if (!volumes.empty()) {
        const std::string target = model().config().effectivePoolDirectoryURL().string();
        auto* strip = new QWidget;
        strip->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QHBoxLayout(strip);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (const auto& volume : volumes) layout->addWidget(volumeButton(volume, isSelectedStorageVolume(volume, target), accent));
        layout->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("volumeStrip"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setWidget(strip);
        showGroundThrough(scroll);
        scroll->setFixedHeight(strip->sizeHint().height());
        strip_ = scroll;
        items.push_back(scroll);
    }
    return column(10, std::move(items));
}

QWidget* DiskLabStoragePickerCard::storageFolderIdentity(QColor accent) {
    auto* symbol = new SymbolText("externaldrive.fill", {}, ui::font(QuilTextStyle::title3), accent);
    auto* caption = new SymbolText({}, model().text("Target Storage Folder (Internal or External SSD)",
                                                    "Hedef Depolama Klasörü (Dahili veya Harici SSD)"),
                                   ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
    caption->setElides(true);
    path_ = new MiddleElidedText(model().config().effectivePoolDirectoryURL().string(),
                                 ui::font(11.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textPrimary));
    path_->setObjectName(QStringLiteral("targetFolder"));
    auto* text = column(2, {caption, path_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return row(10, {symbol, text});
}

QWidget* DiskLabStoragePickerCard::storagePickerButtons() {
    const QFont font = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    refresh_ = glassButton({}, "arrow.clockwise", false, font);
    refresh_->setObjectName(QStringLiteral("refreshDrives"));
    refresh_->setToolTip(ui::text(model().text("Refresh drives", "Diskleri yenile")));
    connect(refresh_, &QAbstractButton::clicked, this, [this] { model().refreshAllStorageAndVirtualDisks(); });
    choose_ = glassButton(model().text("Choose Folder…", "Klasör Seç…"), {}, false, font);
    choose_->setObjectName(QStringLiteral("chooseFolder"));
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

quil::QuilButton* DiskLabStoragePickerCard::volumeButton(const MountedStorageVolume& volume, bool selected, QColor accent) {
    auto* symbol = new SymbolText(volume.isInternal ? "internaldrive.fill" : "externaldrive.fill.badge.checkmark", {},
                                  ui::font(QuilTextStyle::caption2), selected ? accent : qcolor(T::textSecondary));
    auto* name = new SymbolText({}, volume.name, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                                qcolor(T::textPrimary));
    auto* free = new SymbolText({}, quil::QuilByteFormatter::format(volume.availableBytes),
                                ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    auto* button = new VolumeButton(row(6, {symbol, name, free}), selected);
    button->setObjectName(QString::fromStdString("volume-" + volume.id));
    connect(button, &QAbstractButton::clicked, this, [this, volume] { model().selectStorageVolume(volume); });
    volumes_.push_back(button);
    return button;
}

}  // namespace hivelo

#include "Hivelo/Screens/DiskLab/SwapHeadroomRescueCard.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>

#include <algorithm>

namespace hivelo {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

SwapHeadroomRescueCard::SwapHeadroomRescueCard(StudioScreenModel& model, QWidget* parent)
    : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* SwapHeadroomRescueCard::buildContent() {
    const auto language = model().language();
    const bool scanning = model().isScanningCaches();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));

    const std::string titleText = screenText("SSD Swap Headroom Rescue (Safe Cache Scanner)",
                                             "SSD Swap Alan\u0131 Kurtar\u0131c\u0131 (G\u00fcvenli \u00d6nbellek "
                                             "Taray\u0131c\u0131)",
                                             language);
    auto* title = wrappingText(titleText, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    auto* titleRow = row(6, {new SymbolText("externaldrive.badge.checkmark", {}, ui::font(QuilTextStyle::headline),
                                            qcolor(T::textPrimary)),
                             title});
    // Linux grows no swap by itself: free space is what a new or larger swap file needs.
    const std::string descriptionText =
        screenText("Swap files need free SSD space to be created or grown. Scans only rebuildable user developer/app "
                   "caches and moves chosen items safely to the Trash (never deletes system files).",
                   "Swap dosyalar\u0131n\u0131n olu\u015fturulup b\u00fcy\u00fct\u00fclebilmesi i\u00e7in SSD'de "
                   "bo\u015f alan \u015fartt\u0131r. Yaln\u0131zca yeniden \u00fcretilebilen kullan\u0131c\u0131/"
                   "geli\u015ftirici \u00f6nbelleklerini tarar ve se\u00e7tiklerinizi geri al\u0131nabilir \u015fekilde "
                   "\u00c7\u00f6p Sepetine ta\u015f\u0131r.",
                   language);
    auto* description = wrappingText(descriptionText, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    auto* headerText = column(3, {titleRow, description});

    scan_ = new quil::QuilButton(
        ui::text(scanning ? screenText("Scanning\u2026", "Taran\u0131yor\u2026", language)
                          : screenText("Scan Caches", "\u00d6nbellekleri Tara", language)),
        quil::QuilPrimaryButtonStyle{});
    scan_->setLabelFont(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    scan_->setSymbolName("magnifyingglass");
    scan_->setShowsActivity(scanning);
    scan_->setEnabled(!scanning);
    scan_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(scan_, &QAbstractButton::clicked, this, [this] { model().scanReclaimableCaches(); });

    const int idealHeader = std::max(oneLineWidth(titleText, ui::font(QuilTextStyle::headline)) + 30,
                                     oneLineWidth(descriptionText, ui::font(QuilTextStyle::caption)));
    std::vector<QWidget*> items{new FillingRowOrColumn(headerText, scan_, 8, 10, idealHeader)};
    hint_ = nullptr;
    total_ = nullptr;
    free_ = nullptr;
    rows_.clear();
    const auto& categories = model().reclaimableCaches();
    if (categories.empty()) {
        auto* text = wrappingText(
            screenText("Click 'Scan Caches' to discover rebuildable Xcode DerivedData, Homebrew, npm, pnpm, pip, uv, "
                       "Logs and Chrome HTTP caches.",
                       "Xcode DerivedData, Homebrew, npm, pnpm, pip, uv, Logs ve Chrome HTTP \u00f6nbelleklerini "
                       "\u00f6l\u00e7mek i\u00e7in '\u00d6nbellekleri Tara'ya t\u0131klay\u0131n.",
                       language),
            ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
        hint_ = new FilledPanel(text, Qt::transparent, 0, 0, 12);
        items.push_back(hint_);
        return column(12, items);
    }

    const std::string total = quil::QuilByteFormatter::format(reclaimableTotalBytes(categories));
    total_ = new SymbolText({},
                            screenText("Reclaimable SSD space for Swap growth: " + total,
                                       "Swap b\u00fcy\u00fcmesi i\u00e7in a\u00e7\u0131labilecek SSD alan\u0131: " + total,
                                       language),
                            ui::font(QuilTextStyle::callout, QuilFontWeight::bold, QuilFontDesign::monospaced),
                            qcolor(T::success));
    total_->setElides(true);
    const std::string freeSpace = quil::QuilByteFormatter::format(model().snapshot().volumeHeadroom.availableBytes);
    free_ = new SymbolText({}, screenText("Current SSD Free: " + freeSpace, "Mevcut SSD Bo\u015f: " + freeSpace, language),
                           ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced),
                           qcolor(T::textSecondary));
    items.push_back(new FilledPanel(new RowOrColumn(total_, free_, 8, 4), ui::withAlpha(qcolor(T::success), 0.12), 8,
                                    10, 10));
    for (const auto& category : categories) items.push_back(categoryRow(category, accent));
    return column(12, items);
}

QWidget* SwapHeadroomRescueCard::categoryRow(const ReclaimableCacheCategory& category, QColor accent) {
    const auto language = model().language();
    const std::string titleText = screenText(category.titleEN, category.titleTR, language);
    const std::string descriptionText = screenText(category.safeDescriptionEN, category.safeDescriptionTR, language);
    auto* title = new SymbolText({}, titleText,
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), qcolor(T::textPrimary));
    title->setElides(true);
    auto* description =
        wrappingText(descriptionText, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    auto* path = new MiddleElidedText(cachePathLine(category),
                                      ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                      qcolor(T::textMuted));
    auto* info = column(2, {title, description, path});

    auto* size = new SymbolText({}, quil::QuilByteFormatter::format(category.sizeBytes),
                                ui::font(13, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                cacheSizeColor(category.sizeBytes, accent));
    size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    auto* reveal = glassButton(screenText("Reveal", "G\u00f6ster", language), {}, false, buttonFont);
    auto* trash = glassButton(screenText("Move to Trash", "\u00c7\u00f6pe Ta\u015f\u0131", language), {}, true, buttonFont);
    const std::string folder = category.path;
    connect(reveal, &QAbstractButton::clicked, this, [folder] { revealDirectory(folder); });
    connect(trash, &QAbstractButton::clicked, this, [this, category] { model().trashCacheCategory(category); });
    rows_.push_back({category.id, size, path, reveal, trash});

    auto* trailing = row(8, {size, reveal, trash});
    const int ideal = std::max({title->sizeHint().width(), path->sizeHint().width(),
                                oneLineWidth(descriptionText, ui::font(QuilTextStyle::caption2))});
    return new FilledPanel(new FillingRowOrColumn(info, trailing, 8, 8, ideal), qcolor(T::surface2), 8, 10, 10);
}

}  // namespace hivelo

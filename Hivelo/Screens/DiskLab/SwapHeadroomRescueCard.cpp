/*
 * Builds the swap-rescue card and its per-category rows, and on each refresh redraws them from the
 * model's scanning flag, its list of reclaimable cache categories and the startup volume's free
 * space. The constructor stacks a header (title, description, Scan button), a hint panel and a
 * totals panel, with the category rows placed after them. refresh() fills the texts, shows the
 * hint or the totals depending on whether the list is empty, and reconciles the rows by category
 * id. Each CacheCategoryRow keeps a copy of its category, so its Reveal and Move to Trash buttons
 * act on the values it last showed.
 */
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
#include <QVBoxLayout>

#include <algorithm>

namespace hivelo {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

namespace {

std::string titleText(quil::QuilLanguage language) {
    return screenText("SSD Swap Headroom Rescue (Safe Cache Scanner)",
                      "SSD Swap Alan\u0131 Kurtar\u0131c\u0131 (G\u00fcvenli \u00d6nbellek Taray\u0131c\u0131)", language);
}

// Linux grows no swap by itself: free space is what a new or larger swap file needs.
std::string descriptionText(quil::QuilLanguage language) {
    return screenText("Swap files need free SSD space to be created or grown. Scans only rebuildable user developer/app "
                      "caches and moves chosen items safely to the Trash (never deletes system files).",
                      "Swap dosyalar\u0131n\u0131n olu\u015fturulup b\u00fcy\u00fct\u00fclebilmesi i\u00e7in SSD'de "
                      "bo\u015f alan \u015fartt\u0131r. Yaln\u0131zca yeniden \u00fcretilebilen kullan\u0131c\u0131/"
                      "geli\u015ftirici \u00f6nbelleklerini tarar ve se\u00e7tiklerinizi geri al\u0131nabilir \u015fekilde "
                      "\u00c7\u00f6p Sepetine ta\u015f\u0131r.",
                      language);
}

}  // namespace

// MARK: CacheCategoryRow

CacheCategoryRow::CacheCategoryRow(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Every text starts empty and set() fills them all; refresh() calls set() on each new row
    // before handing it over.
    title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), qcolor(T::textPrimary));
    title_->setElides(true);
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    path_ = new MiddleElidedText({}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    auto* info = column(2, {title_, description_, path_});

    size_ = new SymbolText({}, {}, ui::font(13, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
    // Fixed so a long title or path cannot squeeze the size figure.
    size_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    reveal_ = glassButton({}, {}, false, buttonFont);
    trash_ = glassButton({}, {}, true, buttonFont);
    // Both handlers read category_ when clicked, so they use whatever the last set() stored, not
    // the category the row was built for.
    connect(reveal_, &QAbstractButton::clicked, this, [this] { revealDirectory(category_.path); });
    connect(trash_, &QAbstractButton::clicked, this, [this] { model_.trashCacheCategory(category_); });
    auto* trailing = row(8, {size_, reveal_, trash_});
    // Places the info column beside the size and buttons, or above them; set() supplies the width
    // the info column wants on one line.
    arrangement_ = new FillingRowOrColumn(info, trailing, 8, 8, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FilledPanel(arrangement_, qcolor(T::surface2), 8, 10, 10));
    keepFocusOnClick(this);
}

// Stores the category first, because the button handlers read it.
void CacheCategoryRow::set(const ReclaimableCacheCategory& category, QColor accent) {
    category_ = category;
    const auto language = model_.language();
    const std::string description = screenText(category.safeDescriptionEN, category.safeDescriptionTR, language);
    title_->setText(screenText(category.titleEN, category.titleTR, language));
    setLabelText(description_, description);
    path_->setText(cachePathLine(category));
    size_->setText(quil::QuilByteFormatter::format(category.sizeBytes));
    // The colour comes from the byte count together with the card's accent, so the same size gets
    // the same colour in every row.
    size_->setColor(cacheSizeColor(category.sizeBytes, accent));
    setButtonText(reveal_, screenText("Reveal", "G\u00f6ster", language));
    setButtonText(trash_, screenText("Move to Trash", "\u00c7\u00f6pe Ta\u015f\u0131", language));
    // The widest of the three texts. For example, with a title of 180 px, a path of 240 px and a
    // description of 310 px on one line, the first width is 310. The description is measured as
    // one line in the caption2 font it is drawn with.
    arrangement_->setFirstWidth(std::max({title_->sizeHint().width(), path_->sizeHint().width(),
                                          oneLineWidth(description, ui::font(QuilTextStyle::caption2))}));
}

// MARK: SwapHeadroomRescueCard

SwapHeadroomRescueCard::SwapHeadroomRescueCard(StudioScreenModel& model, QWidget* parent)
    : ModelCard(model, 16, 14, parent) {
    title_ = wrappingText({}, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    auto* titleRow = row(6, {new SymbolText("externaldrive.badge.checkmark", {}, ui::font(QuilTextStyle::headline),
                                            qcolor(T::textPrimary)),
                             title_});
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    auto* headerText = column(3, {titleRow, description_});

    scan_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    scan_->setLabelFont(ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    scan_->setSymbolName("magnifyingglass");
    scan_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only asks the model to scan; the button's label and state follow isScanningCaches() at the
    // next refresh.
    connect(scan_, &QAbstractButton::clicked, this, [this] { this->model().scanReclaimableCaches(); });
    header_ = new FillingRowOrColumn(headerText, scan_, 8, 10, 0);

    hintText_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    // Transparent panel with no corner radius, so the hint reads as plain text under the header.
    hint_ = new FilledPanel(hintText_, Qt::transparent, 0, 0, 12);

    total_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold, QuilFontDesign::monospaced),
                            qcolor(T::success));
    total_->setElides(true);
    free_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced),
                           qcolor(T::textSecondary));
    // The totals sit on a 12% tint of the success colour behind the green total.
    totals_ = new FilledPanel(new RowOrColumn(total_, free_, 8, 4), ui::withAlpha(qcolor(T::success), 0.12), 8, 10, 10);

    auto* content = column(12, {header_, hint_, totals_});
    // The 3 matches the header, hint and totals already in the column, so the category rows come
    // after them.
    rows_ = std::make_unique<KeyedRows<std::string, CacheCategoryRow>>(static_cast<QVBoxLayout*>(content->layout()), 3);
    setContent(content);
    keepFocusOnClick(this);
}

SwapHeadroomRescueCard::~SwapHeadroomRescueCard() = default;

// Returned in the order KeyedRows holds them.
std::vector<CacheCategoryRow*> SwapHeadroomRescueCard::rows() const {
    std::vector<CacheCategoryRow*> rows;
    for (const auto& [id, row] : rows_->rows()) rows.push_back(row);
    return rows;
}

void SwapHeadroomRescueCard::refresh() {
    const auto language = model().language();
    const bool scanning = model().isScanningCaches();
    // Read once and passed to every row, so all size figures are coloured against the same
    // palette.
    const QColor accent = qcolor(quil::accentColor(model().config().palette));

    const std::string title = titleText(language);
    const std::string description = descriptionText(language);
    setLabelText(title_, title);
    setLabelText(description_, description);
    // The header's first width is the larger of the title's one-line width plus 30 and the
    // description's one-line width. For example, a 300 px title and a 420 px description give
    // max(330, 420) = 420.
    header_->setFirstWidth(std::max(oneLineWidth(title, ui::font(QuilTextStyle::headline)) + 30,
                                    oneLineWidth(description, ui::font(QuilTextStyle::caption))));
    // While a scan runs, the label changes, the button shows activity and it is disabled, so no
    // second scan can start from here.
    setButtonText(scan_, scanning ? screenText("Scanning\u2026", "Taran\u0131yor\u2026", language)
                                  : screenText("Scan Caches", "\u00d6nbellekleri Tara", language));
    scan_->setShowsActivity(scanning);
    scan_->setEnabled(!scanning);

    const auto& categories = model().reclaimableCaches();
    // Exactly one of the hint and the totals is visible at any time.
    setShown(hint_, categories.empty());
    setShown(totals_, !categories.empty());
    // An empty list shows the hint whether or not a scan has run: the scan's toast says what it found.
    if (categories.empty()) {
        setLabelText(hintText_,
                     screenText("Click 'Scan Caches' to measure the rebuildable caches in your home folder: Homebrew, "
                                "npm, pnpm, pip, uv, SwiftPM and Chrome caches under ~/.cache and ~/.npm.",
                                "~/.cache ve ~/.npm alt\u0131ndaki Homebrew, npm, pnpm, pip, uv, SwiftPM ve Chrome "
                                "\u00f6nbelleklerini \u00f6l\u00e7mek i\u00e7in '\u00d6nbellekleri Tara'ya "
                                "t\u0131klay\u0131n.",
                                language));
    } else {
        // Sums every listed category through reclaimableTotalBytes before formatting.
        const std::string total = quil::QuilByteFormatter::format(reclaimableTotalBytes(categories));
        total_->setText(screenText("Reclaimable SSD space for Swap growth: " + total,
                                   "Swap b\u00fcy\u00fcmesi i\u00e7in a\u00e7\u0131labilecek SSD alan\u0131: " + total,
                                   language));
        // Free space comes from the model's snapshot, not from the scan.
        const std::string freeSpace = quil::QuilByteFormatter::format(model().snapshot().volumeHeadroom.availableBytes);
        free_->setText(screenText("Current SSD Free: " + freeSpace, "Mevcut SSD Bo\u015f: " + freeSpace, language));
    }
    // Shared by the create and update paths, so new rows and kept rows are filled the same way
    // with the same accent.
    const auto show = [&](CacheCategoryRow* row, const ReclaimableCacheCategory& category) { row->set(category, accent); };
    // Keyed by category id: a kept id has its row set again, a new id gets a new row, and rows of
    // ids no longer listed go away.
    rows_->sync(
        categories, [](const ReclaimableCacheCategory& category) { return category.id; },
        [&](const ReclaimableCacheCategory& category) {
            auto* row = new CacheCategoryRow(model());
            show(row, category);
            return row;
        },
        show);
}

}  // namespace hivelo

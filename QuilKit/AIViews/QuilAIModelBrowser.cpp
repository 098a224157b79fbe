/*
 * Shows the AI model list as a collapsible card holding a search field, a row of category chips
 * and a scrolling column of tiles. There is one tile for each model row that matches the chosen
 * category and query. The card body comes from buildContent, passed to the disclosure card as a
 * builder, and sync touches the search field, chips and list only after it has called
 * setExpanded(true). Search text, category and the open flag live in the shared UI state, which
 * the widgets only write to; that state's change notice schedules a sync that reads them back.
 * Tiles are kept per model id, and a tile click writes a new config and syncs again to move the
 * check mark.
 */
#include "QuilKit/AIViews/QuilAIModelBrowser.h"

#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/AIViews/QuilAIModelSelection.h"
#include "QuilKit/AIViews/QuilAISettingsDisclosureCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Tile corner radius, inner horizontal and vertical padding, and the gap between a tile's name
// line, summary and chips; heightForWidth and paintEvent both use them, so the measured height and
// the drawing agree.
constexpr double kRadius = 9, kPadX = 10, kPadY = 8, kGap = 5;

QFont nameFont() { return ui::font(12, QuilFontWeight::semibold); }
QFont vendorFont() { return ui::font(10.5, QuilFontWeight::medium); }
QFont summaryFont() { return ui::font(11); }
QFont chipFont() { return ui::font(10, QuilFontWeight::medium); }

QSizeF chipSize(const QuilAIModelChip& chip) {
    const QFontMetricsF metrics(chipFont());
    // A chip is its text width plus 12 wide and its font height plus 4 tall; layout, height
    // measuring and painting all call this, so a chip has the same size everywhere.
    return {metrics.horizontalAdvance(ui::text(chip.text)) + 12, metrics.height() + 4};
}

void paintChip(QPainter& painter, const QRectF& box, const QuilAIModelChip& chip) {
    // The fill is the chip's tint at 14% opacity behind text drawn in the full tint.
    painter.fillPath(ui::capsule(box), ui::withAlpha(chip.tint, 0.14));
    painter.setFont(chipFont());
    painter.setPen(chip.tint);
    painter.drawText(box, Qt::AlignCenter, ui::text(chip.text));
}

// Lines of `text` wrapped to `width`, at most `maxLines`, the last one shortened.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Stops at maxLines, or earlier when QTextLayout returns an invalid line because all the text
    // is already placed.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width is clamped to at least 1, so a zero or negative width from a tiny tile is
        // never given to the layout.
        line.setLineWidth(std::max(1.0, width));
        QString piece = text.mid(line.textStart(), line.textLength());
        // On the last allowed line, if text remains past it, the line is replaced by all the
        // remaining text elided to the width; e.g. maxLines 2 with a three-line summary keeps line
        // one and ends line two with an ellipsis.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size())
            piece = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        // Trimming drops the spaces left at wrap points.
        lines << piece.trimmed();
    }
    layout.endLayout();
    return lines;
}

// A symbol that takes clicks (the search field's clear button).
class SymbolButton final : public QAbstractButton {
public:
    SymbolButton(std::string name, double size, QColor color) : name_(std::move(name)), size_(size), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // The button is the symbol size plus 2 on each side, rounded up: size 12 gives 16×16, and
        // paintEvent draws the symbol at offset 2.
        setFixedSize(static_cast<int>(std::ceil(size + 4)), static_cast<int>(std::ceil(size + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pressed button is dimmed to 60% as its only feedback.
        if (isDown()) painter.setOpacity(0.6);
        ui::drawSymbol(painter, QRectF(2, 2, size_, size_), name_, color_);
    }

private:
    std::string name_;
    double size_;
    QColor color_;
};

// A category chip: accent and black text when selected, a faint capsule otherwise.
class CategoryChip final : public QAbstractButton {
public:
    explicit CategoryChip(QColor accent) : accent_(accent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Text width plus 20 by font height plus 9, measured with the font for the current checked
    // state; a selected chip uses semibold and grows slightly, which is why sync calls
    // updateGeometry.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(labelFont());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 20)),
                static_cast<int>(std::ceil(metrics.height() + 9))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const bool selected = isChecked();
        painter.fillPath(ui::capsule(box), selected ? accent_ : ui::color(T::surface2));
        if (!selected) ui::strokeInnerCapsuleBorder(painter, box, ui::color(T::borderSubtle));
        painter.setFont(labelFont());
        painter.setPen(selected ? QColor::fromRgbF(0, 0, 0, 0.9f) : ui::color(T::textPrimary));
        painter.drawText(box, Qt::AlignCenter, text());
    }
    // Because a click never toggles the check, a chip changes look only when sync sets it from the
    // UI state.
    void nextCheckState() override {}  // the owner sets the state from the category

private:
    QFont labelFont() const { return ui::font(11, isChecked() ? QuilFontWeight::semibold : QuilFontWeight::medium); }
    QColor accent_;
};

}  // namespace

// --- Row tile ------------------------------------------------------------------------------------

QuilAIModelRowTile::QuilAIModelRowTile(QColor accentColor, QWidget* parent)
    : QAbstractButton(parent), accent_(accentColor) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Expanding width with height-for-width lets the list give each tile its full width and then
    // ask heightForWidth how tall the wrapped summary and chips make it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QuilAIModelRowTile::setContent(const QuilUnifiedModelRowItem& row, std::vector<QuilAIModelChip> badges,
                                    std::vector<QuilAIModelChip> chips, bool selected) {
    // sameSize compares only what changes the height: name, summary, chips and badges; a change in
    // anything else needs a repaint but no relayout.
    const bool sameSize = row.displayName == row_.displayName && row.summaryText == row_.summaryText &&
                          chips == chips_ && badges == badges_;
    // With nothing changed at all the call returns early, so syncing again with unchanged rows
    // does no work.
    if (sameSize && row == row_ && selected == selected_) return;
    row_ = row;
    badges_ = std::move(badges);
    chips_ = std::move(chips);
    selected_ = selected;
    setText(ui::text(row_.displayName));
    if (!sameSize) updateGeometry();
    update();
}

double QuilAIModelRowTile::layoutChips(double width, std::vector<QRectF>* places) const {
    // A flow: spacing 5, line spacing 4.
    double x = 0, y = 0, lineH = 0;
    for (const auto& chip : chips_) {
        const QSizeF size = chipSize(chip);
        if (x > 0 && x + size.width() > width + 0.5) {
            x = 0;
            y += lineH + 4;
            lineH = 0;
        }
        if (places) places->push_back(QRectF(QPointF(x, y), size));
        x += size.width() + 5;
        lineH = std::max(lineH, size.height());
    }
    return y + lineH;
}

int QuilAIModelRowTile::heightForWidth(int width) const {
    // The sum follows paintEvent's vertical steps: the name line, then gap plus up to two summary
    // lines, then gap plus chip flow height, then top and bottom padding, rounded up.
    const double inner = width - 2 * kPadX;
    const QFontMetricsF name(nameFont());
    // A chip of "X" gives the chip height, which does not depend on the text, so the name line is
    // as tall as the taller of the name and a badge.
    double h = std::max(name.height(), chipSize({"X", {}}).height());
    if (!row_.summaryText.empty())
        h += kGap + wrapped(ui::text(row_.summaryText), summaryFont(), inner, 2).size() *
                        QFontMetricsF(summaryFont()).lineSpacing();
    if (!chips_.empty()) h += kGap + layoutChips(inner, nullptr);
    return static_cast<int>(std::ceil(h + 2 * kPadY));
}

// Preferred width 420 and minimum 120, each paired with the height that width would need.
QSize QuilAIModelRowTile::sizeHint() const { return {420, heightForWidth(420)}; }
QSize QuilAIModelRowTile::minimumSizeHint() const { return {120, heightForWidth(120)}; }

bool QuilAIModelRowTile::hitButton(const QPoint& pos) const {
    // Only presses inside the rounded shape count, so the transparent corners do not press the
    // tile.
    return ui::continuousRoundedRect(QRectF(rect()), kRadius).contains(QPointF(pos));
}

void QuilAIModelRowTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.8);
    const QRectF box(rect());
    painter.fillPath(ui::continuousRoundedRect(box, kRadius), ui::color(selected_ ? T::surface3 : T::surface1));
    // A selected tile gets an accent border at 80% opacity and a brighter surface; the others get
    // the subtle border.
    ui::strokeInnerBorder(painter, box, kRadius, selected_ ? ui::withAlpha(accent_, 0.8) : ui::color(T::borderSubtle));
    const QRectF inner = box.adjusted(kPadX, kPadY, -kPadX, -kPadY);

    // First line: name, badges, vendor and the check mark at the far edge.
    const QFontMetricsF name(nameFont()), vendor(vendorFont());
    const double lineH = std::max(name.height(), chipSize({"X", {}}).height());
    // The first line is laid out from the right: the check mark (13 wide plus a 6 gap) when
    // selected, then the vendor text plus 4, and the name gets what is left after the badges.
    double right = inner.right();
    if (selected_) {
        ui::drawSymbol(painter, QRectF(right - 13, inner.top() + (lineH - 13) / 2, 13, 13), "checkmark.circle.fill",
                       accent_);
        right -= 13 + 6;
    }
    const QString vendorText = ui::text(row_.vendor);
    const double vendorW = vendor.horizontalAdvance(vendorText);
    painter.setFont(vendorFont());
    painter.setPen(ui::color(T::textMuted));
    painter.drawText(QRectF(right - vendorW, inner.top(), vendorW, lineH), Qt::AlignRight | Qt::AlignVCenter,
                     vendorText);
    right -= vendorW + 4;
    double badgesW = 0;
    for (const auto& badge : badges_) badgesW += 6 + chipSize(badge).width();
    // The name width is its natural width capped by the space left and never below zero; with 300
    // left, 80 of badges and a 250-wide name it gets 220 and is elided.
    const double nameW = std::max(0.0, std::min(name.horizontalAdvance(text()), right - inner.left() - badgesW));
    painter.setFont(nameFont());
    painter.setPen(ui::color(T::textPrimary));
    painter.drawText(QRectF(inner.left(), inner.top(), nameW, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(text(), Qt::ElideRight, nameW));
    double x = inner.left() + nameW;
    for (const auto& badge : badges_) {
        const QSizeF size = chipSize(badge);
        // Each badge is preceded by the same 6-pixel gap that badgesW counted.
        x += 6;
        paintChip(painter, QRectF(QPointF(x, inner.top() + (lineH - size.height()) / 2), size), badge);
        x += size.width();
    }

    // Summary lines are drawn at baseline y plus ascent and step by lineSpacing, with the same
    // two-line wrap that heightForWidth counted.
    double y = inner.top() + lineH;
    if (!row_.summaryText.empty()) {
        y += kGap;
        const QFontMetricsF summary(summaryFont());
        painter.setFont(summaryFont());
        painter.setPen(ui::color(T::textSecondary));
        for (const auto& line : wrapped(ui::text(row_.summaryText), summaryFont(), inner.width(), 2)) {
            painter.drawText(QPointF(inner.left(), y + summary.ascent()), line);
            y += summary.lineSpacing();
        }
    }
    if (!chips_.empty()) {
        y += kGap;
        std::vector<QRectF> places;
        layoutChips(inner.width(), &places);
        // The chip rects are relative, so they are shifted to the inner left edge and the current
        // y.
        for (std::size_t i = 0; i < chips_.size(); ++i) paintChip(painter, places[i].translated(inner.left(), y), chips_[i]);
    }
}

// --- Browser -------------------------------------------------------------------------------------

QuilAIModelBrowser::QuilAIModelBrowser(QuilAIUnifiedSettingsUIState& uiState, QuilAIModelCatalogStore& catalogStore,
                                       QuilAIConfigBinding config, QColor accentColor,
                                       std::optional<QuilLanguage> language, QWidget* parent)
    : QWidget(parent),
      uiState_(uiState),
      catalogStore_(catalogStore),
      config_(std::move(config)),
      accent_(accentColor),
      languageOverride_(language) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The toggle only writes showAllModels; the card opens or closes on the sync that the state
    // change schedules.
    disclosure_ = new QuilAISettingsDisclosureCard([this] { return buildContent(); });
    connect(disclosure_, &QuilAISettingsDisclosureCard::toggleRequested, this,
            [this](bool expand) { uiState_.setShowAllModels(expand); });
    ui::column(this, 0)->addWidget(disclosure_);
    // Only the UI state is watched here; new model rows arrive through setRows, and config changes
    // through the tile click.
    stateSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    sync();
}

QuilLanguage QuilAIModelBrowser::language() const {
    return languageOverride_ ? *languageOverride_ : language::current();
}

std::string QuilAIModelBrowser::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

// The count is all rows, not the filtered ones; 12 rows gives "… (12 models)".
std::string QuilAIModelBrowser::title(std::size_t rowCount, QuilLanguage language) {
    const std::string n = std::to_string(rowCount);
    return quilText("Browse & search all models (" + n + " models)", "Tüm modelleri gör ve ara (" + n + " model)",
                    std::nullopt, language);
}

std::string QuilAIModelBrowser::priceClass(const QuilUnifiedModelRowItem& row, QuilLanguage language) {
    auto say = [&](std::string_view en, std::string_view tr) { return quilText(en, tr, std::nullopt, language); };
    if (row.isLocal) return say("Free · Local", "Ücretsiz · Yerel");
    if (row.isManagedAutoRouter) return say("Smart · Economical", "Akıllı · Ekonomik");
    if (!row.pricing) return say("Credits / API", "Kredi / Anahtar");
    const double input = row.pricing->inputPer1M.value_or(0);
    const double output = row.pricing->outputPer1M.value_or(0);
    if (input == 0 && output == 0) return say("Free", "Ücretsiz");
    if (input <= 0.35) return say("Very Economical", "Çok Ekonomik");
    if (input <= 1.25) return say("Economical", "Ekonomik");
    if (input <= 4) return say("Standard", "Standart");
    return say("Premium", "Üst Düzey");
}

QuilAIModelChip QuilAIModelBrowser::priceChip(const QuilUnifiedModelRowItem& row, QuilLanguage language) {
    // Local rows get a green chip; every other class uses the secondary text color.
    return {priceClass(row, language), ui::color(row.isLocal ? T::success : T::textSecondary)};
}

std::optional<QuilAIModelChip> QuilAIModelBrowser::memoryChip(const QuilUnifiedModelRowItem& row) {
    // A RAM requirement wins over download size; it is rounded to a whole figure with "+ GB RAM",
    // so 7.6 shows as "8+ GB RAM", and tinted by how well it fits.
    if (row.minRamGb && *row.minRamGb > 0) {
        const double rounded = std::round(*row.minRamGb);
        // A figure beyond what a whole number can hold is no figure to show.
        if (std::isfinite(rounded) && rounded < 9.2e18) {
            // The default tint stays for any ramFit value outside the switch.
            QuilColor tint = T::textSecondary;
            switch (row.ramFit) {
                case QuilAIRamFit::comfortable: tint = T::success; break;
                case QuilAIRamFit::tight: tint = T::warning; break;
                case QuilAIRamFit::exceeds: tint = T::danger; break;
                case QuilAIRamFit::cloud: tint = T::textSecondary; break;
            }
            return QuilAIModelChip{std::to_string(static_cast<std::int64_t>(rounded)) + "+ GB RAM", ui::color(tint)};
        }
    }
    // Without a RAM figure, a local size of at least one byte shows in green; with neither there
    // is no chip.
    if (row.localSizeBytes && *row.localSizeBytes >= 1)
        return QuilAIModelChip{QuilCreditsUIFormatter::formatBytes(*row.localSizeBytes), ui::color(T::success)};
    return std::nullopt;
}

std::optional<QuilAIModelChip> QuilAIModelBrowser::capabilityChip(const QuilUnifiedModelRowItem& row, QColor accent,
                                                                  QuilLanguage language) {
    auto say = [&](std::string_view en, std::string_view tr) { return quilText(en, tr, std::nullopt, language); };
    // Both abilities give one combined accent chip; vision alone is secondary-colored, and
    // reasoning alone uses the accent.
    if (row.supportsVision && row.supportsReasoning)
        return QuilAIModelChip{say("Vision & Deep Thinking", "Görsel & Derin Düşünme"), accent};
    if (row.supportsVision) return QuilAIModelChip{say("Vision", "Görsel"), ui::color(T::textSecondary)};
    if (row.supportsReasoning) return QuilAIModelChip{say("Deep Thinking", "Derin Düşünme"), accent};
    return std::nullopt;
}

void QuilAIModelBrowser::setRows(std::vector<QuilUnifiedModelRowItem> rows) {
    // Equal rows skip the sync entirely.
    if (rows == rows_) return;
    rows_ = std::move(rows);
    sync();
}

QWidget* QuilAIModelBrowser::buildContent() {
    auto* content = ui::clearWidget();
    auto* column = ui::column(content, 10);

    auto* searchBox = new QuilRoundedSurface(ui::color(T::surface2), 9, ui::color(T::borderSubtle));
    auto* searchRow = ui::row(searchBox, 6);
    searchRow->setContentsMargins(10, 7, 10, 7);
    searchRow->addWidget(new QuilSymbolGlyph("magnifyingglass", 12, ui::color(T::textMuted)));
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setFont(ui::font(12));
    search_->setAttribute(Qt::WA_TranslucentBackground);
    {
        QPalette palette = search_->palette();
        palette.setColor(QPalette::Text, ui::color(T::textPrimary));
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::PlaceholderText, ui::color(T::textMuted));
        search_->setPalette(palette);
    }
    // Starts from the stored query, so a newly built body shows the current search.
    search_->setText(ui::text(uiState_.searchQuery()));
    // textEdited fires only for user edits, not for setText, so sync writing the field does not
    // echo back into the UI state.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { uiState_.setSearchQuery(text.toStdString()); });
    searchRow->addWidget(search_, 1);
    clear_ = new SymbolButton("xmark.circle.fill", 12, ui::color(T::textMuted));
    // Clearing only empties the stored query; sync then empties the field and hides this button.
    connect(clear_, &QAbstractButton::clicked, this, [this] { uiState_.setSearchQuery({}); });
    searchRow->addWidget(clear_);
    column->addWidget(searchBox);

    auto* chipsHost = ui::clearWidget();
    auto* flow = new QuilFlowLayout(6, 6, chipsHost);
    // The chip list is cleared because each build makes new chips; chip i belongs to allCases[i],
    // which sync relies on.
    categoryChips_.clear();
    for (const auto category : modelFilterCategory::allCases) {
        auto* chip = new CategoryChip(accent_);
        connect(chip, &QAbstractButton::clicked, this, [this, category] { uiState_.setSelectedCategory(category); });
        flow->addWidget(chip);
        categoryChips_.push_back(chip);
    }
    column->addWidget(chipsHost);

    list_ = ui::glassScrollArea(nullptr);
    // The scroll area and its viewport are both made transparent so the tiles sit on the card's
    // glass.
    for (QWidget* layer : {static_cast<QWidget*>(list_), list_->viewport()}) {
        layer->setAttribute(Qt::WA_TranslucentBackground);
        layer->setAutoFillBackground(false);
    }
    // The list grows with its tiles between 160 and 260 pixels, then scrolls.
    list_->setMinimumHeight(160);
    list_->setMaximumHeight(260);
    auto* listHost = ui::clearWidget();
    listColumn_ = ui::column(listHost, 6);
    listColumn_->setContentsMargins(0, 2, 10, 2);  // room for the scroll indicator
    // The trailing stretch takes the spare height, so a few tiles stay packed at the top.
    listColumn_->addStretch(1);
    list_->setWidget(listHost);
    list_->setWidgetResizable(true);
    listHost->setAutoFillBackground(false);  // setWidget turned it on; the tiles sit on the glass
    column->addWidget(list_);
    empty_ = ui::plainLabel({}, ui::font(11.5), ui::color(T::textMuted));
    empty_->setContentsMargins(0, 12, 0, 12);
    column->addWidget(empty_);
    // The keyed tile set is made new for each build and bound to the new list column.
    tiles_ = std::make_unique<QuilKeyedRows<std::string, QuilAIModelRowTile, QVBoxLayout>>(listColumn_);
    return content;
}

std::vector<QuilAIModelRowTile*> QuilAIModelBrowser::rowTiles() const {
    std::vector<QuilAIModelRowTile*> tiles;
    // Until the body is built there are no tiles to report.
    if (!tiles_) return tiles;
    for (const auto& [id, tile] : tiles_->rows()) tiles.push_back(tile);
    return tiles;
}

void QuilAIModelBrowser::scheduleSync() {
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilAIModelBrowser::sync() {
    const QuilLanguage lang = language();
    // The title with the total count is updated even while the card is closed.
    disclosure_->setTitle(ui::text(title(rows_.size(), lang)));
    if (!uiState_.showAllModels()) {
        // Closed, the list keeps its tiles hidden and is set again when it opens.
        disclosure_->setExpanded(false);
        return;
    }
    disclosure_->setExpanded(true);

    const std::string& query = uiState_.searchQuery();
    // The field is written only when it differs, since setText would move the cursor to the end
    // while the user types.
    if (search_->text().toStdString() != query) search_->setText(ui::text(query));
    search_->setPlaceholderText(ui::text(
        say("Search models (ChatGPT, Claude, Gemini, free…)", "Model ara (ChatGPT, Claude, Gemini, ücretsiz…)")));
    clear_->setVisible(!query.empty());
    const QuilAIModelFilterCategory category = uiState_.selectedCategory();
    for (std::size_t i = 0; i < categoryChips_.size(); ++i) {
        const auto chipCategory = modelFilterCategory::allCases[i];
        auto* chip = categoryChips_[i];
        const QString text = ui::text(modelFilterCategory::title(chipCategory, lang));
        // A chip is touched only when its text or checked state differs; updateGeometry is needed
        // because both change its width.
        if (chip->text() != text || chip->isChecked() != (chipCategory == category)) {
            chip->setText(text);
            chip->setChecked(chipCategory == category);
            chip->updateGeometry();
            chip->update();
        }
    }

    // These pointers into rows_ stay valid through this pass because rows_ is not changed during
    // sync.
    std::vector<const QuilUnifiedModelRowItem*> shown;
    for (const auto& row : rows_)
        if (row.matches(category, query)) shown.push_back(&row);
    // The config is read once so every tile in this pass judges selection against the same value.
    const QuilAIConfig config = config_.get();
    // A model keeps its tile while it stays listed; the tile's click applies the row it shows then.
    auto setUp = [this, &config, lang](QuilAIModelRowTile* tile, const QuilUnifiedModelRowItem* item) {
        const auto& row = *item;
        std::vector<QuilAIModelChip> badges;
        // Badges go on the name line and chips go under the summary.
        if (row.isManagedAutoRouter) badges.push_back({say("Recommended", "Önerilen"), accent_});
        if (row.isInstalledLocally) badges.push_back({say("Ready on Linux", "Linux'ta Hazır"), ui::color(T::success)});
        std::vector<QuilAIModelChip> chips{priceChip(row, lang)};
        if (auto memory = memoryChip(row)) chips.push_back(*memory);
        if (auto capability = capabilityChip(row, accent_, lang)) chips.push_back(*capability);
        tile->setContent(row, std::move(badges), std::move(chips), QuilAIModelSelection::isRowSelected(config, row));
    };
    // Tiles are keyed by model id: a new id gets a tile from the factory, which also runs setUp,
    // and a kept id only gets setUp with its current row.
    tiles_->sync(
        shown, [](const QuilUnifiedModelRowItem* row) { return row->id; },
        [this, &setUp](const QuilUnifiedModelRowItem* row) {
            auto* tile = new QuilAIModelRowTile(accent_);
            connect(tile, &QAbstractButton::clicked, this, [this, tile] {
                // tile->row() is read at click time, so the click applies the row the tile shows
                // then; nothing here watches the config, so sync is called directly to move the
                // check marks.
                config_.set(QuilAIModelSelection::applyModelSelection(tile->row(), config_.get(),
                                                                      catalogStore_.document()));
                sync();
            });
            setUp(tile, row);
            return tile;
        },
        setUp);
    // The list and the no-match label are opposites, so an empty filter result shows only the
    // message.
    list_->setVisible(!shown.empty());
    empty_->setVisible(shown.empty());
    empty_->setText(ui::text(say("No models match this filter.", "Bu filtreyle eşleşen model bulunamadı.")));
}

}  // namespace quil

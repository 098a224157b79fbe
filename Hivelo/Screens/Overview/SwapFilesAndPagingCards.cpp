/*
 * Renders two swap-related cards of the overview: a grid with one tile per swap area in the
 * model's snapshot, and a card of paging rates, compressor count and swap volume space. Both cards
 * reset all their text in refresh from model().snapshot() and model().text(), which picks between
 * the English string and the second-language string, so labels follow the model's language on
 * every refresh. SwapFilesMapCard keeps its tiles in a KeyedRows keyed by entry id, while
 * PagingHeadroomCard keeps fixed rows and only shows or hides its warning row.
 */
#include "Hivelo/Screens/Overview/SwapFilesAndPagingCards.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/kernel_memory.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>
#include <chrono>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// The tile sizes and the free-space row both go through this helper, so they share the kit's byte
// formatting.
std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// Converts the time point to milliseconds since the epoch and reads it as local time. Only the
// time of day is rendered, in the current locale's short format, so the date is dropped.
std::string timeOfDay(platform::dates::TimePoint when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return QLocale().toString(local.time(), QLocale::ShortFormat).toStdString();
}

}  // namespace

// One swap area: name, size and, when known, the time it last changed, on surface2.
class SwapFileTile final : public QWidget {
public:
    SwapFileTile() {
        // The background is translucent, so the only fill behind the labels is the rounded
        // surface2 shape drawn in paintEvent.
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(3);
        name_ = new SymbolText("externaldrive.fill", {}, ui::font(11, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                               qcolor(T::textPrimary));
        // Eliding lets a long area name shrink with the tile instead of widening it; the drive
        // symbol takes the swap colour while the name stays in the primary text colour.
        name_->setElides(true);
        name_->setSymbolColor(qcolor(RAMColorSemantics::swapColor));
        name_->setSymbolFont(ui::font(QuilTextStyle::caption2));
        name_->setObjectName(QStringLiteral("swapFileName"));
        size_ = new SymbolText({}, {}, ui::font(12, QuilFontWeight::bold, QuilFontDesign::monospaced),
                               qcolor(T::textPrimary));
        time_ = new SymbolText({}, {}, ui::font(9.5), qcolor(T::textMuted));
        time_->setObjectName(QStringLiteral("swapFileTime"));
        layout->addWidget(name_);
        // The size and time labels are left-aligned at their natural width rather than stretched
        // across the tile.
        layout->addWidget(size_, 0, Qt::AlignLeft);
        layout->addWidget(time_, 0, Qt::AlignLeft);
    }

    void set(const SwapFileEntry& entry) {
        // The accessible name is reassigned only when the area's name differs from the current
        // one.
        if (accessibleName() != ui::text(entry.name)) setAccessibleName(ui::text(entry.name));
        name_->setText(entry.name);
        size_->setText(bytes(entry.sizeBytes));
        // Without a modification time the label keeps whatever text it had before, but the next
        // line hides it.
        if (entry.modifiedAt) time_->setText(timeOfDay(*entry.modifiedAt));
        setShown(time_, entry.modifiedAt.has_value());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fills the whole tile with an 8-point continuous rounded rectangle, and the child labels
        // draw on top of it.
        painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 8), qcolor(T::surface2));
    }

private:
    SymbolText* name_;
    SymbolText* size_;
    SymbolText* time_;
};

// Padding 16 and corner radius 14 go to ModelCard for the glass card around the content.
SwapFilesMapCard::SwapFilesMapCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("doc.on.doc.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    count_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced),
                            qcolor(T::textSecondary));
    count_->setObjectName(QStringLiteral("swapFileCount"));
    // The nullptr becomes a stretch inside row, which pushes the file count to the right edge of
    // the header.
    auto* header = row(8, {title_, nullptr, count_});
    empty_ = ui::plainLabel({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary), true);
    empty_->setObjectName(QStringLiteral("noSwapFiles"));
    empty_->setContentsMargins(0, 12, 0, 12);
    // Tiles are at least 118 wide with 8 between them. For example, a 260-wide grid gets
    // floor((260 + 8) / (118 + 8)) = 2 columns, each (260 - 8) / 2 = 126 wide.
    grid_ = AdaptiveGrid::adaptive(kTileMinWidth, kTileSpacing, kTileSpacing, Qt::AlignVCenter);
    tiles_ = std::make_unique<KeyedRows<std::string, SwapFileTile, AdaptiveGrid>>(grid_);
    setContent(column(10, {header, empty_, grid_}));
}

// The destructor is defined here, not in the header, because SwapFileTile is only forward-declared
// there. Destroying the unique_ptr to KeyedRows needs the complete tile type.
SwapFilesMapCard::~SwapFilesMapCard() = default;

void SwapFilesMapCard::refresh() {
    const auto& files = model().snapshot().swapFiles;
    const std::string path = platform::kSwapAreasListPath;
    title_->setText(
        model().text("Live Kernel Swap Files (" + path + ")", "Canlı Çekirdek Swap Dosyaları (" + path + ")"));
    count_->setText(fmt::format("{} files", files.size()));
    const QString sentence =
        ui::text(model().text("No active swap files on disk — all workloads currently fit inside physical RAM.",
                              "Diskte aktif swap dosyası yok — şu an tüm iş yükü fiziksel RAM'e sığıyor."));
    empty_->setText(sentence);
    // Keyed by the area's path: a tile stays as long as its area does.
    tiles_->sync(
        files, [](const SwapFileEntry& entry) { return entry.id; },
        [](const SwapFileEntry& entry) {
            // The second lambda builds and fills a tile for an entry. The third lambda refreshes
            // an existing tile with the entry that carries the same id.
            auto* tile = new SwapFileTile;
            tile->set(entry);
            return tile;
        },
        [](SwapFileTile* tile, const SwapFileEntry& entry) { tile->set(entry); });
    // The sentence and the grid are exclusive: exactly one of them is shown, depending on whether
    // the list is empty.
    setShown(empty_, files.empty());
    setShown(grid_, !files.empty());
}

// Uses the same padding and corner radius as the swap files card, so the two cards match when they
// share a grid row.
PagingHeadroomCard::PagingHeadroomCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("gauge.with.dots.needle.67percent", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    pageIns_ = new DetailRow({}, {});
    pageOuts_ = new DetailRow({}, {});
    swapOut_ = new DetailRow({}, {});
    compressions_ = new DetailRow({}, {});
    // The content runs in this order: four rate rows, a one-pixel divider, the two space rows,
    // then the warning last.
    auto* rates = column(10, {pageIns_, pageOuts_, swapOut_, compressions_});
    auto* divider = ui::roundedFill(qcolor(T::borderSubtle), 0);
    divider->setFixedHeight(1);
    available_ = new DetailRow({}, {});
    reserve_ = new DetailRow({}, {});
    auto* space = column(10, {available_, reserve_});

    const QColor warning = qcolor(T::warning);
    // The warning row is a rounded fill of the warning colour at 14 percent opacity, with the icon
    // and text drawn in the full warning colour.
    warning_ = ui::roundedFill(ui::withAlpha(warning, 0.14), 8);
    warning_->setObjectName(QStringLiteral("headroomWarning"));
    auto* layout = new QHBoxLayout(warning_);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto* icon = new SymbolText("exclamationmark.triangle.fill", {}, ui::font(QuilTextStyle::caption2), warning);
    warningText_ = ui::plainLabel({}, ui::font(QuilTextStyle::caption2), warning, true);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    // Stretch 1 gives the text all the width left over after the icon.
    layout->addWidget(warningText_, 1);
    setContent(column(10, {title_, rates, divider, space, warning_}));
}

void PagingHeadroomCard::refresh() {
    const auto& s = model().snapshot();
    title_->setText(model().text("Paging Activity & SSD Wear Monitor", "Sayfalama & SSD Aşınma Monitörü"));
    pageIns_->setLabel(model().text("Page-Ins / sec", "Sayfa Okuma (Page-In/s)"));
    pageIns_->setValue(perSecondText(s.pageInsPerSec));
    pageOuts_->setLabel(model().text("Page-Outs / sec", "Sayfa Yazma (Page-Out/s)"));
    pageOuts_->setValue(perSecondText(s.pageOutsPerSec));
    swapOut_->setLabel(model().text("Live Swap-Out Rate", "Anlık Swap Yazma Hızı"));
    swapOut_->setValue(quil::QuilByteFormatter::formatRate(s.swapOutBytesPerSec));
    compressions_->setLabel(model().text("Compressor Events", "Sıkıştırma İşlemi"));
    // The total is grouped with the current locale's separators; for example, 1234567 reads
    // 1,234,567 in an English locale. The cast selects QLocale's unsigned 64-bit overload.
    compressions_->setValue(QLocale().toString(static_cast<qulonglong>(s.compressionsTotal)).toStdString());
    available_->setLabel(model().text("SSD Available Space", "SSD Boş Alan"));
    available_->setValue(bytes(s.volumeHeadroom.availableBytes));
    reserve_->setLabel(model().text("Protected Reserve", "Korunan Tampon"));
    // The reserve comes from the configuration rather than the snapshot, and is shown as the
    // configured number followed by GB.
    reserve_->setValue(fmt::format("{} GB", model().config().swapHeadroomReserveGB));
    const bool low = s.volumeHeadroom.isHeadroomLow();
    // The text is set only while headroom is low. When headroom recovers, the row is hidden and
    // keeps its last text.
    if (low)
        warningText_->setText(ui::text(model().text(
            "Free SSD space is below your swap reserve threshold. Free disk space to prevent "
            "'Out of Application Memory' crashes.",
            "SSD boş alanı swap koruma eşiğinin altında! 'Uygulama belleği kalmadı' hatasını önlemek için diskte "
            "yer açın.")));
    setShown(warning_, low);
}

}  // namespace hivelo

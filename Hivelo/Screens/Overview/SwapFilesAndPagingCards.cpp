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

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

std::string timeOfDay(platform::dates::TimePoint when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return QLocale().toString(local.time(), QLocale::ShortFormat).toStdString();
}

QWidget* swapTile(const SwapFileEntry& entry) {
    auto* tile = ui::roundedFill(qcolor(T::surface2), 8);
    tile->setAccessibleName(ui::text(entry.name));
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(3);
    auto* name =
        new SymbolText("externaldrive.fill", entry.name,
                       ui::font(11, QuilFontWeight::semibold, QuilFontDesign::monospaced), qcolor(T::textPrimary));
    name->setElides(true);
    name->setSymbolColor(qcolor(RAMColorSemantics::swapColor));
    name->setSymbolFont(ui::font(QuilTextStyle::caption2));
    name->setObjectName(QStringLiteral("swapFileName"));
    layout->addWidget(name);
    layout->addWidget(
        new SymbolText({}, bytes(entry.sizeBytes), ui::font(12, QuilFontWeight::bold, QuilFontDesign::monospaced),
                       qcolor(T::textPrimary)),
        0, Qt::AlignLeft);
    if (entry.modifiedAt) {
        auto* time = new SymbolText({}, timeOfDay(*entry.modifiedAt), ui::font(9.5), qcolor(T::textMuted));
        time->setObjectName(QStringLiteral("swapFileTime"));
        layout->addWidget(time, 0, Qt::AlignLeft);
    }
    return tile;
}

}  // namespace

SwapFilesMapCard::SwapFilesMapCard(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* SwapFilesMapCard::buildContent() {
    const auto& files = model().snapshot().swapFiles;
    const std::string path = platform::kSwapAreasListPath;
    auto* title = new SymbolText(
        "doc.on.doc.fill",
        model().text("Live Kernel Swap Files (" + path + ")", "Canlı Çekirdek Swap Dosyaları (" + path + ")"),
        ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    auto* count = new SymbolText({}, fmt::format("{} files", files.size()),
                                 ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                 qcolor(T::textSecondary));
    count->setObjectName(QStringLiteral("swapFileCount"));
    auto* header = row(8, {title, nullptr, count});
    grid_ = nullptr;
    if (files.empty()) {
        auto* empty = ui::plainLabel(
            ui::text(model().text("No active swap files on disk — all workloads currently fit inside physical RAM.",
                                  "Diskte aktif swap dosyası yok — şu an tüm iş yükü fiziksel RAM'e sığıyor.")),
            ui::font(QuilTextStyle::caption), qcolor(T::textSecondary), true);
        empty->setObjectName(QStringLiteral("noSwapFiles"));
        empty->setContentsMargins(0, 12, 0, 12);
        return column(10, {header, empty});
    }
    grid_ = AdaptiveGrid::adaptive(kTileMinWidth, kTileSpacing, kTileSpacing, Qt::AlignVCenter);
    for (const auto& entry : files) grid_->addCell(swapTile(entry));
    return column(10, {header, grid_});
}

PagingHeadroomCard::PagingHeadroomCard(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* PagingHeadroomCard::buildContent() {
    const auto& s = model().snapshot();
    auto* title = new SymbolText("gauge.with.dots.needle.67percent",
                                 model().text("Paging Activity & SSD Wear Monitor", "Sayfalama & SSD Aşınma Monitörü"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    auto* rates = column(
        10, {
                detailKV(model().text("Page-Ins / sec", "Sayfa Okuma (Page-In/s)"), perSecondText(s.pageInsPerSec)),
                detailKV(model().text("Page-Outs / sec", "Sayfa Yazma (Page-Out/s)"), perSecondText(s.pageOutsPerSec)),
                detailKV(model().text("Live Swap-Out Rate", "Anlık Swap Yazma Hızı"),
                         quil::QuilByteFormatter::formatRate(s.swapOutBytesPerSec)),
                detailKV(model().text("Compressor Events", "Sıkıştırma İşlemi"),
                         QLocale().toString(static_cast<qulonglong>(s.compressionsTotal)).toStdString()),
            });
    auto* divider = ui::roundedFill(qcolor(T::borderSubtle), 0);
    divider->setFixedHeight(1);
    auto* space = column(
        10, {
                detailKV(model().text("SSD Available Space", "SSD Boş Alan"), bytes(s.volumeHeadroom.availableBytes)),
                detailKV(model().text("Protected Reserve", "Korunan Tampon"),
                         fmt::format("{} GB", model().config().swapHeadroomReserveGB)),
            });
    warning_ = nullptr;
    if (s.volumeHeadroom.isHeadroomLow()) {
        const QColor warning = qcolor(T::warning);
        auto* box = ui::roundedFill(ui::withAlpha(warning, 0.14), 8);
        box->setObjectName(QStringLiteral("headroomWarning"));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(8);
        auto* icon = new SymbolText("exclamationmark.triangle.fill", {}, ui::font(QuilTextStyle::caption2), warning);
        auto* text = ui::plainLabel(
            ui::text(model().text("Free SSD space is below your swap reserve threshold. Free disk space to prevent "
                                  "'Out of Application Memory' crashes.",
                                  "SSD boş alanı swap koruma eşiğinin altında! 'Uygulama belleği kalmadı' hatasını "
                                  "önlemek için diskte yer açın.")),
            ui::font(QuilTextStyle::caption2), warning, true);
        layout->addWidget(icon, 0, Qt::AlignVCenter);
        layout->addWidget(text, 1);
        warning_ = box;
    }
    auto* content = column(10, {title, rates, divider, space, warning_});
    return content;
}

}  // namespace hivelo

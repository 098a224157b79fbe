/*
 * Builds the overview's physical-memory and swap cards, each a ModelCard that builds its content
 * from the model's latest snapshot when refreshed, first in its constructor. The memory card pairs
 * a pressure-coloured pill and ring gauge with a segmented bar and four legend pills; the swap
 * card pairs an encryption badge and a ring gauge of swap use with four detail rows. Both share a
 * byte formatter and a two-line title block defined here, and neither keeps widgets between
 * builds.
 */
#include "Hivelo/Screens/MemoryAndSwapCards.h"

#include "Hivelo/Screens/OverviewCardFigures.h"
#include "Hivelo/Screens/RAMChartsAndGauges.h"
#include "Hivelo/Screens/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/QuilUIPort.h"

#include <fmt/format.h>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Every figure on both cards goes through the same formatter, so units and rounding match across
// them.
std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// A headline title over a monospaced detail line, both eliding rather than wrapping, so a narrow
// card keeps its header two lines tall.
QWidget* titleBlock(const std::string& title, const std::string& detail) {
    auto* heading = new SymbolText({}, title, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    heading->setElides(true);
    auto* line = new SymbolText({}, detail, ui::font(12, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                qcolor(T::textSecondary));
    line->setElides(true);
    return column(2, {heading, line});
}

}  // namespace

PhysicalMemoryCard::PhysicalMemoryCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    refresh();
}

// Each build reads the current snapshot afresh; nothing here keeps state between builds.
QWidget* PhysicalMemoryCard::buildContent() {
    const auto& s = model().snapshot();
    // One colour drives the pill's text, its 22 % tinted fill and the gauge, so all three change
    // together when the pressure level changes.
    const QColor pressure = qcolor(pressureColor(s.pressureLevel));
    auto* pill = new CapsuleBadge({}, pressureWord(s.pressureLevel, model().language()),
                                  ui::font(QuilTextStyle::caption, QuilFontWeight::bold), pressure,
                                  ui::withAlpha(pressure, 0.22), 9, 4);
    pill->setObjectName(QStringLiteral("pressurePill"));
    auto* header = row(8, {titleBlock(model().text("Unified Physical RAM", "Birleşik Fiziksel RAM"),
                                      bytes(s.usedBytes) + " / " + bytes(s.totalPhysicalBytes)),
                           nullptr, pill});

    // The gauge's caption shows the snapshot's health score; its percentage and colour come from
    // the same snapshot as the pill.
    auto* gauge =
        new RAMRingGauge(s.usedPercent(), model().text("Used", "Kullanılan"), fmt::format("Score {}", s.healthScore()),
                         pressureColor(s.pressureLevel), kGaugeSize, kGaugeLineWidth);
    gauge->setObjectName(QStringLiteral("physicalGauge"));
    // A fixed two-column grid, so the four legend pills always stand as two rows of two under the
    // bar.
    auto* pills = AdaptiveGrid::fixed(2, 8, 6, Qt::AlignTop);
    pills->addCell(new MetricLegendPill(RAMColorSemantics::appColor, "App", bytes(s.appMemoryBytes)));
    pills->addCell(new MetricLegendPill(RAMColorSemantics::wiredColor, "Wired", bytes(s.wiredBytes)));
    pills->addCell(new MetricLegendPill(RAMColorSemantics::compressedColor, "Comp", bytes(s.compressedBytes)));
    pills->addCell(new MetricLegendPill(RAMColorSemantics::cachedColor, "Cache", bytes(s.cachedFilesBytes)));
    auto* bar = new SegmentedRAMBar(s);
    bar->setObjectName(QStringLiteral("memoryBar"));
    // The gauge stands left; the bar and its legend are stacked to its right.
    auto* body = row(18, {gauge, column(7, {bar, pills})});
    return column(12, {header, body});
}

SwapEngineCard::SwapEngineCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* SwapEngineCard::buildContent() {
    const auto& s = model().snapshot();
    // Formatted once and used in both language variants of the detail line.
    const std::string committed = bytes(s.totalEffectiveCommittedBytes());
    // The swap of this system is Linux's, wherever the original names another system's.
    auto* heading =
        titleBlock(model().text("Linux Disk-as-RAM (Swap)", "Linux Disk-RAM (Swap)"),
                   model().text("Effective committed: " + committed, "Toplam efektif bellek: " + committed));
    const QColor success = qcolor(T::success);
    // The symbol and the label are both chosen from swapEncrypted, so the badge shows either the
    // lock-shield with AES-XTS or the open lock with Unencrypted.
    auto* badge = new CapsuleBadge(
        s.swapEncrypted ? "lock.shield.fill" : "lock.open", s.swapEncrypted ? "AES-XTS" : "Unencrypted",
        ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), success, ui::withAlpha(success, 0.18), 8, 4);
    badge->setObjectName(QStringLiteral("encryptionBadge"));
    auto* header = row(8, {heading, nullptr, badge});

    // The ring shows swapGaugePercent of the snapshot while its centre shows the absolute swap in
    // use in bytes.
    auto* gauge = new RAMRingGauge(swapGaugePercent(s), "SWAP", bytes(s.swapUsedBytes), RAMColorSemantics::swapColor,
                                   kGaugeSize, kGaugeLineWidth);
    gauge->setObjectName(QStringLiteral("swapGauge"));
    // Four rows in fixed order: space allocated, space in use, number of swap areas, and the
    // volume's growth budget.
    auto* details =
        column(6, {
                      detailKV(model().text("Allocated on SSD", "SSD'de Ayrılan"), bytes(s.swapTotalBytes)),
                      detailKV(model().text("Active Swap Used", "Aktif Swap Kullanımı"), bytes(s.swapUsedBytes)),
                      detailKV(model().text("Swap Files", "Swap Dosya Sayısı"), swapAreaCountText(s.swapFiles.size())),
                      detailKV(model().text("Safe Growth Budget", "Güvenli Büyüme Limiti"),
                               bytes(s.volumeHeadroom.safeSwapGrowthBudgetBytes())),
                  });
    details->setObjectName(QStringLiteral("swapDetails"));
    auto* body = row(18, {gauge, details});
    return column(12, {header, body});
}

}  // namespace hivelo

/*
 * Builds the overview's physical memory and swap cards. Each is a ModelCard with a header row (a
 * heading, a monospaced detail line and a pill or badge) above a ring gauge and a column of
 * figures. Constructors create the widgets once with empty values. Each refresh reads
 * model().snapshot() and rewrites every text, colour and value, so a new sample or a language
 * switch shows up on the next refresh.
 */
#include "Hivelo/Screens/Overview/MemoryAndSwapCards.h"

#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <fmt/format.h>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// The heading elides, so a long title is cut with an ellipsis instead of widening the header.
SymbolText* heading() {
    auto* text = new SymbolText({}, {}, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    text->setElides(true);
    return text;
}

SymbolText* detailLine() {
    auto* text = new SymbolText({}, {}, ui::font(12, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                qcolor(T::textSecondary));
    text->setElides(true);
    return text;
}

}  // namespace

PhysicalMemoryCard::PhysicalMemoryCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = heading();
    usage_ = detailLine();
    pressure_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), {}, {}, 9, 4);
    pressure_->setObjectName(QStringLiteral("pressurePill"));
    auto* header = row(8, {column(2, {title_, usage_}), nullptr, pressure_});

    gauge_ = new RAMRingGauge(0, {}, {}, {}, kGaugeSize, kGaugeLineWidth);
    gauge_->setObjectName(QStringLiteral("physicalGauge"));
    app_ = new MetricLegendPill(RAMColorSemantics::appColor, "App", {});
    wired_ = new MetricLegendPill(RAMColorSemantics::wiredColor, "Wired", {});
    compressed_ = new MetricLegendPill(RAMColorSemantics::compressedColor, "Comp", {});
    cached_ = new MetricLegendPill(RAMColorSemantics::cachedColor, "Cache", {});
    // The four legend pills go into a fixed grid with 2 as its count, filled in the order App,
    // Wired, Comp, Cache.
    auto* pills = AdaptiveGrid::fixed(2, 8, 6, Qt::AlignTop);
    for (auto* pill : {app_, wired_, compressed_, cached_}) pills->addCell(pill);
    bar_ = new SegmentedRAMBar({});
    bar_->setObjectName(QStringLiteral("memoryBar"));
    auto* body = row(18, {gauge_, column(7, {bar_, pills})});
    setContent(column(12, {header, body}));
}

void PhysicalMemoryCard::refresh() {
    const auto& s = model().snapshot();
    // One pressure colour drives the pill text, the pill's 22% alpha fill and the gauge, so all
    // three agree.
    const QColor pressure = qcolor(pressureColor(s.pressureLevel));
    title_->setText(model().text("Unified Physical RAM", "Birleşik Fiziksel RAM"));
    // Used bytes against total physical bytes, for example "9 GB / 16 GB".
    usage_->setText(bytes(s.usedBytes) + " / " + bytes(s.totalPhysicalBytes));
    pressure_->setText(pressureWord(s.pressureLevel, model().language()));
    pressure_->setColors(pressure, ui::withAlpha(pressure, 0.22));
    // The gauge receives the used percentage, a localised "Used" label and the text "Score N" from
    // healthScore. That last text stays in English in both languages.
    gauge_->setValues(s.usedPercent(), model().text("Used", "Kullanılan"), fmt::format("Score {}", s.healthScore()),
                      pressureColor(s.pressureLevel));
    bar_->setSnapshot(s);
    app_->setValue(bytes(s.appMemoryBytes));
    wired_->setValue(bytes(s.wiredBytes));
    compressed_->setValue(bytes(s.compressedBytes));
    cached_->setValue(bytes(s.cachedFilesBytes));
}

SwapEngineCard::SwapEngineCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = heading();
    committed_ = detailLine();
    const QColor success = qcolor(T::success);
    encryption_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), success,
                                   ui::withAlpha(success, 0.18), 8, 4);
    encryption_->setObjectName(QStringLiteral("encryptionBadge"));
    auto* header = row(8, {column(2, {title_, committed_}), nullptr, encryption_});

    gauge_ = new RAMRingGauge(0, "SWAP", {}, RAMColorSemantics::swapColor, kGaugeSize, kGaugeLineWidth);
    gauge_->setObjectName(QStringLiteral("swapGauge"));
    allocated_ = new DetailRow({}, {});
    used_ = new DetailRow({}, {});
    files_ = new DetailRow({}, {});
    growth_ = new DetailRow({}, {});
    auto* details = column(6, {allocated_, used_, files_, growth_});
    details->setObjectName(QStringLiteral("swapDetails"));
    auto* body = row(18, {gauge_, details});
    setContent(column(12, {header, body}));
}

void SwapEngineCard::refresh() {
    const auto& s = model().snapshot();
    // Formatted once and reused in both language variants of the detail line.
    const std::string committed = bytes(s.totalEffectiveCommittedBytes());
    // The swap of this system is Linux's, wherever the original names another system's.
    title_->setText(model().text("Linux Disk-as-RAM (Swap)", "Linux Disk-RAM (Swap)"));
    committed_->setText(model().text("Effective committed: " + committed, "Toplam efektif bellek: " + committed));
    // The symbol and text switch together on swapEncrypted; neither text changes with the
    // language.
    encryption_->setSymbol(s.swapEncrypted ? "lock.shield.fill" : "lock.open");
    encryption_->setText(s.swapEncrypted ? "AES-XTS" : "Unencrypted");
    // The gauge percentage comes from swapGaugePercent, and its value text is the swap in use, in
    // bytes.
    gauge_->setValues(swapGaugePercent(s), "SWAP", bytes(s.swapUsedBytes), RAMColorSemantics::swapColor);
    // Each DetailRow gets its label again on every refresh, so a language switch relabels it.
    allocated_->setLabel(model().text("Allocated on SSD", "SSD'de Ayrılan"));
    allocated_->setValue(bytes(s.swapTotalBytes));
    used_->setLabel(model().text("Active Swap Used", "Aktif Swap Kullanımı"));
    used_->setValue(bytes(s.swapUsedBytes));
    files_->setLabel(model().text("Swap Files", "Swap Dosya Sayısı"));
    // The count is the number of entries in swapFiles, worded by swapAreaCountText.
    files_->setValue(swapAreaCountText(s.swapFiles.size()));
    growth_->setLabel(model().text("Safe Growth Budget", "Güvenli Büyüme Limiti"));
    // The growth budget comes from the snapshot's volume headroom, not from the swap totals shown
    // above it.
    growth_->setValue(bytes(s.volumeHeadroom.safeSwapGrowthBudgetBytes()));
}

}  // namespace hivelo

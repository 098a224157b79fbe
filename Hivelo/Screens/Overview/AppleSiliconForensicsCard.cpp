#include "Hivelo/Screens/Overview/AppleSiliconForensicsCard.h"

#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>
#include <QPainter>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

QWidget* metricRow(const std::string& label, const std::string& value) {
    auto* l = new SymbolText({}, label, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    l->setElides(true);
    auto* v = new SymbolText({}, value, ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                             qcolor(T::textPrimary));
    // The value goes below its label where a narrow panel has no room for both.
    auto* r = new RowOrColumn(l, v, 6, 1);
    r->setAccessibleName(ui::text(label + ": " + value));
    return r;
}

QWidget* miniPill(const std::string& label, const std::optional<std::string>& value, QColor color) {
    auto* l = new SymbolText({}, label, ui::font(9.5, QuilFontWeight::bold), color);
    QWidget* v = nullptr;
    if (value)
        v = new SymbolText({}, *value, ui::font(10, QuilFontWeight::bold, QuilFontDesign::monospaced),
                           qcolor(T::textPrimary));
    auto* pill = new FilledPanel(row(4, {l, v}), ui::withAlpha(color, 0.15), 1000, 7, 2.5);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pill->setAccessibleName(ui::text(label + (value ? " " + *value : std::string())));
    return pill;
}

// A panel's heading: symbol and title in the panel's colour, then an optional trailing element.
QWidget* panelHeading(const std::string& symbol, const std::string& title, QColor color, QWidget* trailing) {
    return heading(symbol, title, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), color, trailing, 6);
}

QWidget* panel(std::vector<QWidget*> items) {
    return new FilledPanel(column(8, std::move(items)), qcolor(T::surface2), 10, 11, 11);
}

}  // namespace

// MARK: GPUMemoryBar

GPUMemoryBar::GPUMemoryBar(const UnifiedGPUMemorySnapshot& gpu, QWidget* parent) : QWidget(parent), gpu_(gpu) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GPUMemoryBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    painter.fillPath(ui::continuousRoundedRect(QRectF(0, 0, w, kHeight), kRadius), qcolor(quil::QuilColor::white(0.08)));
    const GPUBarSegments segments = gpuBarSegments(gpu_, w);
    if (segments.allocatedWidth)
        painter.fillPath(ui::continuousRoundedRect(QRectF(0, 0, *segments.allocatedWidth, kHeight), kRadius),
                         ui::withAlpha(qcolor(kOverviewCyan), 0.28));
    if (segments.inUseWidth)
        painter.fillPath(ui::continuousRoundedRect(QRectF(0, 0, *segments.inUseWidth, kHeight), kRadius),
                         qcolor(gpuColor(gpu_)));
}

// MARK: AppleSiliconForensicsCard

AppleSiliconForensicsCard::AppleSiliconForensicsCard(StudioScreenModel& model, QWidget* parent)
    : CollapsibleCard(model, &HiveloConfiguration::expandForensicsCard, "waveform.path.ecg.rectangle.fill", parent) {
    refresh();
}

std::string AppleSiliconForensicsCard::title() const {
    // This system's GPU and compressor are Linux's, wherever the original names another system's.
    return model().text("GPU Memory · zswap/zram Compressor · Thrashing Radar",
                        "GPU Belleği · zswap/zram Sıkıştırıcı · Swap Çırpınma Radarı");
}

QWidget* AppleSiliconForensicsCard::headerTrailing() {
    grid_ = nullptr;
    culprits_.clear();
    const auto& s = model().snapshot();
    pills_.clear();
    if (s.unifiedGPU) pills_.push_back(miniPill("GPU", bytes(s.unifiedGPU->inUseSystemBytes), qcolor(gpuColor(*s.unifiedGPU))));
    pills_.push_back(miniPill("ZRAM", ratioText(s.compressionRatio()), qcolor(RAMColorSemantics::compressedColor)));
    const SwapThrashingSeverity severity = s.thrashingSeverity();
    pills_.push_back(miniPill(model().text(titleEN(severity), titleTR(severity)), std::nullopt,
                              qcolor(forensicsSeverityColor(severity))));
    return row(6, std::vector<QWidget*>(pills_.begin(), pills_.end()));
}

std::vector<QWidget*> AppleSiliconForensicsCard::body() {
    grid_ = AdaptiveGrid::adaptive(kPanelMinWidth, kPanelSpacing, kPanelSpacing, Qt::AlignTop);
    grid_->setFillsWidth(true);
    grid_->setStretchesCells(true);
    grid_->setObjectName(QStringLiteral("panelGrid"));
    grid_->addCell(unifiedGPUPanel());
    grid_->addCell(compressorPanel());
    grid_->addCell(swapThrashingPanel());
    return {grid_};
}

QWidget* AppleSiliconForensicsCard::unifiedGPUPanel() {
    const auto& gpu = model().snapshot().unifiedGPU;
    const QColor cyan = qcolor(kOverviewCyan);
    QWidget* load = nullptr;
    if (gpu) {
        auto* text = new SymbolText({}, gpuLoadText(gpu->deviceUtilizationPercent, model().language()),
                                    ui::font(10, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                    qcolor(T::textSecondary));
        text->setObjectName(QStringLiteral("gpuLoad"));
        load = text;
    }
    std::vector<QWidget*> items{
        panelHeading("cube.transparent.fill", model().text("GPU Memory / DRM", "GPU Belleği / DRM"), cyan, load)};
    if (!gpu) {
        auto* none = wrappingText(model().text("No GPU accelerator detected on this host.",
                                               "Bu sistemde GPU hızlandırıcısı tespit edilmedi."),
                                  ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
        none->setObjectName(QStringLiteral("noGPU"));
        none->setContentsMargins(0, 10, 0, 10);
        items.push_back(none);
        return panel(items);
    }
    auto* name = new SymbolText({}, gpu->deviceName, ui::font(11, QuilFontWeight::semibold), qcolor(T::textPrimary));
    name->setElides(true);
    items.push_back(name);
    auto* bar = new GPUMemoryBar(*gpu);
    bar->setObjectName(QStringLiteral("gpuBar"));
    items.push_back(bar);
    items.push_back(metricRow(model().text("In-Use / Allocated", "Aktif / Ayrılan"),
                              bytes(gpu->inUseSystemBytes) + " / " + bytes(gpu->allocatedSystemBytes)));
    const GPUCeilingRow ceiling = gpuCeilingRow(*gpu, model().language());
    items.push_back(metricRow(ceiling.label, ceiling.value));
    items.push_back(
        metricRow(model().text("GPU Headroom (LLM/3D)", "GPU Boşluğu (LLM/3D)"), bytes(gpu->headroomBytes())));
    const std::int64_t neural = model().totalNeuralFootprintBytes();
    if (neural >= 1) items.push_back(metricRow(model().text("NPU Memory", "NPU Belleği"), bytes(neural)));
    return panel(items);
}

QWidget* AppleSiliconForensicsCard::compressorPanel() {
    const auto& s = model().snapshot();
    const QColor color = qcolor(RAMColorSemantics::compressedColor);
    auto* ratio = new CapsuleBadge({}, ratioText(s.compressionRatio()),
                                   ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), color,
                                   ui::withAlpha(color, 0.22), 6, 1.5);
    ratio->setObjectName(QStringLiteral("ratioCapsule"));
    auto* saved = new SymbolText({}, std::string("+").append(bytes(s.compressionSavedBytes())),
                                 ui::font(16, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(T::success));
    saved->setObjectName(QStringLiteral("savedBytes"));
    auto* caption = new SymbolText({}, model().text("free RAM gained", "ek RAM kazancı"),
                                   ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    return panel({
        panelHeading("arrow.down.right.and.arrow.up.left",
                     model().text("zswap/zram Memory Compressor", "zswap/zram Bellek Sıkıştırıcı"), color, ratio),
        row(6, {saved, caption, nullptr}, Qt::AlignBottom),
        metricRow(model().text("Original Uncompressed", "Sıkıştırılan Ham Veri"),
                  bytes(s.uncompressedInCompressorBytes)),
        metricRow(model().text("Compressed Footprint", "RAM'de Kapladığı Yer"), bytes(s.compressedBytes)),
        metricRow(model().text("Compress / Decompress", "Sıkıştırma / Açma"),
                  compactCount(s.compressionsTotal) + " / " + compactCount(s.decompressionsTotal)),
    });
}

QWidget* AppleSiliconForensicsCard::swapThrashingPanel() {
    const auto& s = model().snapshot();
    const SwapThrashingSeverity severity = s.thrashingSeverity();
    const QColor color = qcolor(forensicsSeverityColor(severity));
    auto* capsule = new CapsuleBadge({}, model().text(titleEN(severity), titleTR(severity)),
                                     ui::font(9.5, QuilFontWeight::bold), color, ui::withAlpha(color, 0.22), 6, 2);
    capsule->setObjectName(QStringLiteral("severityCapsule"));
    std::vector<QWidget*> items{
        panelHeading(forensicsSeveritySymbol(severity),
                     model().text("Swap Thrashing & SSD TBW", "Swap Çırpınma & SSD TBW"), color, capsule),
        wrappingText(model().text(summaryEN(severity), summaryTR(severity)), ui::font(QuilTextStyle::caption2),
                     qcolor(T::textSecondary)),
        metricRow("Swap-In / Swap-Out", quil::QuilByteFormatter::formatRate(s.swapInBytesPerSec) + " · " +
                                            quil::QuilByteFormatter::formatRate(s.swapOutBytesPerSec)),
        metricRow(model().text("Session SSD Swap Writes", "Oturum SSD Swap Yazımı"), bytes(s.sessionSwapWrittenBytes)),
        metricRow(model().text("Projected Daily TBW", "Tahmini Günlük SSD Yazımı"),
                  projectedDailyWriteText(s.projectedDailySwapWriteBytes(), model().language())),
    };
    const auto culprits = model().topPagingCulprits();
    if (!culprits.empty()) {
        auto* title2 = new SymbolText({}, model().text("Active Page-In Culprits", "Aktif Swap Okuyanlar"),
                                      ui::font(9.5, QuilFontWeight::bold), qcolor(T::warning));
        std::vector<QWidget*> chips;
        const QColor warning = qcolor(T::warning);
        for (const auto& group : culprits) {
            auto* chip = new PlainButton({}, culpritChipText(group.displayName, group.pageInsPerSec),
                                         ui::font(9, QuilFontWeight::semibold, QuilFontDesign::monospaced), warning);
            chip->setCapsule(ui::withAlpha(warning, 0.18), 6, 2);
            chip->setObjectName(QStringLiteral("culpritChip"));
            const std::string id = group.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id] { model().inspectGroup(id); });
            culprits_.push_back(chip);
            chips.push_back(chip);
        }
        chips.push_back(nullptr);
        items.push_back(column(4, {title2, row(5, chips)}));
    }
    return panel(items);
}

}  // namespace hivelo

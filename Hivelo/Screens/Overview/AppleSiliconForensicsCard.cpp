/*
 * A collapsible overview card of three panels (GPU memory, the zswap/zram compressor and swap
 * thrashing), with header pills that sum them up, plus two self-painted widgets it uses:
 * CulpritChip and GPUMemoryBar. The constructor builds every widget once through the build*Panel
 * methods and places the panels in an AdaptiveGrid. refreshHeader and refreshBody then read
 * model().snapshot() and rewrite texts, colours and visibility, with refreshBody calling one
 * refresh per panel. CollapsibleCard keeps the expanded state in
 * HiveloConfiguration::expandForensicsCard. Culprit chips live in KeyedRows inside a wrapping
 * ChipFlow, and clicking one asks the model to inspect that group.
 */
#include "Hivelo/Screens/Overview/AppleSiliconForensicsCard.h"

#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// A panel's heading: symbol and title in the panel's colour, then an optional trailing element.
QWidget* panelHeading(const std::string& symbol, QColor color, QWidget* trailing, SymbolText** label) {
    // The heading uses spacing 6 and the caption-bold font, and the title label is handed back
    // through `label` so refresh can set its text later.
    return heading(symbol, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), color, trailing, 6, label);
}

QWidget* panel(std::vector<QWidget*> items) {
    // Every panel is a surface2 column with spacing 8, so the three panels look alike in the grid.
    return new FilledPanel(column(8, std::move(items)), qcolor(T::surface2), 10, 11, 11);
}

// The setter runs only when the name differs, so refreshes with unchanged values leave the widget
// alone.
void setAccessibleNameOnce(QWidget* widget, const std::string& name) {
    const QString text = ui::text(name);
    if (widget->accessibleName() != text) widget->setAccessibleName(text);
}

// One font for sizeHint, minimumSizeHint, shownText and painting, so the chip is measured the same
// way it is drawn.
QFont chipFont() { return ui::font(9, QuilFontWeight::semibold, QuilFontDesign::monospaced); }

// The culprit chips in rows that wrap; no chip is wider than the rows.
class ChipFlow final : public QWidget {
public:
    ChipFlow() {
        setAttribute(Qt::WA_TranslucentBackground);
        layout_ = new quil::QuilFlowLayout(5, 4, this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    quil::QuilFlowLayout* flow() const { return layout_; }
    // A chip's widest: the width of the rows, once they have one.
    int chipWidthLimit() const { return testAttribute(Qt::WA_Resized) ? width() : QWIDGETSIZE_MAX; }

protected:
    // Every chip is capped at the new width, so a long name cannot make a chip wider than the row.
    // Chips created later get their cap from chipWidthLimit in refreshThrashingPanel.
    void resizeEvent(QResizeEvent*) override {
        for (int i = 0; i < layout_->count(); ++i)
            if (QWidget* chip = layout_->itemAt(i)->widget()) chip->setMaximumWidth(width());
    }

private:
    quil::QuilFlowLayout* layout_;
};

}  // namespace

// MARK: CulpritChip

CulpritChip::CulpritChip(const std::string& name, const std::string& rate, QWidget* parent)
    : QAbstractButton(parent), font_(chipFont()), name_(name), rate_(rate) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed size policy: the chip takes its sizeHint unless its maximum width forces it narrower,
    // and then shownText elides the name.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(ui::text(name_ + " " + rate_));
    // The accessible name is always the full "name rate" text, even while the painted text is
    // elided.
    setAccessibleName(text());
}

void CulpritChip::setValues(const std::string& name, const std::string& rate) {
    // Unchanged values return early, which avoids a relayout and a repaint on each refresh.
    if (name_ == name && rate_ == rate) return;
    name_ = name;
    rate_ = rate;
    setText(ui::text(name_ + " " + rate_));
    setAccessibleName(text());
    // updateGeometry is needed because sizeHint depends on the text. Without it the flow layout
    // would keep the old width.
    updateGeometry();
    update();
}

QSize CulpritChip::sizeHint() const {
    const QFontMetricsF m(font_);
    // Width is ceil(text advance + 2*kHPad) plus one spare pixel for rounding, the same pixel that
    // shownText's +1 tolerance and paintEvent's -kHPad+1 right inset allow for.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text()) + 2 * kHPad)) + 1,
            static_cast<int>(std::ceil(m.height() + 2 * kVPad))};
}

QSize CulpritChip::minimumSizeHint() const {
    const QFontMetricsF m(font_);
    // The narrowest chip still fits "… " plus the whole rate, so the name can shrink to the
    // ellipsis while the rate is never cut.
    const double least = m.horizontalAdvance(QStringLiteral("… ") + ui::text(rate_));
    return {static_cast<int>(std::ceil(least + 2 * kHPad)) + 1, sizeHint().height()};
}

QString CulpritChip::shownText() const {
    const QFontMetricsF m(font_);
    const double room = width() - 2 * kHPad;
    // The +1 matches the spare pixel in sizeHint, so a chip at its hinted width shows its full
    // text.
    if (m.horizontalAdvance(text()) <= room + 1) return text();
    // The name gives way; the rate stays whole.
    const QString rate = QStringLiteral(" ") + ui::text(rate_);
    // The name is elided to the room left after the rate. With 100 px of room and a 30 px rate,
    // the name gets 70 px, then the rate is appended.
    return m.elidedText(ui::text(name_), Qt::ElideRight, room - m.horizontalAdvance(rate)) + rate;
}

void CulpritChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor warning = qcolor(T::warning);
    const QRectF r(rect());
    // The capsule is filled with warning at 18% alpha, and the text is drawn in full warning.
    painter.fillPath(ui::capsule(r), ui::withAlpha(warning, 0.18));
    painter.setFont(font_);
    painter.setPen(warning);
    // The text rect is inset by kHPad on the left and kHPad-1 on the right, matching the spare
    // pixel in the size hints.
    painter.drawText(r.adjusted(kHPad, 0, -kHPad + 1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     shownText());
}

// MARK: GPUMemoryBar

GPUMemoryBar::GPUMemoryBar(const UnifiedGPUMemorySnapshot& gpu, QWidget* parent) : QWidget(parent), gpu_(gpu) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The bar expands in width and has a fixed height. paintEvent draws at kHeight from the top.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GPUMemoryBar::setGPU(const UnifiedGPUMemorySnapshot& gpu) {
    // Equal snapshots skip the repaint, which needs equality on UnifiedGPUMemorySnapshot.
    if (gpu_ == gpu) return;
    gpu_ = gpu;
    update();
}

void GPUMemoryBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // The track is drawn first across the full width. The allocated and in-use segments follow,
    // both from the left edge, so in-use paints over allocated.
    painter.fillPath(ui::continuousRoundedRect(QRectF(0, 0, w, kHeight), kRadius), qcolor(quil::QuilColor::white(0.08)));
    const GPUBarSegments segments = gpuBarSegments(gpu_, w);
    // An empty optional skips the segment; a present width of zero still goes through fillPath.
    if (segments.allocatedWidth)
        painter.fillPath(ui::continuousRoundedRect(QRectF(0, 0, *segments.allocatedWidth, kHeight), kRadius),
                         ui::withAlpha(qcolor(kOverviewCyan), 0.28));
    if (segments.inUseWidth)
        painter.fillPath(ui::continuousRoundedRect(QRectF(0, 0, *segments.inUseWidth, kHeight), kRadius),
                         qcolor(gpuColor(gpu_)));
}

// MARK: parts

AppleSiliconForensicsCard::MiniPill AppleSiliconForensicsCard::miniPill(const std::string& label, bool hasValue) {
    MiniPill pill;
    pill.label = new SymbolText({}, label, ui::font(9.5, QuilFontWeight::bold), {});
    // Only pills with a value get a value label. The severity pill has none, and setPill is called
    // with nullopt for it, so pill.value is never dereferenced.
    if (hasValue)
        pill.value = new SymbolText({}, {}, ui::font(10, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                    qcolor(T::textPrimary));
    // A radius of 1000 is far above half the pill's height, so the ends stay round. The fill is
    // left empty until setPill tints it.
    pill.pill = new FilledPanel(row(4, {pill.label, pill.value}), {}, 1000, 7, 2.5);
    pill.pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

AppleSiliconForensicsCard::MetricRow AppleSiliconForensicsCard::metricRow() {
    MetricRow metric;
    metric.label = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    metric.label->setElides(true);
    metric.value = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::semibold, QuilFontDesign::monospaced),
                                  qcolor(T::textPrimary));
    // The value goes below its label where a narrow panel has no room for both.
    metric.row = new RowOrColumn(metric.label, metric.value, 6, 1);
    return metric;
}

void AppleSiliconForensicsCard::MetricRow::set(const std::string& labelText, const std::string& valueText) const {
    label->setText(labelText);
    value->setText(valueText);
    // The accessible name joins label and value, for example "NPU Memory: 2 GB", and is only reset
    // when it changes.
    setAccessibleNameOnce(row, labelText + ": " + valueText);
}

// MARK: AppleSiliconForensicsCard

AppleSiliconForensicsCard::AppleSiliconForensicsCard(StudioScreenModel& model, QWidget* parent)
    : CollapsibleCard(model, &HiveloConfiguration::expandForensicsCard, "waveform.path.ecg.rectangle.fill", parent) {
    gpuPill_ = miniPill("GPU", true);
    compressorPill_ = miniPill("ZRAM", true);
    severityPill_ = miniPill({}, false);
    // The grid fits as many columns of at least kPanelMinWidth as the width allows, and fills and
    // stretches its cells.
    grid_ = AdaptiveGrid::adaptive(kPanelMinWidth, kPanelSpacing, kPanelSpacing, Qt::AlignTop);
    grid_->setFillsWidth(true);
    grid_->setStretchesCells(true);
    grid_->setObjectName(QStringLiteral("panelGrid"));
    // The build functions assign the member widgets that the refresh functions use, so they must
    // run here before any refresh. They also fix the cell order: GPU, compressor, thrashing.
    grid_->addCell(buildGPUPanel());
    grid_->addCell(buildCompressorPanel());
    grid_->addCell(buildThrashingPanel());
    // The pills form the card's header row and the grid forms its collapsible body.
    setUp(row(6, {gpuPill_.pill, compressorPill_.pill, severityPill_.pill}), {grid_});
}

AppleSiliconForensicsCard::~AppleSiliconForensicsCard() = default;

std::vector<QWidget*> AppleSiliconForensicsCard::pills() const {
    std::vector<QWidget*> shown;
    // Only visible pills are returned. The GPU pill is hidden without a GPU, so the result has two
    // or three pills.
    for (const MiniPill* pill : {&gpuPill_, &compressorPill_, &severityPill_})
        if (!pill->pill->isHidden()) shown.push_back(pill->pill);
    return shown;
}

std::vector<CulpritChip*> AppleSiliconForensicsCard::culpritChips() const {
    std::vector<CulpritChip*> chips;
    // Chips come out in chips_->rows() order, the order the flow layout holds them.
    for (const auto& [id, chip] : chips_->rows()) chips.push_back(chip);
    return chips;
}

std::string AppleSiliconForensicsCard::title() const {
    // This system's GPU and compressor are Linux's, wherever the original names another system's.
    return model().text("GPU Memory · zswap/zram Compressor · Thrashing Radar",
                        "GPU Belleği · zswap/zram Sıkıştırıcı · Swap Çırpınma Radarı");
}

void AppleSiliconForensicsCard::refreshHeader() {
    const auto& s = model().snapshot();
    // One helper writes a pill's label, colour, optional value, 15% fill and accessible name.
    auto setPill = [](const MiniPill& pill, const std::string& label, const std::optional<std::string>& value,
                      QColor color) {
        pill.label->setText(label);
        pill.label->setColor(color);
        if (value) pill.value->setText(*value);
        pill.pill->setFill(ui::withAlpha(color, 0.15));
        // The accessible name is the label alone, or the label, a space and the value, for example
        // "ZRAM" plus the ratio text.
        setAccessibleNameOnce(pill.pill, label + (value ? " " + *value : std::string()));
    };
    // The GPU pill is written only when the snapshot has a GPU; a hidden pill keeps its previous
    // values.
    if (s.unifiedGPU)
        setPill(gpuPill_, "GPU", bytes(s.unifiedGPU->inUseSystemBytes), qcolor(gpuColor(*s.unifiedGPU)));
    setShown(gpuPill_.pill, s.unifiedGPU.has_value());
    setPill(compressorPill_, "ZRAM", ratioText(s.compressionRatio()), qcolor(RAMColorSemantics::compressedColor));
    const SwapThrashingSeverity severity = s.thrashingSeverity();
    // The severity pill's label is the localised severity title, and its colour follows the same
    // severity colour as the thrashing panel.
    setPill(severityPill_, model().text(titleEN(severity), titleTR(severity)), std::nullopt,
            qcolor(forensicsSeverityColor(severity)));
}

void AppleSiliconForensicsCard::refreshBody() {
    // The panels are refreshed independently; each reads the snapshot itself.
    refreshGPUPanel();
    refreshCompressorPanel();
    refreshThrashingPanel();
}

QWidget* AppleSiliconForensicsCard::buildGPUPanel() {
    gpuLoad_ = new SymbolText({}, {}, ui::font(10, QuilFontWeight::bold, QuilFontDesign::monospaced),
                              qcolor(T::textSecondary));
    gpuLoad_->setObjectName(QStringLiteral("gpuLoad"));
    noGPU_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    noGPU_->setObjectName(QStringLiteral("noGPU"));
    // The vertical margins give the no-GPU message some room, since it stands in for the whole GPU
    // body.
    noGPU_->setContentsMargins(0, 10, 0, 10);
    gpuName_ = new SymbolText({}, {}, ui::font(11, QuilFontWeight::semibold), qcolor(T::textPrimary));
    gpuName_->setElides(true);
    gpuBar_ = new GPUMemoryBar({});
    gpuBar_->setObjectName(QStringLiteral("gpuBar"));
    gpuInUse_ = metricRow();
    gpuCeiling_ = metricRow();
    gpuHeadroom_ = metricRow();
    neural_ = metricRow();
    return panel({panelHeading("cube.transparent.fill", qcolor(kOverviewCyan), gpuLoad_, &gpuHeading_), noGPU_,
                  gpuName_, gpuBar_, gpuInUse_.row, gpuCeiling_.row, gpuHeadroom_.row, neural_.row});
}

void AppleSiliconForensicsCard::refreshGPUPanel() {
    const auto& gpu = model().snapshot().unifiedGPU;
    gpuHeading_->setText(model().text("GPU Memory / DRM", "GPU Belleği / DRM"));
    const std::int64_t neural = model().totalNeuralFootprintBytes();
    // With a GPU, every GPU row is rewritten. Without one, only the message is set, and the hidden
    // rows keep their old texts.
    if (gpu) {
        gpuLoad_->setText(gpuLoadText(gpu->deviceUtilizationPercent, model().language()));
        gpuName_->setText(gpu->deviceName);
        gpuBar_->setGPU(*gpu);
        gpuInUse_.set(model().text("In-Use / Allocated", "Aktif / Ayrılan"),
                      bytes(gpu->inUseSystemBytes) + " / " + bytes(gpu->allocatedSystemBytes));
        const GPUCeilingRow ceiling = gpuCeilingRow(*gpu, model().language());
        gpuCeiling_.set(ceiling.label, ceiling.value);
        gpuHeadroom_.set(model().text("GPU Headroom (LLM/3D)", "GPU Boşluğu (LLM/3D)"), bytes(gpu->headroomBytes()));
        // The NPU row is set only for a footprint of at least one byte; at zero it is hidden
        // below.
        if (neural >= 1) neural_.set(model().text("NPU Memory", "NPU Belleği"), bytes(neural));
    } else {
        noGPU_->setText(ui::text(model().text("No GPU accelerator detected on this host.",
                                              "Bu sistemde GPU hızlandırıcısı tespit edilmedi.")));
    }
    // The casts give the initializer_list one element type. Visibility is set here, after the
    // text, for both branches.
    for (QWidget* part : {static_cast<QWidget*>(gpuLoad_), static_cast<QWidget*>(gpuName_),
                          static_cast<QWidget*>(gpuBar_), gpuInUse_.row, gpuCeiling_.row, gpuHeadroom_.row})
        setShown(part, gpu.has_value());
    setShown(neural_.row, gpu && neural >= 1);
    setShown(noGPU_, !gpu);
}

QWidget* AppleSiliconForensicsCard::buildCompressorPanel() {
    const QColor color = qcolor(RAMColorSemantics::compressedColor);
    // The compressed-memory colour drives the heading, the ratio badge's text and its 22% fill
    // alike.
    ratio_ = new CapsuleBadge({}, {}, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), color,
                              ui::withAlpha(color, 0.22), 6, 1.5);
    ratio_->setObjectName(QStringLiteral("ratioCapsule"));
    saved_ = new SymbolText({}, {}, ui::font(16, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(T::success));
    saved_->setObjectName(QStringLiteral("savedBytes"));
    savedCaption_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    original_ = metricRow();
    compressed_ = metricRow();
    counters_ = metricRow();
    return panel({panelHeading("arrow.down.right.and.arrow.up.left", color, ratio_, &compressorHeading_),
                  row(6, {saved_, savedCaption_, nullptr}, Qt::AlignBottom), original_.row, compressed_.row,
                  counters_.row});
}

void AppleSiliconForensicsCard::refreshCompressorPanel() {
    const auto& s = model().snapshot();
    compressorHeading_->setText(model().text("zswap/zram Memory Compressor", "zswap/zram Bellek Sıkıştırıcı"));
    ratio_->setText(ratioText(s.compressionRatio()));
    // The "+" prefix presents the saved bytes as a gain, next to the "free RAM gained" caption.
    saved_->setText(std::string("+").append(bytes(s.compressionSavedBytes())));
    savedCaption_->setText(model().text("free RAM gained", "ek RAM kazancı"));
    original_.set(model().text("Original Uncompressed", "Sıkıştırılan Ham Veri"), bytes(s.uncompressedInCompressorBytes));
    compressed_.set(model().text("Compressed Footprint", "RAM'de Kapladığı Yer"), bytes(s.compressedBytes));
    counters_.set(model().text("Compress / Decompress", "Sıkıştırma / Açma"),
                  compactCount(s.compressionsTotal) + " / " + compactCount(s.decompressionsTotal));
}

QWidget* AppleSiliconForensicsCard::buildThrashingPanel() {
    severity_ = new CapsuleBadge({}, {}, ui::font(9.5, QuilFontWeight::bold), {}, {}, 6, 2);
    severity_->setObjectName(QStringLiteral("severityCapsule"));
    summary_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    swapRates_ = metricRow();
    sessionWrites_ = metricRow();
    dailyWrites_ = metricRow();
    culpritsTitle_ = new SymbolText({}, {}, ui::font(9.5, QuilFontWeight::bold), qcolor(T::warning));
    auto* flow = new ChipFlow;
    chipFlow_ = flow;
    // The chips are placed in ChipFlow's flow layout, so they wrap instead of widening the panel.
    chips_ = std::make_unique<KeyedRows<std::string, CulpritChip, quil::QuilFlowLayout>>(flow->flow());
    culprits_ = column(4, {culpritsTitle_, flow});
    // The heading is built with no symbol or colour; refreshThrashingPanel sets both from the
    // severity on each refresh.
    return panel({panelHeading({}, {}, severity_, &thrashingHeading_), summary_, swapRates_.row, sessionWrites_.row,
                  dailyWrites_.row, culprits_});
}

void AppleSiliconForensicsCard::refreshThrashingPanel() {
    const auto& s = model().snapshot();
    const SwapThrashingSeverity severity = s.thrashingSeverity();
    const QColor color = qcolor(forensicsSeverityColor(severity));
    thrashingHeading_->setSymbol(forensicsSeveritySymbol(severity));
    thrashingHeading_->setText(model().text("Swap Thrashing & SSD TBW", "Swap Çırpınma & SSD TBW"));
    thrashingHeading_->setColor(color);
    severity_->setText(model().text(titleEN(severity), titleTR(severity)));
    severity_->setColors(color, ui::withAlpha(color, 0.22));
    summary_->setText(ui::text(model().text(summaryEN(severity), summaryTR(severity))));
    // This label is the same in both languages. The two rates are joined with " · ".
    swapRates_.set("Swap-In / Swap-Out", quil::QuilByteFormatter::formatRate(s.swapInBytesPerSec) + " · " +
                                             quil::QuilByteFormatter::formatRate(s.swapOutBytesPerSec));
    sessionWrites_.set(model().text("Session SSD Swap Writes", "Oturum SSD Swap Yazımı"),
                       bytes(s.sessionSwapWrittenBytes));
    dailyWrites_.set(model().text("Projected Daily TBW", "Tahmini Günlük SSD Yazımı"),
                     projectedDailyWriteText(s.projectedDailySwapWriteBytes(), model().language()));

    const auto culprits = model().topPagingCulprits();
    culpritsTitle_->setText(model().text("Active Page-In Culprits", "Aktif Swap Okuyanlar"));
    // The limit is read once before sync and reaches only newly built chips through the [&]
    // capture. Existing chips get their cap from ChipFlow::resizeEvent.
    const int widthLimit = static_cast<ChipFlow*>(chipFlow_)->chipWidthLimit();
    chips_->sync(
        culprits, [](const AppMemoryGroup& group) { return group.id; },
        [&](const AppMemoryGroup& group) {
            auto* chip = new CulpritChip(group.displayName, culpritRateText(group.pageInsPerSec));
            chip->setMaximumWidth(widthLimit);
            chip->setObjectName(QStringLiteral("culpritChip"));
            // The id is captured by value, because `group` only lives for the duration of sync.
            connect(chip, &QAbstractButton::clicked, this, [this, id = group.id] { model().inspectGroup(id); });
            return chip;
        },
        [](CulpritChip* chip, const AppMemoryGroup& group) {
            // Kept chips are updated in place. setValues returns early when neither name nor rate
            // changed.
            chip->setValues(group.displayName, culpritRateText(group.pageInsPerSec));
        });
    // The whole culprits column, title included, is hidden when there are no culprits.
    setShown(culprits_, !culprits.empty());
}

}  // namespace hivelo

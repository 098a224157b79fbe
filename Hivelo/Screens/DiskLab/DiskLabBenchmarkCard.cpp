/*
 * Builds the disk lab's benchmark sub-tab: an information banner, a segmented sample-size picker,
 * and the benchmark card that places the picker above three comparison bars, a summary and a Run
 * button. Each card's refresh reads the model (language, config, dynamic limits, latest result,
 * running flag) and pushes texts through setters that leave unchanged values alone, so it can run
 * on every model change. A segment click emits picked, which the card writes into the config as
 * diskLab.benchmarkSampleMB. The Run button passes that stored size to runRAMvsDiskBenchmark.
 * Later refreshes show either the result bars and summary or the introduction panel, one hidden
 * whenever the other is shown.
 */
#include "Hivelo/Screens/DiskLab/DiskLabBenchmarkCard.h"

#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Look/QuilWheelGuard.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <fmt/format.h>

#include <algorithm>

namespace hivelo {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Each row's ratio is its read rate divided by the fastest of the three, so the fastest tier gets
// 1.0; e.g. RAM 12000, mmap 6000 and cold 1500 MB/s give 1.0, 0.5 and 0.125. The rows come in the
// order RAM, mmap, cold, which the card's labels and colours follow by index.
std::vector<BenchmarkRowFigures> benchmarkRowFigures(const MmapBenchmarkResult& result) {
    // The floor keeps the ratios finite when every rate is 0.
    const double fastest =
        std::max({result.ramSequentialReadMBps, result.mmapCachedReadMBps, result.coldDiskReadMBps, 1.0});
    // The first two rows show latency as whole nanoseconds; the cold row shows microseconds with
    // one decimal.
    return {
        {fmt::format("{:.0f} MB/s \u00b7 {:.0f} ns", result.ramSequentialReadMBps, result.ramRandomLatencyNs),
         result.ramSequentialReadMBps / fastest},
        {fmt::format("{:.0f} MB/s \u00b7 {:.0f} ns", result.mmapCachedReadMBps, result.mmapCachedRandomLatencyNs),
         result.mmapCachedReadMBps / fastest},
        {fmt::format("{:.0f} MB/s \u00b7 {:.1f} \u00b5s", result.coldDiskReadMBps, result.coldDiskRandomLatencyUs),
         result.coldDiskReadMBps / fastest},
    };
}

// MARK: DiskLabArchitectureBanner

DiskLabArchitectureBanner::DiskLabArchitectureBanner(StudioScreenModel& model, QWidget* parent)
    : ModelCard(model, 14, 12, parent) {
    // The icon gets no colour here; refresh sets it from the configured palette's accent each
    // time, so a palette change reaches it.
    icon_ = new SymbolText("info.circle.fill", {}, ui::font(QuilTextStyle::title2), {});
    title_ = wrappingText({}, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    text_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    auto* texts = column(4, {title_, text_});
    // Top alignment keeps the icon beside the first line when the title or text wraps onto several
    // lines.
    setContent(row(12, {icon_, texts}, Qt::AlignTop));
}

// Texts are passed to setLabelText on every refresh; it writes a label only when the string
// differs.
void DiskLabArchitectureBanner::refresh() {
    const auto language = model().language();
    icon_->setColor(qcolor(quil::accentColor(model().config().palette)));
    setLabelText(title_, screenText("Disk-as-RAM Architecture & Measured Reality",
                                    "Diski RAM Gibi Kullanma Mimarisi & \u00d6l\u00e7\u00fcm Ger\u00e7e\u011fi", language));
    // The kernel's own swap areas stand where the original named the system's VM folder.
    setLabelText(
        text_,
        screenText("The Linux kernel manages system-wide swap by itself in the swap areas listed in /proc/swaps, and "
                   "only root may add a swap partition or file. Run the 3-tier benchmark below on your internal or "
                   "external SSD to see exact physical RAM vs. OS-cached mmap vs. cold uncached (O_DIRECT) SSD "
                   "page-fault speeds.",
                   "Linux \u00e7ekirde\u011fi sistem geneli swap'\u0131 /proc/swaps i\u00e7inde listelenen swap "
                   "alanlar\u0131nda kendisi y\u00f6netir ve yeni bir swap b\u00f6l\u00fcm\u00fc veya dosyas\u0131n\u0131 "
                   "yaln\u0131zca root ekleyebilir. A\u015fa\u011f\u0131daki 3 katmanl\u0131 testi dahili veya harici "
                   "SSD'nizde \u00e7al\u0131\u015ft\u0131rarak Fiziksel RAM, OS \u00d6nbellekli mmap ve So\u011fuk SSD "
                   "fark\u0131n\u0131 canl\u0131 \u00f6l\u00e7ebilirsiniz.",
                   language));
}

// MARK: BenchmarkSizePicker

BenchmarkSizePicker::BenchmarkSizePicker(QWidget* parent) : QWidget(parent) {
    // The fixed width makes each segment's width depend only on the number of presets.
    setFixedSize(kWidth, kHeight);
    // The wheel over it scrolls the page, as over a slider.
    setProperty(quil::ui::kValueControlProperty, true);
    setCursor(Qt::PointingHandCursor);
}

// The vectors are compared before the move, so an unchanged state returns without update() and
// repeated refreshes do not repaint. The vector is taken by value and moved in.
void BenchmarkSizePicker::setState(std::vector<std::int64_t> presetsMB, std::int64_t selectedMB) {
    if (presetsMB == presets_ && selectedMB == selected_) return;
    presets_ = std::move(presetsMB);
    selected_ = selectedMB;
    update();
}

// The width is split evenly in doubles, then snapped outward to whole pixels; e.g. width 310 with
// 4 presets gives 77.5 px segments, and segment 1 (77.5 to 155) becomes x 77, width 78. With no
// presets every rect is empty.
QRect BenchmarkSizePicker::segmentRect(std::size_t index) const {
    if (presets_.empty()) return {};
    const double segment = static_cast<double>(width()) / static_cast<double>(presets_.size());
    return QRectF(static_cast<double>(index) * segment, 0, segment, height()).toAlignedRect();
}

void BenchmarkSizePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border stroke on pixel centres so it draws crisp.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(ui::continuousRoundedRect(bounds, 7), qcolor(T::surface1));
    ui::strokeInnerBorder(painter, bounds, 7, qcolor(T::borderSubtle));
    painter.setFont(ui::font(QuilTextStyle::caption, QuilFontWeight::medium));
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        // Each cell is inset 2 px inside its segment, leaving a gap between a highlight and the
        // strip's edge or its neighbours.
        const QRectF cell = QRectF(segmentRect(i)).adjusted(2, 2, -2, -2);
        // Selection is matched by value, so a selected_ that is not among the presets highlights
        // no segment; the card prevents that by passing benchmarkPickerSelectionMB's result.
        const bool chosen = presets_[i] == selected_;
        if (chosen) painter.fillPath(ui::continuousRoundedRect(cell, 5), qcolor(T::surface3));
        painter.setPen(qcolor(chosen ? T::textPrimary : T::textSecondary));
        painter.drawText(cell, Qt::AlignCenter, ui::text(DynamicLimitsProfile::formatMB(presets_[i])));
    }
}

// Hit testing uses the same segmentRect as painting, and the lowest index wins where two aligned
// rects share a pixel column (77 in the 4-preset example). A press outside every segment emits
// nothing. The picker never changes selected_ itself; the highlight moves only when refresh calls
// setState with the new config.
void BenchmarkSizePicker::mousePressEvent(QMouseEvent* event) {
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            Q_EMIT picked(presets_[i]);
            return;
        }
    }
}

// MARK: DiskLabBenchmarkCard

DiskLabBenchmarkCard::DiskLabBenchmarkCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("speedometer", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title_->setElides(true);
    picker_ = new BenchmarkSizePicker;
    // The pick only writes the config; the picker's highlight follows on the next refresh.
    connect(picker_, &BenchmarkSizePicker::picked, this, [this](std::int64_t megabytes) {
        this->model().modifyConfig([megabytes](HiveloConfiguration& c) { c.diskLab.benchmarkSampleMB = megabytes; });
    });
    auto* header = new RowOrColumn(title_, picker_, 10, 8);

    std::vector<QWidget*> items;
    // The three bars start empty, one per tier; refresh fills them by index from
    // benchmarkRowFigures.
    for (int i = 0; i < 3; ++i) {
        auto* bar = new BenchmarkComparisonBar({}, {}, 0, T::success);
        bars_.push_back(bar);
        items.push_back(bar);
    }
    summaryText_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::warning));
    summary_ = new FilledPanel(summaryText_, ui::withAlpha(qcolor(T::warning), 0.12), 8, 8, 8);
    items.push_back(summary_);
    // The bars and the summary sit in one column so they are shown or hidden together.
    result_ = column(8, items);
    introductionText_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    introduction_ = new FilledPanel(introductionText_, Qt::transparent, 0, 0, 8);

    run_ = new quil::QuilButton({}, quil::QuilGlassButtonStyle{true});
    run_->setLabelFont(ui::font(QuilTextStyle::callout, QuilFontWeight::semibold));
    run_->setSymbolName("play.fill");
    run_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The stored size as stored: the picker's fallback changes only what it shows.
    connect(run_, &QAbstractButton::clicked, this,
            [this] { this->model().runRAMvsDiskBenchmark(this->model().config().diskLab.benchmarkSampleMB); });
    setContent(column(12, {header, result_, introduction_, run_}));
    // Called after all children exist, so every button under the card, Run included, takes focus
    // only by Tab; the picker is not a QAbstractButton and is unaffected.
    keepFocusOnClick(this);
}

void DiskLabBenchmarkCard::refresh() {
    const auto language = model().language();
    const auto& lab = model().config().diskLab;
    // The running flag drives the Run button's label, activity indicator and enabled state below.
    const bool running = model().isBenchmarking();

    title_->setText(screenText("RAM vs. Disk-as-RAM Live Benchmark", "RAM vs. Disk-RAM Canl\u0131 H\u0131z Testi", language));
    const auto presets = model().dynamicLimits().benchmarkPresetsMB;
    // The stored size can be missing from the current presets; the picker then highlights the
    // first preset, or 128 with none, while the stored value stays as it is.
    picker_->setState(presets, benchmarkPickerSelectionMB(lab.benchmarkSampleMB, presets));

    const auto& latest = model().latestBenchmark();
    setShown(result_, latest.has_value());
    setShown(introduction_, !latest.has_value());
    if (latest) {
        const auto figures = benchmarkRowFigures(*latest);
        // Colours follow the same RAM, mmap, cold order as the figures and labels.
        const quil::QuilColor colors[] = {T::success, quil::accentColor(model().config().palette),
                                          RAMColorSemantics::swapColor};
        const std::string labels[] = {
            screenText("1. Physical RAM (Read)", "1. Fiziksel RAM (Okuma)", language),
            screenText("2. Disk mmap (OS Page-Cache Warm)", "2. Disk mmap (OS \u00d6nbellek S\u0131cak)", language),
            screenText("3. Cold SSD Swap (O_DIRECT 16KB Fault)", "3. So\u011fuk SSD Swap (O_DIRECT 16KB)", language),
        };
        // Bounded by both sizes, so a shorter figures vector leaves the remaining bars as they
        // were instead of indexing past the end.
        for (std::size_t i = 0; i < figures.size() && i < bars_.size(); ++i)
            bars_[i]->setValues(labels[i], figures[i].valueText, figures[i].ratio, colors[i]);
        setLabelText(summaryText_, benchmarkSummaryText(*latest, language));
    } else {
        setLabelText(introductionText_,
                     screenText("Run a real 3-tier benchmark on your machine to compare physical RAM speed against "
                                "OS-cached mmap and true uncached SSD swap page-fault latency.",
                                "Kendi makinenizde Fiziksel RAM, OS \u00d6nbellekli mmap ve ger\u00e7ek \u00f6nbelleksiz "
                                "SSD Swap gecikmesini yan yana \u00f6l\u00e7mek i\u00e7in testi ba\u015flat\u0131n.",
                                language));
    }

    setButtonText(run_, running ? screenText("Running Benchmark\u2026", "\u00d6l\u00e7\u00fcm Yap\u0131l\u0131yor\u2026", language)
                                : screenText("Run RAM vs. SSD Benchmark",
                                             "RAM vs. SSD Testini \u00c7al\u0131\u015ft\u0131r", language));
    run_->setShowsActivity(running);
    // Disabled while a benchmark runs, so Run cannot start a second one until the model reports it
    // finished.
    run_->setEnabled(!running);
}

}  // namespace hivelo

/*
 * Builds the offload tab: a scrolling column holding an engine card, a card for the newest run's
 * before and after figures, and a history card of recent runs. The engine card binds itself to the
 * model and redraws everything in sync, choosing the mode, the wave budget through preset chips
 * and a snapping slider, and then either the start controls or, during a run, a progress banner
 * with cancel. The result and history cards are ModelCards that refresh from the model's offload
 * history, newest first. History rows lay out their own children and agree on shared column widths
 * so the figures of all rows line up. Every control writes to the model and waits for the model to
 * publish before anything redraws.
 */
#include "Hivelo/Screens/Offload/ActiveOffloadView.h"

#include "Hivelo/Screens/Overview/MemorySnapshotDiffCard.h"
#include "Hivelo/Screens/Offload/OffloadTabFigures.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hivelo {

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// The same formatter used by the other overview cards, so byte figures read alike across tabs.
std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// Goes through milliseconds since the epoch to reach a local QDateTime, then keeps only the time
// in the locale's short format, so history rows show a clock time without a date.
std::string timeOfDay(platform::dates::TimePoint when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat).toStdString();
}

// Picks the English or Turkish title of the mode for the given language.
std::string modeTitle(OffloadMode mode, quil::QuilLanguage language) {
    return screenText(titleEN(mode), titleTR(mode), language);
}

// The mode card: a button without chrome of its own over a filled, bordered panel.
class ModeCardButton final : public QAbstractButton {
public:
    // The panel fills the whole button with no margins; the height-for-width policy lets the grid
    // give taller cells to cards whose summaries wrap onto more lines.
    explicit ModeCardButton(QWidget* panel) {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    // Paints nothing itself, so the panel's fill and border, which sync recolours, are the card's
    // only look.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// MARK: OffloadEngineCard

OffloadEngineCard::OffloadEngineCard(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The slider's single and page steps both equal the configured step, so keys and clicks in the
    // groove move it by one step at a time.
    setAttribute(Qt::WA_TranslucentBackground);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("waveSlider"));
    slider_->setSingleStep(static_cast<int>(kOffloadSliderStepMB));
    slider_->setPageStep(static_cast<int>(kOffloadSliderStepMB));
    connect(slider_, &QSlider::valueChanged, this, &OffloadEngineCard::sliderMoved);

    // Preset chips flow into as many lines as the width needs; each one is kept by its preset
    // value so it survives syncs while that preset stays offered.
    auto* chips = new QWidget;
    chips->setAttribute(Qt::WA_TranslucentBackground);
    chips_ = std::make_unique<KeyedRows<std::int64_t, quil::QuilButton, quil::QuilFlowLayout>>(
        new quil::QuilFlowLayout(6, 6, chips));
    auto* wave = column(8, {buildWaveRow(), chips, slider_, buildCaptionRow()});
    auto* content = column(14, {buildHeader(), buildModeGrid(), wave, buildRunArea()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, content));
    // Binding comes last because sync touches every widget built above; from then on every model
    // change reaches sync.
    bindToModel(model_, this, [this] { sync(); });
}

OffloadEngineCard::~OffloadEngineCard() = default;

// In the keyed rows' order, which follows the presets' order in the limits.
std::vector<quil::QuilButton*> OffloadEngineCard::presetChips() const {
    std::vector<quil::QuilButton*> buttons;
    for (const auto& [gb, chip] : chips_->rows()) buttons.push_back(chip);
    return buttons;
}

// Both return none during a run, when the run controls are hidden behind the banner.
quil::QuilButton* OffloadEngineCard::startButton() const { return runControls_->isHidden() ? nullptr : start_; }
SymbolText* OffloadEngineCard::freeRAMLabel() const { return runControls_->isHidden() ? nullptr : freeRAM_; }
// None before the first run and while no run is active, since the banner is kept and only hidden
// afterwards.
quil::QuilOffloadProgressBanner* OffloadEngineCard::banner() const {
    return banner_ && !banner_->isHidden() ? banner_ : nullptr;
}

void OffloadEngineCard::sync() {
    // One read of the limits for the whole wave section.
    const DynamicLimitsProfile limits = model_.dynamicLimits();
    // The slider's ceiling and the budget on show both come from the same limits, so the chips,
    // slider and caption never disagree within one sync.
    const double ceiling = offloadWaveCeilingMB(limits);
    const double shown = shownOffloadTargetMB(model_.customOffloadTargetMB(), limits);
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    const quil::QuilLanguage language = model_.language();

    title_->setText(model_.text("Active RAM → SSD Swap Offload Engine", "Aktif RAM → SSD Swap Aktarım Motoru"));
    description_->setText(ui::text(
        model_.text("Freezes heavy idle apps and applies a pressure-guarded allocation wave (64 MB steps) that stops "
                    "immediately before Critical pressure, nudging the Linux kernel to move cold pages into "
                    "Compressed RAM & SSD Swap.",
                    "Ağır pasif uygulamaları dondurur ve Kritik basınç sınırından hemen önce otomatik duran 64 "
                    "MB'lık güvenli adımlarla Linux çekirdeğinin soğuk sayfaları Sıkıştırılmış RAM ve SSD Swap'a "
                    "taşımasını sağlar.")));

    // Pairs each card with the mode at the same index of kAllOffloadModes, so the card order
    // matches that list. The selected card shows its accent check, a surface3 fill and a 75 %
    // accent border; the rest hide the check and use surface2 with the subtle border.
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        const OffloadMode mode = kAllOffloadModes[i];
        const bool selected = mode == model_.selectedOffloadMode();
        auto& card = modes_[i];
        card.title->setText(modeTitle(mode, language));
        card.check->setColor(accent);
        setShown(card.check, selected);
        card.summary->setText(ui::text(screenText(summaryEN(mode), summaryTR(mode), language)));
        card.panel->setFill(qcolor(selected ? T::surface3 : T::surface2));
        card.panel->setBorder(selected ? ui::withAlpha(accent, 0.75) : qcolor(T::borderSubtle));
        // Resets the checked state from the model, since a click on a checkable button toggles it
        // locally before the model has answered.
        card.button->setChecked(selected);
    }

    waveLabel_->setText(model_.text("Controlled Wave Budget", "Kontrollü Dalga Hedefi"));
    waveValue_->setText(waveBudgetValueText(shown, limits));
    waveValue_->setColor(accent);
    // Chips are marked before the slider is moved, both against the same shown budget.
    syncChips(shown, limits);
    syncSlider(shown, ceiling, accent);
    const std::string physical = bytes(model_.hardwareProfile().physicalBytes);
    waveCaption_->setText(ui::text(model_.text(
        "Adaptive Max (75% of " + physical + " RAM) · Auto-aborts at Critical pressure",
        "Donanıma Göre Dinamik Maks (" + physical + " RAM %75) · Kritik basınçta anında durur")));
    // The right end of the caption row shows the limits' maximum wave in MB.
    waveCeiling_->setText(DynamicLimitsProfile::formatMB(limits.maxOffloadWaveMB));
    syncRunArea();
}

QWidget* OffloadEngineCard::buildHeader() {
    title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    title_->setElides(true);
    description_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    return column(3, {title_, description_});
}

QWidget* OffloadEngineCard::buildModeGrid() {
    // Mode cards have a minimum column width and equal spacing in both directions.
    auto* grid = AdaptiveGrid::adaptive(kModeMinColumnWidth, kModeSpacing, kModeSpacing, Qt::AlignTop);
    grid->setObjectName(QStringLiteral("modeGrid"));
    // Three cards share the row whatever number of columns would fit, so the cards hold their
    // width when a scroll bar comes or goes with the first run.
    grid->setFillsWidth(true);
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        const OffloadMode mode = kAllOffloadModes[i];
        auto& card = modes_[i];
        card.title = new SymbolText({}, {}, ui::font(QuilTextStyle::subheadline, QuilFontWeight::bold), qcolor(T::textPrimary));
        card.title->setElides(true);
        // The check symbol has no colour yet; sync paints it in the palette's accent.
        card.check = new SymbolText("checkmark.circle.fill", {}, ui::font(QuilTextStyle::subheadline), QColor());
        card.summary = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        card.panel = new FilledPanel(column(5, {row(6, {card.title, nullptr, card.check}), card.summary}),
                                     qcolor(T::surface2), 10, 12, 12);
        auto* button = new ModeCardButton(card.panel);
        button->setCheckable(true);
        // Each card is named after the mode's raw value, so it can be found by name.
        button->setObjectName(QString::fromStdString("mode-" + rawValue(mode)));
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            // The mode first, then its default budget from the one reading of the limits.
            const DynamicLimitsProfile limits = model_.dynamicLimits();
            model_.setSelectedOffloadMode(mode);
            // Choosing a mode always resets the budget to that mode's default, so a budget set for
            // one mode is not carried over to another.
            model_.setCustomOffloadTargetMB(static_cast<double>(limits.defaultOffloadMB(mode)));
        });
        card.button = button;
        modeCards_.push_back(button);
        grid->addCell(button);
    }
    return grid;
}

QWidget* OffloadEngineCard::buildWaveRow() {
    waveLabel_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
    waveLabel_->setElides(true);
    // The value's colour is left unset here and set to the accent on each sync.
    waveValue_ = new SymbolText({}, {}, ui::font(12.5, QuilFontWeight::bold, QuilFontDesign::monospaced), QColor());
    waveValue_->setObjectName(QStringLiteral("waveValue"));
    return row(8, {waveLabel_, nullptr, waveValue_});
}

void OffloadEngineCard::syncChips(double shownMB, const DynamicLimitsProfile& limits) {
    // Keys are the preset values themselves; a chip is built for a new preset, and the update
    // callback is empty because a chip's label depends only on its preset.
    chips_->sync(
        limits.offloadPresetsGB, [](std::int64_t preset) { return preset; },
        [this](std::int64_t preset) {
            auto* chip = glassButton(DynamicLimitsProfile::formatGB(preset), {}, false,
                                     ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
            connect(chip, &QAbstractButton::clicked, this, [this, preset] {
                // Reads the limits again at click time, not the ones captured at build time, so
                // the target follows the limits current when the chip is pressed.
                model_.setCustomOffloadTargetMB(presetChipTargetMB(preset, model_.dynamicLimits()));
            });
            return chip;
        },
        [](quil::QuilButton*, std::int64_t) {});
    // The active chip is the one isPresetChipActive matches against the shown budget, so moving
    // the slider to a preset's value lights that chip as well.
    for (const auto& [preset, chip] : chips_->rows())
        setGlassButtonActive(chip, isPresetChipActive(preset, limits, shownMB));
}

void OffloadEngineCard::syncSlider(double shownMB, double ceilingMB, QColor accent) {
    // Signals are blocked so setting the range and value here does not call sliderMoved and write
    // the model back during a sync.
    const QSignalBlocker block(slider_);
    // The range starts at one step, not zero, and ends at the ceiling rounded to whole MB.
    slider_->setRange(static_cast<int>(kOffloadSliderStepMB), static_cast<int>(std::lround(ceilingMB)));
    // The shown target is rounded to MB and clamped into what an int holds; the slider then clamps
    // it again into its own range.
    slider_->setValue(static_cast<int>(std::clamp<std::int64_t>(roundedMB(shownMB), 0, 1 << 30)));
    // The style sheet is rebuilt only when the accent changes, since every setStyleSheet restyles
    // the slider even when the text is the same.
    if (sliderAccent_ == accent) return;
    sliderAccent_ = accent;
    slider_->setStyleSheet(QStringLiteral(
                               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                               "border-radius: 7px; background: #F2F4F8; }")
                               .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name()));
}

// Runs on every value change from the user, including each step of a drag.
void OffloadEngineCard::sliderMoved(int value) {
    const double ceiling = offloadWaveCeilingMB(model_.dynamicLimits());
    const double target = snappedSliderTargetMB(value, ceiling);
    // If the snapped target differs from where the handle sits, the handle is moved to it with
    // signals blocked so the correction does not call this method again.
    if (slider_->value() != static_cast<int>(target)) {
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(target));
    }
    // Writes the model only when the snapped target changes, so dragging within one snap step
    // publishes nothing.
    if (target != model_.customOffloadTargetMB()) model_.setCustomOffloadTargetMB(target);
}

QWidget* OffloadEngineCard::buildCaptionRow() {
    const QFont font = ui::font(QuilTextStyle::caption2);
    const QColor muted = qcolor(T::textMuted);
    // The low end of the caption row is a fixed label; the centre caption and the ceiling are
    // filled in by sync.
    auto* low = new SymbolText({}, "512 MB", font, muted);
    waveCaption_ = wrappingText({}, font, muted);
    waveCaption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The centre caption expands, takes the width between the two ends, and wraps there.
    waveCaption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    waveCaption_->setObjectName(QStringLiteral("waveCaption"));
    waveCeiling_ = new SymbolText({}, {}, font, muted);
    return row(4, {low, waveCaption_, waveCeiling_}, Qt::AlignTop);
}

QWidget* OffloadEngineCard::buildRunArea() {
    start_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    start_->setSymbolName("bolt.shield.fill");
    start_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    start_->setObjectName(QStringLiteral("startOffload"));
    // The start button passes the selected mode and the budget as offloadStartTargetMB derives it
    // from the custom target and current limits.
    connect(start_, &QAbstractButton::clicked, this, [this] {
        // The budget the tab shows, never more than the wave ceiling.
        model_.runOffload(model_.selectedOffloadMode(),
                          offloadStartTargetMB(model_.customOffloadTargetMB(), model_.dynamicLimits()));
    });
    freeRAM_ = new SymbolText("memorychip", {}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    freeRAM_->setObjectName(QStringLiteral("freeRAM"));
    runControls_ = new QWidget;
    runControls_->setAttribute(Qt::WA_TranslucentBackground);
    // A flow layout, so when the card is too narrow the free-RAM label moves onto a line below the
    // button instead of squeezing it.
    auto* flow = new quil::QuilFlowLayout(12, 8, runControls_);
    flow->addWidget(start_);
    // Centred on the button's height when they share a line.
    freeRAMBox_ = new QWidget;
    freeRAMBox_->setAttribute(Qt::WA_TranslucentBackground);
    auto* labelLayout = new QVBoxLayout(freeRAMBox_);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(freeRAM_, 0, Qt::AlignVCenter);
    flow->addWidget(freeRAMBox_);

    // The banner joins the run controls here when the first wave runs.
    runArea_ = new QWidget;
    runArea_->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(runArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(runControls_);
    return runArea_;
}

void OffloadEngineCard::syncRunArea() {
    start_->setText(ui::text(model_.text("Run Safe Swap Offload Now", "Güvenli Swap Aktarımını Başlat")));
    const std::string free = bytes(model_.snapshot().freeBytes);
    freeRAM_->setText(model_.text("Current Free RAM: " + free, "Mevcut Boş RAM: " + free));
    // The box takes the label's width and the taller of label and button, so the vertically
    // centred label sits level with the button's middle on a shared line.
    const QSize labelSize(freeRAM_->sizeHint().width(),
                          std::max(freeRAM_->sizeHint().height(), start_->sizeHint().height()));
    // Resizes only when the wanted size differs, so a sync with the same text does not trigger
    // another layout pass.
    if (freeRAMBox_->size() != labelSize || freeRAMBox_->minimumSize() != labelSize) freeRAMBox_->setFixedSize(labelSize);

    const auto& progress = model_.activeOffloadBanner();
    // A run counts as active only while the model both reports a banner and says it is offloading;
    // a banner left after a run is over does not count.
    const bool running = progress && model_.isOffloading();
    if (running) {
        // Built once, on the first active run, with the progress, language and a cancel callback
        // that asks the model to cancel; it then stays in the run area and is only shown or
        // hidden.
        if (!banner_) {
            banner_ = new quil::QuilOffloadProgressBanner(*progress, model_.language(), false,
                                                          [this] { model_.cancelOffload(); }, nullptr);
            runArea_->layout()->addWidget(banner_);
        }
        // Progress and language are pushed only when they differ from what the banner already
        // shows.
        if (banner_->progress() != *progress) banner_->setProgress(*progress);
        if (banner_->language() != model_.language()) banner_->setLanguage(model_.language());
    }
    // During a run the banner replaces the start button and free-RAM label, so a second run cannot
    // be started from this card while one is active.
    if (banner_) setShown(banner_, running);
    setShown(runControls_, !running);
}

// MARK: LatestOffloadResultCard

LatestOffloadResultCard::LatestOffloadResultCard(StudioScreenModel& model, QWidget* parent)
    : ModelCard(model, 16, 14, parent) {
    // Both headings are built alike: one stands alone, the other shares a row with the
    // pressure-guard badge, and refresh shows exactly one of them.
    const auto heading = [] {
        auto* title = new SymbolText("checkmark.seal.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                                     qcolor(T::success));
        title->setElides(true);
        return title;
    };
    title_ = heading();
    guardedTitle_ = heading();
    badge_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::warning),
                              ui::withAlpha(qcolor(T::warning), 0.22), 8, 3);
    badge_->setObjectName(QStringLiteral("pressureGuardBadge"));
    titleRow_ = new RowOrColumn(guardedTitle_, badge_, 10 + 8 + 10, 8);

    auto* grid = AdaptiveGrid::adaptive(kBoxMinColumnWidth, kBoxSpacing, kBoxSpacing, Qt::AlignTop);
    // Each box stores its title widget into the matching slot of titles_ through the reference,
    // and deltaMetricBox appends its figure and line, so the three lists share indices.
    for (auto*& title : titles_) grid->addCell(deltaMetricBox(title));
    setContent(column(12, {title_, titleRow_, grid}));
}

// One colour per box, in the boxes' order.
std::vector<QColor> LatestOffloadResultCard::figureColors() const {
    std::vector<QColor> colors;
    for (auto* figure : figures_) colors.push_back(figure->color());
    return colors;
}

// The badge counts as present only while its row is shown, that is, when the newest run was
// stopped early by the pressure guard.
CapsuleBadge* LatestOffloadResultCard::pressureGuardBadge() const { return titleRow_->isHidden() ? nullptr : badge_; }

// A surface2 panel holding a caption title, a large monospaced figure whose colour refresh sets,
// and a muted line of before and after values.
QWidget* LatestOffloadResultCard::deltaMetricBox(SymbolText*& title) {
    title = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    title->setElides(true);
    auto* figure = new SymbolText({}, {}, ui::font(16, QuilFontWeight::bold, QuilFontDesign::monospaced), QColor());
    figure->setObjectName(QStringLiteral("deltaFigure"));
    auto* line = new SymbolText({}, {}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                qcolor(T::textMuted));
    line->setElides(true);
    figures_.push_back(figure);
    lines_.push_back(line);
    return new FilledPanel(column(4, {title, figure, line}), qcolor(T::surface2), 9, 10, 10);
}

void LatestOffloadResultCard::refresh() {
    const auto& history = model().offloadHistory();
    // The tab hides the card without a run; it keeps showing the last one meanwhile.
    if (history.empty()) return;
    // The front of the history is the newest run, the same one the history card lists first.
    const OffloadResult& r = history.front();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));

    const std::string title = model().text("Latest Measured Before → After Delta", "Son Ölçülen Önce → Sonra Farkı");
    title_->setText(title);
    guardedTitle_->setText(title);
    badge_->setText(model().text("Pressure Guard Triggered (Safe)", "Basınç Koruması Devreye Girdi (Güvenli)"));
    // Exactly one heading is visible: the plain one, or the one beside the badge when the pressure
    // guard stopped the run.
    setShown(title_, !r.stoppedEarlyByPressureGuard);
    setShown(titleRow_, r.stoppedEarlyByPressureGuard);

    // Every box's lower line reads as before → after in formatted bytes.
    const auto arrow = [](std::int64_t before, std::int64_t after) { return bytes(before) + " → " + bytes(after); };
    // Positive when the run freed memory; with 2 GB free before and 3.5 GB after the figure reads
    // as a signed 1.5 GB and freeRAMDeltaColor colours it from that sign and size.
    const std::int64_t freeDelta = r.afterFreeBytes - r.beforeFreeBytes;
    const struct {
        std::string title, figure, line;
        QColor color;
    } boxes[] = {
        {model().text("Physical Free RAM", "Fiziksel Boş RAM"), RAMStudioViewModel::signedBytes(freeDelta),
         arrow(r.beforeFreeBytes, r.afterFreeBytes), qcolor(freeRAMDeltaColor(freeDelta))},
        {model().text("Compressed RAM", "Sıkıştırılmış RAM"),
         RAMStudioViewModel::signedBytes(r.afterCompressedBytes - r.beforeCompressedBytes),
         arrow(r.beforeCompressedBytes, r.afterCompressedBytes), qcolor(RAMColorSemantics::compressedColor)},
        {model().text("SSD Swap Delta", "SSD Swap Değişimi"),
         RAMStudioViewModel::signedBytes(r.afterSwapUsedBytes - r.beforeSwapUsedBytes),
         arrow(r.beforeSwapUsedBytes, r.afterSwapUsedBytes), qcolor(RAMColorSemantics::swapColor)},
        {model().text("Frozen Apps", "Dondurulan"), std::to_string(r.frozenAppNames.size()),
         frozenAppsLine(r.frozenAppNames), accent},
    };
    // Assumes the same number of boxes and title widgets; the four entries above are written in
    // the order the constructor built them.
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        titles_[i]->setText(boxes[i].title);
        figures_[i]->setText(boxes[i].figure);
        figures_[i]->setColor(boxes[i].color);
        lines_[i]->setText(boxes[i].line);
    }
}

// MARK: OffloadHistoryRow

OffloadHistoryRow::OffloadHistoryRow(const OffloadResult& result, quil::QuilLanguage language, QWidget* parent)
    : SelfArrangingWidget(parent) {
    // The height-for-width policy lets the list give a row two lines when its figures have to move
    // under the first line.
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Children are parented directly to the row with no layout; arrange places each one by hand.
    time_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted), this);
    mode_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary), this);
    mode_->setElides(true);
    // The RAM figure's colour follows the delta and is set per result; the swap and compressed
    // figures keep their fixed colours.
    figures_ = {
        new SymbolText({}, {}, ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), QColor(), this),
        new SymbolText({}, {}, ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced),
                       qcolor(RAMColorSemantics::swapColor), this),
        new SymbolText({}, {}, ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced),
                       qcolor(RAMColorSemantics::compressedColor), this),
    };
    duration_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted), this);
    setResult(result, language);
}

// Every text is set from the result, so a row kept for the same run id picks up the current
// language on each refresh.
void OffloadHistoryRow::setResult(const OffloadResult& result, quil::QuilLanguage language) {
    // Named after the run's id, so a row can be found for a given run.
    setObjectName(QString::fromStdString("historyRow-" + result.id));
    time_->setText(timeOfDay(result.timestamp));
    mode_->setText(modeTitle(result.mode, language));
    const std::int64_t freeDelta = result.afterFreeBytes - result.beforeFreeBytes;
    figures_[0]->setText("RAM " + RAMStudioViewModel::signedBytes(freeDelta));
    figures_[0]->setColor(qcolor(freeRAMDeltaColor(freeDelta)));
    figures_[1]->setText("Swap " + RAMStudioViewModel::signedBytes(result.afterSwapUsedBytes - result.beforeSwapUsedBytes));
    figures_[2]->setText("Comp " +
                         RAMStudioViewModel::signedBytes(result.afterCompressedBytes - result.beforeCompressedBytes));
    duration_->setText(offloadDurationText(result.durationSeconds));
}

std::vector<QColor> OffloadHistoryRow::figureColors() const {
    std::vector<QColor> colors;
    for (auto* figure : figures_) colors.push_back(figure->color());
    return colors;
}

// Column by column, the wider of the two sets, so repeated calls over all rows end with each
// column's widest.
OffloadHistoryColumns OffloadHistoryColumns::widest(const OffloadHistoryColumns& other) const {
    return {std::max(ram, other.ram), std::max(swap, other.swap), std::max(comp, other.comp),
            std::max(duration, other.duration)};
}

// Each figure column is at least its minimum width; the duration column is simply as wide as its
// text.
OffloadHistoryColumns OffloadHistoryRow::ownColumns() const {
    return {std::max<double>(kRAMMinWidth, figures_[0]->sizeHint().width()),
            std::max<double>(kSwapMinWidth, figures_[1]->sizeHint().width()),
            std::max<double>(kCompMinWidth, figures_[2]->sizeHint().width()),
            static_cast<double>(duration_->sizeHint().width())};
}

// Ignores an unchanged set so a refresh without new widths does not relayout every row; otherwise
// it asks for new geometry, since the height for a width can change, and places the children now.
void OffloadHistoryRow::setSharedColumns(const OffloadHistoryColumns& columns) {
    if (columns == shared_) return;
    shared_ = columns;
    updateGeometry();
    arrange();
}

// Combines the shared widths with this row's own, so the row never gives a column less than its
// own text needs even before a shared set arrives.
OffloadHistoryColumns OffloadHistoryRow::columns() const { return ownColumns().widest(shared_); }

// Six items in one line: time, mode, the three figures and the duration, with five gaps between
// them and 4 extra pixels before the duration.
double OffloadHistoryRow::wideWidth(double modeSlot) const {
    const OffloadHistoryColumns c = columns();
    return kTimeWidth + modeSlot + c.ram + c.swap + c.comp + 4 + c.duration + 5 * kSpacing;
}

// The row is laid out on one line only if it fits with the narrowest mode slot.
bool OffloadHistoryRow::fitsWide(int width) const { return wideWidth(kModeMinWidth) <= width; }

// Hands spare width to the mode slot within its limits; a row 40 px wider than it needs at the
// narrowest slot gets a slot 40 px wider, up to kModeMaxWidth.
double OffloadHistoryRow::modeSlot(int width) const {
    return std::clamp(kModeMinWidth + (width - wideWidth(kModeMinWidth)), kModeMinWidth, kModeMaxWidth);
}

namespace {

std::vector<QSizeF> sizesOf(const std::vector<SymbolText*>& items) {
    std::vector<QSizeF> sizes;
    for (auto* item : items) sizes.emplace_back(item->sizeHint());
    return sizes;
}

int lineHeight(std::initializer_list<QWidget*> items) {
    int h = 0;
    for (auto* item : items) h = std::max(h, item->sizeHint().height());
    return h;
}

}  // namespace

// One line: the tallest item plus 5 px above and below. Two lines: 5 px, the time, mode and
// duration line, 4 px, the figures flowed at this width, then 5 px; arrange uses the same offsets.
int OffloadHistoryRow::heightForWidth(int width) const {
    const int first = lineHeight({time_, mode_, duration_});
    if (fitsWide(width)) return std::max(first, lineHeight({figures_[0], figures_[1], figures_[2]})) + 10;
    const QSizeF flow = quil::QuilFlowLayout::measure(sizesOf(figures_), width, 12, 4);
    return 5 + first + 4 + static_cast<int>(std::ceil(flow.height())) + 5;
}

// Prefers the one-line layout with the widest mode slot.
QSize OffloadHistoryRow::sizeHint() const {
    const int w = static_cast<int>(std::ceil(wideWidth(kModeMaxWidth)));
    return {w, heightForWidth(w)};
}

// The smallest width still holding the first line with the mode at its minimum, or the widest
// figure when that is wider, since in the two-line layout each figure can take a line of its own.
QSize OffloadHistoryRow::minimumSizeHint() const {
    const int w = time_->sizeHint().width() + 8 + mode_->minimumSizeHint().width() + 8 + duration_->sizeHint().width();
    int widest = w;
    for (auto* f : figures_) widest = std::max(widest, f->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

void OffloadHistoryRow::arrange() {
    const int w = width();
    wide_ = fitsWide(w);
    // Sets an item's width but keeps its preferred height, centring it vertically in a line of the
    // given height.
    const auto place = [](QWidget* item, double x, double y, double width, double lineH) {
        const QSize s = item->sizeHint();
        item->setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y + (lineH - s.height()) / 2)),
                          static_cast<int>(std::lround(width)), s.height());
    };
    if (wide_) {
        const double lineH = height() - 10;
        // The slots depend on the width and the shared columns only, never on this row's title,
        // so the figures of every row stand in columns.
        const double slot = modeSlot(w);
        const OffloadHistoryColumns c = columns();
        double x = 0;
        // The time is cut to its fixed slot; the mode gets at most its slot and elides beyond
        // that.
        place(time_, x, 5, std::min<double>(kTimeWidth, time_->sizeHint().width()), lineH);
        x += kTimeWidth + kSpacing;
        place(mode_, x, 5, std::min<double>(slot, mode_->sizeHint().width()), lineH);
        x += slot + kSpacing;
        const double slots[] = {c.ram, c.swap, c.comp};
        // Each figure keeps its own width, but the next one starts after the shared column's
        // width, so the figure columns stay aligned across rows of different widths.
        for (int i = 0; i < 3; ++i) {
            place(figures_[i], x, 5, figures_[i]->sizeHint().width(), lineH);
            x += slots[i] + kSpacing;
        }
        // The duration is right-aligned to the row's edge, not placed after the figures.
        place(duration_, w - duration_->sizeHint().width(), 5, duration_->sizeHint().width(), lineH);
        return;
    }
    const double first = lineHeight({time_, mode_, duration_});
    place(time_, 0, 5, time_->sizeHint().width(), first);
    const double modeX = time_->sizeHint().width() + kSpacing;
    // In two lines the mode gets what remains between time and duration, never less than zero, and
    // never more than its own preferred width.
    const double modeRoom = w - modeX - kSpacing - duration_->sizeHint().width();
    place(mode_, modeX, 5, std::max(0.0, std::min<double>(modeRoom, mode_->sizeHint().width())), first);
    place(duration_, w - duration_->sizeHint().width(), 5, duration_->sizeHint().width(), first);
    const auto sizes = sizesOf(figures_);
    const double top = 5 + first + 4;
    // The figures flow from the left under the first line with the same spacing heightForWidth
    // measured, so they fill exactly the height that was asked for.
    const auto points = quil::QuilFlowLayout::place(QRectF(0, top, w, height() - top), sizes, 12, 4);
    for (std::size_t i = 0; i < figures_.size(); ++i)
        figures_[i]->setGeometry(QRectF(points[i], sizes[i]).toAlignedRect());
}

// MARK: OffloadHistoryCard

namespace {

// A one-pixel line in white at 6 % opacity that spans the width.
class SeparatorLine final : public QWidget {
public:
    SeparatorLine() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), qcolor(quil::QuilColor::white(0.06)));
    }
};

}  // namespace

// A run's row with the separator below it, kept by the run's id.
class OffloadHistoryEntry final : public QWidget {
public:
    // The separator comes with each entry, so removing a run's entry also removes its line.
    OffloadHistoryEntry(const OffloadResult& result, quil::QuilLanguage language)
        : row_(new OffloadHistoryRow(result, language)) {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(row_);
        layout->addWidget(new SeparatorLine);
    }
    OffloadHistoryRow* row() const { return row_; }

private:
    OffloadHistoryRow* row_;
};

OffloadHistoryCard::OffloadHistoryCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    title_ = new SymbolText("clock.arrow.circlepath", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                            qcolor(T::textPrimary));
    title_->setElides(true);
    count_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("runCount"));
    empty_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    empty_->setContentsMargins(0, 10, 0, 10);
    empty_->setObjectName(QStringLiteral("emptyHistory"));
    // A column with no spacing, since each entry already ends with its separator.
    list_ = column(0, {});
    // Entries are kept by run id and placed in the list column's box layout.
    rows_ = std::make_unique<KeyedRows<std::string, OffloadHistoryEntry>>(static_cast<QBoxLayout*>(list_->layout()));
    setContent(column(8, {row(8, {title_, nullptr, count_}), empty_, list_}));
}

OffloadHistoryCard::~OffloadHistoryCard() = default;

// In list order, newest first.
std::vector<OffloadHistoryRow*> OffloadHistoryCard::rows() const {
    std::vector<OffloadHistoryRow*> rows;
    for (const auto& [id, entry] : rows_->rows()) rows.push_back(entry->row());
    return rows;
}

// None while the list has runs and the hint is hidden.
QWidget* OffloadHistoryCard::emptyText() const { return empty_->isHidden() ? nullptr : empty_; }

void OffloadHistoryCard::refresh() {
    const auto& history = model().offloadHistory();
    const quil::QuilLanguage language = model().language();
    title_->setText(model().text("Offload Measurement History", "Aktarım Ölçüm Geçmişi"));
    // Counts every run in the history, even those beyond the ones listed.
    count_->setText(offloadRunCountText(history.size()));
    empty_->setText(ui::text(model().text("No offload passes yet. Run your first test above to see real measured "
                                          "RAM, Compression, and Swap deltas.",
                                          "Henüz bir aktarım yapılmadı. Gerçek RAM, Sıkıştırma ve Swap değişimini "
                                          "görmek için yukarıdan ilk deneyi başlatın.")));
    setShown(empty_, history.empty());
    setShown(list_, !history.empty());
    // Only the first kVisibleRuns entries, the newest, become rows; older ones drop out of the
    // list while still counted above.
    const std::vector<OffloadResult> newest(history.begin(),
                                            history.begin() + static_cast<std::ptrdiff_t>(std::min(history.size(), kVisibleRuns)));
    // An entry is built for a run id not yet listed and updated for one already listed, so
    // existing rows are reused across refreshes.
    rows_->sync(
        newest, [](const OffloadResult& r) { return r.id; },
        [language](const OffloadResult& r) { return new OffloadHistoryEntry(r, language); },
        [language](OffloadHistoryEntry* entry, const OffloadResult& r) { entry->row()->setResult(r, language); });
    // Two passes: the widest of every listed row's own columns is found first, then handed to each
    // row, so all figures line up across the list.
    OffloadHistoryColumns shared;
    const std::vector<OffloadHistoryRow*> shown = rows();
    for (auto* row : shown) shared = shared.widest(row->ownColumns());
    for (auto* row : shown) row->setSharedColumns(shared);
}

// MARK: ActiveOffloadView

ActiveOffloadView::ActiveOffloadView(StudioScreenModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    // The cards stack in a column with fixed inset and spacing inside this scroll area.
    QVBoxLayout* layout = setUpTabColumn(this, column_, kInset, kSpacing);
    engine_ = new OffloadEngineCard(model_);
    latest_ = new LatestOffloadResultCard(model_);
    history_ = new OffloadHistoryCard(model_);
    for (QWidget* item : std::initializer_list<QWidget*>{engine_, latest_, history_}) layout->addWidget(item);
    // The stretch after the cards keeps them at the top when they are shorter than the view.
    layout->addStretch(1);
    quil::ui::setScrolledContent(this, column_);
    // The result card is hidden until the first run exists, since its refresh leaves the widgets
    // empty without a run.
    bindToModel(model_, this, [this] { setShown(latest_, !model_.offloadHistory().empty()); });
}

}  // namespace hivelo

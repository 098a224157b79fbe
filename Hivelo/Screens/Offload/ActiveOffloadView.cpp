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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hivelo {

// A place in a column whose one widget is replaced when the model changes. The old widget goes on
// the next turn of the event loop, so a button may replace itself from its own click.
class OffloadSlot final : public QWidget {
public:
    OffloadSlot() {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    void set(QWidget* widget) {
        if (child_) {
            layout()->removeWidget(child_);
            child_->hide();
            child_->deleteLater();
        }
        child_ = widget;
        if (child_) layout()->addWidget(child_);
        updateGeometry();
    }
    QWidget* child() const { return child_; }

private:
    QWidget* child_ = nullptr;
};

namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

std::string timeOfDay(platform::dates::TimePoint when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat).toStdString();
}

std::string modeTitle(OffloadMode mode, quil::QuilLanguage language) {
    return screenText(titleEN(mode), titleTR(mode), language);
}

// The mode card: a button without chrome of its own over a filled, bordered panel.
class ModeCardButton final : public QAbstractButton {
public:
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
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// MARK: OffloadEngineCard

OffloadEngineCard::OffloadEngineCard(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    headerSlot_ = new OffloadSlot;
    modesSlot_ = new OffloadSlot;
    waveRowSlot_ = new OffloadSlot;
    chipsSlot_ = new OffloadSlot;
    captionSlot_ = new OffloadSlot;
    runSlot_ = new OffloadSlot;
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("waveSlider"));
    slider_->setSingleStep(static_cast<int>(kOffloadSliderStepMB));
    slider_->setPageStep(static_cast<int>(kOffloadSliderStepMB));
    connect(slider_, &QSlider::valueChanged, this, &OffloadEngineCard::sliderMoved);

    auto* wave = column(8, {waveRowSlot_, chipsSlot_, slider_, captionSlot_});
    auto* content = column(14, {headerSlot_, modesSlot_, wave, runSlot_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, content));
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); }); });
    sync();
}

void OffloadEngineCard::sync() {
    syncPending_ = false;
    // One read of the limits for the whole wave section.
    const DynamicLimitsProfile limits = model_.dynamicLimits();
    const double ceiling = offloadWaveCeilingMB(limits);
    const double shown = shownOffloadTargetMB(model_.customOffloadTargetMB(), limits);
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));

    headerSlot_->set(header());
    modesSlot_->set(modeGrid());
    waveRowSlot_->set(waveRow(shown, limits, accent));
    chipsSlot_->set(chipFlow(shown, limits));
    syncSlider(shown, ceiling, accent);
    captionSlot_->set(captionRow(limits));

    const auto& progress = model_.activeOffloadBanner();
    if (progress && model_.isOffloading()) {
        start_ = nullptr;
        freeRAM_ = nullptr;
        if (banner_) {
            banner_->setProgress(*progress);
            banner_->setLanguage(model_.language());
        } else {
            banner_ = new quil::QuilOffloadProgressBanner(*progress, model_.language(), false,
                                                          [this] { model_.cancelOffload(); }, nullptr);
            runSlot_->set(banner_);
        }
    } else {
        banner_ = nullptr;
        runSlot_->set(runControls());
    }
}

QWidget* OffloadEngineCard::header() {
    auto* title = new SymbolText({}, model_.text("Active RAM → SSD Swap Offload Engine", "Aktif RAM → SSD Swap Aktarım Motoru"),
                                 ui::font(QuilTextStyle::headline), qcolor(T::textPrimary));
    title->setElides(true);
    auto* description = wrappingText(
        model_.text("Freezes heavy idle apps and applies a pressure-guarded allocation wave (64 MB steps) that stops "
                    "immediately before Critical pressure, nudging the Linux kernel to move cold pages into "
                    "Compressed RAM & SSD Swap.",
                    "Ağır pasif uygulamaları dondurur ve Kritik basınç sınırından hemen önce otomatik duran 64 "
                    "MB'lık güvenli adımlarla Linux çekirdeğinin soğuk sayfaları Sıkıştırılmış RAM ve SSD Swap'a "
                    "taşımasını sağlar."),
        ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    return column(3, {title, description});
}

QWidget* OffloadEngineCard::modeGrid() {
    modeCards_.clear();
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    auto* grid = AdaptiveGrid::adaptive(kModeMinColumnWidth, kModeSpacing, kModeSpacing, Qt::AlignTop);
    grid->setObjectName(QStringLiteral("modeGrid"));
    for (OffloadMode mode : kAllOffloadModes) grid->addCell(modeCard(mode, mode == model_.selectedOffloadMode(), accent));
    return grid;
}

QWidget* OffloadEngineCard::modeCard(OffloadMode mode, bool selected, QColor accent) {
    const quil::QuilLanguage language = model_.language();
    auto* title = new SymbolText({}, modeTitle(mode, language), ui::font(QuilTextStyle::subheadline, QuilFontWeight::bold),
                                 qcolor(T::textPrimary));
    title->setElides(true);
    QWidget* check = nullptr;
    if (selected) check = new SymbolText("checkmark.circle.fill", {}, ui::font(QuilTextStyle::subheadline), accent);
    auto* summary = wrappingText(screenText(summaryEN(mode), summaryTR(mode), language),
                                 ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    auto* panel = new FilledPanel(column(5, {row(6, {title, nullptr, check}), summary}),
                                  qcolor(selected ? T::surface3 : T::surface2), 10, 12, 12);
    panel->setBorder(selected ? ui::withAlpha(accent, 0.75) : qcolor(T::borderSubtle));
    auto* button = new ModeCardButton(panel);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setObjectName(QString::fromStdString("mode-" + rawValue(mode)));
    connect(button, &QAbstractButton::clicked, this, [this, mode] {
        // The mode first, then its default budget from the one reading of the limits.
        const DynamicLimitsProfile limits = model_.dynamicLimits();
        model_.setSelectedOffloadMode(mode);
        model_.setCustomOffloadTargetMB(static_cast<double>(limits.defaultOffloadMB(mode)));
    });
    modeCards_.push_back(button);
    return button;
}

QWidget* OffloadEngineCard::waveRow(double shownMB, const DynamicLimitsProfile& limits, QColor accent) {
    auto* label = new SymbolText({}, model_.text("Controlled Wave Budget", "Kontrollü Dalga Hedefi"),
                                 ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textSecondary));
    label->setElides(true);
    waveValue_ = new SymbolText({}, waveBudgetValueText(shownMB, limits),
                                ui::font(12.5, QuilFontWeight::bold, QuilFontDesign::monospaced), accent);
    waveValue_->setObjectName(QStringLiteral("waveValue"));
    return row(8, {label, nullptr, waveValue_});
}

QWidget* OffloadEngineCard::chipFlow(double shownMB, const DynamicLimitsProfile& limits) {
    chips_.clear();
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* flow = new quil::QuilFlowLayout(6, 6, host);
    for (std::int64_t preset : limits.offloadPresetsGB) {
        auto* chip = glassButton(DynamicLimitsProfile::formatGB(preset), {}, isPresetChipActive(preset, limits, shownMB),
                                 ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
        connect(chip, &QAbstractButton::clicked, this, [this, preset] {
            model_.setCustomOffloadTargetMB(presetChipTargetMB(preset, model_.dynamicLimits()));
        });
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    return host;
}

void OffloadEngineCard::syncSlider(double shownMB, double ceilingMB, QColor accent) {
    const QSignalBlocker block(slider_);
    slider_->setRange(static_cast<int>(kOffloadSliderStepMB), static_cast<int>(std::lround(ceilingMB)));
    slider_->setValue(static_cast<int>(std::clamp<std::int64_t>(roundedMB(shownMB), 0, 1 << 30)));
    slider_->setStyleSheet(QStringLiteral(
                               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                               "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; "
                               "border-radius: 7px; background: #F2F4F8; }")
                               .arg(qcolor(T::surface3).name(QColor::HexArgb), accent.name()));
}

void OffloadEngineCard::sliderMoved(int value) {
    const double ceiling = offloadWaveCeilingMB(model_.dynamicLimits());
    const double target = snappedSliderTargetMB(value, ceiling);
    if (slider_->value() != static_cast<int>(target)) {
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(target));
    }
    if (target != model_.customOffloadTargetMB()) model_.setCustomOffloadTargetMB(target);
}

QWidget* OffloadEngineCard::captionRow(const DynamicLimitsProfile& limits) {
    const QFont font = ui::font(QuilTextStyle::caption2);
    const QColor muted = qcolor(T::textMuted);
    auto* low = new SymbolText({}, "512 MB", font, muted);
    const std::string physical = bytes(model_.hardwareProfile().physicalBytes);
    auto* middle = wrappingText(model_.text("Adaptive Max (75% of " + physical + " RAM) · Auto-aborts at Critical pressure",
                                            "Donanıma Göre Dinamik Maks (" + physical +
                                                " RAM %75) · Kritik basınçta anında durur"),
                                font, muted);
    middle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    middle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    middle->setObjectName(QStringLiteral("waveCaption"));
    auto* high = new SymbolText({}, DynamicLimitsProfile::formatMB(limits.maxOffloadWaveMB), font, muted);
    return row(4, {low, middle, high}, Qt::AlignTop);
}

QWidget* OffloadEngineCard::runControls() {
    start_ = new quil::QuilButton(ui::text(model_.text("Run Safe Swap Offload Now", "Güvenli Swap Aktarımını Başlat")),
                                  quil::QuilPrimaryButtonStyle{});
    start_->setSymbolName("bolt.shield.fill");
    start_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    start_->setObjectName(QStringLiteral("startOffload"));
    connect(start_, &QAbstractButton::clicked, this, [this] {
        // The budget the tab shows, never more than the wave ceiling.
        model_.runOffload(model_.selectedOffloadMode(),
                          offloadStartTargetMB(model_.customOffloadTargetMB(), model_.dynamicLimits()));
    });
    const std::string free = bytes(model_.snapshot().freeBytes);
    freeRAM_ = new SymbolText("memorychip", model_.text("Current Free RAM: " + free, "Mevcut Boş RAM: " + free),
                              ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    freeRAM_->setObjectName(QStringLiteral("freeRAM"));
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* flow = new quil::QuilFlowLayout(12, 8, host);
    flow->addWidget(start_);
    // Centred on the button's height when they share a line.
    auto* label = new QWidget;
    label->setAttribute(Qt::WA_TranslucentBackground);
    auto* labelLayout = new QVBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    labelLayout->addWidget(freeRAM_, 0, Qt::AlignVCenter);
    label->setFixedSize(freeRAM_->sizeHint().width(), std::max(freeRAM_->sizeHint().height(), start_->sizeHint().height()));
    flow->addWidget(label);
    return host;
}

// MARK: LatestOffloadResultCard

LatestOffloadResultCard::LatestOffloadResultCard(StudioScreenModel& model, QWidget* parent)
    : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* LatestOffloadResultCard::deltaMetricBox(const std::string& title, const std::string& delta,
                                                 const std::string& sub, QColor color) {
    auto* t = new SymbolText({}, title, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    t->setElides(true);
    auto* figure = new SymbolText({}, delta, ui::font(16, QuilFontWeight::bold, QuilFontDesign::monospaced), color);
    figure->setObjectName(QStringLiteral("deltaFigure"));
    auto* line = new SymbolText({}, sub, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                qcolor(T::textMuted));
    line->setElides(true);
    figures_.push_back(figure);
    lines_.push_back(line);
    colors_.push_back(color);
    return new FilledPanel(column(4, {t, figure, line}), qcolor(T::surface2), 9, 10, 10);
}

QWidget* LatestOffloadResultCard::buildContent() {
    figures_.clear();
    lines_.clear();
    colors_.clear();
    badge_ = nullptr;
    titleRow_ = nullptr;
    const auto& history = model().offloadHistory();
    if (history.empty()) return new QWidget;
    const OffloadResult& r = history.front();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));

    auto* title = new SymbolText("checkmark.seal.fill",
                                 model().text("Latest Measured Before → After Delta", "Son Ölçülen Önce → Sonra Farkı"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::success));
    title->setElides(true);
    QWidget* titleLine = title;
    if (r.stoppedEarlyByPressureGuard) {
        badge_ = new CapsuleBadge({}, model().text("Pressure Guard Triggered (Safe)", "Basınç Koruması Devreye Girdi (Güvenli)"),
                                  ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::warning),
                                  ui::withAlpha(qcolor(T::warning), 0.22), 8, 3);
        badge_->setObjectName(QStringLiteral("pressureGuardBadge"));
        titleRow_ = new RowOrColumn(title, badge_, 10 + 8 + 10, 8);
        titleLine = titleRow_;
    }

    const auto arrow = [](std::int64_t before, std::int64_t after) { return bytes(before) + " → " + bytes(after); };
    const std::int64_t freeDelta = r.afterFreeBytes - r.beforeFreeBytes;
    auto* grid = AdaptiveGrid::adaptive(kBoxMinColumnWidth, kBoxSpacing, kBoxSpacing, Qt::AlignTop);
    grid->addCell(deltaMetricBox(model().text("Physical Free RAM", "Fiziksel Boş RAM"),
                                 RAMStudioViewModel::signedBytes(freeDelta), arrow(r.beforeFreeBytes, r.afterFreeBytes),
                                 qcolor(freeRAMDeltaColor(freeDelta))));
    grid->addCell(deltaMetricBox(model().text("Compressed RAM", "Sıkıştırılmış RAM"),
                                 RAMStudioViewModel::signedBytes(r.afterCompressedBytes - r.beforeCompressedBytes),
                                 arrow(r.beforeCompressedBytes, r.afterCompressedBytes),
                                 qcolor(RAMColorSemantics::compressedColor)));
    grid->addCell(deltaMetricBox(model().text("SSD Swap Delta", "SSD Swap Değişimi"),
                                 RAMStudioViewModel::signedBytes(r.afterSwapUsedBytes - r.beforeSwapUsedBytes),
                                 arrow(r.beforeSwapUsedBytes, r.afterSwapUsedBytes), qcolor(RAMColorSemantics::swapColor)));
    grid->addCell(deltaMetricBox(model().text("Frozen Apps", "Dondurulan"), std::to_string(r.frozenAppNames.size()),
                                 frozenAppsLine(r.frozenAppNames), accent));
    return column(12, {titleLine, grid});
}

// MARK: OffloadHistoryRow

OffloadHistoryRow::OffloadHistoryRow(const OffloadResult& result, quil::QuilLanguage language, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    time_ = new SymbolText({}, timeOfDay(result.timestamp), ui::font(QuilTextStyle::caption), qcolor(T::textMuted), this);
    mode_ = new SymbolText({}, modeTitle(result.mode, language), ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                           qcolor(T::textPrimary), this);
    mode_->setElides(true);
    const std::int64_t freeDelta = result.afterFreeBytes - result.beforeFreeBytes;
    colors_ = {qcolor(freeRAMDeltaColor(freeDelta)), qcolor(RAMColorSemantics::swapColor),
               qcolor(RAMColorSemantics::compressedColor)};
    const QFont figureFont = ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced);
    figures_ = {
        new SymbolText({}, "RAM " + RAMStudioViewModel::signedBytes(freeDelta),
                       ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), colors_[0], this),
        new SymbolText({}, "Swap " + RAMStudioViewModel::signedBytes(result.afterSwapUsedBytes - result.beforeSwapUsedBytes),
                       figureFont, colors_[1], this),
        new SymbolText({}, "Comp " + RAMStudioViewModel::signedBytes(result.afterCompressedBytes - result.beforeCompressedBytes),
                       figureFont, colors_[2], this),
    };
    duration_ = new SymbolText({}, offloadDurationText(result.durationSeconds), ui::font(QuilTextStyle::caption2),
                               qcolor(T::textMuted), this);
    setObjectName(QString::fromStdString("historyRow-" + result.id));
}

double OffloadHistoryRow::wideWidth(double modeSlot) const {
    return kTimeWidth + modeSlot + std::max<double>(kRAMMinWidth, figures_[0]->sizeHint().width()) +
           std::max<double>(kSwapMinWidth, figures_[1]->sizeHint().width()) +
           std::max<double>(kCompMinWidth, figures_[2]->sizeHint().width()) + 4 + duration_->sizeHint().width() +
           5 * kSpacing;
}

bool OffloadHistoryRow::fitsWide(int width) const { return wideWidth(kModeMinWidth) <= width; }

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

int OffloadHistoryRow::heightForWidth(int width) const {
    const int first = lineHeight({time_, mode_, duration_});
    if (fitsWide(width)) return std::max(first, lineHeight({figures_[0], figures_[1], figures_[2]})) + 10;
    const QSizeF flow = quil::QuilFlowLayout::measure(sizesOf(figures_), width, 12, 4);
    return 5 + first + 4 + static_cast<int>(std::ceil(flow.height())) + 5;
}

QSize OffloadHistoryRow::sizeHint() const {
    const int w = static_cast<int>(std::ceil(wideWidth(kModeMaxWidth)));
    return {w, heightForWidth(w)};
}

QSize OffloadHistoryRow::minimumSizeHint() const {
    const int w = time_->sizeHint().width() + 8 + mode_->minimumSizeHint().width() + 8 + duration_->sizeHint().width();
    int widest = w;
    for (auto* f : figures_) widest = std::max(widest, f->sizeHint().width());
    return {widest, heightForWidth(widest)};
}

void OffloadHistoryRow::resizeEvent(QResizeEvent*) {
    const int w = width();
    wide_ = fitsWide(w);
    const auto place = [](QWidget* item, double x, double y, double width, double lineH) {
        const QSize s = item->sizeHint();
        item->setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y + (lineH - s.height()) / 2)),
                          static_cast<int>(std::lround(width)), s.height());
    };
    if (wide_) {
        const double lineH = height() - 10;
        const double spare = w - wideWidth(kModeMinWidth);
        const double modeSlot = std::clamp<double>(mode_->sizeHint().width(), kModeMinWidth,
                                                   std::min(kModeMaxWidth, kModeMinWidth + spare));
        double x = 0;
        place(time_, x, 5, std::min<double>(kTimeWidth, time_->sizeHint().width()), lineH);
        x += kTimeWidth + kSpacing;
        place(mode_, x, 5, std::min<double>(modeSlot, mode_->sizeHint().width()), lineH);
        x += modeSlot + kSpacing;
        const double mins[] = {kRAMMinWidth, kSwapMinWidth, kCompMinWidth};
        for (int i = 0; i < 3; ++i) {
            const double slot = std::max<double>(mins[i], figures_[i]->sizeHint().width());
            place(figures_[i], x, 5, figures_[i]->sizeHint().width(), lineH);
            x += slot + kSpacing;
        }
        place(duration_, w - duration_->sizeHint().width(), 5, duration_->sizeHint().width(), lineH);
        return;
    }
    const double first = lineHeight({time_, mode_, duration_});
    place(time_, 0, 5, time_->sizeHint().width(), first);
    const double modeX = time_->sizeHint().width() + kSpacing;
    const double modeRoom = w - modeX - kSpacing - duration_->sizeHint().width();
    place(mode_, modeX, 5, std::max(0.0, std::min<double>(modeRoom, mode_->sizeHint().width())), first);
    place(duration_, w - duration_->sizeHint().width(), 5, duration_->sizeHint().width(), first);
    const auto sizes = sizesOf(figures_);
    const double top = 5 + first + 4;
    const auto points = quil::QuilFlowLayout::place(QRectF(0, top, w, height() - top), sizes, 12, 4);
    for (std::size_t i = 0; i < figures_.size(); ++i)
        figures_[i]->setGeometry(QRectF(points[i], sizes[i]).toAlignedRect());
}

// MARK: OffloadHistoryCard

namespace {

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

OffloadHistoryCard::OffloadHistoryCard(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* OffloadHistoryCard::buildContent() {
    rows_.clear();
    empty_ = nullptr;
    const auto& history = model().offloadHistory();
    auto* title = new SymbolText("clock.arrow.circlepath", model().text("Offload Measurement History", "Aktarım Ölçüm Geçmişi"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    count_ = new SymbolText({}, offloadRunCountText(history.size()), ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("runCount"));
    std::vector<QWidget*> items{row(8, {title, nullptr, count_})};
    if (history.empty()) {
        auto* text = wrappingText(model().text("No offload passes yet. Run your first test above to see real measured "
                                               "RAM, Compression, and Swap deltas.",
                                               "Henüz bir aktarım yapılmadı. Gerçek RAM, Sıkıştırma ve Swap değişimini "
                                               "görmek için yukarıdan ilk deneyi başlatın."),
                                  ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
        text->setContentsMargins(0, 10, 0, 10);
        text->setObjectName(QStringLiteral("emptyHistory"));
        empty_ = text;
        items.push_back(text);
        return column(8, items);
    }
    std::vector<QWidget*> lines;
    for (std::size_t i = 0; i < std::min(history.size(), kVisibleRuns); ++i) {
        auto* line = new OffloadHistoryRow(history[i], model().language());
        rows_.push_back(line);
        lines.push_back(line);
        lines.push_back(new SeparatorLine);
    }
    items.push_back(column(0, lines));
    return column(8, items);
}

// MARK: ActiveOffloadView

ActiveOffloadView::ActiveOffloadView(StudioScreenModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    QVBoxLayout* layout = setUpTabColumn(this, column_, kInset, kSpacing);
    engine_ = new OffloadEngineCard(model_);
    latest_ = new LatestOffloadResultCard(model_);
    history_ = new OffloadHistoryCard(model_);
    for (QWidget* item : std::initializer_list<QWidget*>{engine_, latest_, history_}) layout->addWidget(item);
    layout->addStretch(1);
    setWidget(column_);

    updateVisibility();
    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { updateVisibility(); }); });
}

void ActiveOffloadView::updateVisibility() { latest_->setVisible(!model_.offloadHistory().empty()); }

}  // namespace hivelo

/*
 * Shows a compact, fixed-size memory HUD that paints its own rounded ground background. It stacks
 * a header with pressure and suite badges, four metric columns, a segmented RAM bar, an action row
 * and an offload progress block. The widgets are built once in the constructor, and refresh, bound
 * to the model, rewrites their texts, colors and visibility from the current snapshot. The action
 * row and the progress block swap: while the model has an active offload banner, progress shows
 * and actions hide. The button and progress accessors return a widget only while it is shown, else
 * null.
 */
#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"

#include "Hivelo/Screens/Glance/GlanceSurfaceFigures.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Indexed together with the colors in buildMetrics and with values_, details_ and cells_ in
// refresh; refresh also uses these titles in the cells' accessible names.
constexpr const char* kMetricTitles[] = {"RAM", "COMP", "SWAP", "FREE"};

// The running offload's bar: a faint track and, from the leading edge, the done part.
class HUDProgressBar final : public QWidget {
public:
    // A 4 px tall bar that takes the full width it is given.
    HUDProgressBar() {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(4);
    }
    // Skips the repaint when neither the fraction nor the color changed. The fraction is compared
    // exactly, so any new value repaints.
    void setValues(double fraction, QColor color) {
        if (fraction == fraction_ && color == color_) return;
        fraction_ = fraction;
        color_ = color;
        update();
    }

protected:
    // Paints the full track as a white capsule at 12% alpha, then the done part, whose width comes
    // from hudProgressFillWidth. In right-to-left layouts the done part is moved to the right
    // edge, so it grows from the leading side.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        painter.fillPath(ui::capsule(track), ui::withAlpha(Qt::white, 0.12));
        const double fill = hudProgressFillWidth(fraction_, track.width());
        QRectF done(track.left(), track.top(), fill, track.height());
        if (layoutDirection() == Qt::RightToLeft) done.moveRight(track.right());
        painter.fillPath(ui::capsule(done), color_);
    }

private:
    double fraction_ = 0;
    QColor color_;
};

// A row of the items, each with its stretch factor.
QWidget* hbox(double spacing, std::vector<std::pair<QWidget*, int>> items) {
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    // Every item is vertically centered; the spacing is truncated to whole pixels.
    for (auto [item, stretch] : items) layout->addWidget(item, stretch, Qt::AlignVCenter);
    return host;
}

// A widget while it shows, else none.
template <class W>
W* ifShown(W* widget) {
    return widget && !widget->isHidden() ? widget : nullptr;
}

}  // namespace

// The equal stretches before and after the content center the block vertically inside the fixed
// size. The bar starts from the current snapshot and is updated in refresh.
FloatingRAMHUDView::FloatingRAMHUDView(StudioScreenModel& model, std::function<void()> onOpenStudio,
                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), model_(model), onOpenStudio_(std::move(onOpenStudio)), onClose_(std::move(onClose)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    const int pad = static_cast<int>(kPadding);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(static_cast<int>(kSpacing));
    layout->addStretch(1);
    layout->addWidget(buildHeader());
    layout->addWidget(buildMetrics());
    bar_ = new SegmentedRAMBar(model_.snapshot());
    layout->addWidget(bar_);
    layout->addWidget(buildActions());
    layout->addWidget(buildProgress());
    layout->addStretch(1);
    bindToModel(model_, this, [this] { refresh(); });
}

QAbstractButton* FloatingRAMHUDView::telmarBadge() const { return ifShown(telmar_); }
QAbstractButton* FloatingRAMHUDView::varnokBadge() const { return ifShown(varnok_); }
// Offload is never hidden itself, so it counts as shown whenever the action row shows. Thaw also
// needs its own visibility, which depends on there being frozen records.
QAbstractButton* FloatingRAMHUDView::offloadButton() const { return ifShown(actions_) ? offload_ : nullptr; }
QAbstractButton* FloatingRAMHUDView::thawButton() const { return ifShown(actions_) ? ifShown(thaw_) : nullptr; }
QWidget* FloatingRAMHUDView::progress() const { return ifShown(progress_); }

// Buttons and badges start without text or colors; refresh gives them their labels, tooltips and
// visibility.
QWidget* FloatingRAMHUDView::buildHeader() {
    auto* mark = new quil::QuilBrandMark(14, quil::QuilBrandMarkStyle::currentApp());
    auto* title = new SymbolText({}, "Hivelo", ui::font(11.5, QuilFontWeight::bold), qcolor(T::textPrimary));
    pressure_ = new CapsuleBadge({}, {}, ui::font(9, QuilFontWeight::bold), {}, {}, 6, 1.5);
    pressure_->setObjectName(QStringLiteral("hudPressure"));

    const QFont badgeFont = ui::font(9, QuilFontWeight::bold, QuilFontDesign::monospaced);
    auto* telmar = new PlainButton({}, {}, badgeFont, qcolor(kGlanceCyan));
    telmar->setCapsule(ui::withAlpha(qcolor(kGlanceCyan), 0.18), 5, 1.5);
    telmar->setObjectName(QStringLiteral("telmarBadge"));
    connect(telmar, &QAbstractButton::clicked, this, [this] {
        model_.sendSuiteCommand(quil::QuilSuiteCommandKind::telmarOpenThermalsPower, quil::QuilSuiteApp::hivelo,
                                quil::QuilSuiteApp::telmar, std::nullopt, std::nullopt, std::nullopt, true, true);
    });
    telmar_ = telmar;
    auto* varnok = new PlainButton({}, {}, badgeFont, qcolor(T::danger));
    varnok->setCapsule(ui::withAlpha(qcolor(T::danger), 0.26), 5, 1.5);
    varnok->setObjectName(QStringLiteral("varnokBadge"));
    connect(varnok, &QAbstractButton::clicked, this, [this] {
        model_.sendSuiteCommand(quil::QuilSuiteCommandKind::varnokAllFrozen, quil::QuilSuiteApp::hivelo,
                                quil::QuilSuiteApp::varnok, std::nullopt, std::nullopt, std::nullopt, true, false);
    });
    varnok_ = varnok;

    // Both callbacks are optional; an empty std::function is skipped rather than called.
    auto* open = new PlainButton("macwindow", {}, ui::font(10.5), qcolor(T::textSecondary));
    open->setObjectName(QStringLiteral("hudOpenStudio"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (onOpenStudio_) onOpenStudio_();
    });
    openStudio_ = open;
    auto* hide = new PlainButton("xmark", {}, ui::font(10, QuilFontWeight::bold), qcolor(T::textMuted));
    hide->setObjectName(QStringLiteral("hudHide"));
    connect(hide, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    hide_ = hide;
    return row(8, {mark, title, pressure_, telmar_, varnok_, nullptr, open, hide});
}

// Builds the four columns in kMetricTitles order, pushing into values_, details_ and cells_ in
// step, so one index addresses a whole column.
QWidget* FloatingRAMHUDView::buildMetrics() {
    const QColor colors[] = {qcolor(T::textPrimary), qcolor(RAMColorSemantics::compressedColor),
                             qcolor(RAMColorSemantics::swapColor), qcolor(T::success)};
    std::vector<std::pair<QWidget*, int>> columns;
    for (int i = 0; i < 4; ++i) {
        auto* title = new SymbolText({}, kMetricTitles[i], ui::font(8.5, QuilFontWeight::bold), qcolor(T::textMuted));
        auto* value =
            new SymbolText({}, {}, ui::font(12.5, QuilFontWeight::bold, QuilFontDesign::monospaced), colors[i]);
        auto* detail = new SymbolText({}, {}, ui::font(8.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                      qcolor(T::textSecondary));
        for (auto* text : {title, value, detail}) text->setElides(true);
        values_.push_back(value);
        details_.push_back(detail);
        auto* cell = column(1, {title, value, detail});
        // Equal shares of the row, whatever the figures' widths.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells_.push_back(cell);
        columns.push_back({cell, 1});
    }
    return hbox(12, columns);
}

QWidget* FloatingRAMHUDView::buildActions() {
    auto* offload = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    offload->setSymbolName("bolt.fill");
    offload->setLabelFont(ui::font(11, QuilFontWeight::semibold));
    offload->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    offload->setObjectName(QStringLiteral("hudOffload"));
    // Runs a gentle-freeze offload aimed at kOffloadTargetMB.
    connect(offload, &QAbstractButton::clicked, this,
            [this] { model_.runOffload(OffloadMode::gentleFreeze, kOffloadTargetMB); });
    offload_ = offload;

    auto* thaw = glassButton({}, "sun.max.fill", true, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
    thaw->setObjectName(QStringLiteral("hudThaw"));
    connect(thaw, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
    thaw_ = thaw;
    // Offload takes all spare width with stretch 1, while thaw stays at its natural size.
    actions_ = hbox(8, {{offload_, 1}, {thaw_, 0}});
    return actions_;
}

// The step and percent lines get no color here; refresh colors them from the banner.
QWidget* FloatingRAMHUDView::buildProgress() {
    step_ = new SymbolText({}, {}, ui::font(8.5, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
    step_->setObjectName(QStringLiteral("hudStep"));
    phase_ = new SymbolText({}, {}, ui::font(9.5, QuilFontWeight::semibold), qcolor(T::textPrimary));
    phase_->setElides(true);
    phase_->setObjectName(QStringLiteral("hudPhase"));
    percent_ = new SymbolText({}, {}, ui::font(9, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
    percent_->setObjectName(QStringLiteral("hudPercent"));
    auto* line = hbox(5, {{step_, 0}, {phase_, 1}, {percent_, 0}});
    progressBar_ = new HUDProgressBar;
    progressBar_->setObjectName(QStringLiteral("hudProgressBar"));
    progress_ = column(3, {line, progressBar_});
    progress_->setObjectName(QStringLiteral("hudProgress"));
    return progress_;
}

void FloatingRAMHUDView::refresh() {
    const auto& s = model_.snapshot();
    // The same pressure color tints the badge and, further down, the RAM value.
    const QColor pressure = qcolor(pressureColor(s.pressureLevel));
    pressure_->setText(pressureWord(s.pressureLevel, model_.language()));
    pressure_->setColors(pressure, ui::withAlpha(pressure, 0.24));

    // telmar_ is stored as a QAbstractButton but was built as a PlainButton in buildHeader; the
    // cast recovers that type for setLabel.
    auto* telmar = static_cast<PlainButton*>(telmar_);
    const auto telmarText = telmarBadgeText(model_.suiteTelmarStatus());
    // The label changes only when there is text. Without it the badge is hidden and keeps its old
    // label.
    if (telmarText) telmar->setLabel({}, *telmarText);
    setToolTipText(telmar, model_.text("Live from Telmar — click for Thermals",
                                       "Telmar canlı sıcaklık — termal ekran için tıklayın"));
    setShown(telmar, telmarText.has_value());
    auto* varnok = static_cast<PlainButton*>(varnok_);
    const auto varnokCount = varnokBadgeCount(model_.suiteVarnokStatus());
    if (varnokCount) {
        varnok->setLabel({}, varnokBadgeText(*varnokCount));
        setToolTipText(varnok, varnokBadgeHelp(*varnokCount, model_.language()));
    }
    setShown(varnok, varnokCount.has_value());
    setToolTipText(openStudio_, model_.text("Open Studio", "Stüdyo'yu Aç"));
    setToolTipText(hide_, model_.text("Hide HUD (Ctrl+Alt+H)", "HUD'ı Gizle (Ctrl+Alt+H)"));

    // Each values entry pairs with the details entry and the metric title at the same index.
    const std::string values[] = {usedPercentText(s), quil::QuilByteFormatter::format(s.compressedBytes),
                                  quil::QuilByteFormatter::format(s.swapUsedBytes),
                                  quil::QuilByteFormatter::format(s.freeBytes)};
    const std::string details[] = {quil::QuilByteFormatter::format(s.usedBytes), compressorDetailText(s),
                                   swapFilesDetailText(s.swapFiles.size()), model_.text("Headroom", "Boşluk")};
    for (std::size_t i = 0; i < values_.size(); ++i) {
        values_[i]->setText(values[i]);
        details_[i]->setText(details[i]);
        const QString name = ui::text(std::string(kMetricTitles[i]) + ": " + values[i]);
        // The accessible name is set only when it changes, for example "RAM: " followed by the
        // used-percent text.
        if (cells_[i]->accessibleName() != name) cells_[i]->setAccessibleName(name);
    }
    values_[0]->setColor(pressure);
    bar_->setSnapshot(s);

    const auto& banner = model_.activeOffloadBanner();
    // The action row and progress block are opposites, so exactly one of them shows.
    setShown(actions_, !banner);
    setShown(progress_, banner.has_value());
    if (banner) {
        const QColor color = qcolor(offloadProgressColor(*banner, model_.config().palette));
        step_->setText(offloadStepText(*banner));
        step_->setColor(color);
        phase_->setText(model_.text(banner->phaseTitleEN, banner->phaseTitleTR));
        percent_->setText(offloadPercentText(*banner));
        percent_->setColor(color);
        static_cast<HUDProgressBar*>(progressBar_)->setValues(banner->fractionCompleted, color);
    }
    offload_->setText(ui::text(model_.text("Smart Offload", "Akıllı RAM Aç")));
    const auto& frozen = model_.frozenRecords();
    // The count shows only with frozen records; otherwise the button is hidden and keeps its old
    // text.
    if (!frozen.empty()) thaw_->setText(ui::text(std::to_string(frozenApplicationCount(frozen))));
    setToolTipText(thaw_, model_.text("Thaw all frozen apps", "Tüm donmuşları uyandır"));
    setShown(thaw_, !frozen.empty());
}

// Sets the tooltip only when its text changes, since refresh calls this on every model change.
void FloatingRAMHUDView::setToolTipText(QWidget* widget, const std::string& text) {
    const QString tip = ui::text(text);
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

// Clips to the rounded frame while painting the ground, then restores, so the inner border stroked
// afterwards is not clipped.
void FloatingRAMHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const QPainterPath shape = ui::continuousRoundedRect(frame, kCornerRadius);
    painter.save();
    painter.setClipPath(shape);
    quil::QuilGroundBackground::paint(painter, frame, model_.config().palette, layoutDirection());
    painter.restore();
    ui::strokeInnerBorder(painter, frame, kCornerRadius, qcolor(T::borderStrong));
}

}  // namespace hivelo

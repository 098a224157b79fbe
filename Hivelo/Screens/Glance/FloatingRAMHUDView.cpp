#include "Hivelo/Screens/Glance/FloatingRAMHUDView.h"

#include "Hivelo/Screens/Glance/GlanceSurfaceFigures.h"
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
#include <QTimer>
#include <QVBoxLayout>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// The running offload's bar: a faint track and, from the leading edge, the done part.
class HUDProgressBar final : public QWidget {
public:
    HUDProgressBar(double fraction, QColor color) : fraction_(fraction), color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(4);
    }

protected:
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
    double fraction_;
    QColor color_;
};

// A row of the items present, each with its stretch factor.
QWidget* hbox(double spacing, std::vector<std::pair<QWidget*, int>> items) {
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    for (auto [item, stretch] : items)
        if (item) layout->addWidget(item, stretch, Qt::AlignVCenter);
    return host;
}

}  // namespace

FloatingRAMHUDView::FloatingRAMHUDView(StudioScreenModel& model, std::function<void()> onOpenStudio,
                                       std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), model_(model), onOpenStudio_(std::move(onOpenStudio)), onClose_(std::move(onClose)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    const int pad = static_cast<int>(kPadding);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(0);
    connect(&model_, &StudioScreenModel::stateChanged, this, [this] {
        if (refreshPending_) return;
        refreshPending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (refreshPending_) refresh();
        });
    });
    refresh();
}

void FloatingRAMHUDView::refresh() {
    refreshPending_ = false;
    auto* next = new QWidget;
    next->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(kSpacing));
    column->addStretch(1);
    column->addWidget(buildHeader());
    column->addWidget(buildMetrics());
    column->addWidget(new SegmentedRAMBar(model_.snapshot()));
    const auto& banner = model_.activeOffloadBanner();
    column->addWidget(banner ? buildProgress(*banner) : buildActions());
    column->addStretch(1);

    if (content_) {
        delete layout()->replaceWidget(content_, next);
        delete content_;
    } else {
        layout()->addWidget(next);
    }
    content_ = next;
}

QWidget* FloatingRAMHUDView::buildHeader() {
    const auto& snapshot = model_.snapshot();
    const QColor pressureColor = qcolor(hivelo::pressureColor(snapshot.pressureLevel));
    auto* mark = new quil::QuilBrandMark(14, quil::QuilBrandMarkStyle::currentApp());
    auto* title = new SymbolText({}, "Hivelo", ui::font(11.5, QuilFontWeight::bold), qcolor(T::textPrimary));
    pressure_ = new CapsuleBadge({}, pressureWord(snapshot.pressureLevel, model_.language()),
                                 ui::font(9, QuilFontWeight::bold), pressureColor, ui::withAlpha(pressureColor, 0.24), 6,
                                 1.5);
    pressure_->setObjectName(QStringLiteral("hudPressure"));

    const QFont badgeFont = ui::font(9, QuilFontWeight::bold, QuilFontDesign::monospaced);
    telmar_ = nullptr;
    if (auto text = telmarBadgeText(model_.suiteTelmarStatus())) {
        auto* badge = new PlainButton({}, *text, badgeFont, qcolor(kGlanceCyan));
        badge->setCapsule(ui::withAlpha(qcolor(kGlanceCyan), 0.18), 5, 1.5);
        badge->setToolTip(ui::text(
            model_.text("Live from Telmar — click for Thermals", "Telmar canlı sıcaklık — termal ekran için tıklayın")));
        badge->setObjectName(QStringLiteral("telmarBadge"));
        connect(badge, &QAbstractButton::clicked, this, [this] {
            model_.sendSuiteCommand(quil::QuilSuiteCommandKind::telmarOpenThermalsPower, quil::QuilSuiteApp::hivelo,
                                    quil::QuilSuiteApp::telmar, std::nullopt, std::nullopt, std::nullopt, true, true);
        });
        telmar_ = badge;
    }
    varnok_ = nullptr;
    if (auto count = varnokBadgeCount(model_.suiteVarnokStatus())) {
        auto* badge = new PlainButton({}, varnokBadgeText(*count), badgeFont, qcolor(T::danger));
        badge->setCapsule(ui::withAlpha(qcolor(T::danger), 0.26), 5, 1.5);
        badge->setToolTip(ui::text(varnokBadgeHelp(*count, model_.language())));
        badge->setObjectName(QStringLiteral("varnokBadge"));
        connect(badge, &QAbstractButton::clicked, this, [this] {
            model_.sendSuiteCommand(quil::QuilSuiteCommandKind::varnokAllFrozen, quil::QuilSuiteApp::hivelo,
                                    quil::QuilSuiteApp::varnok, std::nullopt, std::nullopt, std::nullopt, true, false);
        });
        varnok_ = badge;
    }

    auto* open = new PlainButton("macwindow", {}, ui::font(10.5), qcolor(T::textSecondary));
    open->setToolTip(ui::text(model_.text("Open Studio", "Stüdyo'yu Aç")));
    open->setObjectName(QStringLiteral("hudOpenStudio"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (onOpenStudio_) onOpenStudio_();
    });
    openStudio_ = open;
    auto* hide = new PlainButton("xmark", {}, ui::font(10, QuilFontWeight::bold), qcolor(T::textMuted));
    hide->setToolTip(ui::text(model_.text("Hide HUD (⌥⌘H)", "HUD'ı Gizle (⌥⌘H)")));
    hide->setObjectName(QStringLiteral("hudHide"));
    connect(hide, &QAbstractButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    hide_ = hide;
    std::vector<QWidget*> items{mark, title, pressure_};
    if (telmar_) items.push_back(telmar_);
    if (varnok_) items.push_back(varnok_);
    items.insert(items.end(), {nullptr, open, hide});
    return row(8, items);
}

QWidget* FloatingRAMHUDView::buildMetrics() {
    const auto& s = model_.snapshot();
    struct Metric {
        const char* title;
        std::string value;
        quil::QuilColor color;
        std::string detail;
    };
    const Metric metrics[] = {
        {"RAM", usedPercentText(s), pressureColor(s.pressureLevel), quil::QuilByteFormatter::format(s.usedBytes)},
        {"COMP", quil::QuilByteFormatter::format(s.compressedBytes), RAMColorSemantics::compressedColor,
         compressorDetailText(s)},
        {"SWAP", quil::QuilByteFormatter::format(s.swapUsedBytes), RAMColorSemantics::swapColor,
         swapFilesDetailText(s.swapFiles.size())},
        {"FREE", quil::QuilByteFormatter::format(s.freeBytes), T::success, model_.text("Headroom", "Boşluk")},
    };
    values_.clear();
    details_.clear();
    std::vector<std::pair<QWidget*, int>> columns;
    for (const auto& m : metrics) {
        auto* title = new SymbolText({}, m.title, ui::font(8.5, QuilFontWeight::bold), qcolor(T::textMuted));
        auto* value =
            new SymbolText({}, m.value, ui::font(12.5, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(m.color));
        auto* detail =
            new SymbolText({}, m.detail, ui::font(8.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                           qcolor(T::textSecondary));
        for (auto* text : {title, value, detail}) text->setElides(true);
        values_.push_back(value);
        details_.push_back(detail);
        auto* cell = column(1, {title, value, detail});
        // Equal shares of the row, whatever the figures' widths.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cell->setAccessibleName(ui::text(std::string(m.title) + ": " + m.value));
        columns.push_back({cell, 1});
    }
    return hbox(12, columns);
}

QWidget* FloatingRAMHUDView::buildActions() {
    progress_ = nullptr;
    auto* offload = new quil::QuilButton(ui::text(model_.text("Smart Offload", "Akıllı RAM Aç")),
                                         quil::QuilPrimaryButtonStyle{});
    offload->setSymbolName("bolt.fill");
    offload->setLabelFont(ui::font(11, QuilFontWeight::semibold));
    offload->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    offload->setObjectName(QStringLiteral("hudOffload"));
    connect(offload, &QAbstractButton::clicked, this,
            [this] { model_.runOffload(OffloadMode::gentleFreeze, kOffloadTargetMB); });
    offload_ = offload;

    thaw_ = nullptr;
    const auto& frozen = model_.frozenRecords();
    if (!frozen.empty()) {
        auto* thaw = glassButton(std::to_string(frozenApplicationCount(frozen)), "sun.max.fill", true,
                                 ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
        thaw->setToolTip(ui::text(model_.text("Thaw all frozen apps", "Tüm donmuşları uyandır")));
        thaw->setObjectName(QStringLiteral("hudThaw"));
        connect(thaw, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
        thaw_ = thaw;
    }
    return hbox(8, {{offload_, 1}, {thaw_, 0}});
}

QWidget* FloatingRAMHUDView::buildProgress(const quil::HiveloOffloadLiveProgress& banner) {
    offload_ = nullptr;
    thaw_ = nullptr;
    const QColor color = qcolor(offloadProgressColor(banner, model_.config().palette));
    auto* step = new SymbolText({}, offloadStepText(banner),
                                ui::font(8.5, QuilFontWeight::bold, QuilFontDesign::monospaced), color);
    step->setObjectName(QStringLiteral("hudStep"));
    auto* phase = new SymbolText({}, model_.text(banner.phaseTitleEN, banner.phaseTitleTR),
                                 ui::font(9.5, QuilFontWeight::semibold), qcolor(T::textPrimary));
    phase->setElides(true);
    phase->setObjectName(QStringLiteral("hudPhase"));
    auto* percent = new SymbolText({}, offloadPercentText(banner),
                                   ui::font(9, QuilFontWeight::bold, QuilFontDesign::monospaced), color);
    percent->setObjectName(QStringLiteral("hudPercent"));
    auto* line = hbox(5, {{step, 0}, {phase, 1}, {percent, 0}});
    auto* bar = new HUDProgressBar(banner.fractionCompleted, color);
    bar->setObjectName(QStringLiteral("hudProgressBar"));
    progress_ = column(3, {line, bar});
    progress_->setObjectName(QStringLiteral("hudProgress"));
    return progress_;
}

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

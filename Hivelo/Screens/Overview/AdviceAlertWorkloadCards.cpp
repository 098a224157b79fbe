#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>

#include <algorithm>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

}  // namespace

// MARK: AdvisorBanner

AdvisorBanner::AdvisorBanner(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 13, 12, parent) {
    refresh();
}

QWidget* AdvisorBanner::buildContent() {
    const auto& advice = model().advisorSummary();
    const QColor color = qcolor(advisorSeverityColor(advice.severity, model().config().palette));
    auto* icon = new SymbolText(advisorSeveritySymbol(advice.severity), {}, ui::font(QuilTextStyle::title2), color);
    icon->setObjectName(QStringLiteral("severitySymbol"));

    auto* title = new SymbolText({}, model().text(advice.titleEN, advice.titleTR),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    chip_ = nullptr;
    if (showsReclaimableChip(advice.reclaimableCandidateBytes)) {
        chip_ = new CapsuleBadge({}, std::string("~").append(quil::QuilByteFormatter::format(advice.reclaimableCandidateBytes)),
                                 ui::font(10.5, QuilFontWeight::bold, QuilFontDesign::monospaced), color,
                                 ui::withAlpha(color, 0.2), 7, 2);
        chip_->setObjectName(QStringLiteral("reclaimableChip"));
    }
    auto* titleRow = row(8, {title, chip_, nullptr});
    auto* detail = wrappingText(model().text(advice.detailEN, advice.detailTR), ui::font(QuilTextStyle::caption),
                                qcolor(T::textSecondary));
    auto* text = column(2, {titleRow, detail});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    action_ = nullptr;
    if (advice.action != MemoryAdvisorAction::none) {
        auto* button = new quil::QuilButton(ui::text(advisorActionTitle(advice.action, model().language())),
                                            quil::QuilPrimaryButtonStyle{});
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setEnabled(!model().isOffloading());
        button->setObjectName(QStringLiteral("advisorAction"));
        connect(button, &QAbstractButton::clicked, this, [this] { model().executeAdvisorAction(); });
        action_ = button;
    }
    return row(12, {icon, text, action_});
}

// MARK: ActiveAlertsCard

ActiveAlertsCard::ActiveAlertsCard(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 12, 12, parent) {
    refresh();
}

QWidget* ActiveAlertsCard::buildContent() {
    auto* clear = new quil::QuilButton(ui::text(model().text("Clear All", "Tümünü Temizle")),
                                       quil::QuilGlassButtonStyle{false});
    clear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clear->setObjectName(QStringLiteral("clearAll"));
    connect(clear, &QAbstractButton::clicked, this, [this] { model().setActiveAlerts({}); });
    clearAll_ = clear;

    std::vector<QWidget*> items{heading("bell.badge.fill", model().text("Active Memory Alerts", "Aktif Bellek Alarmları"),
                                        ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::danger),
                                        clear)};
    dismiss_.clear();
    const auto& alerts = model().activeAlerts();
    for (std::size_t i = 0; i < std::min(alerts.size(), kVisibleAlertCount); ++i) {
        const MemoryAlertEvent alert = alerts[i];
        auto* symbol = new SymbolText("exclamationmark.triangle.fill", {}, ui::font(QuilTextStyle::caption),
                                      qcolor(T::warning));
        auto* title = new SymbolText({}, model().text(alert.titleEN, alert.titleTR),
                                     ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary));
        title->setElides(true);
        auto* detail = wrappingText(model().text(alert.detailEN, alert.detailTR), ui::font(QuilTextStyle::caption2),
                                    qcolor(T::textSecondary));
        auto* text = column(1, {title, detail});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* close = new PlainButton("xmark", {}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
        close->setAccessibleName(QStringLiteral("Dismiss"));
        // The alert is captured whole: the model removes it by id, so a stale row changes nothing.
        connect(close, &QAbstractButton::clicked, this, [this, alert] { model().dismissAlert(alert); });
        dismiss_.push_back(close);
        auto* line = new FilledPanel(row(8, {symbol, text, close}), ui::withAlpha(qcolor(T::danger), 0.1), 8, 8, 8);
        line->setObjectName(QStringLiteral("alertRow"));
        items.push_back(line);
    }
    return column(8, items);
}

// MARK: HeavyWorkloadsCard

HeavyWorkloadsCard::HeavyWorkloadsCard(StudioScreenModel& model, QWidget* parent) : RebuiltModelCard(model, 16, 14, parent) {
    refresh();
}

QWidget* HeavyWorkloadsCard::buildContent() {
    const auto& insights = model().workloadInsights();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    auto* count = new SymbolText({}, workloadCountText(insights.size(), model().language()),
                                 ui::font(QuilTextStyle::caption, std::nullopt, QuilFontDesign::monospaced),
                                 qcolor(T::textMuted));
    count->setObjectName(QStringLiteral("workloadCount"));
    std::vector<QWidget*> items{heading("cpu.fill",
                                        model().text("Detected Heavy Workloads & Quick Optimizations",
                                                     "Tespit Edilen Ağır İş Yükleri & Hızlı Optimizasyonlar"),
                                        ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary),
                                        count)};

    actions_.clear();
    for (const auto& insight : insights) {
        auto* category = new SymbolText({}, model().text(insight.categoryEN, insight.categoryTR),
                                        ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                        qcolor(T::textPrimary));
        category->setElides(true);
        auto* figures = new SymbolText({}, workloadFiguresText(insight),
                                       ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), accent);
        auto* tip = wrappingText(model().text(insight.tipEN, insight.tipTR), ui::font(QuilTextStyle::caption2),
                                 qcolor(T::textSecondary));
        auto* text = column(2, {row(8, {category, figures, nullptr}), tip});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

        const WorkloadButton look = workloadButton(
            insight.actionKind, model().isSuiteAppInstalled(quil::QuilSuiteApp::hulvane), model().language());
        auto* button = glassButton(look.title, look.symbol, look.isActive,
                                   ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
        button->setObjectName(QStringLiteral("workloadAction"));
        connect(button, &QAbstractButton::clicked, this,
                [this, insight] { model().performWorkloadInsightAction(insight); });
        actions_.push_back(button);
        auto* line = new FilledPanel(row(12, {text, button}), qcolor(T::surface2), 8, 9, 9);
        line->setObjectName(QStringLiteral("workloadRow"));
        items.push_back(line);
    }
    return column(10, items);
}

}  // namespace hivelo

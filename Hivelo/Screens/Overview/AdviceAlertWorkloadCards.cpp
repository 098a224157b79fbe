/*
 * Three overview cards built on ModelCard. Each constructor builds its widgets once, and refresh
 * re-reads StudioScreenModel and rewrites texts, colours and visibility, picking English or
 * Turkish through model().text. The alerts and workloads cards keep their rows in KeyedRows, keyed
 * by the item's id. For each refresh they pass sync a key function, a builder that creates a row
 * and wires its button to the model, and an updater that re-sets a row with fresh data. Every
 * button acts through the model at click time, and the accessor methods hand out the buttons so
 * the rows can be driven from outside.
 */
#include "Hivelo/Screens/Overview/AdviceAlertWorkloadCards.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// A column whose layout the keyed rows go into, after `first`.
QWidget* listColumn(double spacing, QWidget* first, QVBoxLayout*& layout) {
    // column() builds the host with `first` as its first item. Its layout is cast to QVBoxLayout
    // and handed back, so the caller's KeyedRows adds rows into the same column below the heading.
    // This relies on column producing a vertical box layout.
    auto* host = column(spacing, {first});
    layout = static_cast<QVBoxLayout*>(host->layout());
    return host;
}

}  // namespace

// MARK: AdvisorBanner

AdvisorBanner::AdvisorBanner(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 13, 12, parent) {
    // The icon is built without symbol or colour; refresh sets both from the advice's severity.
    icon_ = new SymbolText({}, {}, ui::font(QuilTextStyle::title2), {});
    icon_->setObjectName(QStringLiteral("severitySymbol"));
    title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title_->setElides(true);
    // The chip starts with empty text and colours; refresh fills them only when the chip is shown.
    chip_ = new CapsuleBadge({}, {}, ui::font(10.5, QuilFontWeight::bold, QuilFontDesign::monospaced), {}, {}, 7, 2);
    chip_->setObjectName(QStringLiteral("reclaimableChip"));
    detail_ = wrappingText({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    auto* text = column(2, {row(8, {title_, chip_, nullptr}), detail_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    action_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    action_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    action_->setObjectName(QStringLiteral("advisorAction"));
    // The model is asked at click time and decides what to run, so the banner keeps no copy of the
    // advice or its action.
    connect(action_, &QAbstractButton::clicked, this, [this] { this->model().executeAdvisorAction(); });
    setContent(row(12, {icon_, text, action_}));
}

QAbstractButton* AdvisorBanner::actionButton() const { return action_; }

void AdvisorBanner::refresh() {
    const auto& advice = model().advisorSummary();
    // One severity colour, chosen through the configured palette, drives both the icon and the
    // chip.
    const QColor color = qcolor(advisorSeverityColor(advice.severity, model().config().palette));
    icon_->setSymbol(advisorSeveritySymbol(advice.severity));
    icon_->setColor(color);
    title_->setText(model().text(advice.titleEN, advice.titleTR));
    // Text and colours are written only when the chip is shown; a hidden chip keeps its previous
    // values until it is shown again.
    const bool chip = showsReclaimableChip(advice.reclaimableCandidateBytes);
    if (chip) {
        // The "~" prefix is put in front of the formatted byte count, for example "~" plus "1.2
        // GB".
        chip_->setText(std::string("~").append(quil::QuilByteFormatter::format(advice.reclaimableCandidateBytes)));
        chip_->setColors(color, ui::withAlpha(color, 0.2));
    }
    setShown(chip_, chip);
    detail_->setText(ui::text(model().text(advice.detailEN, advice.detailTR)));
    const bool hasAction = advice.action != MemoryAdvisorAction::none;
    if (hasAction) {
        action_->setText(ui::text(advisorActionTitle(advice.action, model().language())));
        // The enabled state is re-evaluated on every refresh, so the button is enabled again only
        // when a refresh runs after offloading ends.
        action_->setEnabled(!model().isOffloading());
    }
    // As with the chip, a hidden action button keeps its last title and enabled state.
    setShown(action_, hasAction);
}

// MARK: ActiveAlertsCard

// One alert: symbol, title and detail, and its close button, on a faint danger fill.
class AlertRow final : public QWidget {
public:
    // The row is transparent, and its only child is the danger-tinted panel, which the zero-margin
    // layout stretches to the row's full size.
    AlertRow() {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* symbol = new SymbolText("exclamationmark.triangle.fill", {}, ui::font(QuilTextStyle::caption),
                                      qcolor(T::warning));
        title_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                                qcolor(T::textPrimary));
        title_->setElides(true);
        detail_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        auto* text = column(1, {title_, detail_});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        close_ = new PlainButton("xmark", {}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
        close_->setAccessibleName(QStringLiteral("Dismiss"));
        // The danger colour at 10% alpha forms the faint fill. The warning symbol, the text column
        // and the close button sit in one row inside it.
        auto* panel = new FilledPanel(row(8, {symbol, text, close_}), ui::withAlpha(qcolor(T::danger), 0.1), 8, 8, 8);
        panel->setObjectName(QStringLiteral("alertRow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }

    // A copy of the alert is stored so that the close button reports the alert this row currently
    // shows, whatever the model's list holds by then.
    void set(const MemoryAlertEvent& alert, const StudioScreenModel& model) {
        alert_ = alert;
        title_->setText(model.text(alert.titleEN, alert.titleTR));
        detail_->setText(ui::text(model.text(alert.detailEN, alert.detailTR)));
    }
    const MemoryAlertEvent& alert() const { return alert_; }
    PlainButton* closeButton() const { return close_; }

private:
    MemoryAlertEvent alert_;
    SymbolText* title_;
    QLabel* detail_;
    PlainButton* close_;
};

ActiveAlertsCard::ActiveAlertsCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 12, 12, parent) {
    clearAll_ = new quil::QuilButton({}, quil::QuilGlassButtonStyle{false});
    clearAll_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clearAll_->setObjectName(QStringLiteral("clearAll"));
    // Clear All replaces the model's list with an empty one. The rows go away on the next refresh,
    // when sync sees no ids.
    connect(clearAll_, &QAbstractButton::clicked, this, [this] { this->model().setActiveAlerts({}); });
    QVBoxLayout* layout = nullptr;
    auto* content = listColumn(8,
                               heading("bell.badge.fill", {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold),
                                       qcolor(T::danger), clearAll_, 8, &title_),
                               layout);
    // Rows are added to the layout that listColumn returned, below the heading.
    rows_ = std::make_unique<KeyedRows<std::string, AlertRow>>(layout, 1);
    setContent(content);
}

// The destructor is defined here, where AlertRow is complete. The header only forward-declares
// AlertRow, and the unique_ptr's deleter for KeyedRows is instantiated at this point.
ActiveAlertsCard::~ActiveAlertsCard() = default;

QAbstractButton* ActiveAlertsCard::clearAllButton() const { return clearAll_; }

std::vector<QAbstractButton*> ActiveAlertsCard::dismissButtons() const {
    std::vector<QAbstractButton*> buttons;
    // Order follows rows_->rows(), the same order the header promises for the close buttons.
    for (const auto& [id, row] : rows_->rows()) buttons.push_back(row->closeButton());
    return buttons;
}

void ActiveAlertsCard::refresh() {
    title_->setText(model().text("Active Memory Alerts", "Aktif Bellek Alarmları"));
    clearAll_->setText(ui::text(model().text("Clear All", "Tümünü Temizle")));
    const auto& alerts = model().activeAlerts();
    // Only the first kVisibleAlertCount alerts are kept. std::min guards shorter lists, so with
    // fewer alerts than that count every alert is shown.
    const std::vector<MemoryAlertEvent> shown(alerts.begin(),
                                              alerts.begin() + std::min(alerts.size(), kVisibleAlertCount));
    rows_->sync(
        shown, [](const MemoryAlertEvent& alert) { return alert.id; },
        [this](const MemoryAlertEvent& alert) {
            // The builder runs only for an id that has no row yet. It fills the row before wiring
            // it, so the row is never shown empty.
            auto* row = new AlertRow;
            row->set(alert, model());
            // The model removes by id, so a row whose alert has just gone changes nothing.
            connect(row->closeButton(), &QAbstractButton::clicked, this,
                    [this, row] { model().dismissAlert(row->alert()); });
            return row;
        },
        [this](AlertRow* row, const MemoryAlertEvent& alert) { row->set(alert, model()); });
}

// MARK: HeavyWorkloadsCard

// One insight: category, figures and tip, and its action button, on surface2.
class WorkloadRow final : public QWidget {
public:
    // WorkloadRow is built like AlertRow, but it uses a surface2 panel and one action button in
    // place of a warning symbol and a close button.
    WorkloadRow() {
        setAttribute(Qt::WA_TranslucentBackground);
        category_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold),
                                   qcolor(T::textPrimary));
        category_->setElides(true);
        // The figures label gets no colour here; set applies the palette's accent colour on every
        // call.
        figures_ = new SymbolText({}, {}, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
        tip_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        auto* text = column(2, {row(8, {category_, figures_, nullptr}), tip_});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button_ = glassButton({}, {}, false, ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
        button_->setObjectName(QStringLiteral("workloadAction"));
        auto* panel = new FilledPanel(row(12, {text, button_}), qcolor(T::surface2), 8, 9, 9);
        panel->setObjectName(QStringLiteral("workloadRow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }

    void set(const HeavyWorkloadInsight& insight, const StudioScreenModel& model) {
        insight_ = insight;
        category_->setText(model.text(insight.categoryEN, insight.categoryTR));
        figures_->setText(workloadFiguresText(insight));
        // Reading the palette on each set lets a palette change take effect on the next refresh.
        figures_->setColor(qcolor(quil::accentColor(model.config().palette)));
        tip_->setText(ui::text(model.text(insight.tipEN, insight.tipTR)));
        // The sibling is asked on every refresh: it may be installed or removed meanwhile.
        const WorkloadButton look = workloadButton(
            insight.actionKind, model.isSuiteAppInstalled(quil::QuilSuiteApp::hulvane), model.language());
        // The title, symbol and active flag all come from workloadButton, so the action kind,
        // install state and language together pick the button's look.
        setGlassButton(button_, look.title, look.symbol, look.isActive);
    }
    const HeavyWorkloadInsight& insight() const { return insight_; }
    quil::QuilButton* button() const { return button_; }

private:
    HeavyWorkloadInsight insight_;
    SymbolText* category_;
    SymbolText* figures_;
    QLabel* tip_;
    quil::QuilButton* button_;
};

// The count badge uses the muted monospaced caption and sits after the title in the heading.
HeavyWorkloadsCard::HeavyWorkloadsCard(StudioScreenModel& model, QWidget* parent) : ModelCard(model, 16, 14, parent) {
    count_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, std::nullopt, QuilFontDesign::monospaced),
                            qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("workloadCount"));
    QVBoxLayout* layout = nullptr;
    auto* content = listColumn(10,
                               heading("cpu.fill", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold),
                                       qcolor(T::textPrimary), count_, 8, &title_),
                               layout);
    // Workload rows go below the heading in the column that listColumn built.
    rows_ = std::make_unique<KeyedRows<std::string, WorkloadRow>>(layout, 1);
    setContent(content);
}

// Like the alerts card, the destructor is defined where WorkloadRow is complete, because the
// header only forward-declares it.
HeavyWorkloadsCard::~HeavyWorkloadsCard() = default;

std::vector<QAbstractButton*> HeavyWorkloadsCard::actionButtons() const {
    std::vector<QAbstractButton*> buttons;
    // Buttons come out in rows_->rows() order, which the header describes as list order.
    for (const auto& [id, row] : rows_->rows()) buttons.push_back(row->button());
    return buttons;
}

void HeavyWorkloadsCard::refresh() {
    const auto& insights = model().workloadInsights();
    title_->setText(model().text("Detected Heavy Workloads & Quick Optimizations",
                                 "Tespit Edilen Ağır İş Yükleri & Hızlı Optimizasyonlar"));
    // The count is taken from the full list. Unlike the alerts card, this card shows every
    // insight, with no cap.
    count_->setText(workloadCountText(insights.size(), model().language()));
    rows_->sync(
        insights, [](const HeavyWorkloadInsight& insight) { return insight.id; },
        [this](const HeavyWorkloadInsight& insight) {
            // New insights get a row that is filled first and then wired, so its button never acts
            // on an empty insight.
            auto* row = new WorkloadRow;
            row->set(insight, model());
            connect(row->button(), &QAbstractButton::clicked, this,
                    [this, row] { model().performWorkloadInsightAction(row->insight()); });
            return row;
        },
        [this](WorkloadRow* row, const HeavyWorkloadInsight& insight) { row->set(insight, model()); });
}

}  // namespace hivelo

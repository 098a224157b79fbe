#include "Hivelo/Screens/Overview/LocalAIFitCard.h"

#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>


namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

QWidget* summaryMetric(const std::string& title, const std::string& value, QColor color) {
    auto* t = new SymbolText({}, title, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    t->setElides(true);
    auto* v = new SymbolText({}, value, ui::font(13.5, QuilFontWeight::bold, QuilFontDesign::monospaced), color);
    auto* tile = new FilledPanel(column(2, {t, v}), qcolor(T::surface2), 9, 10, 7);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tile->setAccessibleName(ui::text(title + ": " + value));
    return tile;
}

QWidget* tierCard(const AIModelFitEvaluation& evaluation, quil::QuilLanguage language) {
    const QColor color = qcolor(fitStatusColor(evaluation.status));
    auto* label = new SymbolText({}, evaluation.tier.label,
                                 ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), qcolor(T::textPrimary));
    auto* required = new SymbolText({}, std::string("~").append(bytes(evaluation.tier.requiredBytes)),
                                    ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                    qcolor(T::textMuted));
    // Wrapped rather than cut where a narrow tile has no room for the whole list.
    auto* examples = wrappingText(evaluation.tier.examples, ui::font(9.5), qcolor(T::textSecondary));
    auto* badge = new CapsuleBadge({}, fitStatusBadge(evaluation.status, language), ui::font(9.5, QuilFontWeight::bold),
                                   color, ui::withAlpha(color, 0.18), 6, 2);
    badge->setObjectName(QStringLiteral("statusBadge"));
    // The requirement goes below the label where a narrow tile has no room for both.
    auto* tile = new FilledPanel(column(4, {new RowOrColumn(label, required, 6, 2), examples, badge}),
                                 qcolor(T::surface2), 9, 9, 9);
    if (evaluation.status == AIModelFitStatus::fitsNow)
        tile->setBorder(ui::withAlpha(color, 0.35));
    tile->setObjectName(QStringLiteral("tierCard"));
    return tile;
}

}  // namespace

LocalAIFitCard::LocalAIFitCard(StudioScreenModel& model, QWidget* parent)
    : CollapsibleCard(model, &HiveloConfiguration::expandAIFitCard, "brain.head.profile", parent) {
    refresh();
}

std::string LocalAIFitCard::title() const {
    return model().text("Local AI / LLM Fit & Heavy Session Prep", "Yerel AI / LLM Uyumu & Ağır Oturum Hazırlığı");
}

QWidget* LocalAIFitCard::headerTrailing() {
    grid_ = nullptr;
    copy_ = nullptr;
    pill_ = nullptr;
    if (const auto best = hivelo::bestFitPill(model().aiFitReport().evaluations, model().language())) {
        const QColor color = qcolor(best->color);
        pill_ = new CapsuleBadge({}, best->text, ui::font(10, QuilFontWeight::bold, QuilFontDesign::monospaced), color,
                                 ui::withAlpha(color, 0.18), 8, 3);
        pill_->setObjectName(QStringLiteral("bestFitPill"));
    }
    auto* prep = glassButton(model().text("Prep System", "Oturuma Hazırla"), "sparkles",
                             prepButtonIsActive(model().aiFitReport()),
                             ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
    prep->setToolTip(ui::text(model().text(
        "Freeze idle heavy apps & browser tabs while keeping Audio, Mic, Active CPU/IO & Whitelisted apps untouched",
        "Ses, Mikrofon, Aktif İşlem ve Korumalı uygulamalara dokunmadan pasif ağır uygulamaları ve tarayıcı "
        "sekmelerini dondurur")));
    prep->setObjectName(QStringLiteral("prepButton"));
    connect(prep, &QAbstractButton::clicked, this, [this] { model().prepareForHeavyWorkload(); });
    prep_ = prep;
    return row(10, {pill_, prep});
}

std::vector<QWidget*> LocalAIFitCard::body() {
    const auto& report = model().aiFitReport();
    const quil::QuilLanguage language = model().language();
    // The ceiling is the GPU reader's working-set figure, or a share of RAM without a GPU.
    auto* summary =
        row(10, {summaryMetric(model().text("Available Now (GPU)", "Şu An Hazır (GPU)"),
                               bytes(report.availableNowBytes), qcolor(T::success)),
                 summaryMetric(model().text("After 1-Click Prep", "Hazırlık Sonrası Tahmini"),
                               bytes(report.projectedAvailableAfterPrepBytes), qcolor(kOverviewCyan)),
                 summaryMetric(model().text("GPU Memory Ceiling", "GPU Bellek Tavanı"), bytes(report.metalCeilingBytes),
                               qcolor(quil::accentColor(model().config().palette)))});
    grid_ = AdaptiveGrid::adaptive(kTierMinWidth, kTierSpacing, kTierSpacing, Qt::AlignVCenter);
    grid_->setFillsWidth(true);
    grid_->setStretchesCells(true);
    grid_->setObjectName(QStringLiteral("tierGrid"));
    for (const auto& evaluation : report.evaluations) grid_->addCell(tierCard(evaluation, language));
    std::vector<QWidget*> items{summary, grid_};

    if (report.recommendedWiredLimitCommand) {
        const std::string command = *report.recommendedWiredLimitCommand;
        const QColor violet = qcolor(kOverviewViolet);
        auto* icon = new SymbolText("terminal.fill", {}, ui::font(QuilTextStyle::caption), violet);
        auto* title = new SymbolText({},
                                     model().text("Unlock a Higher GPU Memory Ceiling (Temporary until reboot)",
                                                  "GPU Bellek Sınırını Artır (Yeniden başlatmaya kadar geçerli)"),
                                     ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::textPrimary));
        title->setElides(true);
        auto* commandText = new SymbolText({}, command, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                           violet);
        commandText->setElides(true);
        commandText->setObjectName(QStringLiteral("wiredLimitCommand"));
        auto* text = column(1, {title, commandText});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* copy = glassButton(model().text("Copy", "Kopyala"), "doc.on.doc", false,
                                 ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
        copy->setObjectName(QStringLiteral("copyCommand"));
        connect(copy, &QAbstractButton::clicked, this, [this, command] { model().copyShellCommand(command); });
        copy_ = copy;
        auto* strip = new FilledPanel(row(10, {icon, text, copy}), ui::withAlpha(violet, 0.12), 9, 9, 9);
        strip->setObjectName(QStringLiteral("wiredLimitStrip"));
        items.push_back(strip);
    }
    return items;
}

}  // namespace hivelo

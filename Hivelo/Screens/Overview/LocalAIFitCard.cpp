/*
 * Builds the local-AI fit card from the model's aiFitReport. The header holds the best-fit pill
 * and the Prep button. The body holds three summary tiles, a grid of TierTile widgets keyed by
 * evaluation id, and a strip offering the recommended wired-limit command. refreshHeader and
 * refreshBody read the report afresh on each call, and the body syncs tiles through KeyedRows, so
 * a tile whose id is already present is updated in place. The command shown in the strip is also
 * stored in shownCommand_, which is what the Copy button hands to the model.
 */
#include "Hivelo/Screens/Overview/LocalAIFitCard.h"

#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>
#include <QVBoxLayout>


namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Every byte figure on this card goes through QuilByteFormatter, so sizes read the same in summary
// tiles and tier tiles.
std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

// Without a GPU there is no GPU limit to raise: such a tier needs more than the share of RAM the
// fit counts a model may take.
std::string badgeText(AIModelFitStatus status, bool hasGPU, quil::QuilLanguage language) {
    // Only the raised-limit status is reworded, and only when there is no GPU. Every other status,
    // and that status with a GPU, falls through to the shared fitStatusBadge text.
    if (!hasGPU && status == AIModelFitStatus::needsWiredLimitIncrease)
        return screenText("Above RAM Ceiling", "RAM Tavanını Aşar", language);
    return fitStatusBadge(status, language);
}

}  // namespace

// One evaluation: tier label and requirement, its examples and the status badge; a fitting tier
// is outlined in its colour.
class TierTile final : public QWidget {
public:
    TierTile() {
        setAttribute(Qt::WA_TranslucentBackground);
        label_ = new SymbolText({}, {}, ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                qcolor(T::textPrimary));
        required_ = new SymbolText({}, {}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                   qcolor(T::textMuted));
        // Wrapped rather than cut where a narrow tile has no room for the whole list.
        examples_ = wrappingText({}, ui::font(9.5), qcolor(T::textSecondary));
        // The badge starts with no text or colours; set supplies both on every refresh, the colour
        // coming from fitStatusColor.
        badge_ = new CapsuleBadge({}, {}, ui::font(9.5, QuilFontWeight::bold), {}, {}, 6, 2);
        badge_->setObjectName(QStringLiteral("statusBadge"));
        // The requirement goes below the label where a narrow tile has no room for both.
        panel_ = new FilledPanel(column(4, {new RowOrColumn(label_, required_, 6, 2), examples_, badge_}),
                                 qcolor(T::surface2), 9, 9, 9);
        panel_->setObjectName(QStringLiteral("tierCard"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel_);
    }

    // Everything a tile shows comes from one evaluation plus the report's GPU flag and the
    // language, so the same call serves both new and reused tiles.
    void set(const AIModelFitEvaluation& evaluation, bool hasGPU, quil::QuilLanguage language) {
        const QColor color = qcolor(fitStatusColor(evaluation.status));
        label_->setText(evaluation.tier.label);
        // The requirement is marked with a tilde as an approximation, for example "~8 GB" for a
        // tier needing that many bytes.
        required_->setText(std::string("~").append(bytes(evaluation.tier.requiredBytes)));
        examples_->setText(ui::text(evaluation.tier.examples));
        badge_->setText(badgeText(evaluation.status, hasGPU, language));
        // The badge text takes the status colour, and its fill is the same colour at 18% alpha.
        badge_->setColors(color, ui::withAlpha(color, 0.18));
        // Only a tier that fits now is outlined, at 35% alpha of its status colour. Any other
        // status clears the border, so a reused tile whose status changed loses its old outline.
        panel_->setBorder(evaluation.status == AIModelFitStatus::fitsNow
                              ? std::optional<QColor>(ui::withAlpha(color, 0.35))
                              : std::nullopt);
    }
    FilledPanel* panel() const { return panel_; }

private:
    SymbolText* label_;
    SymbolText* required_;
    QLabel* examples_;
    CapsuleBadge* badge_;
    FilledPanel* panel_;
};

// The card's open state is bound to the configuration's expandAIFitCard.
LocalAIFitCard::LocalAIFitCard(StudioScreenModel& model, QWidget* parent)
    : CollapsibleCard(model, &HiveloConfiguration::expandAIFitCard, "brain.head.profile", parent) {
    pill_ = new CapsuleBadge({}, {}, ui::font(10, QuilFontWeight::bold, QuilFontDesign::monospaced), {}, {}, 8, 3);
    pill_->setObjectName(QStringLiteral("bestFitPill"));
    prep_ = glassButton({}, "sparkles", false, ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
    prep_->setObjectName(QStringLiteral("prepButton"));
    // The model performs the preparation. The this-> prefix picks the member model() over the
    // constructor's model parameter, which the lambda does not capture.
    connect(prep_, &QAbstractButton::clicked, this, [this] { this->model().prepareForHeavyWorkload(); });

    std::vector<QWidget*> tiles;
    // Creates the three summary tiles with empty text; refreshBody fills them. Expanding lets them
    // share the row's width.
    for (auto& s : summary_) {
        s.title = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        s.title->setElides(true);
        s.value = new SymbolText({}, {}, ui::font(13.5, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
        s.tile = new FilledPanel(column(2, {s.title, s.value}), qcolor(T::surface2), 9, 10, 7);
        s.tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        tiles.push_back(s.tile);
    }
    grid_ = AdaptiveGrid::adaptive(kTierMinWidth, kTierSpacing, kTierSpacing, Qt::AlignVCenter);
    grid_->setFillsWidth(true);
    grid_->setStretchesCells(true);
    grid_->setObjectName(QStringLiteral("tierGrid"));
    // KeyedRows is built on grid_ and keeps one TierTile per evaluation id.
    tiers_ = std::make_unique<KeyedRows<std::string, TierTile, AdaptiveGrid>>(grid_);

    const QColor violet = qcolor(kOverviewViolet);
    // The icon and the command text share the violet, and the strip's fill is that violet at 12%
    // alpha.
    auto* icon = new SymbolText("terminal.fill", {}, ui::font(QuilTextStyle::caption), violet);
    stripTitle_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), qcolor(T::textPrimary));
    stripTitle_->setElides(true);
    command_ = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced), violet);
    // A long command is cut with an ellipsis on screen, but Copy uses the full stored string.
    command_->setElides(true);
    command_->setObjectName(QStringLiteral("wiredLimitCommand"));
    auto* text = column(1, {stripTitle_, command_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    copy_ = glassButton({}, "doc.on.doc", false, ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
    copy_->setObjectName(QStringLiteral("copyCommand"));
    // The command copied is the one shown.
    connect(copy_, &QAbstractButton::clicked, this, [this] { this->model().copyShellCommand(shownCommand_); });
    strip_ = new FilledPanel(row(10, {icon, text, copy_}), ui::withAlpha(violet, 0.12), 9, 9, 9);
    strip_->setObjectName(QStringLiteral("wiredLimitStrip"));

    // The header gets the pill and the Prep button; the body gets, in order, the summary row, the
    // tier grid and the strip.
    setUp(row(10, {pill_, prep_}), {row(10, tiles), grid_, strip_});
}

LocalAIFitCard::~LocalAIFitCard() = default;

QAbstractButton* LocalAIFitCard::prepButton() const { return prep_; }
QAbstractButton* LocalAIFitCard::copyButton() const { return copy_; }

std::vector<FilledPanel*> LocalAIFitCard::tierPanels() const {
    std::vector<FilledPanel*> panels;
    for (const auto& [id, tile] : tiers_->rows()) panels.push_back(tile->panel());
    return panels;
}

std::string LocalAIFitCard::title() const {
    return model().text("Local AI / LLM Fit & Heavy Session Prep", "Yerel AI / LLM Uyumu & Ağır Oturum Hazırlığı");
}

void LocalAIFitCard::refreshHeader() {
    const auto& report = model().aiFitReport();
    const auto best = hivelo::bestFitPill(report.evaluations, model().language());
    // When there is no best fit, the pill keeps its last text and colours but is hidden.
    if (best) {
        const QColor color = qcolor(best->color);
        pill_->setText(best->text);
        pill_->setColors(color, ui::withAlpha(color, 0.18));
    }
    setShown(pill_, best.has_value());
    // The active look comes from prepButtonIsActive on the same report. The label and symbol are
    // reapplied on every refresh, so a language change takes effect.
    setGlassButton(prep_, model().text("Prep System", "Oturuma Hazırla"), "sparkles", prepButtonIsActive(report));
    const QString help = ui::text(model().text(
        "Freeze idle heavy apps & browser tabs while keeping Audio, Mic, Active CPU/IO & Whitelisted apps untouched",
        "Ses, Mikrofon, Aktif İşlem ve Korumalı uygulamalara dokunmadan pasif ağır uygulamaları ve tarayıcı "
        "sekmelerini dondurur"));
    // The tooltip is compared before it is set, so an unchanged refresh does not reset it.
    if (prep_->toolTip() != help) prep_->setToolTip(help);
}

void LocalAIFitCard::refreshBody() {
    const auto& report = model().aiFitReport();
    const quil::QuilLanguage language = model().language();
    const bool hasGPU = report.hasGPU;
    // The ceiling is the GPU reader's working-set figure; without a GPU it is the share of RAM a
    // model may take, and the figures are named for RAM.
    const struct {
        std::string title;
        std::int64_t value;
        QColor color;
    } summary[] = {
        {hasGPU ? model().text("Available Now (GPU)", "Şu An Hazır (GPU)")
                : model().text("Available Now (RAM)", "Şu An Hazır (RAM)"),
         report.availableNowBytes, qcolor(T::success)},
        {model().text("After 1-Click Prep", "Hazırlık Sonrası Tahmini"), report.projectedAvailableAfterPrepBytes,
         qcolor(kOverviewCyan)},
        {hasGPU ? model().text("GPU Memory Ceiling", "GPU Bellek Tavanı")
                : model().text("RAM Ceiling for Models", "Modeller İçin RAM Tavanı"),
         report.metalCeilingBytes, qcolor(quil::accentColor(model().config().palette))},
    };
    // summary_ and the local table both hold three entries in the same order (available now, after
    // prep, ceiling), and the loop indexes both with i.
    for (std::size_t i = 0; i < summary_.size(); ++i) {
        const std::string value = bytes(summary[i].value);
        summary_[i].title->setText(summary[i].title);
        summary_[i].value->setText(value);
        summary_[i].value->setColor(summary[i].color);
        // The accessible name is the title and the formatted value, for example "Available Now
        // (GPU): 24 GB". It is set only when it changes.
        const QString name = ui::text(summary[i].title + ": " + value);
        if (summary_[i].tile->accessibleName() != name) summary_[i].tile->setAccessibleName(name);
    }
    // sync matches evaluations to tiles by id. The first lambda gives the key, the second builds
    // and fills a tile for a new id, and the third refills the tile that already has that id.
    tiers_->sync(
        report.evaluations, [](const AIModelFitEvaluation& e) { return e.id; },
        [hasGPU, language](const AIModelFitEvaluation& e) {
            auto* tile = new TierTile;
            tile->set(e, hasGPU, language);
            return tile;
        },
        [hasGPU, language](TierTile* tile, const AIModelFitEvaluation& e) { tile->set(e, hasGPU, language); });

    const auto& command = report.recommendedWiredLimitCommand;
    // Without a recommended command, the strip and its Copy button are hidden, and shownCommand_
    // keeps its previous value.
    if (command) {
        // The command is stored before it is displayed, so Copy hands the model exactly this
        // string rather than the elided text on screen.
        shownCommand_ = *command;
        stripTitle_->setText(model().text("Unlock a Higher GPU Memory Ceiling (Temporary until reboot)",
                                          "GPU Bellek Sınırını Artır (Yeniden başlatmaya kadar geçerli)"));
        command_->setText(*command);
        setGlassButton(copy_, model().text("Copy", "Kopyala"), "doc.on.doc", false);
    }
    setShown(strip_, command.has_value());
}

}  // namespace hivelo

/*
 * Draws a view of the application's spending from the values passed in: a title and badge, one row
 * each for today and this month, a sentence when there is no budget, and the warning rows. Static
 * helpers work out each piece's text, ratio and colour from a budget status and a language without
 * widgets, and tests can call them directly. The constructor makes every widget once. setContent
 * stores new input and calls rebuild, which shows or hides those widgets and sets their text.
 * Warnings go through keyed rows, so a warning that stays keeps its row.
 */
#include "QuilKit/AIViews/QuilAppBudgetSummaryBlock.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/AIViews/QuilCompactProgressBar.h"
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quil {
namespace {

using T = QuilGlassTokens;

std::string say(std::string_view en, std::string_view tr, QuilLanguage language) {
    return quilText(en, tr, std::nullopt, language);
}

// The ratio is the gateway's reported one when present, or else spent over limit. For example,
// spent 40 with limit 50 and no reported ratio gives 0.8, the warning tint and "… / … cr (80%)". A
// limit that is absent or not above 0 counts as no cap.
QuilAppBudgetSummaryBlock::Period period(std::string title, double spent, std::optional<double> limit,
                                         std::optional<double> reportedRatio, QuilLanguage language) {
    QuilAppBudgetSummaryBlock::Period p;
    p.title = std::move(title);
    p.hasCap = limit && *limit > 0;
    // A reported ratio is used even without a cap, so the tint and the hidden bar can still show a
    // share.
    p.ratio = reportedRatio ? *reportedRatio : (p.hasCap ? spent / *limit : 0);
    p.tint = QuilAppBudgetSummaryBlock::shareTint(p.ratio);
    const std::string unit = say("cr", "kr", language);
    const std::string spentText = QuilCreditsUIFormatter::formatCredits(spent, language);
    if (p.hasCap) {
        p.figures = spentText + " / " + QuilCreditsUIFormatter::formatCredits(*limit, language) + " " + unit + " (" +
                    std::to_string(QuilAppBudgetSummaryBlock::percent(p.ratio)) + "%)";
    } else {
        p.figures = spentText + " " + unit + " · " + say("No cap", "Limitsiz", language);
    }
    return p;
}

// Keeps the figures' font in one place for the constructor and for rebuild, which changes only its
// weight.
QFont digitFont(double size, QuilFontWeight weight) {
    QFont f = ui::font(size, weight);
    return f;
}

}  // namespace

QuilAppBudgetSummaryBlock::QuilAppBudgetSummaryBlock(std::string appName, std::optional<QuilAppBudgetStatus> budget,
                                                     std::vector<QuilBudgetWarning> warnings, QuilLanguage language,
                                                     QWidget* parent)
    : QWidget(parent), language_(language) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = ui::column(this, 8);

    auto* titleRow = ui::clearWidget();
    auto* titleLayout = ui::row(titleRow, 6);
    titleLayout->addWidget(new QuilSymbolGlyph("gauge.with.dots.needle.33percent", 11, ui::color(T::textSecondary)));
    titleLabel_ = ui::plainLabel({}, ui::font(11.5, QuilFontWeight::semibold), ui::color(T::textPrimary));
    titleLayout->addWidget(titleLabel_, 1);
    badge_ = new QuilCapsuleBadge;
    titleLayout->addWidget(badge_);
    layout->addWidget(titleRow);

    // Index 0 is today and index 1 is this month; rebuild, figuresLabel and bar all rely on this
    // order.
    for (int i = 0; i < 2; ++i) {
        periods_[i] = ui::clearWidget();
        auto* col = ui::column(periods_[i], 4);
        auto* line = ui::clearWidget();
        auto* lineLayout = ui::row(line, 6);
        periodTitles_[i] = ui::plainLabel({}, ui::font(11), ui::color(T::textSecondary));
        figures_[i] = ui::plainLabel({}, digitFont(11, QuilFontWeight::medium), ui::color(T::textPrimary));
        lineLayout->addWidget(periodTitles_[i]);
        lineLayout->addStretch(1);
        lineLayout->addWidget(figures_[i]);
        col->addWidget(line);
        // The bar starts empty and green until rebuild sets its ratio and tint.
        bars_[i] = new QuilCompactProgressBar(0, ui::color(T::success));
        col->addWidget(bars_[i]);
        layout->addWidget(periods_[i]);
    }
    noCapLabel_ = ui::plainLabel({}, ui::font(11), ui::color(T::textMuted), true);
    layout->addWidget(noCapLabel_);
    warningsBox_ = ui::clearWidget();
    warningRows_ = std::make_unique<QuilKeyedRows<std::string, QWidget, QVBoxLayout>>(ui::column(warningsBox_, 5));
    layout->addWidget(warningsBox_);

    // With shown_ still false, this first call always draws, even for values that match the
    // defaults.
    setContent(std::move(appName), std::move(budget), std::move(warnings), language);
}

void QuilAppBudgetSummaryBlock::setContent(std::string appName, std::optional<QuilAppBudgetStatus> budget,
                                           std::vector<QuilBudgetWarning> warnings, QuilLanguage language) {
    // Equal input on a later call returns early, so the badge, bars and warning rows are not
    // rebuilt.
    if (shown_ && appName == appName_ && budget == budget_ && warnings == warnings_ && language == language_) return;
    shown_ = true;
    appName_ = std::move(appName);
    budget_ = std::move(budget);
    warnings_ = std::move(warnings);
    language_ = language;
    rebuild();
}

std::vector<QWidget*> QuilAppBudgetSummaryBlock::warningRows() const {
    std::vector<QWidget*> rows;
    for (const auto& [id, row] : warningRows_->rows()) rows.push_back(row);
    return rows;
}

std::string QuilAppBudgetSummaryBlock::title(const std::string& appName, QuilLanguage language) {
    return say(appName + " Spending", appName + " Harcaması", language);
}

std::optional<QuilAppBudgetSummaryBlock::Badge> QuilAppBudgetSummaryBlock::badge(const QuilAppBudgetStatus& budget,
                                                                                 QuilLanguage language) {
    // Exceeded is checked first, so a budget flagged as both exceeded and near the limit shows
    // "Cap Reached".
    if (budget.exceeded) return Badge{say("Cap Reached", "Limit Doldu", language), T::danger};
    if (budget.nearLimit) return Badge{say("Near Cap", "Limite Yakın", language), T::warning};
    return std::nullopt;
}

QuilAppBudgetSummaryBlock::Period QuilAppBudgetSummaryBlock::today(const QuilAppBudgetStatus& budget,
                                                                   QuilLanguage language) {
    return period(say("Today", "Bugün", language), budget.spentTodayCredits, budget.dailyLimitCredits,
                  budget.dailyRatio, language);
}

QuilAppBudgetSummaryBlock::Period QuilAppBudgetSummaryBlock::thisMonth(const QuilAppBudgetStatus& budget,
                                                                       QuilLanguage language) {
    return period(say("This Month", "Bu Ay", language), budget.spentMonthCredits, budget.monthlyLimitCredits,
                  budget.monthlyRatio, language);
}

std::string QuilAppBudgetSummaryBlock::noCapSentence(const std::string& appName, QuilLanguage language) {
    return say("No spending cap configured for " + appName + " yet.",
               appName + " için henüz harcama limiti tanımlanmadı.", language);
}

// For example, 0.79 is success, 0.8 is warning and 1.0 is danger; NaN fails both comparisons and
// is success.
QuilColor QuilAppBudgetSummaryBlock::shareTint(double ratio) {
    if (ratio >= 1) return T::danger;
    if (ratio >= 0.8) return T::warning;
    return T::success;
}

int QuilAppBudgetSummaryBlock::percent(double ratio) {
    const double value = std::round(ratio * 100);
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, 0.0, 999.0));
}

// Gives nullptr when there is no budget or the index is outside 0 and 1.
QLabel* QuilAppBudgetSummaryBlock::figuresLabel(int period) const {
    return budget_ && period >= 0 && period < 2 ? figures_[period] : nullptr;
}

QuilCompactProgressBar* QuilAppBudgetSummaryBlock::bar(int period) const {
    // The bar is also nullptr when rebuild hid it because that period has no cap.
    return budget_ && period >= 0 && period < 2 && !bars_[period]->isHidden() ? bars_[period] : nullptr;
}

void QuilAppBudgetSummaryBlock::rebuild() {
    titleLabel_->setText(ui::text(title(appName_, language_)));
    const auto shownBadge = budget_ ? badge(*budget_, language_) : std::nullopt;
    badge_->setVisible(shownBadge.has_value());
    if (shownBadge) badge_->setBadge(ui::text(shownBadge->text), ui::color(shownBadge->color));

    // Without a budget, both rows are hidden and skipped, so their labels keep their earlier text.
    for (int i = 0; i < 2; ++i) {
        periods_[i]->setVisible(budget_.has_value());
        if (!budget_) continue;
        const Period p = i == 0 ? today(*budget_, language_) : thisMonth(*budget_, language_);
        periodTitles_[i]->setText(ui::text(p.title));
        figures_[i]->setText(ui::text(p.figures));
        // Without a cap the figures are secondary text of regular weight.
        figures_[i]->setFont(digitFont(11, p.hasCap ? QuilFontWeight::medium : QuilFontWeight::regular));
        QPalette palette = figures_[i]->palette();
        palette.setColor(QPalette::WindowText, ui::color(p.hasCap ? T::textPrimary : T::textSecondary));
        figures_[i]->setPalette(palette);
        bars_[i]->setVisible(p.hasCap);
        bars_[i]->setRatio(p.ratio, ui::color(p.tint));
    }
    noCapLabel_->setVisible(!budget_);
    // The sentence is set even while hidden, so it is current when the budget later goes away.
    noCapLabel_->setText(ui::text(noCapSentence(appName_, language_)));

    // A warning keeps its row while it stays; its text is part of its id.
    warningRows_->sync(
        warnings_, [](const QuilBudgetWarning& warning) { return warning.id(); },
        [](const QuilBudgetWarning& warning) -> QWidget* {
            // Critical warnings use danger and the octagon glyph; others use warning and the
            // triangle. Both are drawn over a faint fill of the same colour.
            const bool critical = warning.isCritical();
            const QColor colour = ui::color(critical ? T::danger : T::warning);
            auto* row = new QuilRoundedSurface(ui::withAlpha(colour, 0.14), 8, ui::withAlpha(colour, 0.32));
            auto* rowLayout = ui::row(row, 6);
            rowLayout->setContentsMargins(8, 6, 8, 6);
            auto* glyph = new QuilSymbolGlyph(critical ? "exclamationmark.octagon.fill" : "exclamationmark.triangle.fill",
                                              11, colour);
            auto* glyphBox = ui::clearWidget();
            auto* glyphLayout = ui::column(glyphBox, 0);
            // The stretch under the glyph keeps it at the top of a wrapped message, moved 1 pixel
            // down.
            glyphLayout->setContentsMargins(0, 1, 0, 0);
            glyphLayout->addWidget(glyph);
            glyphLayout->addStretch(1);
            rowLayout->addWidget(glyphBox);
            rowLayout->addWidget(ui::plainLabel(ui::text(warning.message), ui::font(11), ui::color(T::textPrimary), true),
                                 1);
            return row;
        },
        [](QWidget*, const QuilBudgetWarning&) {});
    // Hidden when there are no warnings, so the layout leaves no gap at the bottom of the block.
    warningsBox_->setVisible(!warnings_.empty());
}

}  // namespace quil

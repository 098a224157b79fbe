#pragma once
// What the running application has spent today and this month against its caps on the shared
// credits account: a title with a state badge, one row per period (figures, and a bar when the
// period has a cap), and the gateway's budget warnings. It draws the data it is given.
#include "QuilKit/AI/QuilAppBudgetStatus.h"
#include "QuilKit/AI/QuilBudgetWarning.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

class QVBoxLayout;

namespace quil {

class QuilCapsuleBadge;
class QuilCompactProgressBar;

class QuilAppBudgetSummaryBlock : public QWidget {
    Q_OBJECT
public:
    struct Badge {
        std::string text;
        QuilColor color;
        bool operator==(const Badge&) const = default;
    };
    struct Period {
        std::string title;
        std::string figures;
        bool hasCap = false;
        double ratio = 0;
        QuilColor tint;
        bool operator==(const Period&) const = default;
    };

    QuilAppBudgetSummaryBlock(std::string appName, std::optional<QuilAppBudgetStatus> budget,
                              std::vector<QuilBudgetWarning> warnings, QuilLanguage language, QWidget* parent = nullptr);

    void setContent(std::string appName, std::optional<QuilAppBudgetStatus> budget,
                    std::vector<QuilBudgetWarning> warnings, QuilLanguage language);

    static std::string title(const std::string& appName, QuilLanguage language);
    // "Cap Reached" when exceeded, else "Near Cap" near the limit, else none.
    static std::optional<Badge> badge(const QuilAppBudgetStatus& budget, QuilLanguage language);
    static Period today(const QuilAppBudgetStatus& budget, QuilLanguage language);
    static Period thisMonth(const QuilAppBudgetStatus& budget, QuilLanguage language);
    static std::string noCapSentence(const std::string& appName, QuilLanguage language);
    // danger from 1, warning from 0.8, else success.
    static QuilColor shareTint(double ratio);
    // The ratio as a whole percentage, rounded half away from zero, within 0 and 999.
    static int percent(double ratio);

    // What is shown now (tests read it).
    QLabel* titleLabel() const { return titleLabel_; }
    QuilCapsuleBadge* badgeView() const { return badge_; }
    QLabel* noCapLabel() const { return noCapLabel_; }
    // Today's row and this month's, when there is a budget.
    QLabel* figuresLabel(int period) const;
    QuilCompactProgressBar* bar(int period) const;
    std::vector<QWidget*> warningRows() const;

private:
    void rebuild();

    std::string appName_;
    std::optional<QuilAppBudgetStatus> budget_;
    std::vector<QuilBudgetWarning> warnings_;
    QuilLanguage language_;

    QLabel* titleLabel_ = nullptr;
    QuilCapsuleBadge* badge_ = nullptr;
    QWidget* periods_[2] = {nullptr, nullptr};
    QLabel* periodTitles_[2] = {nullptr, nullptr};
    QLabel* figures_[2] = {nullptr, nullptr};
    QuilCompactProgressBar* bars_[2] = {nullptr, nullptr};
    QLabel* noCapLabel_ = nullptr;
    QWidget* warningsBox_ = nullptr;
    std::unique_ptr<QuilKeyedRows<std::string, QWidget, QVBoxLayout>> warningRows_;
    bool shown_ = false;
};

}  // namespace quil

/*
 * Lets the user compose per-app memory budget rules and lists the rules the configuration holds,
 * each as a row with an on/off switch, its limit, an exceeded badge and a delete button. The
 * composer's state lives in `form_`: signal lambdas on the app picker, name field, limit stepper
 * and action picker write into it, and `addRule` reads it to call `upsertBudgetRule` on the model.
 * `sync`, run through the model binding, renews texts, refills both combo boxes without disturbing
 * an open list or the form, and updates the rule rows by rule id. The app picker shows while
 * regular GUI apps are running; otherwise a free-text name field takes its place.
 */
#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Trims white space and line breaks (Unicode's too) at both ends.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Lower case as the view model compares names: through Qt, so that non-ASCII letters fold too.
std::string lowerCased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// %1 to %3 are filled from glass tokens with alpha kept; the accent goes through the default
// `name()`, which gives #RRGGBB, so its alpha is dropped.
QString comboStyle(QColor accent) {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 8px; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: #1C2230; color: %2; selection-background-color: %4; "
               "border: 1px solid %3; }")
        .arg(qcolor(T::surface2).name(QColor::HexArgb), qcolor(T::textPrimary).name(QColor::HexArgb),
             qcolor(T::borderSubtle).name(QColor::HexArgb), accent.name());
}

// The composer's four controls on one row where they fit, else two rows of two; placed again when
// a control's size changes (a text in another language).
class ComposerArrangement final : public SelfArrangingWidget {
public:
    // Each control is reparented here and placed by hand in `arrange`; the height-for-width policy
    // makes the parent layout ask `heightForWidth` for the two-row case.
    ComposerArrangement(QWidget* app, QWidget* limit, QWidget* action, QWidget* add)
        : items_{app, limit, action, add} {
        setAttribute(Qt::WA_TranslucentBackground);
        for (auto* item : items_) item->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The width an item takes: the picker's least, the others' hint within their own bounds.
    int w(int i) const {
        // The picker is counted at its least width; `arrange` hands it up to kPickerMaxWidth -
        // kPickerMinWidth more when there is room.
        if (i == 0) return static_cast<int>(AppBudgetRulesCard::kPickerMinWidth);
        const QWidget* item = items_[i];
        // Bounding the hint keeps a fixed-width control, such as the action picker, at exactly its
        // fixed width.
        return std::clamp(item->sizeHint().width(), item->minimumWidth(), item->maximumWidth());
    }
    int h(int i) const { return items_[i]->sizeHint().height(); }
    // With made-up widths 180, 120, 150 and 90 and a spacing of 8, one row needs 540 + 24 = 564.
    int oneRowWidth() const { return w(0) + w(1) + w(2) + w(3) + 3 * static_cast<int>(AppBudgetRulesCard::kSpacing); }
    // The same test drives `heightForWidth`, `arrange` and `isComposerStacked`, so all three agree
    // on which layout is in use.
    bool stacked(int width) const { return oneRowWidth() > width; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int s = static_cast<int>(AppBudgetRulesCard::kSpacing);
        // One row is as tall as its tallest control; two rows add their tallest pairs plus one
        // spacing.
        if (!stacked(width)) return std::max({h(0), h(1), h(2), h(3)});
        return std::max(h(0), h(1)) + s + std::max(h(2), h(3));
    }
    QSize sizeHint() const override {
        // The preferred width lets the picker take its full maximum on one row.
        const int width = oneRowWidth() + static_cast<int>(AppBudgetRulesCard::kPickerMaxWidth - AppBudgetRulesCard::kPickerMinWidth);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        // The least width fits the wider of the two stacked lines: picker and stepper, or action
        // picker and add button.
        const int width = std::max(w(0) + w(1), w(2) + w(3)) + static_cast<int>(AppBudgetRulesCard::kSpacing);
        return {width, heightForWidth(width)};
    }

protected:
    void arrange() override {
        const int s = static_cast<int>(AppBudgetRulesCard::kSpacing);
        const int maxExtra = static_cast<int>(AppBudgetRulesCard::kPickerMaxWidth - AppBudgetRulesCard::kPickerMinWidth);
        const auto place = [this](int i, int x, int y, int width, int lineH) {
            // Each control keeps its hinted height and is centred in its line: a 20-high control
            // in a 28-high line sits 4 down.
            items_[i]->setGeometry(x, y + (lineH - h(i)) / 2, width, h(i));
        };
        if (!stacked(width())) {
            // Spare width goes to the picker, capped: at width 700 with oneRowWidth 564 and
            // maxExtra 100, clamp(136, 0, 100) adds 100.
            const int appW = w(0) + std::clamp(width() - oneRowWidth(), 0, maxExtra);
            // The widget's height was set from `heightForWidth`, so on one row it equals the
            // tallest control.
            const int lineH = height();
            int x = 0;
            place(0, x, 0, appW, lineH);
            x += appW + s;
            for (int i = 1; i < 4; ++i) {
                place(i, x, 0, w(i), lineH);
                x += w(i) + s;
            }
            return;
        }
        // In two rows the picker fills the first line beside the stepper, within its least and
        // greatest width. `std::clamp` needs w(0) <= w(0) + maxExtra, so kPickerMaxWidth must not
        // be below kPickerMinWidth.
        const int appW = std::clamp(width() - s - w(1), w(0), w(0) + maxExtra);
        const int first = std::max(h(0), h(1));
        place(0, 0, 0, appW, first);
        place(1, appW + s, 0, w(1), first);
        const int second = std::max(h(2), h(3));
        // The second line holds the action picker and the add button at their own widths, starting
        // at the left edge.
        place(2, 0, first + s, w(2), second);
        place(3, w(2) + s, first + s, w(3), second);
    }

private:
    std::array<QWidget*, 4> items_;
};

}  // namespace

// Keeps only regular GUI apps, in their given order; the picker's entries and `addRule`'s lookup
// both use this list.
std::vector<AppMemoryGroup> budgetRegularGroups(const std::vector<AppMemoryGroup>& groups) {
    std::vector<AppMemoryGroup> regular;
    std::copy_if(groups.begin(), groups.end(), std::back_inserter(regular), [](const auto& g) { return g.isRegularGUIApp; });
    return regular;
}

std::string budgetPickerEntryText(const AppMemoryGroup& group) {
    // Footprint is shown when it is at least one byte; a zero or negative footprint falls back to
    // resident bytes.
    const std::int64_t bytes = group.totalFootprintBytes >= 1 ? group.totalFootprintBytes : group.totalResidentBytes;
    return group.displayName + " (" + quil::QuilByteFormatter::format(bytes) + ")";
}

// An action value outside the three listed cases yields an empty title.
std::string budgetActionTitle(AppMemoryBudgetAction action, quil::QuilLanguage language) {
    switch (action) {
    case AppMemoryBudgetAction::alertOnly:
        return screenText("Alert Only", "Yalnızca Uyar", language);
    case AppMemoryBudgetAction::freezeIdleTabs:
        return screenText("Auto-Freeze Idle Tabs", "Pasif Sekmeleri Dondur", language);
    case AppMemoryBudgetAction::autoFreezeApp:
        return screenText("Auto-Freeze App (Safe)", "Uygulamayı Dondur (Güvenli)", language);
    }
    return {};
}

// MARK: BudgetLimitStepper

BudgetLimitStepper::BudgetLimitStepper(std::function<void(std::int64_t)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setAttribute(Qt::WA_TranslucentBackground);
    const QFont buttonFont = ui::font(QuilTextStyle::caption, QuilFontWeight::bold);
    // The label is a real minus sign, while the accessible name uses the ASCII hyphen.
    auto* minus = new PlainButton({}, "\u2212", buttonFont, qcolor(T::textPrimary));
    minus->setCapsule(qcolor(T::surface2), 8, 3);
    auto* plus = new PlainButton({}, "+", buttonFont, qcolor(T::textPrimary));
    plus->setCapsule(qcolor(T::surface2), 8, 3);
    minus->setAccessibleName(QStringLiteral("-"));
    plus->setAccessibleName(QStringLiteral("+"));
    minus_ = minus;
    plus_ = plus;
    const QFont labelFont = ui::font(QuilTextStyle::caption, QuilFontWeight::regular, QuilFontDesign::monospaced);
    label_ = new SymbolText({}, {}, labelFont, qcolor(T::textPrimary));
    // As wide as the widest limit, so the buttons keep their place while the number changes.
    label_->setMinimumWidth(SymbolText({}, "63.5 GB", labelFont, QColor()).sizeHint().width());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addWidget(minus_, 0, Qt::AlignVCenter);
    layout->addWidget(plus_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each click moves the limit by kStepMB, through `step`, which clamps and then reports.
    connect(minus_, &QAbstractButton::clicked, this, [this] { step(-kStepMB); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { step(kStepMB); });
}

void BudgetLimitStepper::setValue(std::int64_t megabytes) {
    // The value is clamped into [kMinimumMB, kMaximumMB], and a button is disabled at its bound.
    // `setValue` alone never calls `onChange_`, so setting a value from code does not feed back
    // into the form.
    value_ = std::clamp(megabytes, kMinimumMB, kMaximumMB);
    minus_->setEnabled(value_ > kMinimumMB);
    plus_->setEnabled(value_ < kMaximumMB);
    label_->setText(DynamicLimitsProfile::formatMB(value_));
}

void BudgetLimitStepper::step(std::int64_t delta) {
    // The clamped value is reported, so a step past a bound reports the bound itself.
    setValue(value_ + delta);
    if (onChange_) onChange_(value_);
}

// MARK: BudgetRuleRow

BudgetRuleRow::BudgetRuleRow(std::function<void(const std::string&)> onToggle,
                             std::function<void(const std::string&)> onDelete, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    switch_ = new GlassSwitch(GlassSwitch::Size::small);
    // `ruleID_` is read at click time, so after `setRule` renews the row the click reports the
    // rule it now shows.
    connect(switch_, &QAbstractButton::clicked, this, [this, onToggle = std::move(onToggle)] { onToggle(ruleID_); });
    name_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary));
    name_->setElides(true);
    limit_ = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::bold, QuilFontDesign::monospaced), QColor());
    const QColor danger = qcolor(T::danger);
    badge_ = new CapsuleBadge({}, {}, ui::font(9, QuilFontWeight::bold), danger, ui::withAlpha(danger, 0.22), 5, 1);
    badge_->setObjectName(QStringLiteral("exceededBadge"));
    action_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    auto* remove = new PlainButton("trash", {}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    connect(remove, &QAbstractButton::clicked, this, [this, onDelete = std::move(onDelete)] { onDelete(ruleID_); });
    delete_ = remove;

    // With a Maximum width policy the name line does not stretch, and the stretch before `delete_`
    // pushes the trash button to the right edge.
    auto* firstLine = row(6, {name_, limit_, badge_});
    firstLine->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* text = column(1, {firstLine, action_});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(10);
    layout->addWidget(switch_, 0, Qt::AlignVCenter);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(delete_, 0, Qt::AlignVCenter);
}

void BudgetRuleRow::setRule(const AppMemoryBudgetRule& rule, const AppMemoryBudgetViolation* violation, QColor accent,
                            quil::QuilLanguage language) {
    // Rows are named "rule-" plus the rule id, so each can be found by its rule.
    ruleID_ = rule.id;
    setObjectName(QString::fromStdString("rule-" + rule.id));
    switch_->setOn(rule.isEnabled, accent);
    switch_->setLabel(ui::text(rule.displayName));
    name_->setText(rule.displayName);
    limit_->setText("\u2264 " + DynamicLimitsProfile::formatMB(rule.maxMemoryMB));
    limit_->setColor(accent);
    // The badge text changes only when there is a violation; when there is none the badge is just
    // hidden and keeps its old text.
    if (violation) {
        const std::string excess = quil::QuilByteFormatter::format(violation->excessBytes);
        badge_->setText(screenText("EXCEEDED (+" + excess + ")", "AŞILDI (+" + excess + ")", language));
    }
    setShown(badge_, violation != nullptr);
    action_->setText(budgetActionTitle(rule.action, language));
    const QString help = ui::text(screenText("Delete rule", "Kuralı sil", language));
    delete_->setToolTip(help);
    delete_->setAccessibleName(help);
}

// Returns null while the rule is within its limit, that is, while the badge is hidden.
CapsuleBadge* BudgetRuleRow::exceededBadge() const { return badge_->isHidden() ? nullptr : badge_; }

void BudgetRuleRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the rounded background is painted; the child widgets draw themselves on top.
    painter.fillPath(ui::continuousRoundedRect(QRectF(rect()), 8), qcolor(T::surface2));
}

// MARK: AppBudgetRulesCard

AppBudgetRulesCard::AppBudgetRulesCard(StudioScreenModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The accent is read once here for the combo style sheets; the rule rows read it again on
    // every `syncRules`.
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));

    title_ = new SymbolText("gauge.with.dots.needle.bottom.100percent", {},
                            ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title_->setElides(true);
    count_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::regular, QuilFontDesign::monospaced),
                            qcolor(T::textMuted));
    count_->setObjectName(QStringLiteral("ruleCount"));
    description_ = ui::plainLabel({}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary), true);

    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("appPicker"));
    picker_->setFont(ui::font(11));
    connect(picker_, &QComboBox::currentIndexChanged, this,
            [this](int index) { form_.selectedGroupID = picker_->itemData(index).toString().toStdString(); });
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("appNameField"));
    quil::QuilGlassInputField::apply(field_, 6, 8, 3);
    // The pickers' size, so the Turkish placeholder fits the field's 230 points.
    field_->setFont(ui::font(11));
    // Every edit is mirrored into the form; `addRule` trims the name only when it turns it into a
    // rule.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { form_.customName = text.toStdString(); });
    auto* appPickerOrField = new QWidget;
    appPickerOrField->setAttribute(Qt::WA_TranslucentBackground);
    auto* appLayout = new QVBoxLayout(appPickerOrField);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->addWidget(picker_);
    appLayout->addWidget(field_);

    // The stepper reports each step into the form; `setValue` shows the form's starting limit
    // after clamping it.
    stepper_ = new BudgetLimitStepper([this](std::int64_t value) { form_.limitMB = value; });
    stepper_->setValue(form_.limitMB);
    actionPicker_ = new QComboBox;
    actionPicker_->setObjectName(QStringLiteral("actionPicker"));
    actionPicker_->setFont(ui::font(11));
    actionPicker_->setFixedWidth(static_cast<int>(kActionWidth));
    connect(actionPicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Indices follow the order of `kAllAppMemoryBudgetActions`, the same order `fillActions`
        // uses; -1 (an empty box) is ignored.
        if (index >= 0 && index < static_cast<int>(kAllAppMemoryBudgetActions.size()))
            form_.action = kAllAppMemoryBudgetActions[static_cast<std::size_t>(index)];
    });
    add_ = glassButton({}, {}, true, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    add_->setObjectName(QStringLiteral("addRule"));
    connect(add_, &QAbstractButton::clicked, this, &AppBudgetRulesCard::addRule);
    picker_->setStyleSheet(comboStyle(accent));
    actionPicker_->setStyleSheet(comboStyle(accent));
    composer_ = new ComposerArrangement(appPickerOrField, stepper_, actionPicker_, add_);

    // The rules, or the line that invites the first one.
    auto* rulesHolder = new QWidget;
    rulesHolder->setAttribute(Qt::WA_TranslucentBackground);
    auto* rulesLayout = new QVBoxLayout(rulesHolder);
    rulesLayout->setContentsMargins(0, 0, 0, 0);
    rules_ = column(6, {});
    // `KeyedRows` inserts and removes rows in the layout of the column; the cast relies on
    // `column` building a box layout.
    rows_ = std::make_unique<KeyedRows<std::string, BudgetRuleRow>>(static_cast<QBoxLayout*>(rules_->layout()));
    empty_ = ui::plainLabel({}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted), true);
    empty_->setContentsMargins(0, 4, 0, 4);
    empty_->setObjectName(QStringLiteral("emptyRules"));
    rulesLayout->addWidget(rules_);
    rulesLayout->addWidget(empty_);

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(11);
    contentLayout->addWidget(row(8, {title_, nullptr, count_}));
    contentLayout->addWidget(description_);
    contentLayout->addWidget(composer_);
    contentLayout->addWidget(rulesHolder);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new quil::QuilGlassCard(16, 14, content));
    // Every model change reaches the card through `sync`; the form in `form_` is never reset by
    // it.
    bindToModel(model_, this, [this] { sync(); });
}

AppBudgetRulesCard::~AppBudgetRulesCard() = default;

bool AppBudgetRulesCard::showsPicker() const { return !budgetRegularGroups(model_.appGroups()).empty(); }

bool AppBudgetRulesCard::isComposerStacked() const {
    // The cast holds because the constructor always sets `composer_` to a `ComposerArrangement`.
    return static_cast<const ComposerArrangement*>(composer_)->stacked(composer_->width());
}

std::vector<BudgetRuleRow*> AppBudgetRulesCard::ruleRows() const {
    std::vector<BudgetRuleRow*> rows;
    // Rows come in the order `rows_` keeps them.
    for (const auto& [id, row] : rows_->rows()) rows.push_back(row);
    return rows;
}

QWidget* AppBudgetRulesCard::emptyText() const { return empty_->isHidden() ? nullptr : empty_; }

void AppBudgetRulesCard::sync() {
    title_->setText(model_.text("Per-App RAM Budget Watchdog", "Uygulama Bazlı RAM Bütçe Kuralları"));
    count_->setText(std::to_string(model_.config().appBudgetRules.size()) + " rules");
    description_->setText(
        ui::text(model_.text("Set per-app memory ceilings to alert you, freeze idle browser tabs, or safely freeze "
                             "runaway background apps automatically (always respects Audio/Mic/Active Work guards).",
                             "Uygulama bazlı RAM sınırları tanımlayın; limit aşıldığında uyarı verin, pasif tarayıcı "
                             "sekmelerini dondurun veya arka plandaki uygulamayı güvenle uyutun (Ses/Mikrofon/Aktif "
                             "İşlem korumasına uyar).")));

    // The composer keeps its widgets (and the form): only its entries and texts follow the model.
    const auto regular = budgetRegularGroups(model_.appGroups());
    // The picker and the field are never shown together: it is one or the other, by whether
    // regular apps exist.
    setShown(picker_, !regular.empty());
    setShown(field_, regular.empty());
    fillPicker(regular);
    field_->setPlaceholderText(ui::text(model_.text("App Name (e.g. Google Chrome)", "Uygulama Adı (ör. Google Chrome)")));
    fillActions();
    add_->setText(ui::text(model_.text("Add Rule", "Kural Ekle")));
    syncRules();
}

namespace {

// Whether the combo box holds exactly these entries; a refill would close an open list.
bool holds(const QComboBox* combo, const std::vector<std::pair<QString, QString>>& entries) {
    // Both text and data are compared, so a changed byte count in an entry's text is enough to
    // force a refill.
    if (combo->count() != static_cast<int>(entries.size())) return false;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) != entries[static_cast<std::size_t>(i)].first ||
            combo->itemData(i).toString() != entries[static_cast<std::size_t>(i)].second)
            return false;
    return true;
}

// Refills the combo box when its entries changed, unless its list is open (the next change
// catches up), and selects `current`.
void fill(QComboBox* combo, const std::vector<std::pair<QString, QString>>& entries, int current) {
    // With signals blocked, clearing, adding and selecting do not fire `currentIndexChanged`, so
    // the form keeps its own selection.
    const QSignalBlocker quiet(combo);
    // While the popup is open both the refill and the selection are skipped; the next model change
    // catches up.
    if (!holds(combo, entries) && !combo->view()->isVisible()) {
        combo->clear();
        for (const auto& [text, data] : entries) combo->addItem(text, data);
    }
    // An index of 0 selects the first entry, which for the app picker is the placeholder.
    if (!combo->view()->isVisible()) combo->setCurrentIndex(std::max(0, current));
}

}  // namespace

void AppBudgetRulesCard::fillPicker(const std::vector<AppMemoryGroup>& regular) {
    picker_->setAccessibleName(ui::text(model_.text("App", "Uygulama")));
    std::vector<std::pair<QString, QString>> entries{
        {ui::text(model_.text("Choose running app…", "Çalışan uygulama seçin…")), QString()}};
    int current = 0;
    for (const auto& group : regular) {
        // The placeholder shifts each group down one: group k of `regular` sits at index k + 1.
        if (group.id == form_.selectedGroupID) current = static_cast<int>(entries.size());
        entries.emplace_back(ui::text(budgetPickerEntryText(group)), QString::fromStdString(group.id));
    }
    fill(picker_, entries, current);
    // The bounds are set again on every fill, after the refill has changed the box's hint.
    picker_->setMinimumWidth(static_cast<int>(kPickerMinWidth));
    picker_->setMaximumWidth(static_cast<int>(kPickerMaxWidth));
}

void AppBudgetRulesCard::fillActions() {
    actionPicker_->setAccessibleName(ui::text(model_.text("Action", "Aksiyon")));
    std::vector<std::pair<QString, QString>> entries;
    int current = 0;
    // Entry i is action i of `kAllAppMemoryBudgetActions`, with the action's raw value as data, so
    // indices match the lambda that writes `form_.action`.
    for (std::size_t i = 0; i < kAllAppMemoryBudgetActions.size(); ++i) {
        entries.emplace_back(ui::text(budgetActionTitle(kAllAppMemoryBudgetActions[i], model_.language())),
                             QString::fromStdString(rawValue(kAllAppMemoryBudgetActions[i])));
        if (kAllAppMemoryBudgetActions[i] == form_.action) current = static_cast<int>(i);
    }
    fill(actionPicker_, entries, current);
}

void AppBudgetRulesCard::syncRules() {
    const auto& rules = model_.config().appBudgetRules;
    // The rule column and the empty line are never shown together.
    setShown(rules_, !rules.empty());
    setShown(empty_, rules.empty());
    empty_->setText(ui::text(model_.text(
        "No per-app RAM budgets configured yet. Add one above or right-click any app in App Freezer.",
        "Henüz uygulama bazlı RAM bütçesi tanımlanmadı. Yukarıdan ekleyin veya Uygulama Dondurucu'da herhangi bir "
        "uygulamaya sağ tıklayın.")));
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    const auto& violations = model_.activeBudgetViolations();
    // The violation is matched by rule id, taking the first match. The pointer into `violations`
    // is used only during this `setRule` call.
    const auto show = [&](BudgetRuleRow* line, const AppMemoryBudgetRule& rule) {
        const auto found =
            std::find_if(violations.begin(), violations.end(), [&](const auto& v) { return v.rule.id == rule.id; });
        line->setRule(rule, found != violations.end() ? &*found : nullptr, accent, model_.language());
    };
    // Rows are keyed by rule id: a new id gets a fresh row from the factory, an id already shown
    // is renewed with `show`, and ids no longer in the rules lose their rows.
    rows_->sync(
        rules, [](const AppMemoryBudgetRule& rule) { return rule.id; },
        [&](const AppMemoryBudgetRule& rule) {
            // Both callbacks hand the row's current rule id to the model; the card itself never
            // edits the rule list.
            auto* line = new BudgetRuleRow([this](const std::string& id) { model_.toggleBudgetRule(id); },
                                           [this](const std::string& id) { model_.removeBudgetRule(id); });
            show(line, rule);
            return line;
        },
        show);
}

void AppBudgetRulesCard::addRule() {
    const auto regular = budgetRegularGroups(model_.appGroups());
    if (!regular.empty()) {
        // While the picker is shown only the picker counts: a name typed earlier into the field,
        // now hidden, is not what the user sees and never becomes a rule.
        const auto group = std::find_if(regular.begin(), regular.end(),
                                        [&](const auto& g) { return g.id == form_.selectedGroupID; });
        if (group != regular.end()) {
            // The rule is keyed by the group's id, so adding the same app again goes through
            // `upsertBudgetRule` with the same key. The picker is then reset to the placeholder
            // with signals blocked, since the form's selection is already cleared.
            model_.upsertBudgetRule(group->id, group->displayName, form_.limitMB, form_.action);
            form_.selectedGroupID.clear();
            const QSignalBlocker quiet(picker_);
            picker_->setCurrentIndex(0);
            return;
        }
    } else {
        // The key is the lower-cased trimmed name, so "  Google Chrome " gives key "google chrome"
        // and display name "Google Chrome". Typing the same name in another case reaches the same
        // key.
        const std::string name = trimmed(form_.customName);
        if (!name.empty()) {
            model_.upsertBudgetRule(lowerCased(name), name, form_.limitMB, form_.action);
            // Clearing the field also fires `textChanged`, which empties `customName` too; the
            // explicit clear keeps the form right either way.
            field_->clear();
            form_.customName.clear();
            return;
        }
    }
    // Reached when the picker has no matching selection, or when the typed name is empty after
    // trimming; the second argument is passed as true.
    model_.showToast(model_.text("Select an application first to create a RAM budget rule",
                                 "RAM bütçe kuralı eklemek için önce bir uygulama seçin"),
                     true);
}

}  // namespace hivelo

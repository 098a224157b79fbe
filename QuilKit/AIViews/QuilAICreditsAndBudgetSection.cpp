/*
 * Builds the credits-account card of the AI settings and keeps it current. The header holds a
 * health dot, a title, a refresh button and a not-connected pill. Below it is either the signed-in
 * balance block or the signed-out explanation with a sign-in block, and an error banner sits under
 * both. The constructor builds every fixed widget once and subscribes to both the account store
 * and the shared UI state, so any change from either schedules a deferred sync that rereads every
 * value and sets visibility. Sync creates and deletes only two children, the budget editor and the
 * sign-in block, so those two exist only while shown.
 */
#include "QuilKit/AIViews/QuilAICreditsAndBudgetSection.h"

#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/AIViews/QuilAppBudgetEditorBlock.h"
#include "QuilKit/AIViews/QuilAppBudgetSummaryBlock.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsAuthBlock.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/AIViews/QuilCreditsWalletPopover.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quil {
namespace {

using T = QuilGlassTokens;

// A fixed 9×9 filled circle in one color; setColor repaints only when the color really changes,
// and color() lets healthDotColor read back whatever sync last set.
class Dot final : public QWidget {
public:
    Dot() {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(9, 9);
    }
    void setColor(QColor color) {
        if (color == color_) return;
        color_ = color;
        update();
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the pen off the circle is only the brush fill, covering the whole 9-pixel square
        // with no outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(0, 0, 9, 9));
    }

private:
    QColor color_;
};

// A short word on a filled capsule.
class Pill final : public QLabel {
public:
    Pill() {
        setFont(ui::font(11, QuilFontWeight::medium));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, ui::color(T::textSecondary));
        setPalette(palette);
        setContentsMargins(9, 3, 9, 3);
        setAttribute(Qt::WA_TranslucentBackground);
        // A fixed size policy keeps the pill at its text-hugging width in the header row instead
        // of stretching; the 9 and 3 margins become the capsule's padding around the text.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The capsule is painted in its own scope so this painter ends before QLabel starts
            // its own painter for the text, since one widget cannot have two active painters at
            // once.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(ui::capsule(QRectF(rect())), ui::color(T::surface2));
        }
        QLabel::paintEvent(event);
    }
};

// Sets a button's text only when the converted string differs, and only then asks the layout to
// measure it again, so repeated syncs with unchanged text cause no relayout or rewrap of the flow
// holding the buttons.
void setShown(QuilButton* button, const std::string& text) {
    const QString shown = ui::text(text);
    if (button->text() != shown) {
        button->setText(shown);
        button->updateGeometry();
    }
}

}  // namespace

QuilAICreditsAndBudgetSection::QuilAICreditsAndBudgetSection(QuilAIUnifiedSettingsUIState& uiState,
                                                             QuilCreditsAccountStore& store, QColor accentColor,
                                                             std::optional<QuilLanguage> language,
                                                             QuilPasteboard* pasteboard, QWidget* parent)
    : QWidget(parent),
      uiState_(uiState),
      store_(store),
      accent_(accentColor),
      languageOverride_(language),
      pasteboard_(pasteboard) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Everything is built into one content widget, which goes into the glass card at the end of
    // the constructor.
    auto* content = ui::clearWidget();
    auto* column = ui::column(content, 12);

    auto* header = ui::clearWidget();
    auto* headerRow = ui::row(header, 8);
    // dot_ is stored as a plain QWidget; healthDotColor and sync cast it back to Dot, which holds
    // because this constructor is the only place that assigns it.
    dot_ = new Dot;
    headerRow->addWidget(dot_);
    title_ = ui::plainLabel({}, ui::font(13.5, QuilFontWeight::bold), ui::color(T::textPrimary));
    headerRow->addWidget(title_, 1);
    refresh_ = new QuilButton({}, QuilGlassButtonStyle{false});
    refresh_->setSymbolName("arrow.clockwise");
    refresh_->setLabelFont(ui::font(11.5, QuilFontWeight::medium));
    // The click only asks the store to refresh; the spinner and the disabled state appear on the
    // sync that the store's change notice schedules.
    connect(refresh_, &QAbstractButton::clicked, this, [this] { store_.refresh(); });
    headerRow->addWidget(refresh_);
    pill_ = new Pill;
    headerRow->addWidget(pill_);
    column->addWidget(header);

    // Signed in with a profile.
    account_ = ui::clearWidget();
    auto* accountColumn = ui::column(account_, 12);
    auto* balance = ui::clearWidget();
    auto* balanceRow = ui::row(balance, 12);
    auto* figures = ui::clearWidget();
    auto* figuresColumn = ui::column(figures, 3);
    auto* amounts = ui::clearWidget();
    auto* amountsRow = ui::row(amounts, 8);
    credits_ = ui::plainLabel({}, ui::font(21, QuilFontWeight::bold, QuilFontDesign::rounded), ui::color(T::textPrimary));
    dollars_ = ui::plainLabel({}, ui::font(12), ui::color(T::textSecondary));
    // Sharing the first baseline lines up the large rounded credit figure with the small dollar
    // text despite their different sizes.
    ui::addOnFirstBaseline(amountsRow, {credits_, dollars_});
    amountsRow->addStretch(1);
    figuresColumn->addWidget(amounts);
    email_ = ui::plainLabel({}, ui::font(11.5), ui::color(T::textSecondary));
    figuresColumn->addWidget(email_);
    balanceRow->addWidget(figures, 1);
    auto* buttons = ui::clearWidget();
    // A flow layout with 6-pixel spacing lets the three buttons wrap onto more lines in a narrow
    // card rather than squeezing the balance figures.
    auto* flow = new QuilFlowLayout(6, 6, buttons);
    topUp_ = new QuilButton({}, QuilPrimaryButtonStyle{});
    spending_ = new QuilButton({}, QuilGlassButtonStyle{false});
    signOut_ = new QuilButton({}, QuilGlassButtonStyle{false});
    for (auto* button : {topUp_, spending_, signOut_}) flow->addWidget(button);
    // The language is resolved at click time, so the page opens in the current language without
    // rewiring the connection.
    connect(topUp_, &QAbstractButton::clicked, this, [this] { store_.openTopUpPage(this->language()); });
    connect(spending_, &QAbstractButton::clicked, this, [this] { store_.openBudgetsPage(this->language()); });
    connect(signOut_, &QAbstractButton::clicked, this, [this] { store_.signOut(); });
    balanceRow->addWidget(buttons, 0, Qt::AlignVCenter);
    accountColumn->addWidget(balance);
    divider_ = new QuilHairline;
    accountColumn->addWidget(divider_);
    // The summary is filled once here with the store's current values; later changes reach it only
    // through setContent during sync.
    summary_ = new QuilAppBudgetSummaryBlock(store_.currentAppName(), store_.currentAppBudget(),
                                             store_.budgetWarnings(), this->language());
    accountColumn->addWidget(summary_);
    budgetDisclosure_ = new QuilDisclosureRow({9.5, ui::color(T::textMuted), ui::font(11.5, QuilFontWeight::medium),
                                               ui::color(T::textSecondary), 5, ui::font(11),
                                               ui::color(T::textSecondary)});
    // The click only flips the shared UI state; the disclosure's open look and the editor follow
    // on the sync that the state's change notice schedules.
    connect(budgetDisclosure_, &QAbstractButton::clicked, this,
            [this] { uiState_.setShowBudgetEditor(!uiState_.showBudgetEditor()); });
    accountColumn->addWidget(budgetDisclosure_);
    editorHost_ = ui::clearWidget();
    // An empty host with its own column lets sync add and remove the editor without touching the
    // account column's layout.
    ui::column(editorHost_, 0);
    accountColumn->addWidget(editorHost_);
    column->addWidget(account_);

    // Signed out, or signed in before the profile arrived.
    signedOut_ = ui::clearWidget();
    auto* outColumn = ui::column(signedOut_, 12);
    explanation_ = ui::plainLabel({}, ui::font(12), ui::color(T::textSecondary), true);
    outColumn->addWidget(explanation_);
    authHost_ = ui::clearWidget();
    ui::column(authHost_, 0);
    outColumn->addWidget(authHost_);
    column->addWidget(signedOut_);

    // The banner's surface and its label are kept apart so sync can hide the whole banner and set
    // only the text.
    const auto banner = makeCreditsErrorBanner(9, 11.5);
    errorBanner_ = banner.surface;
    errorLabel_ = banner.label;
    column->addWidget(errorBanner_);

    // The glass card is the only child of this widget's column.
    ui::column(this, 0)->addWidget(new QuilGlassCard(16, 14, content));
    // Both notices go through scheduleSync so they merge into one pass; the direct sync afterwards
    // fills every label before the widget first shows.
    storeSubscription_ = store_.objectWillChange.subscribe([this] { scheduleSync(); });
    stateSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    sync();
}

QuilLanguage QuilAICreditsAndBudgetSection::language() const {
    // An explicit language from the constructor wins; otherwise the interface language is read on
    // each call, so a later change shows on the next sync.
    return languageOverride_ ? *languageOverride_ : language::current();
}

std::string QuilAICreditsAndBudgetSection::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

// Maps each of the four health states to a theme color; the return after the switch covers a value
// outside those four.
QColor QuilAICreditsAndBudgetSection::healthColor(QuilCreditsHealthStatus health) {
    switch (health) {
        case QuilCreditsHealthStatus::disconnected: return ui::color(T::textMuted);
        case QuilCreditsHealthStatus::healthy: return ui::color(T::success);
        case QuilCreditsHealthStatus::warning: return ui::color(T::warning);
        case QuilCreditsHealthStatus::critical: return ui::color(T::danger);
    }
    return ui::color(T::textMuted);
}

QColor QuilAICreditsAndBudgetSection::healthDotColor() const { return static_cast<Dot*>(dot_)->color(); }

void QuilAICreditsAndBudgetSection::scheduleSync() {
    // syncPending_ is the flag this helper uses to queue sync once for the next pass, however many
    // change notices arrive before it runs.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilAICreditsAndBudgetSection::sync() {
    // Read once so every text and child block set in this pass uses the same language.
    const QuilLanguage lang = language();
    static_cast<Dot*>(dot_)->setColor(healthColor(store_.healthStatus()));
    title_->setText(ui::text(say("1. Nivaro Account (Easiest Way)", "1. Nivaro Hesabı (En Kolay Yol)")));

    const bool signedIn = store_.isSignedIn();
    const bool refreshing = store_.isRefreshing();
    // The refresh button and the pill are set as opposites: signed in shows refresh, signed out
    // shows the pill.
    refresh_->setVisible(signedIn);
    // While the account is read the button shows only the spinner.
    setShown(refresh_, refreshing ? std::string() : say("Refresh", "Yenile"));
    // Disabling while refreshing keeps a second refresh request from being made while one is
    // running.
    refresh_->setShowsActivity(refreshing);
    refresh_->setEnabled(!refreshing);
    pill_->setVisible(!signedIn);
    pill_->setText(ui::text(say("Not connected", "Bağlı değil")));

    const auto& profile = store_.profile();
    // Both a session and a loaded profile are needed; the two containers are set as complements,
    // so exactly one of them is visible.
    const bool showsAccount = signedIn && profile.has_value();
    account_->setVisible(showsAccount);
    signedOut_->setVisible(!showsAccount);
    if (showsAccount) {
        credits_->setText(ui::text(QuilCreditsWalletPopover::creditsText(*profile, lang)));
        dollars_->setText(ui::text(QuilCreditsWalletPopover::dollarText(*profile)));
        // A missing e-mail becomes empty and hides the label instead of leaving a blank line under
        // the figures.
        const std::string email = profile->email.value_or("");
        email_->setVisible(!email.empty());
        email_->setText(ui::text(email));
        setShown(topUp_, say("Top Up ↗", "Kredi Yükle ↗"));
        setShown(spending_, say("Spending ↗", "Harcama Özeti ↗"));
        setShown(signOut_, say("Sign Out", "Çıkış"));
        const auto budget = store_.currentAppBudget();
        const auto warnings = store_.budgetWarnings();
        // The divider and summary show when this app has a budget or there is at least one
        // warning; with no budget and no warnings both hide and setContent is skipped.
        const bool showsSummary = budget.has_value() || !warnings.empty();
        divider_->setVisible(showsSummary);
        summary_->setVisible(showsSummary);
        if (showsSummary) summary_->setContent(store_.currentAppName(), budget, warnings, lang);
        budgetDisclosure_->setTitle(
            ui::text(say("Spending limits & low-balance alerts", "Harcama limiti ve düşük bakiye uyarısı")));
        // The open state is copied from the UI state on every pass, including the pass that
        // follows the disclosure's own click.
        budgetDisclosure_->setOpen(uiState_.showBudgetEditor());
    }
    // The editor lives only while its disclosure is open; opening again makes a fresh one.
    const bool showsEditor = showsAccount && uiState_.showBudgetEditor();
    if (showsEditor && !editor_) {
        editor_ = new QuilAppBudgetEditorBlock(store_, lang);
        editorHost_->layout()->addWidget(editor_);
    } else if (!showsEditor && editor_) {
        // Deleting the editor also takes it out of the host's layout, as Qt does for a deleted
        // child widget.
        delete editor_;
        editor_ = nullptr;
    }
    // setLanguage runs on every pass, which carries a language change into an editor that already
    // exists; a new editor already received lang.
    if (editor_) editor_->setLanguage(lang);
    // Hiding the empty host keeps it from adding spacing to the account column.
    editorHost_->setVisible(editor_ != nullptr);

    explanation_->setText(ui::text(say("Use all AI models right away with one account — no API keys or technical setup needed.",
                                       "API anahtarı veya teknik kurulum gerekmeden tek hesapla tüm AI modellerini hemen kullanın.")));
    // The sign-in block lives only while the account is not shown.
    if (!showsAccount && !auth_) {
        auth_ = new QuilCreditsAuthBlock(store_, accent_, lang, false, pasteboard_);
        authHost_->layout()->addWidget(auth_);
    } else if (showsAccount && auth_) {
        // Once the account shows, the sign-in block is deleted; it is built again the next time
        // the signed-out part is needed.
        delete auth_;
        auth_ = nullptr;
    }
    if (auth_) auth_->setLanguage(lang);

    const auto& error = store_.lastError();
    // An error that is present but empty counts as no error, so the banner never shows as an empty
    // box.
    const bool showsError = error && !error->empty();
    errorBanner_->setVisible(showsError);
    // The label is cleared when hidden so old error text is not kept.
    errorLabel_->setText(showsError ? ui::text(*error) : QString());
}

}  // namespace quil

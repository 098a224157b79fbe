/*
 * Builds the credits wallet popover, a fixed-width panel that mirrors a QuilCreditsAccountStore.
 * The constructor builds every widget once, for both the signed-in and signed-out states, and
 * subscribes to change announcements from the store and from the language state. Each announcement
 * schedules one sync() on a later pass; sync() rewrites texts and visibility from the store, then
 * fitHeight() sets the panel's height to fit its content. Buttons call back into the store to
 * refresh, sign out or open portal pages, and showing the panel asks the store to refresh if its
 * data is stale.
 */
#include "QuilKit/AIViews/QuilCreditsWalletPopover.h"

#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Look/QuilActivityIndicator.h"
#include "QuilKit/AIViews/QuilAppBudgetEditorBlock.h"
#include "QuilKit/AIViews/QuilAppBudgetSummaryBlock.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsAuthBlock.h"
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QBasicTimer>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <cmath>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Maps the store's health to the header dot's colour.
QColor healthColor(QuilCreditsHealthStatus health) {
    switch (health) {
        case QuilCreditsHealthStatus::disconnected: return ui::color(T::textMuted);
        case QuilCreditsHealthStatus::healthy: return ui::color(T::success);
        case QuilCreditsHealthStatus::warning: return ui::color(T::warning);
        case QuilCreditsHealthStatus::critical: return ui::color(T::danger);
    }
    // Reached only for a value outside the four cases, which is shown muted like disconnected.
    return ui::color(T::textMuted);
}

double perUnit(std::int64_t micros, std::int64_t unit) {
    // A unit below 1 counts as 1, so a zero or negative unit never divides by zero; for example,
    // 2500000 micros at a unit of 1000000 give 2.5.
    return static_cast<double>(micros) / static_cast<double>(unit < 1 ? 1 : unit);
}

// A filled circle.
class Dot final : public QWidget {
public:
    explicit Dot(double side) : side_(side) {
        setAttribute(Qt::WA_TranslucentBackground);
        // The size is truncated to whole pixels, while paintEvent draws at the unrounded side.
        setFixedSize(static_cast<int>(side), static_cast<int>(side));
    }
    void setColor(QColor color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(0, 0, side_, side_));
    }

private:
    double side_;
    QColor color_;
};

// A bare symbol that turns into a spinner while work runs.
class RefreshGlyphButton final : public QAbstractButton {
public:
    RefreshGlyphButton() {
        setAttribute(Qt::WA_TranslucentBackground);
        // The fixed size policy keeps the button at its 18 by 18 hint.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // With no focus policy, clicking the button leaves keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }
    void setBusy(bool busy) {
        // A repeated call with the same state returns early, so the running timer is not
        // restarted.
        if (busy == busy_) return;
        busy_ = busy;
        if (busy) {
            // One tick every 1000 / kSpokes ms, so phase_ walks through all kSpokes steps each
            // second.
            timer_.start(1000 / QuilActivityIndicator::kSpokes, this);
        } else {
            timer_.stop();
        }
        update();
    }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) painter.setOpacity(0.6);
        // A 12 px square centred in the button, used for both the symbol and the spinner.
        const QRectF square((width() - 12) / 2.0, (height() - 12) / 2.0, 12, 12);
        if (busy_) {
            QuilActivityIndicator::paint(painter, square, phase_, ui::color(T::textSecondary));
        } else {
            ui::drawSymbol(painter, square, "arrow.clockwise", ui::color(T::textSecondary));
        }
    }
    void timerEvent(QTimerEvent* event) override {
        // Timers other than the spinner's are passed to the base class.
        if (event->timerId() != timer_.timerId()) return QAbstractButton::timerEvent(event);
        phase_ = (phase_ + 1) % QuilActivityIndicator::kSpokes;
        update();
    }

private:
    bool busy_ = false;
    int phase_ = 0;
    QBasicTimer timer_;
};

// Buttons start without text; sync() gives them their words in the current language.
QuilButton* textButton(QuilButtonStyle style) { return new QuilButton({}, style); }

void setShown(QuilButton* button, const std::string& text) {
    const QString shown = ui::text(text);
    // Equal text is skipped, so a sync that changes nothing triggers no relayout.
    if (button->text() != shown) {
        button->setText(shown);
        button->updateGeometry();
    }
}

QFont digits(QFont font) {
    return font;
}

}  // namespace

QuilCreditsWalletPopover::QuilCreditsWalletPopover(QuilCreditsAccountStore& store, QColor accentColor,
                                                   std::optional<QuilLanguage> language, QuilPasteboard* pasteboard,
                                                   QWidget* parent)
    : QWidget(parent), store_(store), accentColor_(accentColor), languageOverride_(language) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The width is fixed at kWidth, the same width fitHeight() measures the content at.
    setFixedWidth(kWidth);
    // Read once to construct the child blocks; sync() later passes the current language to them.
    const QuilLanguage lang = this->language();
    auto* layout = ui::column(this, 12);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

    // Header: health, title, refresh.
    auto* header = ui::clearWidget();
    auto* headerLayout = ui::row(header, 8);
    auto* dot = new Dot(8);
    healthDot_ = dot;
    headerLayout->addWidget(dot);
    title_ = ui::plainLabel({}, ui::font(13.5, QuilFontWeight::bold), ui::color(T::textPrimary));
    headerLayout->addWidget(title_, 1);
    auto* refreshGlyph = new RefreshGlyphButton;
    headerRefresh_ = refreshGlyph;
    // The header refresh only asks the store; the busy spinner appears through the store's
    // announcements and sync().
    connect(refreshGlyph, &QAbstractButton::clicked, this, [this] { store_.refresh(); });
    headerLayout->addWidget(refreshGlyph);
    layout->addWidget(header);

    // Signed in.
    signedIn_ = ui::clearWidget();
    auto* in = ui::column(signedIn_, 12);
    auto* card = new QuilRoundedSurface(ui::color(T::surface1), 10, ui::color(T::borderSubtle));
    auto* cardLayout = ui::column(card, 4);
    cardLayout->setContentsMargins(10, 10, 10, 10);
    auto* balance = ui::clearWidget();
    auto* balanceLayout = ui::row(balance, 8);
    credits_ = ui::plainLabel({}, digits(ui::font(22, QuilFontWeight::bold, QuilFontDesign::rounded)),
                              ui::color(T::textPrimary));
    dollars_ = ui::plainLabel({}, digits(ui::font(11.5)), ui::color(T::textSecondary));
    ui::addOnFirstBaseline(balanceLayout, {credits_, dollars_});
    balanceLayout->addStretch(1);
    cardLayout->addWidget(balance);
    auto* account = ui::clearWidget();
    auto* accountLayout = ui::row(account, 6);
    // A long address gives way in its middle, so the held figure beside it is never cut.
    email_ = ui::elidingLabel({}, ui::font(11.5), ui::color(T::textSecondary), Qt::ElideMiddle);
    held_ = ui::plainLabel({}, digits(ui::font(10.5)), ui::color(T::textMuted));
    accountLayout->addWidget(email_);
    accountLayout->addWidget(held_);
    accountLayout->addStretch(1);
    cardLayout->addWidget(account);
    in->addWidget(card);
    // Built with the store's current values; while signed in, sync() replaces them through
    // setContent.
    summary_ = new QuilAppBudgetSummaryBlock(store_.currentAppName(), store_.currentAppBudget(), store_.budgetWarnings(),
                                             lang);
    in->addWidget(summary_);
    in->addWidget(new QuilHairline);
    editor_ = new QuilAppBudgetEditorBlock(store_, lang);
    in->addWidget(editor_);
    in->addWidget(new QuilHairline);
    auto* flowHost = ui::clearWidget();
    auto* flow = new QuilFlowLayout(7, 7, flowHost);
    topUp_ = textButton(QuilPrimaryButtonStyle{});
    manage_ = textButton(QuilGlassButtonStyle{false});
    refresh_ = textButton(QuilGlassButtonStyle{false});
    signOut_ = textButton(QuilGlassButtonStyle{false});
    for (auto* button : {topUp_, manage_, refresh_, signOut_}) flow->addWidget(button);
    connect(topUp_, &QAbstractButton::clicked, this, [this] { store_.openTopUpPage(this->language()); });
    connect(manage_, &QAbstractButton::clicked, this, [this] { store_.openBudgetsPage(this->language()); });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { store_.refresh(); });
    connect(signOut_, &QAbstractButton::clicked, this, [this] { store_.signOut(); });
    in->addWidget(flowHost);
    // Each state has its own auth block, so both can stay in their layouts while one is hidden.
    signedInAuth_ = new QuilCreditsAuthBlock(store_, accentColor_, lang, true, pasteboard);
    in->addWidget(signedInAuth_);
    layout->addWidget(signedIn_);

    // Signed out.
    signedOut_ = ui::clearWidget();
    auto* out = ui::column(signedOut_, 12);
    explanation_ = ui::plainLabel({}, ui::font(11.5), ui::color(T::textSecondary), true);
    out->addWidget(explanation_);
    signedOutAuth_ = new QuilCreditsAuthBlock(store_, accentColor_, lang, true, pasteboard);
    out->addWidget(signedOutAuth_);
    out->addWidget(new QuilHairline);
    auto* outFlowHost = ui::clearWidget();
    auto* outFlow = new QuilFlowLayout(7, 7, outFlowHost);
    topUpSignedOut_ = textButton(QuilGlassButtonStyle{false});
    manageSignedOut_ = textButton(QuilGlassButtonStyle{false});
    outFlow->addWidget(topUpSignedOut_);
    outFlow->addWidget(manageSignedOut_);
    connect(topUpSignedOut_, &QAbstractButton::clicked, this, [this] { store_.openTopUpPage(this->language()); });
    connect(manageSignedOut_, &QAbstractButton::clicked, this, [this] { store_.openBudgetsPage(this->language()); });
    out->addWidget(outFlowHost);
    layout->addWidget(signedOut_);

    // The store's last error.
    const auto banner = makeCreditsErrorBanner(8, 11);
    errorBanner_ = banner.surface;
    errorLabel_ = banner.label;
    layout->addWidget(errorBanner_);

    // Both subscriptions only schedule a sync. The sync() below fills in the first texts, since no
    // announcement has arrived yet.
    storeSubscription_ = store_.objectWillChange.subscribe([this] { scheduleSync(); });
    languageSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    sync();
}

QuilLanguage QuilCreditsWalletPopover::language() const {
    // A language given at construction takes precedence over the app's current one.
    return languageOverride_ ? *languageOverride_ : language::current();
}

// Picks the English or Turkish text for the popover's language.
std::string QuilCreditsWalletPopover::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

std::string QuilCreditsWalletPopover::creditsText(const QuilCreditAccountProfile& profile, QuilLanguage language) {
    // Example: 12500000 available micros at a 1000000 unit give 12.5, shown in English as "12.5
    // cr".
    return QuilCreditsUIFormatter::formatCredits(perUnit(profile.availableMicros, profile.creditUnitMicros), language) +
           " " + quilText("cr", "kr", std::nullopt, language);
}

std::string QuilCreditsWalletPopover::dollarText(const QuilCreditAccountProfile& profile) {
    // Dollars come straight from the micros, independent of the credit unit; 12500000 gives "≈
    // $12.50", and negative or non-finite amounts show as 0.
    double usd = static_cast<double>(profile.availableMicros) / 1'000'000.0;
    if (!std::isfinite(usd) || usd < 0) usd = 0;
    return fmt::format("≈ ${:.2f}", usd);
}

std::optional<std::string> QuilCreditsWalletPopover::heldText(const QuilCreditAccountProfile& profile,
                                                              QuilLanguage language) {
    // Nothing held means no text, and sync() then hides the label.
    if (profile.heldMicros < 1) return std::nullopt;
    return "· " + quilText("Held", "Bloke", std::nullopt, language) + ": " +
           QuilCreditsUIFormatter::formatCredits(perUnit(profile.heldMicros, profile.creditUnitMicros), language);
}

std::string QuilCreditsWalletPopover::signedOutExplanation(QuilLanguage language) {
    // The portal host is inserted into the sentence in both languages.
    const std::string host = QuilCreditsAccountManager::portalHost();
    return quilText("Connect your " + host +
                        " account once to share Nivaro AI credits and per-app spending limits across all Nivaro apps.",
                    "Tek seferde " + host +
                        " hesabınızı bağlayarak tüm Nivaro uygulamalarında ortak AI kredisi ve uygulama bazlı harcama "
                        "limiti kullanın.",
                    std::nullopt, language);
}

void QuilCreditsWalletPopover::scheduleSync() {
    // Announcements come before the values change; the view reads them afterwards.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilCreditsWalletPopover::sync() {
    const QuilLanguage lang = language();
    const bool refreshing = store_.isRefreshing();
    const auto& profile = store_.profile();
    // A signed-in store that has no profile yet still shows the signed-out part.
    const bool showsAccount = store_.isSignedIn() && profile.has_value();

    // These casts rely on the constructor having built the widgets as a Dot and a
    // RefreshGlyphButton.
    static_cast<Dot*>(healthDot_)->setColor(healthColor(store_.healthStatus()));
    title_->setText(ui::text(say("Nivaro Credits", "Nivaro Kredisi")));
    headerRefresh_->setToolTip(ui::text(say("Refresh", "Yenile")));
    // Both refresh controls are disabled while a refresh runs, so it cannot be started twice from
    // this panel.
    headerRefresh_->setEnabled(!refreshing);
    static_cast<RefreshGlyphButton*>(headerRefresh_)->setBusy(refreshing);

    signedIn_->setVisible(showsAccount);
    signedOut_->setVisible(!showsAccount);
    // Account fields are rewritten only while visible; hidden ones keep their last texts.
    if (showsAccount) {
        credits_->setText(ui::text(creditsText(*profile, lang)));
        dollars_->setText(ui::text(dollarText(*profile)));
        // A missing email becomes an empty string, which hides the label.
        const std::string email = profile->email.value_or("");
        email_->setVisible(!email.empty());
        email_->setText(ui::text(email));
        const auto held = heldText(*profile, lang);
        held_->setVisible(held.has_value());
        held_->setText(held ? ui::text(*held) : QString());
        summary_->setContent(store_.currentAppName(), store_.currentAppBudget(), store_.budgetWarnings(), lang);
    }
    // Blocks in the hidden state get the language too, so switching state never shows wording in
    // the old language.
    editor_->setLanguage(lang);
    signedInAuth_->setLanguage(lang);
    signedOutAuth_->setLanguage(lang);

    setShown(topUp_, say("Top Up ↗", "Kredi Yükle ↗"));
    setShown(manage_, say("Manage in Portal ↗", "Portalda Yönet ↗"));
    setShown(refresh_, say("Refresh", "Yenile"));
    refresh_->setEnabled(!refreshing);
    setShown(signOut_, say("Sign Out", "Çıkış"));
    // Signed-out texts are refreshed on every sync as well, whichever state is visible.
    explanation_->setText(ui::text(signedOutExplanation(lang)));
    setShown(topUpSignedOut_, say("Top Up ↗", "Kredi Yükle ↗"));
    setShown(manageSignedOut_, say("Manage in Portal ↗", "Portalda Yönet ↗"));

    const auto& error = store_.lastError();
    // An empty error string counts as no error.
    const bool showsError = error && !error->empty();
    errorBanner_->setVisible(showsError);
    errorLabel_->setText(showsError ? ui::text(*error) : QString());
    // Invalidating first makes fitHeight measure the new texts and visibility rather than cached
    // sizes.
    layout()->invalidate();
    fitHeight();
}

void QuilCreditsWalletPopover::fitHeight() {
    // The width is fixed; the height is whatever the content needs at that width (wrapped texts
    // included), so nothing is squeezed and nothing stretches.
    QLayout* content = layout();
    // activate() applies pending changes so the totals read next are current.
    content->activate();
    // With wrapping labels the height depends on the width, so it is requested at kWidth.
    const int height = content->hasHeightForWidth() ? content->totalHeightForWidth(kWidth)
                                                    : content->totalSizeHint().height();
    setFixedHeight(height);
}

bool QuilCreditsWalletPopover::event(QEvent* event) {
    // A block inside changed what it shows (a disclosure opened, a message appeared).
    const bool handled = QWidget::event(event);
    // Child size changes post a LayoutRequest here, and fitting again keeps the fixed height in
    // step with them.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

void QuilCreditsWalletPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ground(18, 21, 40);
    // Nearly opaque; the translucent-background attribute lets the 0.97 alpha show what lies
    // behind.
    ground.setAlphaF(0.97f);
    painter.fillRect(rect(), ground);
}

void QuilCreditsWalletPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the popover appears, the store is asked to refresh if its data is stale by
    // kStaleSeconds.
    store_.refreshIfStale(kStaleSeconds);
}

}  // namespace quil

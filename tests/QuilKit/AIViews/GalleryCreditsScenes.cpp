/*
 * Builds images of the credits views against a fake account. Each scene sets the fake manager's
 * token, profile or device-start answer and asks the store to refresh or act. It then pumps the
 * main-actor queue and Qt events with settle until the store's answers have landed, and renders
 * the widget off screen. Wallet scenes render through renderWallet, which shows the popover first
 * so the refresh it triggers finishes before the picture. The pill scene lays out one row per
 * language. creditsScenes renders every scene while building its list and names each image.
 */
#include "GalleryCreditsScenes.h"

#include "FakeCreditsAccount.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/AIViews/QuilAppBudgetEditorBlock.h"
#include "QuilKit/AIViews/QuilCreditsHeaderPill.h"
#include "QuilKit/AIViews/QuilCreditsWalletPopover.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace quil;

namespace gallery {
namespace {

// One accent colour is passed to every wallet and pill, so scenes differ only in account state and
// language.
const QColor kAccent(0x38, 0xE8, 0xFF);

// Main-actor jobs (the store's answers) and Qt events until `done`.
void settle(const std::function<bool()>& done) {
    // The ten-second deadline bounds the wait when done never turns true. A condition that is
    // always false, as several scenes pass, therefore drains jobs and events for the whole ten
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QuilMainActor::defaultQueue().runUntil(done, std::chrono::milliseconds(20));
        QApplication::processEvents();
    }
    // Three more rounds after done let jobs and events queued by the last answer run before the
    // caller renders.
    for (int i = 0; i < 3; ++i) {
        QuilMainActor::defaultQueue().runReady();
        QApplication::processEvents();
    }
}

// Gives the fake manager a token and a profile, then refreshes the store and waits for its
// completion. The store therefore holds the signed-in profile before any view is built on it.
void signIn(credits_fake::Account& account, QuilCreditAccountProfile profile) {
    account.manager.setToken("tok");
    account.manager.setProfile(std::move(profile));
    bool done = false;
    account.store.refresh([&] { done = true; });
    settle([&] { return done; });
}

QuilBudgetWarning warning(std::string severity, std::string message) {
    QuilBudgetWarning w;
    w.kind = "budget";
    w.severity = std::move(severity);
    w.message = std::move(message);
    return w;
}

// 5'250'000 micros available and 250'000 held, with a budget of 12.5 of 50 daily and 870 of 1000
// monthly credits flagged near its limit. 870 of 1000 is the 87% that the one warning, in the
// scene's language, reports.
QuilCreditAccountProfile busyProfile(QuilLanguage language) {
    auto p = credits_fake::profile(5'250'000);
    p.heldMicros = 250'000;
    QuilAppBudgetStatus budget;
    budget.app = QuilCreditsAccountManager::currentAppName();
    budget.dailyLimitCredits = 50;
    budget.spentTodayCredits = 12.5;
    budget.monthlyLimitCredits = 1000;
    budget.spentMonthCredits = 870;
    budget.nearLimit = true;
    p.currentAppBudget = budget;
    p.budgetWarnings = std::vector<QuilBudgetWarning>{
        warning("warning", language == QuilLanguage::tr ? "Aylık limitin %87'si kullanıldı."
                                                        : "87% of the monthly cap is used.")};
    return p;
}

// Shown first, so the refresh it asks for when it comes on screen is over before the picture.
QImage renderWallet(credits_fake::Account& account, QuilCreditsWalletPopover& wallet) {
    // WA_DontShowOnScreen lets show() run the popover's show handling, and with it the refresh,
    // without a window appearing; render then draws it off screen.
    wallet.setAttribute(Qt::WA_DontShowOnScreen);
    wallet.show();
    settle([&] { return !account.store.isRefreshing(); });
    return render(wallet);
}

}  // namespace

QImage creditsWalletSignedInScene(QuilLanguage language) {
    credits_fake::Account account;
    signIn(account, busyProfile(language));
    // A failed cap change leaves its reason for the banner.
    account.manager.failBudget(true);
    // The save runs after failBudget(true), so waiting for its callback leaves a failure reason in
    // the store before the wallet is built on it.
    bool done = false;
    account.store.saveAppBudget(std::nullopt, 40, std::nullopt, std::nullopt, [&](bool) { done = true; });
    settle([&] { return done; });
    credits_fake::RecordingPasteboard pasteboard;
    QuilCreditsWalletPopover wallet(account.store, kAccent, language, &pasteboard);
    // The caps editor is opened before the wait so its expansion and layout have settled when the
    // picture is taken.
    wallet.editorBlock()->toggleExpanded();
    settle([] { return false; });
    return renderWallet(account, wallet);
}

// A 58-character address: it gives way in its middle, the held figure beside it stays whole.
QImage creditsWalletLongEmailScene(QuilLanguage language) {
    credits_fake::Account account;
    // Starts from the busy profile so that a held amount is shown next to the long address.
    auto profile = busyProfile(language);
    profile.email = "ada.lovelace.analytical.engine.notes@computing-history.org";
    signIn(account, profile);
    credits_fake::RecordingPasteboard pasteboard;
    QuilCreditsWalletPopover wallet(account.store, kAccent, language, &pasteboard);
    settle([] { return false; });
    return renderWallet(account, wallet);
}

QImage creditsWalletSignedOutScene(QuilLanguage language) {
    credits_fake::Account account;
    QuilDeviceSignInStart start;
    start.deviceCode = "dev";
    start.userCode = "WXYZ-4821";
    start.verificationURI = "https://nivaro.app/device";
    start.verificationURIComplete = "https://nivaro.app/device?code=WXYZ-4821";
    start.expiresIn = 900;
    start.interval = 5;
    // The fake manager hands this start back when the store begins device sign-in, so the wallet
    // shows the user code while it waits for approval.
    account.manager.setDeviceStart(start);
    credits_fake::RecordingPasteboard pasteboard;
    QuilCreditsWalletPopover wallet(account.store, kAccent, language, &pasteboard);
    // The wallet is built before sign-in starts; the wait ends once the store holds the pending
    // request.
    account.store.startDeviceSignIn();
    settle([&] { return account.store.pendingDeviceSignIn().has_value(); });
    const QImage image = renderWallet(account, wallet);
    // Cancelled once the image is taken, so no sign-in is pending when the account and the wallet
    // are destroyed at the end of the function.
    account.store.cancelPendingSignIn();
    return image;
}

QImage creditsPillsScene() {
    struct Case {
        std::int64_t availableMicros;
        bool lowBalance;
    };
    // Three signed-in pills per row, differing only in available micros and the low-balance flag.
    const Case cases[] = {{12'345'000, false}, {1'500'000, true}, {0, false}};
    // Each pill is built on its account's store, so the accounts are held here until the root
    // widget and its pills have been deleted.
    std::vector<std::unique_ptr<credits_fake::Account>> accounts;
    credits_fake::RecordingPasteboard pasteboard;
    auto* root = new QuilGroundBackground(kPalette);
    auto* rows = new QVBoxLayout(root);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    for (const QuilLanguage language : {QuilLanguage::en, QuilLanguage::tr}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (const auto& c : cases) {
            accounts.push_back(std::make_unique<credits_fake::Account>());
            auto p = credits_fake::profile(c.availableMicros);
            p.lowBalance = c.lowBalance;
            signIn(*accounts.back(), p);
            row->addWidget(new QuilCreditsHeaderPill(accounts.back()->store, kAccent, language, &pasteboard));
        }
        // A fresh account with no sign-in gives the signed-out pill at the end of each row.
        accounts.push_back(std::make_unique<credits_fake::Account>());
        row->addWidget(new QuilCreditsHeaderPill(accounts.back()->store, kAccent, language, &pasteboard));
        row->addStretch(1);
        rows->addLayout(row);
    }
    // Two rows of four pills inside 16-pixel margins with 12-pixel spacing.
    root->setFixedSize(520, 100);
    settle([] { return false; });
    QImage image = render(*root);
    // root has no parent, so it is deleted by hand and its layouts and pills go with it, before
    // the accounts whose stores they use.
    delete root;
    return image;
}

// Each scene function runs while the list is built, so building it renders every image, the long
// waits included.
std::vector<Scene> creditsScenes() {
    return {
        {"credits-wallet-signed-in", creditsWalletSignedInScene(QuilLanguage::en)},
        {"credits-wallet-signed-in-tr", creditsWalletSignedInScene(QuilLanguage::tr)},
        {"credits-wallet-long-email", creditsWalletLongEmailScene(QuilLanguage::en)},
        {"credits-wallet-long-email-tr", creditsWalletLongEmailScene(QuilLanguage::tr)},
        {"credits-wallet-signed-out", creditsWalletSignedOutScene(QuilLanguage::en)},
        {"credits-wallet-signed-out-tr", creditsWalletSignedOutScene(QuilLanguage::tr)},
        {"credits-pills", creditsPillsScene()},
    };
}

}  // namespace gallery

// The sign-in block, the wallet popover and the header pill against a fake credits account.
#include "CreditsViewsTestSupport.h"
#include "FirstBaseline.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/AIViews/QuilAppBudgetSummaryBlock.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsAuthBlock.h"
#include "QuilKit/AIViews/QuilCreditsHeaderPill.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/AIViews/QuilCreditsWalletPopover.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

using namespace quil;
using credits_fake::CreditsViewTest;
using credits_fake::RecordingPasteboard;
using T = QuilGlassTokens;

namespace {

// Accent colour handed to every view under test; no check reads it back.
const QColor kAccent(0x38, 0xE8, 0xFF);

// Builds a device sign-in start with fixed device and user codes; the complete and plain
// verification addresses are arguments, so tests can choose which one the block ends up opening.
QuilDeviceSignInStart deviceStart(std::string complete, std::string plain) {
    QuilDeviceSignInStart start;
    start.deviceCode = "dev-1";
    start.userCode = "WXYZ-1234";
    start.verificationURI = std::move(plain);
    start.verificationURIComplete = std::move(complete);
    start.expiresIn = 600;
    start.interval = 5;
    return start;
}

// Whether a control would be seen with the block on screen (it and every parent up to the block
// are not hidden).
bool shown(const QWidget* widget, const QWidget* root) {
    // isHidden is checked instead of isVisible because the block is never put on screen; the
    // root's own state is not checked, and a null widget counts as shown.
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        if (w->isHidden()) return false;
    }
    return true;
}

// Each test gets a fresh block bound to the shared fake store and a recording pasteboard, so
// copies can be inspected.
class AuthBlockTest : public CreditsViewTest {
protected:
    RecordingPasteboard pasteboard;
    QuilCreditsAuthBlock block{store, kAccent, QuilLanguage::en, true, &pasteboard};

    // The fake manager reports the given connect address (or none); the test waits until the store
    // is signing in and then flushes, so the block has redrawn before any checks.
    void startBrowserSignIn(std::optional<std::string> connectURL) {
        account.manager.setConnectURL(std::move(connectURL));
        block.browserSignInButton()->click();
        ASSERT_TRUE(settle([&] { return store.isSigningIn(); }));
        flush();
    }
};

// Walks the block through signed out, browser sign-in, device sign-in and signed in, checking
// which controls each store state shows.
TEST_F(AuthBlockTest, ShowsWhatTheStoreIsDoing) {
    // One expected look of the block; message is compared only when the pending row is shown.
    struct Shown {
        bool switchAccount, browserEnabled, spinner, pending, openBrowser, deviceRow;
        const char* message;
    };
    // Flushes first so queued store updates have reached the widgets; both sign-in buttons are
    // checked against the same enabled flag, so they are enabled and disabled together.
    const auto check = [&](const char* what, Shown e) {
        flush();
        EXPECT_EQ(shown(block.switchAccountButton(), &block), e.switchAccount) << what;
        EXPECT_EQ(block.browserSignInButton()->isEnabled(), e.browserEnabled) << what;
        EXPECT_EQ(block.browserSignInButton()->showsActivity(), e.spinner) << what;
        EXPECT_EQ(shown(block.pendingRow(), &block), e.pending) << what;
        EXPECT_EQ(shown(block.openBrowserButton(), &block), e.openBrowser) << what;
        EXPECT_EQ(shown(block.deviceCodeRow(), &block), e.deviceRow) << what;
        EXPECT_EQ(block.deviceCodeButton()->isEnabled(), e.browserEnabled) << what;
        if (e.pending) {
            EXPECT_EQ(block.pendingMessage()->text().toStdString(), e.message) << what;
        }
    };

    check("signed out, idle", {false, true, false, false, false, false, ""});
    EXPECT_EQ(block.browserSignInButton()->symbolName(), "safari");
    EXPECT_TRUE(shown(block.otherOptionsButton(), &block));
    EXPECT_FALSE(shown(block.otherOptionsPanel(), &block));

    // With an address available, the pending row offers a button to open it.
    startBrowserSignIn("https://nivaro.app/baglan?state=1");
    ASSERT_TRUE(settle([&] { return store.pendingConnectURL().has_value(); }));
    check("browser sign-in", {false, false, true, true, true, false, "Complete sign-in in your browser…"});
    block.openBrowserButton()->click();
    EXPECT_EQ(account.browser.opened().back(), "https://nivaro.app/baglan?state=1");
    // Cancelling returns the block to its idle signed-out look.
    block.cancelButton()->click();
    check("cancelled", {false, true, false, false, false, false, ""});

    // Without a connect address the pending row still shows, but the open-browser button is
    // hidden.
    startBrowserSignIn(std::nullopt);
    check("browser sign-in without an address", {false, false, true, true, false, false,
                                                  "Complete sign-in in your browser…"});

    // The device sign-in has started but the gateway has not answered yet.
    block.cancelButton()->click();
    // The device code button sits behind the other-options toggle.
    block.toggleOtherOptions();
    flush();
    block.deviceCodeButton()->click();
    flush();
    // Until the gateway answers, a device sign-in looks like a browser sign-in.
    check("device sign-in, no code yet", {false, false, true, true, false, false, "Complete sign-in in your browser…"});
    // Once the start arrives, the spinner stops, the code row appears and the pending message
    // changes.
    account.manager.setDeviceStart(deviceStart("https://nivaro.app/device?code=WXYZ", "https://nivaro.app/device"));
    ASSERT_TRUE(settle([&] { return store.pendingDeviceSignIn().has_value(); }));
    check("device sign-in", {false, false, false, true, false, true, "Waiting for device approval in browser…"});
    EXPECT_EQ(block.deviceCodeLabel()->text(), "WXYZ-1234");
    EXPECT_TRUE(shown(block.openVerificationButton(), &block));
    // The complete address is preferred when it is valid.
    block.openVerificationButton()->click();
    EXPECT_EQ(account.browser.opened().back(), "https://nivaro.app/device?code=WXYZ");
    // The pending device sign-in is cancelled so that signing in starts from a clean state.
    store.cancelPendingSignIn();

    signIn(credits_fake::profile(1'000'000));
    check("signed in", {true, true, false, false, false, false, ""});
    EXPECT_FALSE(shown(block.authButtons(), &block));
    EXPECT_FALSE(block.switchAccountButton()->isOpen());
    // Clicking the signed-in row opens it and shows the sign-in buttons again, which allows
    // switching accounts.
    block.switchAccountButton()->click();
    flush();
    EXPECT_TRUE(block.switchAccountButton()->isOpen());
    EXPECT_TRUE(shown(block.authButtons(), &block));
    EXPECT_TRUE(shown(block.browserSignInButton(), &block));
}

// Copying clears the pasteboard, then sets the user code and nothing else, replacing what was
// there.
TEST_F(AuthBlockTest, CopyPutsExactlyTheUserCodeOnThePasteboard) {
    pasteboard.contents = "something else";
    // An empty complete address, so the plain one is the only usable choice.
    account.manager.setDeviceStart(deviceStart("", "https://nivaro.app/device"));
    store.startDeviceSignIn();
    ASSERT_TRUE(settle([&] { return store.pendingDeviceSignIn().has_value(); }));
    flush();
    EXPECT_EQ(block.copyButton()->text(), "Copy");
    block.copyButton()->click();
    flush();
    EXPECT_EQ(pasteboard.calls, (std::vector<std::string>{"clear", "set WXYZ-1234"}));
    EXPECT_EQ(pasteboard.contents, "WXYZ-1234");
    EXPECT_EQ(block.copyButton()->text(), "Copied");
    // An empty complete address gives way to the plain one.
    block.openVerificationButton()->click();
    EXPECT_EQ(account.browser.opened().back(), "https://nivaro.app/device");

    // A later code keeps the label; the Turkish label follows the language.
    store.cancelPendingSignIn();
    // A second code after cancelling leaves the copy button in its copied state; switching
    // language only translates it.
    store.startDeviceSignIn();
    ASSERT_TRUE(settle([&] { return store.pendingDeviceSignIn().has_value(); }));
    block.setLanguage(QuilLanguage::tr);
    EXPECT_EQ(block.copyButton()->text(), "Kopyalandı");
    EXPECT_EQ(block.cancelButton()->text(), "İptal");
}

// Static address choice: the complete address when it parses as a web URL, else the plain one,
// else none; other schemes are rejected.
TEST(CreditsAuthBlock, DeviceVerificationAddress) {
    struct Row {
        const char* complete;
        const char* plain;
        std::optional<std::string> expected;
    } rows[] = {
        {"https://a.example/x?c=1", "https://a.example/x", "https://a.example/x?c=1"},
        {"", "https://a.example/x", "https://a.example/x"},
        {"not a url", "https://a.example/x", "https://a.example/x"},
        {"", "", std::nullopt},
        {"javascript:alert(1)", "ftp://a", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(QuilCreditsAuthBlock::deviceVerificationAddress(row.complete, row.plain), row.expected)
            << row.complete << " | " << row.plain;
    }
}

// Shows the connection code row, saves through the store, and after a refusal keeps the raw input
// and open panels.
TEST_F(AuthBlockTest, ConnectionCodeIsSavedThroughTheStore) {
    block.toggleOtherOptions();
    block.connectionCodeButton()->click();
    flush();
    EXPECT_TRUE(shown(block.connectionCodeRow(), &block));
    // std::get throws if the button's style is not the glass variant; the active flag marks the
    // row as open.
    EXPECT_TRUE(std::get<QuilGlassButtonStyle>(block.connectionCodeButton()->buttonStyle()).isActive);
    EXPECT_EQ(block.connectionCodeField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(block.connectionCodeField()->placeholderText().toStdString(),
              "Paste " + QuilCreditsAccountManager::portalHost() + " connection code (nvc_…)…");
    // Save starts disabled while the field is empty.
    EXPECT_FALSE(block.saveCodeButton()->isEnabled());

    // setText does not emit textEdited, so the test emits it to act as a user edit.
    const auto typeCode = [&](const QString& text) {
        block.connectionCodeField()->setText(text);
        emit block.connectionCodeField()->textEdited(text);
        flush();
    };
    // Input that is only whitespace keeps Save disabled.
    typeCode("   ");
    EXPECT_FALSE(block.saveCodeButton()->isEnabled());
    // Hiding the field keeps what was typed.
    typeCode("  nvc_wrong ");
    // Two clicks hide and then show the row again, and the typed text is still there.
    block.connectionCodeButton()->click();
    block.connectionCodeButton()->click();
    flush();
    EXPECT_EQ(block.connectionCodeField()->text(), "  nvc_wrong ");
    ASSERT_TRUE(block.saveCodeButton()->isEnabled());

    // Refused: everything stays as it was.
    account.manager.setProfile(credits_fake::profile(2'000'000));
    // The manager receives the trimmed token, while the field state keeps the raw text with its
    // spaces.
    block.saveCodeButton()->click();
    ASSERT_TRUE(settle([&] { return store.lastError().has_value(); }));
    flush();
    EXPECT_EQ(account.manager.adoptedTokens(), std::vector<std::string>{"nvc_wrong"});
    EXPECT_EQ(block.uiState().manualTokenInput, "  nvc_wrong ");
    EXPECT_TRUE(block.uiState().showManualToken);
    EXPECT_TRUE(block.uiState().showOtherOptions);

    // Accepted: the block folds back to the signed-in row. One check at a time: "Save" waits.
    typeCode(" nvc_accepted\n");
    // Holding adoption keeps the save in flight, so Save stays disabled and a direct
    // saveConnectionCode call starts no third adoption (the count is still 2 afterwards).
    account.manager.holdAdopt(true);
    block.saveCodeButton()->click();
    ASSERT_TRUE(settle([&] { return account.manager.adoptedTokens().size() == 2; }));
    EXPECT_FALSE(block.saveCodeButton()->isEnabled());
    block.saveConnectionCode();
    account.manager.holdAdopt(false);
    // Success both signs in and clears the input; the test waits for both before checking that
    // every option panel is folded away.
    ASSERT_TRUE(settle([&] { return store.isSignedIn() && block.uiState().manualTokenInput.empty(); }));
    flush();
    EXPECT_FALSE(block.uiState().showManualToken);
    EXPECT_FALSE(block.uiState().showOtherOptions);
    EXPECT_FALSE(block.uiState().showReconnectOptions);
    EXPECT_EQ(account.manager.adoptedTokens().size(), 2u);
    EXPECT_TRUE(shown(block.switchAccountButton(), &block));
    EXPECT_FALSE(shown(block.authButtons(), &block));
}

// Turkish labels for the sign-in buttons and the connection code hint.
TEST_F(AuthBlockTest, TurkishTexts) {
    block.setLanguage(QuilLanguage::tr);
    block.toggleOtherOptions();
    flush();
    EXPECT_EQ(block.browserSignInButton()->text(), "Tarayıcı Üzerinden Giriş Yap ↗");
    EXPECT_EQ(block.otherOptionsButton()->text(), "Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)");
    EXPECT_EQ(block.deviceCodeButton()->text(), "Cihaz Koduyla Bağlan");
    EXPECT_EQ(block.connectionCodeButton()->text(), "Bağlantı Kodu Gir");
    EXPECT_EQ(QuilCreditsAuthBlock::connectionCodeHint(QuilLanguage::tr),
              QuilCreditsAccountManager::portalHost() + " bağlantı kodunu yapıştırın (nvc_…)…");
}

// --- The wallet ---------------------------------------------------------------------------------

TEST(CreditsWalletFigures, BalanceCardTexts) {
    // With the profile helper's defaults, 5,250,000 micros shows as 5,250 credits and about $5.25,
    // and 250,000 held micros as 250; English groups digits with a comma and Turkish with a dot.
    auto p = credits_fake::profile(5'250'000);
    p.heldMicros = 250'000;
    EXPECT_EQ(QuilCreditsWalletPopover::creditsText(p, QuilLanguage::en), "5,250 cr");
    EXPECT_EQ(QuilCreditsWalletPopover::creditsText(p, QuilLanguage::tr), "5.250 kr");
    EXPECT_EQ(QuilCreditsWalletPopover::dollarText(p), "≈ $5.25");
    EXPECT_EQ(QuilCreditsWalletPopover::heldText(p, QuilLanguage::en), "· Held: 250");
    EXPECT_EQ(QuilCreditsWalletPopover::heldText(p, QuilLanguage::tr), "· Bloke: 250");
    p.heldMicros = 0;
    // Nothing held gives no held text at all, not a zero.
    EXPECT_EQ(QuilCreditsWalletPopover::heldText(p, QuilLanguage::en), std::nullopt);
    // A negative balance is clamped to zero in both credits and dollars.
    p.availableMicros = -3'000'000;
    EXPECT_EQ(QuilCreditsWalletPopover::dollarText(p), "≈ $0.00");
    EXPECT_EQ(QuilCreditsWalletPopover::creditsText(p, QuilLanguage::en), "0 cr");
    p.availableMicros = 7'500;
    // With the unit clamped to 1, the 7,500 available micros show as 7,500 credits.
    p.creditUnitMicros = 0;  // a unit below 1 counts as 1
    EXPECT_EQ(QuilCreditsWalletPopover::creditsText(p, QuilLanguage::en), "7,500 cr");
}

// Wallet tests only add a pasteboard for the popover's sign-in block.
class WalletTest : public CreditsViewTest {
protected:
    RecordingPasteboard pasteboard;
};

// The popover swaps its signed-out and signed-in sections as the store changes and fills the
// signed-in labels from the profile.
TEST_F(WalletTest, LayoutFollowsTheAccount) {
    QuilCreditsWalletPopover wallet(store, kAccent, QuilLanguage::en, &pasteboard);
    // The popover has a fixed width whatever it shows.
    EXPECT_EQ(wallet.width(), QuilCreditsWalletPopover::kWidth);
    EXPECT_TRUE(wallet.signedInSection()->isHidden());
    EXPECT_FALSE(wallet.signedOutSection()->isHidden());
    EXPECT_EQ(wallet.explanationLabel()->text().toStdString(),
              "Connect your " + QuilCreditsAccountManager::portalHost() +
                  " account once to share Nivaro AI credits and per-app spending limits across all Nivaro apps.");
    EXPECT_TRUE(wallet.errorBanner()->isHidden());

    auto p = credits_fake::profile(5'250'000);
    p.heldMicros = 250'000;
    signIn(p);
    EXPECT_FALSE(wallet.signedInSection()->isHidden());
    EXPECT_TRUE(wallet.signedOutSection()->isHidden());
    EXPECT_EQ(wallet.creditsLabel()->text(), "5,250 cr");
    EXPECT_EQ(wallet.dollarLabel()->text(), "≈ $5.25");
    // The two sizes of text stand on one baseline.
    wallet.adjustSize();
    // Activating the layout places the labels, so their baselines can be compared.
    wallet.layout()->activate();
    EXPECT_EQ(aiviewstest::firstBaseline(wallet.dollarLabel(), &wallet),
              aiviewstest::firstBaseline(wallet.creditsLabel(), &wallet));
    EXPECT_EQ(wallet.emailLabel()->text(), "ada@example.com");
    EXPECT_EQ(wallet.heldLabel()->text(), "· Held: 250");
    EXPECT_EQ(wallet.summaryBlock()->titleLabel()->text().toStdString(),
              QuilCreditsAccountManager::currentAppName() + " Spending");
    EXPECT_FALSE(wallet.signOutButton()->isHidden());

    // The error banner shows any text but an empty one.
    account.manager.failBudget(true);
    bool done = false;
    store.saveAppBudget(std::nullopt, 5, std::nullopt, std::nullopt, [&](bool) { done = true; });
    ASSERT_TRUE(settle([&] { return done; }));
    flush();
    EXPECT_FALSE(wallet.errorBanner()->isHidden());
    // The banner repeats the store's last error word for word.
    EXPECT_EQ(wallet.errorLabel()->text().toStdString(), *store.lastError());

    // Top up and the portal open the pages in the wallet's language.
    wallet.topUpButton()->click();
    wallet.manageButton()->click();
    const auto opened = account.browser.opened();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/en/credits"), std::string::npos);
    EXPECT_NE(opened[1].find("/en/usage"), std::string::npos);

    // Signing out brings back the signed-out layout.
    wallet.signOutButton()->click();
    ASSERT_TRUE(settle([&] { return !store.isSignedIn(); }));
    flush();
    EXPECT_TRUE(wallet.signedInSection()->isHidden());
    EXPECT_FALSE(wallet.signedOutSection()->isHidden());
    EXPECT_FALSE(wallet.signedOutTopUpButton()->isHidden());
    EXPECT_FALSE(wallet.signedOutManageButton()->isHidden());
}

// A 58-character address gives way in its middle: the held figure beside it keeps its whole width
// inside the card, the balance is not cut, and the flow's buttons stay clear of the switch row.
TEST_F(WalletTest, ALongEmailShortensInItsMiddle) {
    // The address length is asserted so that the test keeps exercising a long address.
    const std::string email = "ada.lovelace.analytical.engine.notes@computing-history.org";
    ASSERT_EQ(email.size(), 58u);
    auto p = credits_fake::profile(5'250'000, email);
    p.heldMicros = 250'000;
    signIn(p);
    for (QuilLanguage language : {QuilLanguage::en, QuilLanguage::tr}) {
        SCOPED_TRACE(language == QuilLanguage::en ? "English" : "Turkish");
        QuilCreditsWalletPopover wallet(store, kAccent, language, &pasteboard);
        // Lets show() lay the popover out for real without putting a window on screen.
        wallet.setAttribute(Qt::WA_DontShowOnScreen);
        wallet.show();
        flush();
        wallet.layout()->activate();
        // Even with the long address, the popover's minimum width fits its fixed width.
        EXPECT_LE(wallet.layout()->minimumSize().width(), QuilCreditsWalletPopover::kWidth);
        EXPECT_EQ(wallet.emailLabel()->text().toStdString(), email) << "the whole address stays the label's text";

        // A label is whole when its contents rect fits its text's advance and its right edge stays
        // at least 14 pixels inside the popover's fixed width.
        const auto whole = [&](QLabel* label) {
            EXPECT_GE(label->contentsRect().width(), QFontMetrics(label->font()).horizontalAdvance(label->text()))
                << label->text().toStdString();
            const QRect inWallet(label->mapTo(&wallet, QPoint(0, 0)), label->size());
            EXPECT_LE(inWallet.right(), QuilCreditsWalletPopover::kWidth - 14) << label->text().toStdString();
            return inWallet;
        };
        whole(wallet.creditsLabel());
        whole(wallet.dollarLabel());
        const QRect held = whole(wallet.heldLabel());
        // The address label keeps its full text, so only its drawn rect is checked.
        const QRect shortened(wallet.emailLabel()->mapTo(&wallet, QPoint(0, 0)), wallet.emailLabel()->size());
        EXPECT_LT(shortened.right(), held.left()) << "the address ends before the held figure";
        EXPECT_GT(shortened.width(), 100) << "and keeps most of the row";

        // The signed-in block's switch row must stay visible and clear of the account buttons
        // above it.
        auto* switchRow = wallet.signedInAuthBlock()->switchAccountButton();
        ASSERT_TRUE(switchRow->isVisibleTo(&wallet));
        const QRect switchRect(switchRow->mapTo(&wallet, QPoint(0, 0)), switchRow->size());
        for (QAbstractButton* button :
             {wallet.topUpButton(), wallet.manageButton(), wallet.refreshButton(), wallet.signOutButton()}) {
            const QRect r(button->mapTo(&wallet, QPoint(0, 0)), button->size());
            EXPECT_FALSE(r.intersects(switchRect)) << button->text().toStdString();
            EXPECT_LE(r.right(), QuilCreditsWalletPopover::kWidth - 14) << button->text().toStdString();
        }
        // The switch row ends inside the popover's height, so it is not cut off at the bottom.
        EXPECT_LE(switchRect.bottom(), wallet.height());
    }
}

// Without an address or held amount those labels are hidden; the remaining texts are in Turkish.
TEST_F(WalletTest, NoEmailNoHeldInTurkish) {
    signIn(credits_fake::profile(1'000'000, std::nullopt));
    QuilCreditsWalletPopover wallet(store, kAccent, QuilLanguage::tr, &pasteboard);
    EXPECT_TRUE(wallet.emailLabel()->isHidden());
    EXPECT_TRUE(wallet.heldLabel()->isHidden());
    EXPECT_EQ(wallet.creditsLabel()->text(), "1.000 kr");
    EXPECT_EQ(wallet.topUpButton()->text(), "Kredi Yükle ↗");
    EXPECT_EQ(wallet.manageButton()->text(), "Portalda Yönet ↗");
    EXPECT_EQ(wallet.signOutButton()->text(), "Çıkış");
    EXPECT_EQ(wallet.summaryBlock()->noCapLabel()->text().toStdString(),
              QuilCreditsAccountManager::currentAppName() + " için henüz harcama limiti tanımlanmadı.");
}

// --- The pill -----------------------------------------------------------------------------------

class PillTest : public CreditsViewTest {
protected:
    RecordingPasteboard pasteboard;
};

// The pill's label, tooltip and colours follow the account's balance, warnings and health.
TEST_F(PillTest, LabelTooltipAndColoursFollowTheAccount) {
    const std::string host = QuilCreditsAccountManager::portalHost();
    QuilCreditsHeaderPill english(store, kAccent, QuilLanguage::en, &pasteboard);
    QuilCreditsHeaderPill turkish(store, kAccent, QuilLanguage::tr, &pasteboard);

    // Signed out, the pill shows a plain word instead of a balance, with a muted dot and subtle
    // border.
    EXPECT_EQ(english.pillLabel(), "Credits");
    EXPECT_EQ(turkish.pillLabel(), "Kredi");
    EXPECT_EQ(english.tooltipText(), "Connect your " + host + " shared credits wallet");
    EXPECT_EQ(turkish.tooltipText(), host + " ortak kredi cüzdanınızı bağlayın");
    EXPECT_FALSE(english.showsWarningTriangle());
    EXPECT_EQ(english.dotColor(), ui::color(T::textMuted));
    EXPECT_EQ(english.borderColor(), ui::color(T::borderSubtle));

    // Each row signs in a profile and gives the English and Turkish label, tooltip, triangle and
    // dot colour expected for it.
    struct Row {
        const char* what;
        std::int64_t availableMicros;
        std::int64_t unit;
        std::optional<std::string> email;
        bool lowBalance;
        std::vector<std::string> warnings;
        std::string label;
        std::string tooltip;
        std::string turkishLabel;
        bool triangle;
        QColor dot;
    } rows[] = {
        {"healthy", 12'345'000, 1000, "ada@example.com", false, {}, "12,345 cr", "12,345 cr · ada@example.com",
         "12.345 kr", false, ui::color(T::success)},
        {"unit 0", 12'345, 0, "ada@example.com", false, {}, "12,345 cr", "12,345 cr · ada@example.com", "12.345 kr",
         false, ui::color(T::success)},
        {"no e-mail", 12'345'000, 1000, std::nullopt, false, {}, "12,345 cr", "12,345 cr · " + host, "12.345 kr",
         false, ui::color(T::success)},
        {"low balance", 1'500'000, 1000, "ada@example.com", true, {}, "1,500 cr", "1,500 cr · ada@example.com",
         "1.500 kr", true, ui::color(T::warning)},
        {"two warnings", 12'345'000, 1000, "ada@example.com", false, {"Daily cap near.", "Monthly cap near."},
         "12,345 cr", "12,345 cr · ada@example.com — Daily cap near.", "12.345 kr", true, ui::color(T::warning)},
    };
    // Each signIn replaces the previous profile, and both pills follow the same store.
    for (const auto& row : rows) {
        auto p = credits_fake::profile(row.availableMicros, row.email);
        p.creditUnitMicros = row.unit;
        p.lowBalance = row.lowBalance;
        if (!row.warnings.empty()) {
            // budgetWarnings is optional: an engaged empty list is created before warnings are
            // added, so rows without warnings keep it disengaged.
            p.budgetWarnings.emplace();
            for (const auto& message : row.warnings) {
                QuilBudgetWarning w;
                w.kind = "budget";
                w.severity = "warning";
                w.message = message;
                p.budgetWarnings->push_back(w);
            }
        }
        signIn(p);
        EXPECT_EQ(english.pillLabel(), row.label) << row.what;
        EXPECT_EQ(english.text().toStdString(), row.label) << row.what;
        // Only the first warning is added to the tooltip; the "two warnings" row shows just the
        // daily one.
        EXPECT_EQ(english.tooltipText(), row.tooltip) << row.what;
        EXPECT_EQ(english.toolTip().toStdString(), row.tooltip) << row.what;
        EXPECT_EQ(turkish.pillLabel(), row.turkishLabel) << row.what;
        EXPECT_EQ(english.showsWarningTriangle(), row.triangle) << row.what;
        EXPECT_EQ(english.dotColor(), row.dot) << row.what;
    }

    // No credits left: critical.
    signIn(credits_fake::profile(0));
    EXPECT_EQ(store.healthStatus(), QuilCreditsHealthStatus::critical);
    EXPECT_EQ(english.dotColor(), ui::color(T::danger));
    EXPECT_EQ(english.borderColor(), ui::withAlpha(ui::color(T::danger), 0.65));
    EXPECT_EQ(english.triangleColor(), ui::color(T::danger));
    EXPECT_TRUE(english.showsWarningTriangle());
    // The static overload gives the border for any status; warning uses a lower alpha than danger.
    EXPECT_EQ(QuilCreditsHeaderPill::borderColor(QuilCreditsHealthStatus::warning),
              ui::withAlpha(ui::color(T::warning), 0.55));
}

// A pill given no language follows the current interface language; one given a language keeps it.
TEST_F(PillTest, FollowsTheInterfaceLanguageUnlessOverridden) {
    language::setCurrent(QuilLanguage::en);
    QuilCreditsHeaderPill following(store, kAccent, std::nullopt, &pasteboard);
    QuilCreditsHeaderPill english(store, kAccent, QuilLanguage::en, &pasteboard);
    EXPECT_EQ(following.text(), "Credits");
    language::setCurrent(QuilLanguage::tr);
    // The language change reaches the following pill only later, so the test settles instead of
    // checking at once.
    ASSERT_TRUE(settle([&] { return following.text() == "Kredi"; }));
    EXPECT_EQ(english.text(), "Credits");
    language::setCurrent(QuilLanguage::en);
    ASSERT_TRUE(settle([&] { return following.text() == "Credits"; }));
}

// Showing the pill reads an account that already exists on the manager, and the wallet on the same
// store updates with it.
TEST_F(PillTest, ComingOnScreenRefreshesAStaleAccount) {
    // Another application signed in; nothing here has read the account yet.
    account.manager.setToken("tok");
    account.manager.setProfile(credits_fake::profile(2'000'000));
    QuilCreditsHeaderPill pill(store, kAccent, QuilLanguage::en, &pasteboard);
    QuilCreditsWalletPopover wallet(store, kAccent, QuilLanguage::en, &pasteboard);
    EXPECT_EQ(pill.text(), "Credits");
    pill.setAttribute(Qt::WA_DontShowOnScreen);
    pill.show();
    ASSERT_TRUE(settle([&] { return pill.text() == "2,000 cr"; }));
    EXPECT_FALSE(wallet.signedInSection()->isHidden());
    EXPECT_EQ(wallet.creditsLabel()->text(), "2,000 cr");
}

// Each click toggles the popover; the wallet pointer goes at once, while the popover itself goes
// later.
TEST_F(PillTest, ClickOpensAndClosesTheWallet) {
    signIn(credits_fake::profile(3'000'000));
    QuilCreditsHeaderPill pill(store, kAccent, QuilLanguage::en, &pasteboard);
    pill.setAttribute(Qt::WA_DontShowOnScreen);
    pill.show();
    flush();
    EXPECT_FALSE(pill.uiState().isPopoverPresented());
    pill.click();
    flush();
    EXPECT_TRUE(pill.uiState().isPopoverPresented());
    ASSERT_NE(pill.wallet(), nullptr);
    EXPECT_EQ(pill.wallet()->creditsLabel()->text(), "3,000 cr");
    pill.click();
    flush();
    EXPECT_FALSE(pill.uiState().isPopoverPresented());
    EXPECT_EQ(pill.wallet(), nullptr);
    // The popover is released after the state changes, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(settle([&] { return pill.popover() == nullptr; }));
}

}  // namespace

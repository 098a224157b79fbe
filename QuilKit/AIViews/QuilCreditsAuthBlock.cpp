/*
 * Builds every control of the sign-in block once, in the constructor, and afterwards changes them
 * only in sync, which shows, hides, enables and relabels them from the store's sign-in state and
 * the block's own uiState_. Buttons either call the store directly or flip a flag in uiState_ and
 * send changed. The store's objectWillChange and uiState_.changed both lead to scheduleSync, which
 * defers the redraw to the next pass. Every label is chosen per language through say, so
 * setLanguage needs nothing beyond a sync.
 */
#include "QuilKit/AIViews/QuilCreditsAuthBlock.h"

#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/UI/Look/QuilActivityIndicator.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Desktop/QuilPasteboard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Only the chevron size, the chevron colour and the spacing vary between the two disclosure rows;
// the fonts and text colours are the same for both.
QuilDisclosureRow::Look disclosureLook(double chevronSize, QuilColor chevronColor, double spacing) {
    return {chevronSize,
            ui::color(chevronColor),
            ui::font(11, QuilFontWeight::medium),
            ui::color(T::textSecondary),
            spacing,
            ui::font(11),
            ui::color(T::textSecondary)};
}

// Relabels and asks for a new layout only when the text really differs, since sync runs after
// every change and would otherwise invalidate geometry on each pass.
void setShown(QuilButton* button, const std::string& text) {
    const QString shown = ui::text(text);
    if (button->text() != shown) {
        button->setText(shown);
        button->updateGeometry();
    }
}

}  // namespace

QuilCreditsAuthBlock::QuilCreditsAuthBlock(QuilCreditsAccountStore& store, QColor accentColor, QuilLanguage language,
                                           bool compact, QuilPasteboard* pasteboard, QWidget* parent)
    : QWidget(parent),
      store_(store),
      accentColor_(accentColor),
      language_(language),
      compact_(compact),
      pasteboard_(pasteboard ? *pasteboard : QuilPasteboard::general()) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = ui::column(this, 8);

    // Shown only while signed in; opening it brings the sign-in buttons back so a different
    // account can be connected.
    switchAccount_ = new QuilDisclosureRow(disclosureLook(10, T::textSecondary, 6));
    connect(switchAccount_, &QAbstractButton::clicked, this, [this] { toggleReconnectOptions(); });
    layout->addWidget(switchAccount_);

    authButtons_ = ui::clearWidget();
    auto* auth = ui::column(authButtons_, 8);
    layout->addWidget(authButtons_);

    browserButton_ = new QuilButton({}, QuilPrimaryButtonStyle{});
    browserButton_->setSymbolName("safari");
    // The store starts the browser sign-in; its progress then shows through isSigningIn and
    // pendingConnectURL in sync.
    connect(browserButton_, &QAbstractButton::clicked, this, [this] { store_.startOneClickSignIn(); });
    auto* browserLine = ui::clearWidget();
    auto* browserLineLayout = ui::row(browserLine, 0);
    browserLineLayout->addWidget(browserButton_);
    browserLineLayout->addStretch(1);
    auth->addWidget(browserLine);

    // The row for a sign-in under way: a spinner, a message that sync words for a browser or a
    // device sign-in, an open-browser button and a cancel that goes to the store.
    pendingRow_ = ui::clearWidget();
    auto* pending = ui::row(pendingRow_, 8);
    pending->addWidget(new QuilActivityIndicator);
    pendingMessage_ = ui::plainLabel({}, ui::font(11), ui::color(T::textSecondary), true);
    pending->addWidget(pendingMessage_, 1);
    openBrowserButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connect(openBrowserButton_, &QAbstractButton::clicked, this, [this] { openPendingConnectPage(); });
    pending->addWidget(openBrowserButton_);
    cancelButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { store_.cancelPendingSignIn(); });
    pending->addWidget(cancelButton_);
    auth->addWidget(pendingRow_);

    deviceRow_ = ui::clearWidget();
    auto* device = ui::row(deviceRow_, 8);
    // The device code sits on its own rounded surface in the accent colour and can be selected
    // with the mouse as well as copied.
    auto* codeSurface = new QuilRoundedSurface(ui::color(T::surface2), 8);
    auto* codeLayout = ui::row(codeSurface, 0);
    codeLayout->setContentsMargins(10, 5, 10, 5);
    deviceCode_ = ui::plainLabel({}, ui::font(14, QuilFontWeight::bold, QuilFontDesign::monospaced), accentColor_);
    deviceCode_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLayout->addWidget(deviceCode_);
    device->addWidget(codeSurface);
    copyButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connect(copyButton_, &QAbstractButton::clicked, this, [this] { copyDeviceCode(); });
    device->addWidget(copyButton_);
    openVerificationButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connect(openVerificationButton_, &QAbstractButton::clicked, this, [this] { openDeviceVerificationPage(); });
    device->addWidget(openVerificationButton_);
    device->addStretch(1);
    auth->addWidget(deviceRow_);

    // A smaller, more muted disclosure than Switch Account; it reveals the device-code and
    // connection-code choices.
    otherOptions_ = new QuilDisclosureRow(disclosureLook(9.5, T::textMuted, 5));
    connect(otherOptions_, &QAbstractButton::clicked, this, [this] { toggleOtherOptions(); });
    auth->addWidget(otherOptions_);

    otherPanel_ = ui::clearWidget();
    auto* other = ui::column(otherPanel_, 8);
    auto* flowHost = ui::clearWidget();
    auto* flow = new QuilFlowLayout(7, 7, flowHost);
    deviceCodeButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    deviceCodeButton_->setSymbolName("qrcode");
    connect(deviceCodeButton_, &QAbstractButton::clicked, this, [this] { store_.startDeviceSignIn(); });
    connectionCodeButton_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connectionCodeButton_->setSymbolName("key.fill");
    connect(connectionCodeButton_, &QAbstractButton::clicked, this, [this] { toggleManualToken(); });
    flow->addWidget(deviceCodeButton_);
    flow->addWidget(connectionCodeButton_);
    other->addWidget(flowHost);

    tokenRow_ = ui::clearWidget();
    auto* token = ui::row(tokenRow_, 6);
    tokenField_ = new QLineEdit;
    tokenField_->setEchoMode(QLineEdit::Password);
    quilGlassInputField(tokenField_, 8, 8, 6);
    // Keeps uiState_ in step with typing. textEdited fires only for the user's edits, not for the
    // setText in sync, so copying the state back into the field cannot loop.
    connect(tokenField_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        uiState_.manualTokenInput = typed.toStdString();
        uiState_.changed.send();
    });
    token->addWidget(tokenField_, 1);
    saveCodeButton_ = new QuilButton({}, QuilPrimaryButtonStyle{});
    connect(saveCodeButton_, &QAbstractButton::clicked, this, [this] { saveConnectionCode(); });
    token->addWidget(saveCodeButton_);
    other->addWidget(tokenRow_);
    auth->addWidget(otherPanel_);

    // Both sources end in scheduleSync. The direct sync at the end shows the current state before
    // the first event-loop pass.
    storeSubscription_ = store_.objectWillChange.subscribe([this] { scheduleSync(); });
    stateSubscription_ = uiState_.changed.subscribe([this] { scheduleSync(); });
    sync();
}

void QuilCreditsAuthBlock::setLanguage(QuilLanguage language) {
    language_ = language;
    sync();
}

std::string QuilCreditsAuthBlock::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language_);
}

void QuilCreditsAuthBlock::toggleReconnectOptions() {
    uiState_.showReconnectOptions = !uiState_.showReconnectOptions;
    uiState_.changed.send();
}

void QuilCreditsAuthBlock::toggleOtherOptions() {
    uiState_.showOtherOptions = !uiState_.showOtherOptions;
    uiState_.changed.send();
}

void QuilCreditsAuthBlock::toggleManualToken() {
    uiState_.showManualToken = !uiState_.showManualToken;
    uiState_.changed.send();
}

// Does nothing without a pending device sign-in. A copy sets copiedCode, which sync turns into the
// "Copied" label.
void QuilCreditsAuthBlock::copyDeviceCode() {
    const auto& device = store_.pendingDeviceSignIn();
    if (!device) return;
    pasteboard_.clearContents();
    pasteboard_.setString(device->userCode);
    uiState_.copiedCode = true;
    uiState_.changed.send();
}

// Every address the block opens goes through the browser opener of the store's manager.
void QuilCreditsAuthBlock::open(const std::string& url) const { store_.manager().browserOpener().open(url); }

void QuilCreditsAuthBlock::openPendingConnectPage() {
    // Does nothing when the store holds no connect address.
    if (const auto& url = store_.pendingConnectURL()) open(*url);
}

void QuilCreditsAuthBlock::openDeviceVerificationPage() {
    const auto& device = store_.pendingDeviceSignIn();
    if (!device) return;
    // Prefers the complete verification address; if neither address passes the check nothing
    // opens, and sync then also hides the button.
    if (auto address = deviceVerificationAddress(device->verificationURIComplete, device->verificationURI)) {
        open(*address);
    }
}

// Only one save runs at a time: savingCode_ turns away further clicks until the store answers. The
// callback holds the block through a QPointer, so an answer after the block is gone is ignored.
// Either answer clears the flag, but only a successful sign-in empties the input and folds all
// three disclosures.
void QuilCreditsAuthBlock::saveConnectionCode() {
    // The store trims the code itself.
    if (savingCode_) return;
    // The code is taken as it stands at the moment of the click.
    const std::string code = uiState_.manualTokenInput;
    savingCode_ = true;
    // savingCode_ lives outside uiState_ and sends no announcement, so the sync is scheduled here
    // to show Save as disabled.
    scheduleSync();
    store_.saveManualToken(code, [self = QPointer<QuilCreditsAuthBlock>(this)](bool signedIn) {
        if (!self) return;
        self->savingCode_ = false;
        self->scheduleSync();
        if (!signedIn) return;
        QuilCreditsAuthUIState& state = self->uiState_;
        state.manualTokenInput.clear();
        state.showManualToken = false;
        state.showOtherOptions = false;
        state.showReconnectOptions = false;
        state.changed.send();
    });
}

std::optional<std::string> QuilCreditsAuthBlock::deviceVerificationAddress(std::string_view complete,
                                                                           std::string_view plain) {
    // Accepts addresses without a secure scheme and ones with a query or fragment; problem gives
    // an empty result for an address that passes.
    webAddress::Rules rules;
    rules.requireSecure = false;
    rules.allowQueryAndFragment = true;
    if (!webAddress::problem(complete, rules)) return std::string(complete);
    if (!webAddress::problem(plain, rules)) return std::string(plain);
    return std::nullopt;
}

// In English this gives "Paste <host> connection code (nvc_…)…", with the portal host named in
// both languages.
std::string QuilCreditsAuthBlock::connectionCodeHint(QuilLanguage language) {
    const std::string host = QuilCreditsAccountManager::portalHost();
    const std::string prefix = std::string(kConnectionCodePrefix) + "…";
    return quilText("Paste " + host + " connection code (" + prefix + ")…",
                    host + " bağlantı kodunu yapıştırın (" + prefix + ")…", std::nullopt, language);
}

// syncPending_ is handed to the helper so that announcements arriving before the next pass lead to
// one sync, not one each.
void QuilCreditsAuthBlock::scheduleSync() {
    // Announcements come before the store's values change; the view reads them afterwards.
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

// Sets every control from the current values on each call, so it does not matter how often or in
// what order it runs.
void QuilCreditsAuthBlock::sync() {
    const bool signedIn = store_.isSignedIn();
    const bool signingIn = store_.isSigningIn();
    const auto& device = store_.pendingDeviceSignIn();
    const auto& connectURL = store_.pendingConnectURL();

    switchAccount_->setVisible(signedIn);
    switchAccount_->setTitle(ui::text(say("Switch Account", "Hesap Değiştir")));
    switchAccount_->setOpen(uiState_.showReconnectOptions);
    // Signed out, the sign-in buttons are always shown; signed in, only while Switch Account is
    // open.
    authButtons_->setVisible(!signedIn || uiState_.showReconnectOptions);

    setShown(browserButton_, say("Sign In via Browser ↗", "Tarayıcı Üzerinden Giriş Yap ↗"));
    browserButton_->setEnabled(!signingIn);
    // The browser button spins only during a browser sign-in, because a device sign-in shows its
    // own row instead. Any sign-in under way disables both the browser and the Device Code
    // buttons.
    browserButton_->setShowsActivity(signingIn && !device);

    pendingRow_->setVisible(signingIn);
    pendingMessage_->setText(ui::text(device ? say("Waiting for device approval in browser…",
                                                   "Tarayıcıda cihaz onayı bekleniyor…")
                                             : say("Complete sign-in in your browser…",
                                                   "Tarayıcıda oturum açmayı tamamlayın…")));
    setShown(openBrowserButton_, say("Open Browser ↗", "Tarayıcıda Aç ↗"));
    // Hidden during a device sign-in, and also whenever the store has no connect address.
    openBrowserButton_->setVisible(!device && connectURL.has_value());
    setShown(cancelButton_, say("Cancel", "İptal"));

    deviceRow_->setVisible(device.has_value());
    deviceCode_->setText(device ? ui::text(device->userCode) : QString());
    setShown(copyButton_, uiState_.copiedCode ? say("Copied", "Kopyalandı") : say("Copy", "Kopyala"));
    setShown(openVerificationButton_, say("Open ↗", "Aç ↗"));
    // Shown only when one of the two addresses passes the same check openDeviceVerificationPage
    // uses, so the button never shows without an address to open.
    openVerificationButton_->setVisible(
        device && deviceVerificationAddress(device->verificationURIComplete, device->verificationURI));

    otherOptions_->setTitle(ui::text(say("Other sign-in options (Device Code, Connection Code)",
                                         "Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)")));
    otherOptions_->setOpen(uiState_.showOtherOptions);
    otherPanel_->setVisible(uiState_.showOtherOptions);
    setShown(deviceCodeButton_, say("Device Code", "Cihaz Koduyla Bağlan"));
    deviceCodeButton_->setEnabled(!signingIn);
    setShown(connectionCodeButton_, say("Connection Code", "Bağlantı Kodu Gir"));
    // The style follows showManualToken, marking the button as on while the code field is open.
    connectionCodeButton_->setButtonStyle(QuilGlassButtonStyle{uiState_.showManualToken});

    tokenRow_->setVisible(uiState_.showManualToken);
    tokenField_->setPlaceholderText(ui::text(connectionCodeHint(language_)));
    // Writes the field only when it differs, so a sync during typing leaves the cursor alone;
    // after a successful save this is what empties it.
    if (tokenField_->text() != ui::text(uiState_.manualTokenInput)) {
        tokenField_->setText(ui::text(uiState_.manualTokenInput));
    }
    setShown(saveCodeButton_, say("Save", "Kaydet"));
    // One check of a code at a time.
    saveCodeButton_->setEnabled(!savingCode_ &&
                                !unicode::trimmedWhitespaceAndNewlines(uiState_.manualTokenInput).empty());
}

}  // namespace quil

/*
 * Builds the optional panel where the user chooses between credits, an own API key and a local
 * server, and manages that key. Provider tiles are custom-painted buttons. Clicking one resets the
 * bound configuration to that provider's defaults and moves the browser's category filter.
 * buildContent is the disclosure card's content factory, and sync pushes the UI state, the credits
 * store, the configuration and the host's key status into those widgets. Notifications from either
 * store are collapsed into one deferred sync. Saving and clearing go through the host callbacks,
 * and the outcome is stored as feedback text in the shared UI state.
 */
#include "QuilKit/AIViews/QuilAIOwnKeySection.h"

#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/AI/QuilCreditsAccountManager.h"
#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/AIViews/QuilAISettingsDisclosureCard.h"
#include "QuilKit/AIViews/QuilAIUnifiedSettingsUIState.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Shared by painting, the size hint and hit testing, so the clickable shape matches the drawn one.
constexpr double kTilePadding = 10, kTileRadius = 10;

// Compares first, so text that has not changed does not call updateGeometry and cause a relayout
// on every sync.
void setShown(QuilButton* button, const std::string& text) {
    const QString shown = ui::text(text);
    if (button->text() != shown) {
        button->setText(shown);
        button->updateGeometry();
    }
}

// Only the WindowText role changes; the label's other palette roles stay as they were.
void setColor(QLabel* label, QColor color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// --- Provider tile -------------------------------------------------------------------------------

QuilAIProviderTile::QuilAIProviderTile(QuilAIProvider provider, std::string symbol, QColor accentColor,
                                       QWidget* parent)
    : QAbstractButton(parent), provider_(provider), symbol_(std::move(symbol)), accent_(accentColor) {
    // Tiles take pointer clicks only, with no focus. Their height is fixed and they share the
    // row's width through stretch.
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// setText copies the title into the button's own text, so QAbstractButton::text() reports it even
// though painting draws title_ itself.
void QuilAIProviderTile::setContent(QString title, QString subtitle, bool selected) {
    title_ = std::move(title);
    subtitle_ = std::move(subtitle);
    selected_ = selected;
    setText(title_);
    update();
}

// Follows paint's vertical steps: a 14-pixel symbol, a 4 gap, the title line, a 4 gap, the
// subtitle line and 10 of padding above and below, rounded up. The 150 width is only a preference,
// because the policy expands.
QSize QuilAIProviderTile::sizeHint() const {
    const double h = 14 + 4 + QFontMetricsF(ui::font(12, QuilFontWeight::semibold)).height() + 4 +
                     QFontMetricsF(ui::font(10.5)).height() + 2 * kTilePadding;
    return {150, static_cast<int>(std::ceil(h))};
}

// Width may shrink to 60 because both texts are elided; height never drops below the hint.
QSize QuilAIProviderTile::minimumSizeHint() const { return {60, sizeHint().height()}; }

// Presses in the transparent corners outside the rounded shape are ignored.
bool QuilAIProviderTile::hitButton(const QPoint& pos) const {
    return ui::continuousRoundedRect(QRectF(rect()), kTileRadius).contains(QPointF(pos));
}

void QuilAIProviderTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed tile shows by dimming everything drawn after this point.
    if (isDown()) painter.setOpacity(0.8);
    const QRectF box(rect());
    painter.fillPath(ui::continuousRoundedRect(box, kTileRadius), ui::color(selected_ ? T::surface3 : T::surface1));
    ui::strokeInnerBorder(painter, box, kTileRadius,
                          selected_ ? ui::withAlpha(accent_, 0.85) : ui::color(T::borderSubtle));
    const QRectF inner = box.adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding);
    ui::drawSymbol(painter, QRectF(inner.left(), inner.top(), 14, 14), symbol_,
                   selected_ ? accent_ : ui::color(T::textSecondary));
    // The check sits top-right in the same 14-pixel box size as the provider symbol.
    if (selected_) ui::drawSymbol(painter, QRectF(inner.right() - 14, inner.top(), 14, 14), "checkmark.circle.fill", accent_);
    // y advances by the same amounts sizeHint adds, so the hinted height fits the drawn text.
    double y = inner.top() + 14 + 4;
    const QFont titleFont = ui::font(12, QuilFontWeight::semibold);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(ui::color(T::textPrimary));
    // Text is placed by baseline (line top plus ascent) and elided to the inner width.
    painter.drawText(QPointF(inner.left(), y + titleMetrics.ascent()),
                     titleMetrics.elidedText(title_, Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + 4;
    const QFont subtitleFont = ui::font(10.5);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    painter.setFont(subtitleFont);
    painter.setPen(ui::color(T::textSecondary));
    painter.drawText(QPointF(inner.left(), y + subtitleMetrics.ascent()),
                     subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, inner.width()));
}

// --- Section -------------------------------------------------------------------------------------

QuilAIOwnKeySection::QuilAIOwnKeySection(QuilAIUnifiedSettingsUIState& uiState, QuilCreditsAccountStore& creditsStore,
                                         QuilAIModelCatalogStore& catalogStore, QuilAIConfigBinding config,
                                         QuilAIOwnKeyHost host, QColor accentColor,
                                         std::optional<QuilLanguage> language, QWidget* parent)
    : QWidget(parent),
      uiState_(uiState),
      creditsStore_(creditsStore),
      catalogStore_(catalogStore),
      config_(std::move(config)),
      host_(std::move(host)),
      accent_(accentColor),
      languageOverride_(language) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The card is given a factory rather than widgets; the content widgets below are created by
    // buildContent when the card asks for them.
    disclosure_ = new QuilAISettingsDisclosureCard([this] { return buildContent(); });
    // A toggle only records the request in the UI state; sync then expands or collapses the card
    // after that state change reaches the subscription.
    connect(disclosure_, &QuilAISettingsDisclosureCard::toggleRequested, this,
            [this](bool expand) { uiState_.setShowOwnKeySection(expand); });
    ui::column(this, 0)->addWidget(disclosure_);
    // Both subscriptions go through scheduleSync, so several notifications in one pass cause a
    // single sync.
    stateSubscription_ = uiState_.objectWillChange.subscribe([this] { scheduleSync(); });
    creditsSubscription_ = creditsStore_.objectWillChange.subscribe([this] { scheduleSync(); });
    // The first sync sets the title and expansion from the state as it stands at construction.
    sync();
}

// With no override, the interface language is read again on every call, so a change shows at the
// next sync.
QuilLanguage QuilAIOwnKeySection::language() const {
    return languageOverride_ ? *languageOverride_ : language::current();
}

std::string QuilAIOwnKeySection::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

void QuilAIOwnKeySection::setHasSavedAPIKey(bool saved) {
    host_.hasSavedAPIKey = saved;
    sync();
}

void QuilAIOwnKeySection::selectProvider(QuilAIProvider provider) {
    // A hand-edited endpoint or model goes, also when the provider stays the same.
    config_.set(QuilAIConfig(provider, aiProvider::defaultEndpoint(provider),
                             std::string(aiProvider::defaultModel(provider))));
    // The old feedback and its error colour are dropped so that a message about the previous setup
    // does not linger.
    uiState_.setApiKeyFeedback(std::nullopt);
    feedbackIsError_ = false;
    switch (provider) {
        case QuilAIProvider::nivaroCredits: uiState_.setSelectedCategory(QuilAIModelFilterCategory::nivaro); break;
        case QuilAIProvider::openAI: uiState_.setSelectedCategory(QuilAIModelFilterCategory::cloud); break;
        // Local selects the installed filter only when discovery has found models; otherwise it
        // shows the whole local category.
        case QuilAIProvider::ollamaLocal:
            uiState_.setSelectedCategory(catalogStore_.discoveredLocalModels().empty()
                                             ? QuilAIModelFilterCategory::local
                                             : QuilAIModelFilterCategory::installed);
            break;
    }
    sync();
}

void QuilAIOwnKeySection::saveKey() {
    // The key is trimmed first. Whitespace-only input, or a host without a save callback, does
    // nothing and sets no feedback.
    const std::string key(unicode::trimmedWhitespaceAndNewlinesView(uiState_.apiKeyInput()));
    if (key.empty() || !host_.saveAPIKey) return;
    // The key is handed over together with the endpoint that is configured now.
    const bool saved = host_.saveAPIKey(key, config_.get().endpointURL);
    // A key the host could not store stays in the field, so it is not lost.
    if (saved) uiState_.setApiKeyInput({});
    // Only the colour flag is kept in the section; the message itself lives in the shared UI
    // state.
    feedbackIsError_ = !saved;
    uiState_.setApiKeyFeedback(saved ? say("API key saved.", "API anahtarı kaydedildi.")
                                     : say("The API key could not be saved.", "API anahtarı kaydedilemedi."));
    sync();
}

// Without a clear callback nothing happens. Otherwise the typed input is emptied whether or not
// removal worked.
void QuilAIOwnKeySection::clearKey() {
    if (!host_.clearAPIKey) return;
    const bool cleared = host_.clearAPIKey();
    uiState_.setApiKeyInput({});
    feedbackIsError_ = !cleared;
    uiState_.setApiKeyFeedback(cleared ? say("API key removed.", "API anahtarı silindi.")
                                       : say("The API key could not be removed.", "API anahtarı silinemedi."));
    sync();
}

// Runs again each time the card builds content, so it resets every stored widget pointer. Text is
// mostly left empty here and filled in by sync.
QWidget* QuilAIOwnKeySection::buildContent() {
    auto* content = ui::clearWidget();
    auto* column = ui::column(content, 11);

    auto* introRow = ui::clearWidget();
    auto* introLayout = ui::row(introRow, 8);
    intro_ = ui::plainLabel({}, ui::font(11.5), ui::color(T::textSecondary), true);
    introLayout->addWidget(intro_, 1);
    // Reset so that a host without a connect callback leaves no pointer to a button from an
    // earlier build for sync to touch.
    pemrose_ = nullptr;
    if (host_.connectPemrose) {
        pemrose_ = new QuilButton({}, QuilGlassButtonStyle{false});
        pemrose_->setSymbolName("bolt.fill");
        pemrose_->setLabelFont(ui::font(11.5, QuilFontWeight::semibold));
        connect(pemrose_, &QAbstractButton::clicked, this, [this] { host_.connectPemrose(); });
        introLayout->addWidget(pemrose_, 0, Qt::AlignVCenter);
    }
    column->addWidget(introRow);

    auto* tileRow = ui::clearWidget();
    auto* tileLayout = ui::row(tileRow, 8);
    // The old pointers belong to content that has been discarded.
    tiles_.clear();
    const std::pair<QuilAIProvider, const char*> tiles[] = {{QuilAIProvider::nivaroCredits, "sparkles"},
                                                            {QuilAIProvider::openAI, "key.fill"},
                                                            {QuilAIProvider::ollamaLocal, "desktopcomputer"}};
    for (const auto& [provider, symbol] : tiles) {
        auto* tile = new QuilAIProviderTile(provider, symbol, accent_);
        // Each tile captures its own provider by value.
        connect(tile, &QAbstractButton::clicked, this, [this, p = provider] { selectProvider(p); });
        tileLayout->addWidget(tile, 1);
        tiles_.push_back(tile);
    }
    column->addWidget(tileRow);

    // Own key: divider, header with the saved badge, field and buttons, feedback.
    keyBlock_ = ui::clearWidget();
    auto* keyColumn = ui::column(keyBlock_, 6);
    keyColumn->addWidget(new QuilHairline);
    auto* header = ui::clearWidget();
    auto* headerRow = ui::row(header, 6);
    keyHeader_ = ui::plainLabel({}, ui::font(11.5, QuilFontWeight::semibold), ui::color(T::textSecondary));
    headerRow->addWidget(keyHeader_);
    headerRow->addStretch(1);
    savedBadge_ = ui::clearWidget();
    auto* badgeRow = ui::row(savedBadge_, 4);
    badgeRow->addWidget(new QuilSymbolGlyph("checkmark.shield.fill", 11, ui::color(T::success)));
    savedText_ = ui::plainLabel({}, ui::font(11, QuilFontWeight::medium), ui::color(T::success));
    badgeRow->addWidget(savedText_);
    headerRow->addWidget(savedBadge_);
    keyColumn->addWidget(header);
    auto* entry = ui::clearWidget();
    auto* entryRow = ui::row(entry, 8);
    keyField_ = new QLineEdit;
    keyField_->setEchoMode(QLineEdit::Password);
    quilGlassInputField(keyField_, 9, 10, 7);
    // Seeded from the state so that reopening shows what was typed. textEdited fires only on user
    // edits, not on setText, so sync writing the field does not loop back.
    keyField_->setText(ui::text(uiState_.apiKeyInput()));
    connect(keyField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { uiState_.setApiKeyInput(text.toStdString()); });
    entryRow->addWidget(keyField_, 1);
    save_ = new QuilButton({}, QuilPrimaryButtonStyle{});
    connect(save_, &QAbstractButton::clicked, this, [this] { saveKey(); });
    entryRow->addWidget(save_);
    clear_ = new QuilButton({}, QuilGlassButtonStyle{false});
    connect(clear_, &QAbstractButton::clicked, this, [this] { clearKey(); });
    entryRow->addWidget(clear_);
    keyColumn->addWidget(entry);
    feedback_ = ui::plainLabel({}, ui::font(11), ui::color(T::success), true);
    keyColumn->addWidget(feedback_);
    column->addWidget(keyBlock_);

    // Credits: whether the account already covers it.
    creditsLine_ = ui::clearWidget();
    auto* creditsRow = ui::row(creditsLine_, 6);
    creditsSymbol_ = new QuilSymbolGlyph("info.circle", 12, accent_);
    creditsRow->addWidget(creditsSymbol_);
    creditsText_ = ui::plainLabel({}, ui::font(11.5), ui::color(T::textSecondary), true);
    creditsRow->addWidget(creditsText_, 1);
    column->addWidget(creditsLine_);
    return content;
}

// syncPending_ guards the queue, so repeated notifications before the next pass schedule one sync.
void QuilAIOwnKeySection::scheduleSync() {
    ui::runOnceOnNextPass(this, syncPending_, [this] { sync(); });
}

void QuilAIOwnKeySection::sync() {
    // The title is set even while closed, so the collapsed header follows the language too.
    disclosure_->setTitle(ui::text(say("Use my own API key / provider (Optional)",
                                       "Kendi API anahtarımı kullanmak istiyorum (İsteğe bağlı)")));
    // The content widgets are touched only after the card has been expanded below.
    if (!uiState_.showOwnKeySection()) {
        // Closed, the content keeps its widgets hidden and is set again when it opens.
        disclosure_->setExpanded(false);
        return;
    }
    disclosure_->setExpanded(true);

    intro_->setText(ui::text(say("Choose whether to use Nivaro Credits, your own API key, or local Ollama.",
                                 "Nivaro kredisi yerine kendi API anahtarınızı veya yerel Ollama motorunu seçebilirsiniz.")));
    if (pemrose_) setShown(pemrose_, say("Connect Pemrose", "Pemrose Bağla"));

    const QuilAIProvider provider = config_.get().provider;
    for (auto* tile : tiles_) {
        QString title, subtitle;
        switch (tile->provider()) {
            case QuilAIProvider::nivaroCredits:
                title = ui::text(say("Nivaro Credits", "Nivaro Kredisi"));
                subtitle = ui::text(QuilCreditsAccountManager::portalHost());
                break;
            case QuilAIProvider::openAI:
                title = ui::text(say("Own API Key", "Kendi Anahtarım"));
                subtitle = ui::text(say("OpenAI / Compatible", "OpenAI / Uyumlu"));
                break;
            case QuilAIProvider::ollamaLocal:
                title = ui::text(say("Local Ollama", "Yerel Ollama"));
                subtitle = ui::text(say("Free · Offline", "Ücretsiz · Çevrimdışı"));
                break;
        }
        // Exactly the tile whose provider matches the configuration is drawn as selected.
        tile->setContent(title, subtitle, tile->provider() == provider);
    }

    // The key block shows only for the own-key provider and the credits line only for credits; the
    // local provider shows neither.
    keyBlock_->setVisible(provider == QuilAIProvider::openAI);
    creditsLine_->setVisible(provider == QuilAIProvider::nivaroCredits);

    // The key's store is the desktop keyring (Secret Service), not a keychain.
    keyHeader_->setText(ui::text(say("API Key (Linux keyring)", "API Anahtarı (Linux anahtarlığı)")));
    // The host flag changes through setHasSavedAPIKey, which syncs at once.
    savedBadge_->setVisible(host_.hasSavedAPIKey);
    savedText_->setText(ui::text(say("Saved securely", "Güvenle kayıtlı")));
    keyField_->setPlaceholderText(
        host_.hasSavedAPIKey ? ui::text(say("Saved in keyring — enter a new key to replace…",
                                            "Anahtarlıkta kayıtlı — değiştirmek için yeni anahtar girin…"))
                             : QStringLiteral("sk-\u2026"));
    const QString typed = ui::text(uiState_.apiKeyInput());
    // Written only when it differs, so the cursor is not moved while the user is typing.
    if (keyField_->text() != typed) keyField_->setText(typed);
    setShown(save_, say("Save Key", "Kaydet"));
    // Uses the same trim test as saveKey, so the button is disabled exactly when saving would do
    // nothing.
    save_->setEnabled(!unicode::trimmedWhitespaceAndNewlinesView(uiState_.apiKeyInput()).empty());
    // Clear is offered only when a key is saved and the host can remove it.
    clear_->setVisible(host_.hasSavedAPIKey && static_cast<bool>(host_.clearAPIKey));
    setShown(clear_, say("Clear", "Temizle"));
    const auto& feedback = uiState_.apiKeyFeedback();
    feedback_->setVisible(feedback.has_value());
    feedback_->setText(feedback ? ui::text(*feedback) : QString());
    // Recoloured on every sync, because the same label shows both success and error messages.
    setColor(feedback_, ui::color(feedbackIsError_ ? T::danger : T::success));

    // Signed-in state changes both the symbol and its colour, and picks which message the line
    // shows.
    const bool signedIn = creditsStore_.isSignedIn();
    creditsSymbol_->setSymbol(signedIn ? "checkmark.seal.fill" : "info.circle",
                              signedIn ? ui::color(T::success) : accent_);
    creditsText_->setText(ui::text(signedIn ? say("Connected automatically with your Nivaro account.",
                                                  "Nivaro hesabınızla otomatik olarak çalışır.")
                                            : say("Sign in to Nivaro above — no separate API key needed.",
                                                  "Yukarıdan Nivaro hesabınıza giriş yapın — ayrıca API anahtarı gerekmez.")));
}

}  // namespace quil

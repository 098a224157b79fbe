#pragma once
// A small capsule for a title bar or toolbar that shows the shared credits account at a glance:
// a dot in the account's health colour, the available credits (or "Credits" without an account)
// and a warning triangle when something needs attention. Hovering shows a short summary; a click
// opens the credits wallet in a popover under the pill, a second click closes it. Each time the
// pill comes on screen it asks the store to refresh an account older than five minutes.
#include "QuilKit/AI/QuilCreditsHealthStatus.h"
#include "QuilKit/Foundation/QuilObservable.h"
#include "QuilKit/Foundation/QuilColor.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/UI/Language/QuilLanguageAwareUIState.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <optional>
#include <string>

namespace quil {

class QuilCreditsAccountStore;
class QuilCreditsWalletPopover;
class QuilPasteboard;

class QuilCreditsHeaderPillUIState : public QuilLanguageAwareUIState {
public:
    QuilPublished<QuilCreditsHeaderPillUIState, bool> isPopoverPresented{objectWillChange, false};

private:
    friend class QuilCreditsHeaderPill;
    void setPopoverPresented(bool presented) { isPopoverPresented.set(presented); }
};

class QuilCreditsHeaderPill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kDotSide = 7, kSpacing = 5, kLabelSize = 11.5, kTriangleSize = 10, kHorizontalPadding = 9,
                            kVerticalPadding = 4.5;
    static constexpr double kStaleSeconds = 300;

    // `language` none follows the interface language; `pasteboard` none is the desktop's (the
    // wallet's sign-in block copies device codes there).
    QuilCreditsHeaderPill(QuilCreditsAccountStore& store, QColor accentColor,
                          std::optional<QuilLanguage> language = std::nullopt, QuilPasteboard* pasteboard = nullptr,
                          QWidget* parent = nullptr);
    ~QuilCreditsHeaderPill() override;

    // The override, else the interface language of the moment.
    QuilLanguage language() const;
    const QuilCreditsHeaderPillUIState& uiState() const { return uiState_; }

    // "12,345 cr" signed in with a profile, else "Credits".
    std::string pillLabel() const;
    // The amount and the e-mail (or the portal's host) and the first budget warning; without an
    // account, an invitation to connect.
    std::string tooltipText() const;
    bool showsWarningTriangle() const;
    QColor dotColor() const;
    QColor borderColor() const;
    QColor triangleColor() const;

    static QColor dotColor(QuilCreditsHealthStatus health);
    static QColor borderColor(QuilCreditsHealthStatus health);

    // Opens the wallet under the pill, or closes it when open.
    void togglePopover();
    // The open popover window, if any.
    QWidget* popover() const { return popover_; }
    QuilCreditsWalletPopover* wallet() const { return wallet_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Shows the store's current values now (changes are otherwise shown on the next turn of the
    // event loop).
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::string say(std::string_view en, std::string_view tr) const;
    QFont labelFont() const;
    void scheduleSync();
    void setPresented(bool presented);

    QuilCreditsAccountStore& store_;
    QColor accentColor_;
    std::optional<QuilLanguage> languageOverride_;
    QuilPasteboard* pasteboard_;
    QuilCreditsHeaderPillUIState uiState_;
    QuilSubscription storeSubscription_;
    QuilSubscription stateSubscription_;
    bool syncPending_ = false;
    QPointer<QWidget> popover_;
    QuilCreditsWalletPopover* wallet_ = nullptr;
};

}  // namespace quil

#pragma once
// A complete bilingual menu bar for an application of the suite: the application menu (Settings,
// Send Feedback & Ideas, Hide, Hide Others, Show All, Quit), an optional File menu, the Edit menu,
// the application's own menus, and the Window menu, in that order. Install it on a main window
// with QMainWindow::setMenuBar(controller.mainMenu()) and keep the controller alive as long as the
// menus are shown.
//
// Texts are callbacks evaluated in the language the `language` callback gives at that moment; a
// menu's texts, visibility and enabled states are refreshed when it is about to open (language
// changes are not observed, so a title in the bar changes when its menu next opens). Items the
// application supplies are bound to the controller; the standard items go to the focused widget
// or the active window, as the desktop's own menus would.
//
// While a menu is closed its bound items stay enabled, so their shortcuts always reach the
// controller, which validates the item again before it runs the action.
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Services/QuilURLOpener.h"
#include "QuilKit/UI/Chrome/QuilEditMenuOverrides.h"
#include "QuilKit/UI/Chrome/QuilMenuElement.h"

#include <QObject>
#include <QMenuBar>
#include <QPointer>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace quil {

// The commands the standard items send to the focused widget or the active window.
enum class QuilStandardAction {
    undo, redo, cut, copy, paste, selectAll,
    hide, hideOthers, unhideAll, terminate,
    miniaturize, close, arrangeInFront,
};

class QuilAppMenuController : public QObject {
    Q_OBJECT
public:
    using LanguageProvider = std::function<QuilLanguage()>;

    // `settingsTitle` absent: "Settings…"; `onOpenSettings` absent: no Settings item. An empty
    // `fileMenuItems` gives no File menu; an empty `closeWindowKeyEquivalent` no shortcut for Close
    // Window. The feedback page opens through `opener`.
    QuilAppMenuController(std::string appName, LanguageProvider language, QuilMenuElement::Title settingsTitle,
                          QuilMenuElement::Action onOpenSettings, std::vector<QuilMenuElement> fileMenuItems,
                          std::optional<QuilEditMenuOverrides> editOverrides, std::vector<QuilCustomMenu> customMenus,
                          std::string closeWindowKeyEquivalent, Qt::KeyboardModifiers closeWindowModifiers,
                          QuilURLOpener& opener = QuilURLOpener::system(), QObject* parent = nullptr);
    ~QuilAppMenuController() override;

    QMenuBar* mainMenu() const { return mainMenu_; }
    QMenu* windowsMenu() const { return windowsMenu_; }

    // Refreshes a bound item's title and visibility and returns whether it is enabled; an item
    // without a binding is enabled.
    bool validateMenuItem(QAction* item);
    // Refreshes a menu before it opens: its title, then either rebuilds a dynamic submenu or
    // refreshes each item.
    void menuNeedsUpdate(QMenu* menu);
    // Runs the bound item's action when it validates; nothing for an item without a binding.
    void handleMenuAction(QAction* item);

    // An active window whose focus widget is a text widget (line edit, text edit, plain text
    // edit, spin box, editable combo box).
    static bool isTextInputFocused();
    // Sends a standard command to the focused widget (edit commands: it or the nearest ancestor
    // that has the slot) or the active window; false when nothing takes it.
    static bool sendStandardAction(QuilStandardAction action);
    // Whether sendStandardAction would find a taker now.
    static bool canSendStandardAction(QuilStandardAction action);

    // What an item is: bound to an action of the application, or a standard command.
    bool isBound(const QAction* item) const { return itemBindings_.count(const_cast<QAction*>(item)) > 0; }
    std::optional<QuilStandardAction> standardAction(const QAction* item) const;

    // Menu texts as Qt shows them: "&" stands for itself, not a mnemonic.
    static QString menuText(const std::string& text);

private:
    struct ItemBinding {
        QuilMenuElement::Title title;
        QuilMenuElement::Flag isEnabled;
        QuilMenuElement::Flag isHidden;
        bool skipWhenEditingText = false;
        QuilMenuElement::Action action;
    };

    std::string text(const char* en, const char* tr) const;
    QuilMenuElement::Title textCallback(const char* en, const char* tr) const;
    QMenu* newMenu(const std::string& title, QWidget* parent);
    QAction* addBoundItem(QMenu* menu, const QuilMenuElement::Title& title, const std::string& keyEquivalent,
                          Qt::KeyboardModifiers modifiers, ItemBinding binding);
    QAction* addStandardItem(QMenu* menu, const QuilMenuElement::Title& title, const std::string& keyEquivalent,
                             Qt::KeyboardModifiers modifiers, QuilStandardAction action);
    void appendElements(const std::vector<QuilMenuElement>& elements, QMenu* menu);
    void unregisterBindings(QMenu* menu);
    void populateEditMenu(QMenu* menu, const std::optional<QuilEditMenuOverrides>& overrides);
    void aboutToShow(QMenu* menu);
    void aboutToHide(QMenu* menu);
    void openFeedbackPage();

    std::string appName_;
    LanguageProvider language_;
    QuilURLOpener& opener_;
    QPointer<QMenuBar> mainMenu_;
    QMenu* windowsMenu_ = nullptr;

    std::unordered_map<QAction*, ItemBinding> itemBindings_;
    std::unordered_map<QAction*, QuilMenuElement::Flag> hiddenChecks_;
    std::unordered_map<QAction*, QuilMenuElement::Title> titleUpdaters_;
    std::unordered_map<QMenu*, QuilMenuElement::Title> menuTitleUpdaters_;
    std::unordered_map<QMenu*, QuilMenuElement::Items> dynamicSubmenuBuilders_;
    std::unordered_map<QAction*, QuilStandardAction> standardActions_;
};

}  // namespace quil

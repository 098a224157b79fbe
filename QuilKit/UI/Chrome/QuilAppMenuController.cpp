/*
 * Builds a Qt menu bar of an application menu, an optional File menu, an Edit menu, custom menus
 * and a Window menu. It keeps every item's title, visibility and enabled state current. Items are
 * registered in maps keyed by QAction or QMenu. Bound items hold an ItemBinding of callbacks;
 * standard items hold a QuilStandardAction sent to the focused widget or the active window. When a
 * menu opens, menuNeedsUpdate re-titles it, rebuilds dynamic submenus and refreshes items, and
 * aboutToShow then sets enabled states. On close, aboutToHide re-enables registered items so their
 * shortcuts reach handlers that check state at trigger time. Titles are callbacks over the
 * language provider, so menus re-localise each time they open.
 */
#include "QuilKit/UI/Chrome/QuilAppMenuController.h"

#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Services/QuilFeedbackService.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quil {
namespace {

// Only the first key of the parsed sequence is kept, and its modifiers are replaced by those
// given: "h" with Control and Alt becomes Ctrl+Alt+H. An empty or unparsable string gives no
// shortcut.
QKeySequence shortcut(const std::string& keyEquivalent, Qt::KeyboardModifiers modifiers) {
    if (keyEquivalent.empty()) return {};
    const QKeySequence key = QKeySequence::fromString(QString::fromUtf8(keyEquivalent), QKeySequence::PortableText);
    if (key.isEmpty()) return {};
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

// The widget that edit commands reach first: the focused widget, or the line edit inside a
// focused spin box or editable combo box.
QWidget* editTarget() {
    QWidget* window = QApplication::activeWindow();
    if (!window) return nullptr;
    QWidget* focus = window->focusWidget();
    if (!focus) return nullptr;
    // Only an editable combo box has a line edit to hand over. A spin box yields its first
    // QLineEdit child when it has one.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) return combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        if (auto* edit = spin->findChild<QLineEdit*>()) return edit;
    return focus;
}

// Only the six edit commands have slot names. Every other action gives null, so editResponder
// returns null and sendStandardAction falls through to its switch.
const char* slotName(QuilStandardAction action) {
    switch (action) {
    case QuilStandardAction::undo: return "undo";
    case QuilStandardAction::redo: return "redo";
    case QuilStandardAction::cut: return "cut";
    case QuilStandardAction::copy: return "copy";
    case QuilStandardAction::paste: return "paste";
    case QuilStandardAction::selectAll: return "selectAll";
    default: return nullptr;
    }
}

// The focused widget or its nearest ancestor with the command's slot, like a responder chain.
QWidget* editResponder(QuilStandardAction action) {
    const char* name = slotName(action);
    if (!name) return nullptr;
    // indexOfSlot expects a normalised signature, so "()" is appended, giving for example
    // "copy()".
    const QByteArray signature = QByteArray(name) + "()";
    for (QWidget* w = editTarget(); w; w = w->parentWidget()) {
        if (w->metaObject()->indexOfSlot(signature.constData()) >= 0) return w;
        // The window itself is still checked, but the walk stops there and never reaches a parent
        // window behind a dialog.
        if (w->isWindow()) break;
    }
    return nullptr;
}

// The application's own windows that a user sees as windows.
QList<QWidget*> applicationWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Menus, tooltips and the desktop widget are top-level too, but they are not windows to
        // minimise or raise.
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        out.push_back(w);
    }
    return out;
}

}  // namespace

QString QuilAppMenuController::menuText(const std::string& text) {
    return ui::menuText(QString::fromUtf8(text));
}

std::string QuilAppMenuController::text(const char* en, const char* tr) const {
    return quilText(en, tr, std::nullopt, language_());
}

QuilMenuElement::Title QuilAppMenuController::textCallback(const char* en, const char* tr) const {
    // Captures the provider and both string pointers, so each call re-translates the title. The
    // pointers must outlive the callback, as string literals do.
    return [language = language_, en, tr] { return quilText(en, tr, std::nullopt, language()); };
}

QuilAppMenuController::QuilAppMenuController(std::string appName, LanguageProvider language,
                                             QuilMenuElement::Title settingsTitle, QuilMenuElement::Action onOpenSettings,
                                             std::vector<QuilMenuElement> fileMenuItems,
                                             std::optional<QuilEditMenuOverrides> editOverrides,
                                             std::vector<QuilCustomMenu> customMenus, std::string closeWindowKeyEquivalent,
                                             Qt::KeyboardModifiers closeWindowModifiers, QuilURLOpener& opener,
                                             QObject* parent)
    : QObject(parent), appName_(std::move(appName)), language_(std::move(language)), opener_(opener) {
    mainMenu_ = new QMenuBar;
    mainMenu_->setFont(ui::font(13));
    // The Window menu is made first but added to the bar last, after the custom menus.
    windowsMenu_ = new QMenu(menuText(text("Window", "Pencere")), mainMenu_);
    // Menus open as windows of their own, which take no font from the bar.
    windowsMenu_->setFont(ui::font(13));

    // The application menu: titled with the name, never re-localised.
    QMenu* app = newMenu(appName_, mainMenu_);
    if (onOpenSettings) {
        // A caller's settings title wins over the localised default. The item exists only when a
        // settings handler was given.
        auto title = settingsTitle ? settingsTitle : textCallback("Settings\u2026", "Ayarlar\u2026");
        // The binding has no enabled or hidden check, so this item is always visible and enabled.
        addBoundItem(app, title, ",", Qt::ControlModifier, {title, {}, {}, false, std::move(onOpenSettings)});
        app->addSeparator();
    }
    auto feedback = textCallback("Send Feedback & Ideas\u2026", "Geri Bildirim & Fikir G\u00f6nder\u2026");
    addBoundItem(app, feedback, "", {}, {feedback, {}, {}, false, [this] { openFeedbackPage(); }});
    app->addSeparator();
    // Copied so the title lambdas below carry the name by value.
    const std::string name = appName_;
    addStandardItem(app, [language = language_, name] { return quilText("Hide " + name, name + " Uygulamas\u0131n\u0131 Gizle", std::nullopt, language()); },
                    "h", Qt::ControlModifier, QuilStandardAction::hide);
    addStandardItem(app, textCallback("Hide Others", "Di\u011ferlerini Gizle"), "h", Qt::ControlModifier | Qt::AltModifier,
                    QuilStandardAction::hideOthers);
    addStandardItem(app, textCallback("Show All", "T\u00fcm\u00fcn\u00fc G\u00f6ster"), "", {}, QuilStandardAction::unhideAll);
    app->addSeparator();
    addStandardItem(app, [language = language_, name] { return quilText("Quit " + name, name + " Uygulamas\u0131ndan \u00c7\u0131k", std::nullopt, language()); },
                    "q", Qt::ControlModifier, QuilStandardAction::terminate);
    mainMenu_->addMenu(app);

    if (!fileMenuItems.empty()) {
        auto title = textCallback("File", "Dosya");
        // The title is evaluated once now and kept so menuNeedsUpdate can re-localise it on each
        // opening.
        QMenu* file = newMenu(title(), mainMenu_);
        menuTitleUpdaters_[file] = title;
        appendElements(fileMenuItems, file);
        mainMenu_->addMenu(file);
    }

    auto editTitle = textCallback("Edit", "D\u00fczen");
    QMenu* edit = newMenu(editTitle(), mainMenu_);
    menuTitleUpdaters_[edit] = editTitle;
    populateEditMenu(edit, editOverrides);
    mainMenu_->addMenu(edit);

    for (const QuilCustomMenu& custom : customMenus) {
        // A custom menu without a title callback gets an empty title and is never re-titled.
        QMenu* menu = newMenu(custom.title ? custom.title() : std::string(), mainMenu_);
        if (custom.title) menuTitleUpdaters_[menu] = custom.title;
        appendElements(custom.elements, menu);
        mainMenu_->addMenu(menu);
    }

    auto windowTitle = textCallback("Window", "Pencere");
    windowsMenu_->setTitle(menuText(windowTitle()));
    // The Window menu was not made by newMenu, so its open and close hooks are connected here by
    // hand.
    connect(windowsMenu_, &QMenu::aboutToShow, this, [this] { aboutToShow(windowsMenu_); });
    connect(windowsMenu_, &QMenu::aboutToHide, this, [this] { aboutToHide(windowsMenu_); });
    menuTitleUpdaters_[windowsMenu_] = windowTitle;
    addStandardItem(windowsMenu_, textCallback("Minimize", "K\u00fc\u00e7\u00fclt"), "m", Qt::ControlModifier,
                    QuilStandardAction::miniaturize);
    // The close shortcut comes from the caller; an empty key equivalent gives none.
    addStandardItem(windowsMenu_, textCallback("Close Window", "Pencereyi Kapat"), closeWindowKeyEquivalent,
                    closeWindowModifiers, QuilStandardAction::close);
    windowsMenu_->addSeparator();
    addStandardItem(windowsMenu_, textCallback("Bring All to Front", "T\u00fcm\u00fcn\u00fc \u00d6ne Getir"), "", {},
                    QuilStandardAction::arrangeInFront);
    mainMenu_->addMenu(windowsMenu_);
}

QuilAppMenuController::~QuilAppMenuController() {
    // The menu bar is ours until a window takes it.
    if (mainMenu_ && !mainMenu_->parent()) delete mainMenu_;
}

QMenu* QuilAppMenuController::newMenu(const std::string& title, QWidget* parent) {
    auto* menu = new QMenu(menuText(title), parent);
    menu->setFont(ui::font(13));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { aboutToShow(menu); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { aboutToHide(menu); });
    return menu;
}

QAction* QuilAppMenuController::addBoundItem(QMenu* menu, const QuilMenuElement::Title& title,
                                             const std::string& keyEquivalent, Qt::KeyboardModifiers modifiers,
                                             ItemBinding binding) {
    // A missing title callback shows empty text. A bound item's text is refreshed from its binding
    // when its menu opens.
    auto* action = new QAction(menuText(title ? title() : std::string()), menu);
    action->setShortcut(shortcut(keyEquivalent, modifiers));
    // Visibility is set once here and re-evaluated each time the menu opens.
    if (binding.isHidden) action->setVisible(!binding.isHidden());
    // This map entry is what handleMenuAction, validateMenuItem and menuNeedsUpdate look up; an
    // action without one is left untouched by them.
    itemBindings_[action] = std::move(binding);
    connect(action, &QAction::triggered, this, [this, action] { handleMenuAction(action); });
    menu->addAction(action);
    return action;
}

QAction* QuilAppMenuController::addStandardItem(QMenu* menu, const QuilMenuElement::Title& title,
                                                const std::string& keyEquivalent, Qt::KeyboardModifiers modifiers,
                                                QuilStandardAction standard) {
    // Unlike addBoundItem, title() is called unconditionally, so a standard item needs a title
    // callback.
    auto* action = new QAction(menuText(title()), menu);
    action->setShortcut(shortcut(keyEquivalent, modifiers));
    titleUpdaters_[action] = title;
    standardActions_[action] = standard;
    // The trigger goes straight to sendStandardAction without validateMenuItem. When nothing can
    // take the command, the send returns false.
    connect(action, &QAction::triggered, this, [standard] { sendStandardAction(standard); });
    menu->addAction(action);
    return action;
}

void QuilAppMenuController::appendElements(const std::vector<QuilMenuElement>& elements, QMenu* menu) {
    for (const QuilMenuElement& element : elements) {
        switch (element.kind) {
        case QuilMenuElement::Kind::item:
            addBoundItem(menu, element.title, element.keyEquivalent, element.modifiers,
                         {element.title, element.isEnabled, element.isHidden, element.skipWhenEditingText, element.action});
            break;
        case QuilMenuElement::Kind::submenu: {
            // The submenu is filled from its items callback now, and menuNeedsUpdate rebuilds it
            // each time it opens.
            QMenu* sub = newMenu(element.title ? element.title() : std::string(), menu);
            menuTitleUpdaters_[sub] = element.title;
            dynamicSubmenuBuilders_[sub] = element.items;
            // The title is stored for the submenu and also for its menuAction, the row shown in
            // the parent menu.
            titleUpdaters_[sub->menuAction()] = element.title;
            if (element.items) appendElements(element.items(), sub);
            menu->addMenu(sub);
            break;
        }
        case QuilMenuElement::Kind::divider: {
            QAction* separator = menu->addSeparator();
            // Only dividers with an isHidden callback are tracked; all others stay visible.
            if (element.isHidden) {
                separator->setVisible(!element.isHidden());
                hiddenChecks_[separator] = element.isHidden;
            }
            break;
        }
        }
    }
}

void QuilAppMenuController::populateEditMenu(QMenu* menu, const std::optional<QuilEditMenuOverrides>& overrides) {
    // Each row holds an edit command's two titles, shortcut and standard action. It also holds
    // member pointers to the matching override handler and availability check in
    // QuilEditMenuOverrides.
    struct Row {
        const char* en;
        const char* tr;
        const char* key;
        Qt::KeyboardModifiers modifiers;
        QuilStandardAction standard;
        std::function<void()> QuilEditMenuOverrides::* override;
        std::function<bool()> QuilEditMenuOverrides::* available;
    };
    const Row rows[] = {
        {"Undo", "Geri Al", "z", Qt::ControlModifier, QuilStandardAction::undo, &QuilEditMenuOverrides::undo, &QuilEditMenuOverrides::canUndo},
        {"Redo", "Yinele", "z", Qt::ControlModifier | Qt::ShiftModifier, QuilStandardAction::redo, &QuilEditMenuOverrides::redo, &QuilEditMenuOverrides::canRedo},
        {nullptr, nullptr, nullptr, {}, QuilStandardAction::undo, nullptr, nullptr},
        {"Cut", "Kes", "x", Qt::ControlModifier, QuilStandardAction::cut, &QuilEditMenuOverrides::cut, nullptr},
        {"Copy", "Kopyala", "c", Qt::ControlModifier, QuilStandardAction::copy, &QuilEditMenuOverrides::copy, nullptr},
        {"Paste", "Yap\u0131\u015ft\u0131r", "v", Qt::ControlModifier, QuilStandardAction::paste, &QuilEditMenuOverrides::paste, nullptr},
        {"Select All", "T\u00fcm\u00fcn\u00fc Se\u00e7", "a", Qt::ControlModifier, QuilStandardAction::selectAll, &QuilEditMenuOverrides::selectAll, nullptr},
    };
    for (const Row& row : rows) {
        if (!row.en) {
            menu->addSeparator();
            continue;
        }
        // Duplicate goes just before Select All, and only when an override supplies it.
        if (row.standard == QuilStandardAction::selectAll && overrides && overrides->duplicate) {
            // Duplicate runs its handler even while a text widget has focus.
            auto title = textCallback("Duplicate", "\u00c7o\u011falt");
            addBoundItem(menu, title, "d", Qt::ControlModifier, {title, {}, {}, false, overrides->duplicate});
        }
        auto title = textCallback(row.en, row.tr);
        // With no overrides, or an empty handler for this row, the row becomes a plain standard
        // item.
        const std::function<void()> handler = overrides ? (*overrides).*row.override : std::function<void()>();
        if (!handler) {
            addStandardItem(menu, title, row.key, row.modifiers, row.standard);
            continue;
        }
        // While a text widget has focus the command goes to it, whatever the application does.
        const QuilStandardAction standard = row.standard;
        // The handler is copied into the lambda, so the overrides object need not outlive the
        // menu.
        auto action = [standard, handler] {
            if (isTextInputFocused()) {
                sendStandardAction(standard);
            } else {
                handler();
            }
        };
        QuilMenuElement::Flag enabled;
        // Only Undo and Redo carry an availability check. The item stays enabled while a text
        // widget has focus or the check is empty; with canUndo false and focus on a button, Undo
        // is disabled.
        if (row.available) {
            enabled = [available = (*overrides).*row.available] { return isTextInputFocused() || !available || available(); };
        }
        addBoundItem(menu, title, row.key, row.modifiers, {title, std::move(enabled), {}, false, std::move(action)});
    }
}

// An editable combo box counts. Line edits, text edits, plain text edits and spin boxes count
// whatever their read-only state.
bool QuilAppMenuController::isTextInputFocused() {
    QWidget* window = QApplication::activeWindow();
    if (!window) return false;
    QWidget* focus = window->focusWidget();
    if (!focus) return false;
    if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->isEditable();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
           qobject_cast<QAbstractSpinBox*>(focus);
}

// Edit commands are enabled only while the focus chain holds the slot. Window commands need an
// active window.
bool QuilAppMenuController::canSendStandardAction(QuilStandardAction action) {
    switch (action) {
    case QuilStandardAction::undo:
    case QuilStandardAction::redo:
    case QuilStandardAction::cut:
    case QuilStandardAction::copy:
    case QuilStandardAction::paste:
    case QuilStandardAction::selectAll:
        return editResponder(action) != nullptr;
    case QuilStandardAction::miniaturize:
    case QuilStandardAction::close:
        return QApplication::activeWindow() != nullptr;
    case QuilStandardAction::hideOthers:
        // Other programs' windows are not ours to hide here.
        return false;
    case QuilStandardAction::hide:
    case QuilStandardAction::unhideAll:
    case QuilStandardAction::terminate:
    case QuilStandardAction::arrangeInFront:
        return true;
    }
    return false;
}

bool QuilAppMenuController::sendStandardAction(QuilStandardAction action) {
    // Edit commands invoke the responder's slot by name. Without a responder they reach the
    // switch's default and return false.
    if (QWidget* responder = editResponder(action)) return QMetaObject::invokeMethod(responder, slotName(action));
    switch (action) {
    case QuilStandardAction::miniaturize:
        if (QWidget* window = QApplication::activeWindow()) {
            window->showMinimized();
            return true;
        }
        return false;
    case QuilStandardAction::close:
        // close() returns false when the window refuses its close event.
        if (QWidget* window = QApplication::activeWindow()) return window->close();
        return false;
    case QuilStandardAction::hide:
        // The desktop's nearest to hiding an application: its windows go to the task bar.
        for (QWidget* w : applicationWindows())
            if (w->isVisible()) w->showMinimized();
        return true;
    case QuilStandardAction::unhideAll:
        for (QWidget* w : applicationWindows())
            if (w->isVisible() && w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return true;
    case QuilStandardAction::arrangeInFront: {
        QWidget* active = QApplication::activeWindow();
        for (QWidget* w : applicationWindows())
            if (w->isVisible() && w != active) w->raise();
        // The active window is raised last, so it ends up above the others.
        if (active) active->raise();
        return true;
    }
    case QuilStandardAction::terminate:
        // Every window is asked to close first and may refuse.
        QCoreApplication::quit();
        return true;
    default:
        return false;
    }
}

std::optional<QuilStandardAction> QuilAppMenuController::standardAction(const QAction* item) const {
    // The const_cast only serves the lookup in a map keyed by non-const pointers.
    auto it = standardActions_.find(const_cast<QAction*>(item));
    if (it == standardActions_.end()) return std::nullopt;
    return it->second;
}

// Refreshes the item's text and visibility as it checks it. It returns false when the item is
// hidden, when it skips text editing while a text widget has focus, or when isEnabled says so.
// Items without a binding return true.
bool QuilAppMenuController::validateMenuItem(QAction* item) {
    auto it = itemBindings_.find(item);
    if (it == itemBindings_.end()) return true;
    const ItemBinding binding = it->second;
    if (binding.title) item->setText(menuText(binding.title()));
    if (binding.isHidden) {
        const bool hidden = binding.isHidden();
        item->setVisible(!hidden);
        if (hidden) return false;
    } else {
        item->setVisible(true);
    }
    if (binding.skipWhenEditingText && isTextInputFocused()) return false;
    return binding.isEnabled ? binding.isEnabled() : true;
}

// Recurses into submenus so that no map keeps a pointer to an action or menu about to be deleted.
void QuilAppMenuController::unregisterBindings(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        itemBindings_.erase(action);
        hiddenChecks_.erase(action);
        titleUpdaters_.erase(action);
        standardActions_.erase(action);
        if (QMenu* sub = action->menu()) {
            unregisterBindings(sub);
            menuTitleUpdaters_.erase(sub);
            dynamicSubmenuBuilders_.erase(sub);
        }
    }
}

// Re-titles the menu, then either rebuilds a dynamic submenu from its builder or refreshes each
// registered item's text, visibility and enabled state.
void QuilAppMenuController::menuNeedsUpdate(QMenu* menu) {
    if (auto it = menuTitleUpdaters_.find(menu); it != menuTitleUpdaters_.end() && it->second) {
        const auto title = it->second;
        menu->setTitle(menuText(title()));
    }
    if (auto it = dynamicSubmenuBuilders_.find(menu); it != dynamicSubmenuBuilders_.end()) {
        const auto builder = it->second;
        // Bindings are dropped before their actions go, so no map entry outlives its action.
        unregisterBindings(menu);
        // Deleted later: the action being triggered may be the one that asked for the rebuild.
        for (QAction* action : menu->actions()) {
            menu->removeAction(action);
            if (QMenu* sub = action->menu()) sub->deleteLater();
            // Only actions the menu owns are deleted. A submenu's row action belongs to the
            // submenu and goes with it.
            if (action->parent() == menu) action->deleteLater();
        }
        if (builder) appendElements(builder(), menu);
        // A rebuilt submenu skips the refresh below; aboutToShow then validates its fresh items.
        return;
    }
    for (QAction* action : menu->actions()) {
        if (auto it = itemBindings_.find(action); it != itemBindings_.end()) {
            const ItemBinding binding = it->second;
            if (binding.title) action->setText(menuText(binding.title()));
            // Hidden only when a check exists and returns true.
            const bool hidden = binding.isHidden && binding.isHidden();
            action->setVisible(!hidden);
            bool enabled = true;
            // Order of precedence: hidden disables first, then text editing for items that skip
            // it, then the item's own isEnabled check.
            if (hidden) {
                enabled = false;
            } else if (binding.skipWhenEditingText && isTextInputFocused()) {
                enabled = false;
            } else if (binding.isEnabled) {
                enabled = binding.isEnabled();
            }
            action->setEnabled(enabled);
            continue;
        }
        // Items without a binding get only their titles refreshed, and tracked dividers only their
        // visibility.
        if (auto it = titleUpdaters_.find(action); it != titleUpdaters_.end() && it->second) {
            const auto title = it->second;
            action->setText(menuText(title()));
        }
        if (auto it = hiddenChecks_.find(action); it != hiddenChecks_.end() && it->second) {
            const auto hidden = it->second;
            action->setVisible(!hidden());
        }
    }
}

void QuilAppMenuController::aboutToShow(QMenu* menu) {
    menuNeedsUpdate(menu);
    // What the desktop would otherwise leave on: each item's state as it is now.
    for (QAction* action : menu->actions()) {
        // Bound items are judged by validateMenuItem and standard items by canSendStandardAction.
        // Submenu rows and dividers keep their state.
        if (itemBindings_.count(action)) {
            action->setEnabled(validateMenuItem(action));
        } else if (auto standard = standardAction(action)) {
            action->setEnabled(canSendStandardAction(*standard));
        }
    }
}

void QuilAppMenuController::aboutToHide(QMenu* menu) {
    // Closed, every item's shortcut reaches its handler again, which checks it at that moment.
    for (QAction* action : menu->actions())
        if (itemBindings_.count(action) || standardActions_.count(action)) action->setEnabled(true);
}

// A bound item runs only after validateMenuItem re-checks it at trigger time, so a shortcut on a
// hidden or disabled item does nothing.
void QuilAppMenuController::handleMenuAction(QAction* item) {
    auto it = itemBindings_.find(item);
    if (it == itemBindings_.end()) return;
    // A copy: the action may rebuild the menu and with it the maps.
    const ItemBinding binding = it->second;
    if (!validateMenuItem(item)) return;
    if (binding.action) binding.action();
}

void QuilAppMenuController::openFeedbackPage() {
    // Opens the feedback page as a feature request, in the current language, through the caller's
    // URL opener.
    QuilFeedbackService::openInBrowser(appName_, QuilAppVersion::current(QuilBundleInfo::mainBundle(), "1.0.0", "100"),
                                       QuilFeedbackKind::feature, language_(), std::nullopt, opener_);
}

}  // namespace quil

#pragma once
// The declarative model of a menu bar's menus: items, dividers and submenus whose texts and states
// are callbacks, evaluated in the current language each time a menu is about to open. A submenu's
// list is asked for when it is built and again at every opening, so its content may change.
//
// Shortcuts are one character with modifiers; the suite's Command is Ctrl and Option is Alt here.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <Qt>

#include <functional>
#include <string>
#include <vector>

namespace quil {

struct QuilMenuElement {
    using Title = std::function<std::string()>;
    using Flag = std::function<bool()>;
    using Action = std::function<void()>;
    using Items = std::function<std::vector<QuilMenuElement>()>;

    enum class Kind { item, divider, submenu };

    // An item. `keyEquivalent` is one character or empty (no shortcut); `modifiers` apply only with
    // a key. An absent isEnabled means enabled, an absent isHidden visible. With
    // skipWhenEditingText the item is disabled while a text widget has keyboard focus.
    static QuilMenuElement item(Title title, std::string keyEquivalent, Qt::KeyboardModifiers modifiers,
                                Flag isEnabled, Flag isHidden, bool skipWhenEditingText, Action action);
    static QuilMenuElement divider(Flag isHidden = {});
    static QuilMenuElement submenu(Title title, Items items);

    // "Language" / "Dil": following the system language (with the system's language in its own
    // name), a divider, then every language by English name; the one in use carries "✓ ". Choosing
    // stores the preference, then calls onSelect with the language now in effect.
    static QuilMenuElement languageSubmenu(std::function<QuilLanguage()> current,
                                           std::function<void(QuilLanguage)> onSelect);

    Kind kind = Kind::divider;
    Title title;
    std::string keyEquivalent;
    Qt::KeyboardModifiers modifiers;
    Flag isEnabled;
    Flag isHidden;
    bool skipWhenEditingText = false;
    Action action;
    Items items;
};

// A top-level menu of the application's own.
struct QuilCustomMenu {
    QuilCustomMenu(QuilMenuElement::Title title, std::vector<QuilMenuElement> elements);
    // A fixed title.
    QuilCustomMenu(std::string title, std::vector<QuilMenuElement> elements);

    QuilMenuElement::Title title;
    std::vector<QuilMenuElement> elements;
};

}  // namespace quil

/*
 * Builds QuilMenuElement values through factories, each filling only the fields its kind uses and
 * leaving the rest at their defaults. languageSubmenu composes these factories into a submenu
 * whose title and rows are closures that read the language when they are called, so each rebuild
 * reflects the current preference. The QuilCustomMenu constructors store a title closure, wrapping
 * a fixed string when one is given.
 */
#include "QuilKit/UI/Chrome/QuilMenuElement.h"
#include "QuilKit/Foundation/QuilText.h"

namespace quil {

QuilMenuElement QuilMenuElement::item(Title title, std::string keyEquivalent, Qt::KeyboardModifiers modifiers,
                                      Flag isEnabled, Flag isHidden, bool skipWhenEditingText, Action action) {
    QuilMenuElement e;
    e.kind = Kind::item;
    e.title = std::move(title);
    e.keyEquivalent = std::move(keyEquivalent);
    e.modifiers = modifiers;
    e.isEnabled = std::move(isEnabled);
    e.isHidden = std::move(isHidden);
    e.skipWhenEditingText = skipWhenEditingText;
    e.action = std::move(action);
    return e;
}

QuilMenuElement QuilMenuElement::divider(Flag isHidden) {
    QuilMenuElement e;
    e.kind = Kind::divider;
    e.isHidden = std::move(isHidden);
    return e;
}

QuilMenuElement QuilMenuElement::submenu(Title title, Items items) {
    QuilMenuElement e;
    e.kind = Kind::submenu;
    e.title = std::move(title);
    e.items = std::move(items);
    return e;
}

QuilMenuElement QuilMenuElement::languageSubmenu(std::function<QuilLanguage()> current,
                                                 std::function<void(QuilLanguage)> onSelect) {
    // Evaluated on each call, so the title follows the current language.
    Title title = [current] { return quilText("Language", "Dil", std::nullopt, current()); };
    Items items = [current, onSelect] {
        // Read once, so every row of one opening agrees.
        const QuilLanguage language = current();
        // Following the system and the resolved system language are read once per build, like the
        // language itself.
        const bool following = language::isFollowingSystem();
        const QuilLanguage system = language::systemResolved();
        const std::string check = "\u2713 ";
        std::vector<QuilMenuElement> rows;
        const std::string systemTitle = (following ? check : std::string()) +
                                        quilText("System Language", "Sistem Dili", std::nullopt, language) + " (" +
                                        std::string(nativeName(system)) + ")";
        // With an empty keyEquivalent the Control modifier has no effect. The row's action hands
        // applyFollowSystem a callback that reports the language resolved at that moment.
        rows.push_back(item([systemTitle] { return systemTitle; }, "", Qt::ControlModifier, {}, {}, false, [onSelect] {
            language::applyFollowSystem([&] {
                if (onSelect) onSelect(language::systemResolved());
            });
        }));
        rows.push_back(divider());
        for (QuilLanguage each : language::sortedCases()) {
            // The check mark goes on an explicit choice only while not following the system, so
            // exactly one row of an opening carries it.
            const std::string rowTitle = (!following && each == language ? check : std::string()) + displayName(each);
            rows.push_back(item([rowTitle] { return rowTitle; }, "", Qt::ControlModifier, {}, {}, false, [each, onSelect] {
                // The preference is stored before onSelect sees the language.
                language::setCurrent(each);
                if (onSelect) onSelect(each);
            }));
        }
        return rows;
    };
    return submenu(std::move(title), std::move(items));
}

QuilCustomMenu::QuilCustomMenu(QuilMenuElement::Title title, std::vector<QuilMenuElement> elements)
    : title(std::move(title)), elements(std::move(elements)) {}

QuilCustomMenu::QuilCustomMenu(std::string title, std::vector<QuilMenuElement> elements)
    : title([title = std::move(title)] { return title; }), elements(std::move(elements)) {}

}  // namespace quil

/*
 * Builds menu items whose icon is a symbol of the kit's set, with the destructive mark kept as a
 * property on the action. That mark picks the danger colour twice: for the icon, fixed once when
 * the item is added, and for the title, laid into the style option each time the menu draws the
 * item.
 */
#include "Hivelo/Screens/Shared/SymbolMenu.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QStyleOptionMenuItem>

namespace hivelo {

namespace {
namespace ui = quil::ui;
constexpr const char* kDestructive = "destructive";
}  // namespace

SymbolMenu::SymbolMenu(QWidget* parent) : QMenu(parent) {}

QAction* SymbolMenu::addSymbolItem(const QString& title, std::string_view symbol, bool destructive) {
    // A title is plain text: an "&" in it ("Ports & Path") is no mark of a shortcut letter.
    auto* action = addAction(ui::menuText(title));
    action->setData(ui::text(symbol));
    action->setProperty(kDestructive, destructive);
    // The property is set before the icon because itemColor reads it to pick the icon's colour.
    action->setIcon(ui::symbolIcon(symbol, itemColor(action)));
    return action;
}

bool SymbolMenu::isDestructive(const QAction* action) { return action && action->property(kDestructive).toBool(); }

QColor SymbolMenu::itemColor(const QAction* action) const {
    return isDestructive(action) ? ui::color(quil::QuilGlassTokens::danger) : palette().color(QPalette::Text);
}

void SymbolMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action)) return;
    const QColor danger = itemColor(action);
    // Only the active and inactive groups get the danger colour; the disabled group keeps what
    // QMenu gave it.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(group, role, danger);
}

}  // namespace hivelo

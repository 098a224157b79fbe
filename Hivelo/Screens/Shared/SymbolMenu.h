#pragma once
// A context menu whose items carry a symbol of the icon font and may be marked destructive: a
// destructive item (one that kills or deletes) is drawn, title and symbol, in the danger colour,
// so it never reads like the harmless items beside it.
#include <QMenu>

#include <string_view>

namespace hivelo {

class SymbolMenu final : public QMenu {
    Q_OBJECT
public:
    explicit SymbolMenu(QWidget* parent = nullptr);

    // Adds an item titled `title` as it stands, with `symbol` (a name of the kit's symbol table) as
    // its icon.
    QAction* addSymbolItem(const QString& title, std::string_view symbol, bool destructive);
    static bool isDestructive(const QAction* action);
    // The colour an item's title and symbol are drawn in while not highlighted.
    QColor itemColor(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace hivelo

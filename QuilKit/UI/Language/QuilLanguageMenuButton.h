#pragma once
// A compact pill (globe and language code, "EN", "PT-PT", "ZH-TW") that opens the language menu:
// following the system language, a divider, then the 37 languages by English name. The current
// choice carries a check mark. Choosing stores the preference first and then calls onSelect with
// the language now in effect; the caller passes the new language back through setLanguage.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QAbstractButton>

#include <functional>

class QMenu;

namespace quil {

class QuilLanguagePickerState;

class QuilLanguageMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    using SelectHandler = std::function<void(QuilLanguage)>;

    QuilLanguageMenuButton(QuilLanguage language, SelectHandler onSelect, QWidget* parent = nullptr);

    QuilLanguage language() const { return language_; }
    void setLanguage(QuilLanguage language);
    bool isFollowingSystem() const;

    // The menu, filled afresh each time it opens.
    QMenu* menu() const { return menu_; }
    void populateMenu();
    void showMenu();

    // A language row: its display name, led by a left-to-right mark when a right-to-left name sits
    // in a left-to-right menu.
    static QString rowText(QuilLanguage language, Qt::LayoutDirection menuDirection);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF pillRect() const;
    void applyLanguage();

    QuilLanguage language_;
    SelectHandler onSelect_;
    QuilLanguagePickerState* state_;
    QMenu* menu_;
};

}  // namespace quil

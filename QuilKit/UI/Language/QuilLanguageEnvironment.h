#pragma once
// A language's layout direction and locale, and the two modifiers that put them on a widget tree
// (Qt hands both down to child widgets that have not set their own).
#include "QuilKit/Foundation/QuilLanguage.h"

#include <QLocale>
#include <Qt>

class QWidget;

namespace quil::ui {

// Right to left for Arabic, Persian and Hebrew; left to right for every other language.
Qt::LayoutDirection layoutDirection(QuilLanguage language);
// The locale named by the language's code ("pt-BR", "zh-Hant").
QLocale qtLocale(QuilLanguage language);

// Both return the widget, so they can be chained where it is made.
QWidget* quilLocaleEnvironment(QWidget* widget, QuilLanguage language);
QWidget* quilContentLayoutDirection(QWidget* widget, QuilLanguage language);

}  // namespace quil::ui

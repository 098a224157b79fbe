/*
 * Maps a language to Qt's layout direction and locale and puts either on a widget; a null widget
 * is handed back untouched, so the calls can wrap a widget expression directly.
 */
#include "QuilKit/UI/Language/QuilLanguageEnvironment.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QWidget>

namespace quil::ui {

Qt::LayoutDirection layoutDirection(QuilLanguage language) {
    return isRTL(language) ? Qt::RightToLeft : Qt::LeftToRight;
}

QLocale qtLocale(QuilLanguage language) { return QLocale(text(quil::locale(language))); }

QWidget* quilLocaleEnvironment(QWidget* widget, QuilLanguage language) {
    if (widget) widget->setLocale(qtLocale(language));
    return widget;
}

QWidget* quilContentLayoutDirection(QWidget* widget, QuilLanguage language) {
    if (widget) widget->setLayoutDirection(layoutDirection(language));
    return widget;
}

}  // namespace quil::ui

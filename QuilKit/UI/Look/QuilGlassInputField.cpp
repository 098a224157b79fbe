/*
 * Styles a widget as a glass input. The font, palette and margins are set once, and a rounded
 * background is painted through an event filter object that is a child of the widget. The filter
 * is found again by its object name, which is how apply replaces an earlier styling and how of
 * finds it.
 */
#include "QuilKit/UI/Look/QuilGlassInputField.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace quil {
namespace {

int wholePoints(double v) { return std::isfinite(v) && v > 0 ? static_cast<int>(std::lround(v)) : 0; }

}  // namespace

QuilGlassInputField::QuilGlassInputField(QWidget* view, double cornerRadius)
    : QObject(view), cornerRadius_(cornerRadius) {
    setObjectName(QStringLiteral("quilGlassInputField"));
}

QuilGlassInputField* QuilGlassInputField::of(const QWidget* view) {
    // Only direct children are searched, so styling installed on a nested widget is not reported
    // for its parent.
    return view ? view->findChild<QuilGlassInputField*>(QStringLiteral("quilGlassInputField"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QWidget* QuilGlassInputField::apply(QWidget* view, double cornerRadius, double horizontalPadding,
                                    double verticalPadding) {
    if (!view) return view;
    // Removing and deleting the earlier filter stops two backgrounds, possibly with different
    // radii, from being painted.
    if (auto* earlier = of(view)) {
        view->removeEventFilter(earlier);
        delete earlier;
    }
    auto* styling = new QuilGlassInputField(view, cornerRadius);
    view->installEventFilter(styling);

    view->setFont(ui::font(12.5));
    QPalette pal = view->palette();
    const QColor text = ui::color(QuilGlassTokens::textPrimary);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::WindowText, text);
    // A transparent Base lets the filter's painted background show through the field.
    pal.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(pal);
    view->setAttribute(Qt::WA_TranslucentBackground);

    const int h = wholePoints(horizontalPadding), v = wholePoints(verticalPadding);
    if (auto* field = qobject_cast<QLineEdit*>(view)) {
        field->setFrame(false);
        field->setTextMargins(h, v, h, v);
    } else {
        view->setContentsMargins(h, v, h, v);
    }
    view->update();
    return view;
}

bool QuilGlassInputField::eventFilter(QObject* watched, QEvent* event) {
    // Paint the background first; the widget's own painting then draws its text over it.
    if (event->type() == QEvent::Paint) {
        if (auto* view = qobject_cast<QWidget*>(watched)) {
            QPainter painter(view);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF bounds(view->rect());
            painter.fillPath(ui::continuousRoundedRect(bounds, cornerRadius_), ui::color(QuilGlassTokens::surface2));
            ui::strokeInnerBorder(painter, bounds, cornerRadius_, ui::color(QuilGlassTokens::borderSubtle));
        }
    }
    // The base implementation returns false, so the paint event goes on to the widget, which draws
    // over the background.
    return QObject::eventFilter(watched, event);
}

}  // namespace quil

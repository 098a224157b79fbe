/*
 * Builds, places and dismisses one floating panel per controller. buildPanel creates the
 * QuilFloatingPanel lazily, fixes its translucency from canBeTranslucent, and routes its Escape
 * and focus-loss callbacks back through a QPointer so they do nothing once the controller is gone.
 * show installs freshly built content, fixes the size, places the panel at the anchor or on the
 * pointer's screen, then shows, raises and activates it. All dismissals go through
 * orderOutAndNotify. Inside the panel a QuilWindowDragArea spans the whole panel and is offered
 * each mouse event first.
 */
#include "QuilKit/UI/Chrome/QuilFloatingPanelController.h"

#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilWindowDragArea.h"
#include "QuilKit/UI/Desktop/QuilX11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quil {

QuilFloatingPanel::QuilFloatingPanel(bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), translucent_(translucent) {
    // Translucency is fixed at construction; paintEvent relies on the same flag.
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    // Movable by dragging anywhere its content leaves free.
    dragArea_ = new QuilWindowDragArea(this);
    // Lowered so content added later stacks above it and covers it.
    dragArea_->lower();
}

void QuilFloatingPanel::setContent(QWidget* content) {
    // Setting the current content again is a no-op; without this check the widget being installed
    // would be scheduled for deletion.
    if (content_ == content) return;
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        // The content always fills the panel; resizeEvent keeps that on later size changes.
        content_->setGeometry(rect());
        content_->show();
    }
}

void QuilFloatingPanel::resizeEvent(QResizeEvent* event) {
    dragArea_->setGeometry(rect());
    if (content_) content_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void QuilFloatingPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Only the callback: no default handling of the key.
        if (onEscapePressed) onEscapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuilFloatingPanel::changeEvent(QEvent* event) {
    // Only a visible panel reports losing focus, so deactivation of a hidden panel calls nothing.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && onResignKey) onResignKey();
    QWidget::changeEvent(event);
}

void QuilFloatingPanel::paintEvent(QPaintEvent*) {
    // A translucent panel paints nothing, leaving its content over a transparent background.
    if (translucent_) return;
    // Without a compositor a transparent window would show garbage: paint the ground instead.
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(groundStops(QuilProductPalette::deepViolet).middle));
}

void QuilFloatingPanel::mousePressEvent(QMouseEvent* event) {
    // Events the drag area does not take get the default QWidget handling.
    if (!dragArea_->handlePress(event)) QWidget::mousePressEvent(event);
}
void QuilFloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragArea_->handleMove(event)) QWidget::mouseMoveEvent(event);
}
void QuilFloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragArea_->handleRelease(event)) QWidget::mouseReleaseEvent(event);
}

QuilFloatingPanelController::QuilFloatingPanelController(QSize size, bool dismissOnResignKey, Dismiss onDismiss,
                                                         QObject* parent)
    : QObject(parent), size_(size), dismissOnResignKey_(dismissOnResignKey), onDismiss_(std::move(onDismiss)) {}

// panel_ is a QPointer, so a panel already destroyed elsewhere leaves it null and nothing is
// deleted twice.
QuilFloatingPanelController::~QuilFloatingPanelController() { delete panel_; }

bool QuilFloatingPanelController::isVisible() const { return panel_ && panel_->isVisible(); }

bool QuilFloatingPanelController::canBeTranslucent() {
    // Only the X11 platform needs a compositor check.
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return x11::compositorRunning();
    return true;
}

QuilFloatingPanel& QuilFloatingPanelController::buildPanel() {
    if (panel_) return *panel_;
    panel_ = new QuilFloatingPanel(canBeTranslucent());
    panel_->resize(size_);
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect g = primary->geometry();
        // A zero-height anchor just below the screen puts the panel's bottom on the screen's
        // bottom row. Example: screen 1920x1080 and size 316x142 give anchor y 1080 and top-left
        // (0, 938).
        panel_->move(anchoredTopLeft(QRect(g.left(), g.bottom() + 1, 0, 0), size_));
    }
    x11::showOnAllDesktops(*panel_);
    QPointer<QuilFloatingPanelController> self(this);
    panel_->onEscapePressed = [self] {
        if (self) self->orderOutAndNotify();
    };
    panel_->onResignKey = [self] {
        if (self && self->dismissOnResignKey_) self->orderOutAndNotify();
    };
    return *panel_;
}

QPoint QuilFloatingPanelController::anchoredTopLeft(const QRect& anchorFrame, QSize size) {
    // The bottom-left corners meet.
    return {anchorFrame.x(), anchorFrame.y() + anchorFrame.height() - size.height()};
}

QPointF QuilFloatingPanelController::centredTopLeft(const QRectF& availableArea, QSizeF size) {
    const double x = availableArea.center().x() - size.width() / 2;
    const double above = availableArea.center().y() - size.height() / 2 - 40;
    const double lowest = availableArea.bottom() - 24 - size.height();
    // Example: area (0, 0, 1920, 1080) and size 316x142 give x 802, above 429 and lowest 914; the
    // smaller y, 429, wins. lowest wins only for a panel more than 32 points taller than the area.
    return {x, std::min(above, lowest)};
}

QScreen* QuilFloatingPanelController::screenAt(QPoint point) {
    const auto screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->geometry().contains(point)) return s;
    if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
    // With no screen under the point, the primary screen is used, then the first listed one.
    return screens.isEmpty() ? nullptr : screens.first();
}

void QuilFloatingPanelController::show(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                                       const ContentBuilder& content) {
    QuilFloatingPanel& panel = buildPanel();
    // A missing builder clears the content.
    panel.setContent(content ? content() : nullptr);
    panel.setFixedSize(size_);
    if (anchorFrame) {
        panel.move(anchoredTopLeft(*anchorFrame, size_));
    } else if (centeredOnActiveScreen) {
        // With no screen at all the panel keeps its previous position.
        if (QScreen* screen = screenAt(QCursor::pos())) {
            const QPointF origin = centredTopLeft(QRectF(screen->availableGeometry()), QSizeF(size_));
            panel.move(QPoint(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y()))));
        }
    }
    panel.show();
    panel.raise();
    // Focus for the panel's fields and buttons, and the application comes forward with it.
    panel.activateWindow();
}

void QuilFloatingPanelController::orderOutAndNotify() {
    // onDismiss runs even when the panel was never built or is already hidden, so it may run more
    // than once.
    if (panel_) panel_->hide();
    if (onDismiss_) onDismiss_();
}

void QuilFloatingPanelController::hide() { orderOutAndNotify(); }

void QuilFloatingPanelController::toggle(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame,
                                         const ContentBuilder& content) {
    if (isVisible()) hide();
    else show(centeredOnActiveScreen, std::move(anchorFrame), content);
}

}  // namespace quil

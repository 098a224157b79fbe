/*
 * Holds at most one content widget at a time. setContent retires the old content before adopting
 * the new one, and resizeEvent keeps the content the size of the window. Hides that are not
 * spontaneous are reported through onHidden_.
 */
#include "Hivelo/Shell/Tray/TrayPopoverWindow.h"

#include <QHideEvent>

#include <utility>

namespace hivelo {

TrayPopoverWindow::TrayPopoverWindow(QSize size, std::function<void()> onHidden)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), onHidden_(std::move(onHidden)) {
    setFixedSize(size);
    // Closing only hides the window, so it stays available for the next popover.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TrayPopoverWindow::setContent(QWidget* content) {
    clearContent();
    content_ = content;
    // A null content leaves the window empty.
    if (!content_) return;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

void TrayPopoverWindow::clearContent() {
    if (!content_) return;
    QWidget* old = content_;
    // content_ is cleared first, so the window no longer refers to the widget being retired.
    // deleteLater defers the deletion to the event loop, so a call made from the content's own
    // handler does not delete the widget beneath it.
    content_ = nullptr;
    old->hide();
    old->deleteLater();
}

void TrayPopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides (the window system unmapping) are not closings.
    if (!event->spontaneous() && onHidden_) onHidden_();
}

void TrayPopoverWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

}  // namespace hivelo

/*
 * Two widgets that size their padding from the nearest enclosing QuilUnifiedTitlebarFrame. In
 * each, follow() walks up to that frame, moves its single metricsChanged connection there when the
 * frame has changed, and applies the frame's current metrics or the defaults. follow() runs at
 * construction and again on each parent change or show, so a widget moved into or out of a frame
 * picks up the right values. The header bar also keeps a window drag area under its row and hands
 * its own mouse events to it.
 */
#include "QuilKit/UI/Chrome/QuilUnifiedHeaderBar.h"

#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarFrame.h"
#include "QuilKit/UI/Chrome/QuilWindowDragArea.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quil {
namespace {

int points(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

QuilUnifiedHeaderBar::QuilUnifiedHeaderBar(QWidget* row, double minHeight, double trailingPadding,
                                           double verticalPadding, QColor backgroundColor, QWidget* parent,
                                           QuilWindowActions* actions, const QuilTitlebarPreferences* preferences)
    : QWidget(parent),
      row_(row),
      minHeight_(minHeight),
      trailingPadding_(trailingPadding),
      verticalPadding_(verticalPadding),
      background_(backgroundColor) {
    setAttribute(Qt::WA_TranslucentBackground);
    dragArea_ = new QuilWindowDragArea(this, actions, preferences);
    // Lowered beneath the row, so the row's controls are hit first and only their empty parts
    // reach the drag area.
    dragArea_->lower();
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setSpacing(0);
    if (row_) layout_->addWidget(row_);
    setMinimumHeight(points(minHeight_));
    // With a Minimum vertical policy the bar may grow past minHeight but never shrinks below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    follow();
}

void QuilUnifiedHeaderBar::apply(const QuilUnifiedTitlebarMetrics& metrics) {
    metrics_ = metrics;
    // Leading is the left in a left-to-right window; the buttons sit at the left either way.
    const int leading = points(metrics.leadingClearance), trailing = points(trailingPadding_),
              vertical = points(verticalPadding_);
    layout_->setContentsMargins(leading, vertical, trailing, vertical);
}

void QuilUnifiedHeaderBar::follow() {
    QuilUnifiedTitlebarFrame* frame = QuilUnifiedTitlebarFrame::enclosing(parentWidget());
    if (frame != frame_) {
        // The old connection is dropped first, so signals from a frame left behind no longer reach
        // apply.
        disconnect(connection_);
        frame_ = frame;
        if (frame) connection_ = connect(frame, &QuilUnifiedTitlebarFrame::metricsChanged, this, [this](const auto& m) { apply(m); });
    }
    // Applied on every follow, not only on a frame change, so a show re-reads the current metrics.
    apply(frame ? frame->metrics() : QuilUnifiedTitlebarMetrics::defaultValue());
}

bool QuilUnifiedHeaderBar::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        follow();
        // Above siblings that overlap it.
        raise();
    }
    return QWidget::event(event);
}

void QuilUnifiedHeaderBar::resizeEvent(QResizeEvent* event) {
    // The drag area is outside the layout, so it is resized by hand to cover the whole bar.
    dragArea_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void QuilUnifiedHeaderBar::paintEvent(QPaintEvent*) {
    // A fully transparent colour paints nothing, and with the translucent attribute the window
    // shows through.
    if (background_.alpha() == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}

// Presses that the row's controls leave come up to the bar: they belong to the drag area behind.
void QuilUnifiedHeaderBar::mousePressEvent(QMouseEvent* event) {
    // A false return means the drag area did not take the press, and QWidget's own handling runs
    // instead; the next three handlers follow the same rule.
    if (!dragArea_->handlePress(event)) QWidget::mousePressEvent(event);
}
void QuilUnifiedHeaderBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!dragArea_->handleDoubleClick(event)) QWidget::mouseDoubleClickEvent(event);
}
void QuilUnifiedHeaderBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragArea_->handleMove(event)) QWidget::mouseMoveEvent(event);
}
void QuilUnifiedHeaderBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragArea_->handleRelease(event)) QWidget::mouseReleaseEvent(event);
}

QuilSidebarTitlebarClearance::QuilSidebarTitlebarClearance(QWidget* content, double extraTop, QWidget* parent)
    : QWidget(parent), extraTop_(extraTop) {
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setSpacing(0);
    if (content) layout_->addWidget(content);
    follow();
}

// For example, extraTop 8 with a sidebarTopClearance of 40 gives 48, which apply rounds into the
// top margin.
double QuilSidebarTitlebarClearance::topPadding() const { return extraTop_ + metrics_.sidebarTopClearance; }

void QuilSidebarTitlebarClearance::apply(const QuilUnifiedTitlebarMetrics& metrics) {
    metrics_ = metrics;
    layout_->setContentsMargins(0, points(topPadding()), 0, 0);
}

void QuilSidebarTitlebarClearance::follow() {
    QuilUnifiedTitlebarFrame* frame = QuilUnifiedTitlebarFrame::enclosing(parentWidget());
    if (frame != frame_) {
        disconnect(connection_);
        frame_ = frame;
        if (frame) connection_ = connect(frame, &QuilUnifiedTitlebarFrame::metricsChanged, this, [this](const auto& m) { apply(m); });
    }
    apply(frame ? frame->metrics() : QuilUnifiedTitlebarMetrics::defaultValue());
}

bool QuilSidebarTitlebarClearance::event(QEvent* event) {
    // Unlike the header bar, this widget is not raised, because it only pads its content.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) follow();
    return QWidget::event(event);
}

}  // namespace quil

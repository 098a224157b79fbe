/*
 * Wraps content in a zero-margin column and owns a QuilTitlebarObserver whose reports become the
 * frame's metrics and its metricsChanged signal. Widgets inside find the nearest frame by walking
 * up their parents.
 */
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarFrame.h"

#include <QVBoxLayout>

namespace quil {

QuilUnifiedTitlebarFrame::QuilUnifiedTitlebarFrame(QuilUnifiedTitlebarMode mode, double fullscreenLeading,
                                                   double trafficLightGap, QWidget* content, QWidget* parent)
    : QWidget(parent), mode_(mode), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
    observer_ = new QuilTitlebarObserver;
    observer_->mode = mode;
    observer_->fullscreenLeading = fullscreenLeading;
    observer_->trafficLightGap = trafficLightGap;
    observer_->onMetricsChange = [this](const QuilUnifiedTitlebarMetrics& m) {
        // A report equal to the stored metrics is dropped, so listeners hear only real changes.
        if (m == metrics_) return;
        metrics_ = m;
        emit metricsChanged(m);
    };
    // Parented last, so that it attaches with the callback in place; it sits outside the layout.
    observer_->setParent(this);
}

QuilUnifiedTitlebarFrame* QuilUnifiedTitlebarFrame::enclosing(const QWidget* view) {
    // The walk starts at the view itself, so a frame passed in finds itself and the nearest
    // enclosing frame wins.
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QuilUnifiedTitlebarFrame*>(const_cast<QWidget*>(w))) return frame;
    return nullptr;
}

QuilUnifiedTitlebarMetrics QuilUnifiedTitlebarFrame::metricsFor(const QWidget* view) {
    const auto* frame = enclosing(view);
    // A view outside any frame gets the default metrics.
    return frame ? frame->metrics() : QuilUnifiedTitlebarMetrics::defaultValue();
}

}  // namespace quil

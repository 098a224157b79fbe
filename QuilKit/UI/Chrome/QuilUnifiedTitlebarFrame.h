#pragma once
// Lets a window's content run up under the unified title bar: wraps the content edge to edge and
// watches the window it ends up in (QuilTitlebarObserver), which it configures for the mode. The
// measured metrics are published to the views inside it, which read them with metricsFor(); a
// measurement equal to the last one publishes nothing.
//
//   auto* frame = new QuilUnifiedTitlebarFrame(QuilUnifiedTitlebarMode::unifiedHeader, 16, 14, content);
//   studioWindow->setCentralWidget(frame);  // or any layout that fills the window
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebar.h"
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarMetrics.h"

#include <QWidget>

namespace quil {

class QuilUnifiedTitlebarFrame : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    QuilUnifiedTitlebarFrame(QuilUnifiedTitlebarMode mode, double fullscreenLeading, double trafficLightGap,
                             QWidget* content, QWidget* parent = nullptr);

    QuilUnifiedTitlebarMode mode() const { return mode_; }
    QWidget* content() const { return content_; }
    QuilTitlebarObserver* observer() const { return observer_; }
    const QuilUnifiedTitlebarMetrics& metrics() const { return metrics_; }

    // The metrics of the nearest enclosing frame, or the default when there is none.
    static QuilUnifiedTitlebarMetrics metricsFor(const QWidget* view);
    static QuilUnifiedTitlebarFrame* enclosing(const QWidget* view);

Q_SIGNALS:
    void metricsChanged(const quil::QuilUnifiedTitlebarMetrics& metrics);

private:
    QuilUnifiedTitlebarMode mode_;
    QWidget* content_;
    QuilTitlebarObserver* observer_;
    QuilUnifiedTitlebarMetrics metrics_;
};

}  // namespace quil

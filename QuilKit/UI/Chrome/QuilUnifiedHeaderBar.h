#pragma once
// Content-side pieces of the unified title bar, both following the metrics of the enclosing
// QuilUnifiedTitlebarFrame (the default metrics outside one).
//
// QuilUnifiedHeaderBar: a header row that starts right of the window buttons (leading padding =
// leadingClearance), with the given trailing and vertical padding and minimum height, over a
// background colour and a window drag area, so presses on its empty parts move the window while
// its controls take their own clicks. It stays above overlapping siblings.
//
// QuilSidebarTitlebarClearance: pads a full-height sidebar's content extraTop +
// sidebarTopClearance from the top.
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarMetrics.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace quil {

class QuilUnifiedTitlebarFrame;
class QuilWindowDragArea;
class QuilWindowActions;
class QuilTitlebarPreferences;

class QuilUnifiedHeaderBar : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `row`. `actions` and `preferences` go to the drag area (tests).
    QuilUnifiedHeaderBar(QWidget* row, double minHeight, double trailingPadding, double verticalPadding,
                         QColor backgroundColor, QWidget* parent = nullptr, QuilWindowActions* actions = nullptr,
                         const QuilTitlebarPreferences* preferences = nullptr);

    QWidget* row() const { return row_; }
    QuilWindowDragArea* dragArea() const { return dragArea_; }
    const QuilUnifiedTitlebarMetrics& metrics() const { return metrics_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    void apply(const QuilUnifiedTitlebarMetrics& metrics);

    QWidget* row_;
    double minHeight_, trailingPadding_, verticalPadding_;
    QColor background_;
    QuilWindowDragArea* dragArea_;
    QBoxLayout* layout_;
    QuilUnifiedTitlebarMetrics metrics_;
    QPointer<QuilUnifiedTitlebarFrame> frame_;
    QMetaObject::Connection connection_;
};

class QuilSidebarTitlebarClearance : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    QuilSidebarTitlebarClearance(QWidget* content, double extraTop, QWidget* parent = nullptr);

    double topPadding() const;

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    void apply(const QuilUnifiedTitlebarMetrics& metrics);

    double extraTop_;
    QBoxLayout* layout_;
    QuilUnifiedTitlebarMetrics metrics_;
    QPointer<QuilUnifiedTitlebarFrame> frame_;
    QMetaObject::Connection connection_;
};

}  // namespace quil

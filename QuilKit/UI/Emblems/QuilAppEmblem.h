#pragma once
// An application's emblem as a square view of `size` points: the renderer's cached image at twice
// that size, fitted into the square. A template emblem is tinted with the view's foreground colour.
#include "QuilKit/Foundation/QuilAppIdentity.h"

#include <QWidget>

namespace quil {

class QuilAppEmblem : public QWidget {
    Q_OBJECT
public:
    QuilAppEmblem(QuilAppIdentity app, double size, bool asTemplate, QWidget* parent = nullptr);

    QuilAppIdentity app() const { return app_; }
    double emblemSize() const { return size_; }
    bool asTemplate() const { return asTemplate_; }

    QSize sizeHint() const override;

    // Paints the emblem fitted into `rect`, keeping its aspect; shared with the brand mark.
    static void paint(QPainter& painter, const QRectF& rect, QuilAppIdentity app, double size, bool asTemplate,
                      const QColor& templateColor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuilAppIdentity app_;
    double size_;
    bool asTemplate_;
};

}  // namespace quil

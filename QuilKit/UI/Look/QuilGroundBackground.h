#pragma once
// The full-window backdrop: the palette's three ground colours from the top-leading to the
// bottom-trailing corner, lit by a faint white glow round the top-leading corner. Hosts make it
// the window's bottom-most widget so it fills the whole window, title-bar area included.
#include "QuilKit/Foundation/QuilProductPalette.h"

#include <QWidget>

namespace quil {

class QuilGroundBackground : public QWidget {
    Q_OBJECT
public:
    explicit QuilGroundBackground(QuilProductPalette palette, QWidget* parent = nullptr);

    QuilProductPalette productPalette() const { return palette_; }
    void setProductPalette(QuilProductPalette palette);

    static void paint(QPainter& painter, const QRectF& rect, QuilProductPalette palette, Qt::LayoutDirection direction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuilProductPalette palette_;
};

}  // namespace quil

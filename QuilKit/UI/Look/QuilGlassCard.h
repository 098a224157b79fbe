#pragma once
// The glass card: its content, padded, on a translucent rounded surface with a 1 pt inner border.
// No shadow, no clipping.
#include <QWidget>

namespace quil {

class QuilGlassCard : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`. Padding is rounded to whole points by the layout.
    QuilGlassCard(double padding, double cornerRadius, QWidget* content, QWidget* parent = nullptr);

    double padding() const { return padding_; }
    double cornerRadius() const { return cornerRadius_; }
    QWidget* content() const { return content_; }

    // The card's surface in `rect`: surface1 fill under a borderSubtle inner border.
    static void paintSurface(QPainter& painter, const QRectF& rect, double cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double padding_;
    double cornerRadius_;
    QWidget* content_;
};

}  // namespace quil

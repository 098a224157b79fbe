#pragma once
// The screens' check box: a 12 pt rounded box beside its title, outlined while off and filled in
// the accent with a tick while on. It is drawn here, not by the desktop's style, so it looks the
// same whatever the desktop's palette, and its tick takes whichever of a dark and a light ink
// stands out more from the accent.
#include <QCheckBox>

namespace hivelo {

class GlassCheckBox : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int kBoxSide = 12, kSpacing = 7;

    explicit GlassCheckBox(QWidget* parent = nullptr);
    // Repaints only when it changes.
    void setAccent(QColor accent);
    QColor accent() const { return accent_; }
    // The ink of the tick on a box filled with `accent`.
    static QColor tickColor(QColor accent);
    // Where the box is drawn.
    QRect boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The box and its title take clicks, not the width beyond them.
    bool hitButton(const QPoint& pos) const override;

private:
    QColor accent_;
};

}  // namespace hivelo

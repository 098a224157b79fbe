#pragma once
// The screens' on/off switch: a capsule filled in the accent while on, its knob at the end it
// points to. It shows the state it is given; a click only reports itself (clicked), and the
// owner's next sync shows what came of it, so a refused change never sticks in the switch.
// Screen readers hear it as a check box: the label beside it as its name, on or off as checked.
#include <QAbstractButton>

namespace hivelo {

class GlassSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    // regular beside a card's title, small in a list row.
    enum class Size { regular, small };

    explicit GlassSwitch(Size size = Size::regular, QWidget* parent = nullptr);
    // Repaints only when something changed.
    void setOn(bool on, QColor accent);
    // The text the switch sits beside, in the interface language, as its accessible name.
    void setLabel(const QString& label);
    bool isOn() const { return on_; }
    QColor accent() const { return accent_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The switch keeps its state until the owner shows the outcome.
    void nextCheckState() override {}

private:
    Size size_;
    bool on_ = false;
    QColor accent_;
};

}  // namespace hivelo

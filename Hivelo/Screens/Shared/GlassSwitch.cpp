/*
 * Draws a switch that only mirrors the state and accent given through setOn; a click emits clicked
 * but never flips the check state. setOn quietly keeps the button's checked flag in step, and
 * paintEvent draws from on_ and accent_.
 */
#include "Hivelo/Screens/Shared/GlassSwitch.h"

#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QPainter>
#include <QSignalBlocker>

namespace hivelo {

namespace {
using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
}  // namespace

GlassSwitch::GlassSwitch(Size size, QWidget* parent) : QAbstractButton(parent), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Checkable so that its state is what assistive technology reads; only setOn changes it.
    setCheckable(true);
}

QSize GlassSwitch::sizeHint() const { return size_ == Size::small ? QSize(30, 17) : QSize(34, 19); }

void GlassSwitch::setOn(bool on, QColor accent) {
    if (on == on_ && accent == accent_) return;
    on_ = on;
    accent_ = accent;
    if (isChecked() != on) {
        // Blocking signals keeps this sync from emitting toggled, so an owner listening to toggled
        // does not react to its own update.
        const QSignalBlocker quiet(this);
        setChecked(on);
    }
    update();
}

void GlassSwitch::setLabel(const QString& label) {
    if (accessibleName() != label) setAccessibleName(label);
}

void GlassSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track keeps the switch's own height, centred, in a taller row.
    const QSize side = sizeHint();
    const QRectF track = QRectF(0, (height() - side.height()) / 2.0, side.width(), side.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(ui::capsule(track), on_ ? accent_ : qcolor(T::surface3));
    ui::strokeInnerCapsuleBorder(painter, track, qcolor(on_ ? T::borderStrong : T::borderSubtle));
    const double knob = track.height() - 4;
    // The knob is the track's height minus 4, inset by 2. For the regular 33 by 18 track the knob
    // is 14, at x 2.5 when off and 17.5 when on.
    const double x = on_ ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(0xF2, 0xF4, 0xF8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace hivelo

/*
 * Drives the sideways row. Two Marker buttons are children of the area, not of the scrolled
 * content. placeMarkers places them over the viewport's two ends and runs whenever the horizontal
 * bar's value or range changes, the area resizes or the layout direction flips. A press on a
 * marker moves the bar by one pageStep. wheelEvent turns the bar directly and passes the wheel on
 * to the parent when the bar has nothing to do. The bar itself is never shown, but it still holds
 * the range and the position that every step here reads.
 */
#include "QuilKit/UI/Look/QuilSideScrollArea.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilKeyedRows.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace quil {

// A chevron on a small glass capsule, pointing at the side where more of the row lies.
class QuilSideScrollArea::Marker final : public QAbstractButton {
public:
    // Starts hidden, and placeMarkers shows it only once the row can move towards its side. With
    // no focus policy, a press does not take keyboard focus from the row's own controls.
    explicit Marker(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void setPointsLeft(bool left) {
        // Repaints only on a real change, since placeMarkers calls this on every scroll step.
        if (left == pointsLeft_) return;
        pointsLeft_ = left;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // Dark under the glass, so the part of the row beneath does not show through the chevron.
        painter.fillPath(ui::capsule(r), QColor(0, 0, 0, 180));
        painter.fillPath(ui::capsule(r), ui::color(QuilGlassTokens::surface3));
        ui::strokeInnerCapsuleBorder(painter, r, ui::color(QuilGlassTokens::borderSubtle));
        // The chevron gets a square two pixels short of the shorter side, so the 18 by 22 marker
        // draws a 16-pixel chevron centred on the capsule.
        const double side = std::min(r.width(), r.height()) - 2;
        ui::drawSymbol(painter, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                       pointsLeft_ ? "chevron.left" : "chevron.right", ui::color(QuilGlassTokens::textPrimary));
    }

private:
    bool pointsLeft_ = true;
};

QuilSideScrollArea::QuilSideScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setMinimumWidth(0);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    // Both the area and its viewport are cleared, because either one would otherwise fill its own
    // background over what lies behind the row.
    for (QWidget* w : {static_cast<QWidget*>(this), viewport()}) {
        w->setPalette(clear);
        w->setAutoFillBackground(false);
        w->setAttribute(Qt::WA_TranslucentBackground);
    }

    // Made children of the area rather than the content, so they stay over the viewport's edges
    // while the row moves beneath them.
    leading_ = new Marker(this);
    leading_->setObjectName(QStringLiteral("sideScrollLeading"));
    trailing_ = new Marker(this);
    trailing_->setObjectName(QStringLiteral("sideScrollTrailing"));
    connect(leading_, &QAbstractButton::clicked, this, &QuilSideScrollArea::pageBackward);
    connect(trailing_, &QAbstractButton::clicked, this, &QuilSideScrollArea::pageForward);
    QScrollBar* bar = horizontalScrollBar();
    // The range shifts when the content or the viewport changes width, so both signals are needed
    // for the markers to appear and vanish in time.
    connect(bar, &QScrollBar::valueChanged, this, [this] { placeMarkers(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { placeMarkers(); });
}

QAbstractButton* QuilSideScrollArea::leadingMarker() const { return leading_; }
QAbstractButton* QuilSideScrollArea::trailingMarker() const { return trailing_; }

// The bar counts from the start of the row in either direction: right to left, its 0 shows the
// row's right end.
void QuilSideScrollArea::pageBackward() {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - pageStep());
}

void QuilSideScrollArea::pageForward() {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + pageStep());
}

// The room less both markers. A 300-pixel viewport pages by 264, so what lay under a marker comes
// into the open. The floor of 1 keeps a very narrow viewport paging at all.
int QuilSideScrollArea::pageStep() const { return std::max(1, viewport()->width() - 2 * kMarkerWidth); }

void QuilSideScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeMarkers();
}

void QuilSideScrollArea::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeMarkers();
}

bool QuilSideScrollArea::inVerticalPage() const {
    // Climbs only as far as the window. An ancestor area with no vertical range does not end the
    // walk, so a scrolling page further out still counts.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<QAbstractScrollArea*>(w)) {
            const QScrollBar* bar = page->verticalScrollBar();
            if (bar->maximum() > bar->minimum()) return true;
        }
        if (w->isWindow()) break;
    }
    return false;
}

void QuilSideScrollArea::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    QScrollBar* bar = horizontalScrollBar();
    // A turn down or a push to the right goes towards the end of a left-to-right row; a sideways
    // push follows the eye, so right to left it runs the other way through the bar.
    int steps = 0;
    // angleDelta's x runs in screen terms, while the bar counts from the row's start. In a
    // right-to-left row the sign is therefore flipped.
    if (delta.x() != 0) steps = layoutDirection() == Qt::RightToLeft ? -delta.x() : delta.x();
    else if (!inVerticalPage()) steps = delta.y();
    // An ignored wheel event goes on to the parent, so a page around the row still scrolls when
    // the row has nothing to turn.
    if (steps == 0 || bar->maximum() <= bar->minimum()) {
        event->ignore();
        return;
    }
    // Steps are read in eighths of a degree, 120 to a standard notch, so one notch moves three
    // single steps. A turn down gives -120, and with a single step of 20 the value grows by 60.
    bar->setValue(bar->value() - steps * bar->singleStep() / 40);
    event->accept();
}

void QuilSideScrollArea::placeMarkers() {
    const QScrollBar* bar = horizontalScrollBar();
    const QRect view = viewport()->geometry();
    const int height = std::min(view.height(), kMarkerHeight);
    const int top = view.top() + (view.height() - height) / 2;
    // For a viewport spanning x 0 to 299, the right marker starts at 300 - 18 = 282, centred
    // vertically, and its height is capped at 22.
    const QRect left(view.left(), top, kMarkerWidth, height);
    const QRect right(view.right() + 1 - kMarkerWidth, top, kMarkerWidth, height);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    leading_->setGeometry(rtl ? right : left);
    trailing_->setGeometry(rtl ? left : right);
    leading_->setPointsLeft(!rtl);
    trailing_->setPointsLeft(rtl);
    // Leading shows only once the row has left its start; trailing shows only while range remains
    // towards the end.
    ui::setShown(leading_, bar->value() > bar->minimum());
    ui::setShown(trailing_, bar->value() < bar->maximum());
    leading_->raise();
    trailing_->raise();
}

}  // namespace quil

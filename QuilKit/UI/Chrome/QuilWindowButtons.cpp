/*
 * Draws the three window dots and wires them to the window. A private Dot button paints one circle
 * and picks its colours through lookOf from the window's activity and the group's hover state,
 * which the group keeps and reports through isHovered. Each dot reads both values only while
 * painting, so the group repaints all dots whenever either changes. The dots are created in the
 * order of Kind, so button indexes buttons_ directly by the enum value.
 */
#include "QuilKit/UI/Chrome/QuilWindowButtons.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quil {
namespace {

struct Look {
    QColor fill;
    QColor ring;
    QColor glyph;
};

// The inactive look is a grey fill and ring with a fully transparent glyph. Zoom, and any value
// outside the cases, falls through to the green look.
Look lookOf(QuilWindowButtons::Kind kind, bool active) {
    if (!active) return {QColor(0x5A, 0x5A, 0x63), QColor(0x4A, 0x4A, 0x52), QColor(0, 0, 0, 0)};
    switch (kind) {
        case QuilWindowButtons::Kind::close: return {QColor(0xFF, 0x5F, 0x57), QColor(0xE2, 0x46, 0x3F), QColor(0x4D, 0x00, 0x00)};
        case QuilWindowButtons::Kind::miniaturize: return {QColor(0xFE, 0xBC, 0x2E), QColor(0xE1, 0xA1, 0x16), QColor(0x99, 0x57, 0x00)};
        case QuilWindowButtons::Kind::zoom: break;
    }
    return {QColor(0x28, 0xC8, 0x40), QColor(0x14, 0xAE, 0x2E), QColor(0x00, 0x65, 0x00)};
}

class Dot final : public QAbstractButton {
public:
    Dot(QuilWindowButtons::Kind kind, QuilWindowButtons* group) : QAbstractButton(group), kind_(kind), group_(group) {
        const int side = static_cast<int>(QuilWindowButtons::kDiameter);
        setFixedSize(side, side);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    bool hitButton(const QPoint& pos) const override {
        // A hit counts only inside the circle, measured from the pixel centre (+0.5). In the 12 ×
        // 12 dot centred at (6, 6), pixel (0, 0) is 7.8 away and misses, while (6, 0) is 5.5 away
        // and hits.
        const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= QuilWindowButtons::kDiameter / 2;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QWidget* w = window();
        const bool active = w && w->isActiveWindow();
        // Hovering the group colours the dots even in an inactive window.
        const Look look = lookOf(kind_, active || group_->isHovered());
        // The rect is inset by half a pixel so that the 1-pixel ring lies on pixel centres inside
        // the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(look.ring, 1));
        // A pressed dot's fill is darkened with factor 120.
        painter.setBrush(isDown() ? look.fill.darker(120) : look.fill);
        painter.drawEllipse(r);
        // The glyph shows only while the pointer is over the group.
        if (!group_->isHovered()) return;
        // The glyph: a cross, a bar, or two arrow heads pointing apart.
        const QPointF c = r.center();
        // a is the glyph's half-extent: the cross spans 5.2 px in each direction and the bar 6.4
        // px.
        const double a = 2.6;
        painter.setPen(QPen(look.glyph, 1.2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        switch (kind_) {
            case QuilWindowButtons::Kind::close:
                painter.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
                painter.drawLine(c + QPointF(-a, a), c + QPointF(a, -a));
                break;
            case QuilWindowButtons::Kind::miniaturize:
                painter.drawLine(c + QPointF(-a - 0.6, 0), c + QPointF(a + 0.6, 0));
                break;
            // Two filled triangles, one in the top-left corner and one in the bottom-right,
            // forming the arrow heads.
            case QuilWindowButtons::Kind::zoom: {
                painter.setPen(Qt::NoPen);
                painter.setBrush(look.glyph);
                QPainterPath p;
                p.moveTo(c + QPointF(-a, -a + 0.3));
                p.lineTo(c + QPointF(a - 0.3, -a));
                p.lineTo(c + QPointF(-a, a - 0.3));
                p.closeSubpath();
                p.moveTo(c + QPointF(a, a - 0.3));
                p.lineTo(c + QPointF(-a + 0.3, a));
                p.lineTo(c + QPointF(a, -a + 0.3));
                p.closeSubpath();
                painter.drawPath(p);
                break;
            }
        }
    }

private:
    QuilWindowButtons::Kind kind_;
    QuilWindowButtons* group_;
};

}  // namespace

QuilWindowButtons::QuilWindowButtons(QWidget* owner) : QWidget(owner) {
    setObjectName(QString::fromLatin1(kObjectName));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(kSpacing));
    // The kinds are listed in Kind's declaration order, which button relies on for indexing.
    const Kind kinds[] = {Kind::close, Kind::miniaturize, Kind::zoom};
    const char* names[] = {"quilCloseButton", "quilMiniaturizeButton", "quilZoomButton"};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new Dot(kinds[i], this);
        buttons_[i]->setObjectName(QString::fromLatin1(names[i]));
        layout->addWidget(buttons_[i]);
    }
    // Each dot acts on the top-level window that holds the group, looked up at the moment of the
    // click.
    connect(buttons_[0], &QAbstractButton::clicked, this, [this] {
        if (QWidget* w = window()) w->close();
    });
    connect(buttons_[1], &QAbstractButton::clicked, this, [this] {
        if (QWidget* w = window()) w->showMinimized();
    });
    connect(buttons_[2], &QAbstractButton::clicked, this, [this] {
        if (QWidget* w = window()) w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    // Takes its hinted size at once, so it is sized correctly even when no layout manages it.
    resize(sizeHint());
}

QAbstractButton* QuilWindowButtons::button(Kind kind) const { return buttons_[static_cast<int>(kind)]; }

QuilWindowButtons* QuilWindowButtons::of(const QWidget& window) {
    // Only a direct child with the kit's object name counts, so a group nested deeper is not
    // found.
    return window.findChild<QuilWindowButtons*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
}

QSize QuilWindowButtons::sizeHint() const {
    // 3 × 12 + 2 × 8 gives 52 wide by 12 high.
    return {static_cast<int>(3 * kDiameter + 2 * kSpacing), static_cast<int>(kDiameter)};
}

void QuilWindowButtons::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    // Hovering changes the fill and the glyph of every dot, so all three repaint.
    for (auto* b : buttons_) b->update();
    QWidget::enterEvent(event);
}

void QuilWindowButtons::leaveEvent(QEvent* event) {
    hovered_ = false;
    for (auto* b : buttons_) b->update();
    QWidget::leaveEvent(event);
}

bool QuilWindowButtons::event(QEvent* event) {
    // The dots turn grey and back as the window loses and regains focus.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        for (auto* b : buttons_) b->update();
    return QWidget::event(event);
}

}  // namespace quil

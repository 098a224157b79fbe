#pragma once
// A small borderless panel that floats above ordinary windows (a frameless, stay-on-top tool
// window that never becomes the main window), built on first show and kept for later ones. Every
// show replaces its content. It is placed at an anchor or centred on the screen under the pointer,
// and every dismissal (Escape, losing focus when dismissOnResignKey, hide(), toggle() while shown)
// orders it out and calls onDismiss, which must bear being called more than once.
//
// Geometry is in Qt's top-left screen coordinates. The anchor's bottom-left corner becomes the
// panel's; centred, the panel sits 40 points above the middle of the screen's available area but
// never closer than 24 points to its bottom. A panel never placed starts at the bottom-left corner
// of the primary screen. Where a compositor runs the panel is translucent, elsewhere it paints
// an opaque ground behind its content.
//
//   QuilFloatingPanelController hud(QSize(316, 142), false, [] { ... });
//   hud.show(false, anchorRect, [] { return new HudView; });
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QScreen;

namespace quil {

class QuilWindowDragArea;

// The panel window itself.
class QuilFloatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuilFloatingPanel(bool translucent);

    std::function<void()> onEscapePressed;
    std::function<void()> onResignKey;

    QWidget* content() const { return content_; }
    // Replaces the content; the old one is deleted once control returns to the event loop.
    void setContent(QWidget* content);
    bool isTranslucent() const { return translucent_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool translucent_;
    QPointer<QWidget> content_;
    QuilWindowDragArea* dragArea_;
};

class QuilFloatingPanelController : public QObject {
    Q_OBJECT
public:
    using Dismiss = std::function<void()>;
    using ContentBuilder = std::function<QWidget*()>;

    QuilFloatingPanelController(QSize size, bool dismissOnResignKey, Dismiss onDismiss, QObject* parent = nullptr);
    ~QuilFloatingPanelController() override;

    QSize size() const { return size_; }
    bool dismissOnResignKey() const { return dismissOnResignKey_; }
    bool isVisible() const;
    // None before the first show.
    QuilFloatingPanel* panel() const { return panel_; }

    // `content` runs once per call; the panel takes the widget it returns.
    void show(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame, const ContentBuilder& content);
    void hide();
    void toggle(bool centeredOnActiveScreen, std::optional<QRect> anchorFrame, const ContentBuilder& content);

    // The placement rules, in top-left coordinates.
    static QPoint anchoredTopLeft(const QRect& anchorFrame, QSize size);
    static QPointF centredTopLeft(const QRectF& availableArea, QSizeF size);
    // The screen whose area holds `point`, else the primary screen, else the first; none without screens.
    static QScreen* screenAt(QPoint point);

    // Whether translucent windows show as such: a compositing manager on X11; always elsewhere.
    static bool canBeTranslucent();

private:
    QuilFloatingPanel& buildPanel();
    void orderOutAndNotify();

    QSize size_;
    bool dismissOnResignKey_;
    Dismiss onDismiss_;
    QPointer<QuilFloatingPanel> panel_;
};

}  // namespace quil

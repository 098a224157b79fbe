/*
 * Turns presses on a transparent widget into window moves, and double clicks into the title-bar
 * action. QuilTitlebarPreferences resolves the double-click choice from the stored default or
 * GNOME's setting and maps a click count to a response. respond carries that response out through
 * QuilWindowActions, which by default act on the area's own window. A press arms a drag;
 * handleMove passes it to the window manager once the threshold is crossed, or moves the window by
 * hand when none takes it. Release or any other response returns the area to idle.
 */
#include "QuilKit/UI/Chrome/QuilWindowDragArea.h"

#include "platform/desktop_settings.h"
#include "platform/user_defaults.h"

#include <QMouseEvent>
#include <QWindow>

#include <cmath>

namespace quil {
namespace {

// The drag area's own window, looked up at each use: the area may move to another window.
class AreaWindowActions final : public QuilWindowActions {
public:
    explicit AreaWindowActions(QWidget& area) : area_(area) {}
    void miniaturize() override { area_.window()->showMinimized(); }
    void zoom() override {
        QWidget* w = area_.window();
        w->isMaximized() ? w->showNormal() : w->showMaximized();
    }
    bool startSystemMove() override {
        // Without a native window there is no system move, and handleMove then moves the window by
        // hand.
        QWindow* handle = area_.window()->windowHandle();
        return handle && handle->startSystemMove();
    }
    void moveTo(QPoint topLeft) override { area_.window()->move(topLeft); }
    QPoint position() const override { return area_.window()->pos(); }

private:
    QWidget& area_;
};

// Any other GNOME action, including lower, menu and toggle-shade, becomes "None".
std::optional<std::string> fromGnome(const std::string& action) {
    if (action == "toggle-maximize" || action == "toggle-maximize-horizontally" ||
        action == "toggle-maximize-vertically")
        return "Maximize";
    if (action == "minimize") return "Minimize";
    return "None";
}

}  // namespace

QuilTitlebarPreferences::QuilTitlebarPreferences(platform::UserDefaults& defaults, DesktopSetting desktop)
    : defaults_(defaults), desktop_(std::move(desktop)) {}

QuilTitlebarPreferences& QuilTitlebarPreferences::standard() {
    // Built once, on the first call; the lambda asks for GNOME's setting at each lookup rather
    // than once.
    static QuilTitlebarPreferences preferences(platform::UserDefaults::standard(),
                                               [] { return platform::gnomeTitlebarDoubleClickAction(); });
    return preferences;
}

std::optional<std::string> QuilTitlebarPreferences::actionOnDoubleClick() const {
    // A stored value wins even when it names no known action, and responseTo then treats it as
    // zoom.
    if (auto stored = defaults_.string(kActionOnDoubleClickKey)) return stored;
    // An empty desktop function reads no desktop setting, and a desktop that answers nothing
    // yields no choice.
    if (desktop_)
        if (auto gnome = desktop_()) return fromGnome(*gnome);
    return std::nullopt;
}

QuilTitlebarClickResponse QuilTitlebarPreferences::responseTo(int clickCount, const std::optional<std::string>& action) {
    if (clickCount != 2) return QuilTitlebarClickResponse::drag;
    // No choice counts as "Maximize". Comparisons are exact, so "minimize" or "none" in lower case
    // also zoom.
    const std::string chosen = action.value_or("Maximize");
    if (chosen == "Minimize") return QuilTitlebarClickResponse::miniaturize;
    if (chosen == "None") return QuilTitlebarClickResponse::none;
    return QuilTitlebarClickResponse::zoom;
}

QuilWindowDragArea::QuilWindowDragArea(QWidget* parent, QuilWindowActions* actions,
                                       const QuilTitlebarPreferences* preferences)
    : QWidget(parent), injectedActions_(actions), preferences_(preferences) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

QuilWindowDragArea::~QuilWindowDragArea() = default;

QuilWindowActions& QuilWindowDragArea::actions() {
    if (injectedActions_) return *injectedActions_;
    // Created on first use; injected actions always take precedence and are never replaced.
    if (!ownActions_) ownActions_ = std::make_unique<AreaWindowActions>(*this);
    return *ownActions_;
}

void QuilWindowDragArea::respond(QuilTitlebarClickResponse response, QMouseEvent* event) {
    switch (response) {
        case QuilTitlebarClickResponse::drag:
            // The window manager is asked once the pointer has travelled a little, so that a click
            // that only raises the window, or the first half of a double click, moves nothing.
            drag_ = Drag::armed;
            pressGlobal_ = event->globalPosition();
            startPosition_ = actions().position();
            break;
        case QuilTitlebarClickResponse::zoom:
            // Any non-drag response drops an armed drag, so the first press of a double click
            // leaves no drag pending.
            drag_ = Drag::idle;
            actions().zoom();
            break;
        case QuilTitlebarClickResponse::miniaturize:
            drag_ = Drag::idle;
            actions().miniaturize();
            break;
        case QuilTitlebarClickResponse::none:
            drag_ = Drag::idle;
            break;
    }
}

bool QuilWindowDragArea::handlePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    const auto& preferences = preferences_ ? *preferences_ : QuilTitlebarPreferences::standard();
    // A single press always arms a drag, since only a count of 2 maps to other responses.
    respond(preferences.responseTo(1), event);
    return true;
}

bool QuilWindowDragArea::handleDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    const auto& preferences = preferences_ ? *preferences_ : QuilTitlebarPreferences::standard();
    respond(preferences.responseTo(2), event);
    return true;
}

bool QuilWindowDragArea::handleMove(QMouseEvent* event) {
    // Acts only while armed or moving by hand, and only while the left button is still held.
    if (drag_ == Drag::idle || !(event->buttons() & Qt::LeftButton)) return false;
    const QPointF travel = event->globalPosition() - pressGlobal_;
    if (drag_ == Drag::armed) {
        // Below 3 px of travel nothing moves, but the event is still consumed: travel (2, 2) is
        // 2.8 and stays armed, while (3, 1) is 3.2 and starts the drag.
        if (std::hypot(travel.x(), travel.y()) < kDragThreshold) return true;
        if (actions().startSystemMove()) {
            // The window manager now performs the move, so later moves pass through to QWidget.
            drag_ = Drag::idle;
            return true;
        }
        drag_ = Drag::byHand;
    }
    // For example, a window at (100, 50) with travel (10.4, −3.6) rounds the travel to (10, −4)
    // and lands at (110, 46).
    actions().moveTo(startPosition_ + travel.toPoint());
    return true;
}

bool QuilWindowDragArea::handleRelease(QMouseEvent* event) {
    // After a system move the area is already idle, so that release goes to QWidget.
    if (event->button() != Qt::LeftButton || drag_ == Drag::idle) return false;
    drag_ = Drag::idle;
    return true;
}

void QuilWindowDragArea::mousePressEvent(QMouseEvent* event) {
    // Events the area does not use go to QWidget's handlers and propagate as usual.
    if (!handlePress(event)) QWidget::mousePressEvent(event);
}

void QuilWindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!handleDoubleClick(event)) QWidget::mouseDoubleClickEvent(event);
}

void QuilWindowDragArea::mouseMoveEvent(QMouseEvent* event) {
    if (!handleMove(event)) QWidget::mouseMoveEvent(event);
}

void QuilWindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!handleRelease(event)) QWidget::mouseReleaseEvent(event);
}

}  // namespace quil

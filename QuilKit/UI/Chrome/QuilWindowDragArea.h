#pragma once
// The window drag area: a transparent widget that moves its window when pressed and dragged, and
// on a double click does what the user chose for title bars: minimise, nothing, or zoom (toggle
// maximised) for anything else, "Maximize" and no choice included.
//
// The choice is the user default kActionOnDoubleClickKey ("Minimize", "None", "Maximize"); without
// one, GNOME's own title-bar setting stands in for it where the session is GNOME.
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace platform {
class UserDefaults;
}

namespace quil {

enum class QuilTitlebarClickResponse { drag, zoom, miniaturize, none };

class QuilTitlebarPreferences {
public:
    static constexpr const char* kActionOnDoubleClickKey = "AppleActionOnDoubleClick";
    using DesktopSetting = std::function<std::optional<std::string>()>;

    // `desktop`: the desktop's own setting in GNOME's words; none reads no desktop setting.
    QuilTitlebarPreferences(platform::UserDefaults& defaults, DesktopSetting desktop);

    // The program's defaults and GNOME's setting.
    static QuilTitlebarPreferences& standard();

    // The stored value exactly as written, else the desktop's setting in the stored value's words
    // (toggle-maximize and its horizontal and vertical kinds: "Maximize"; minimize: "Minimize";
    // none: "None"; lower, menu, toggle-shade and others: "None", which have no match here).
    std::optional<std::string> actionOnDoubleClick() const;

    // Click count 2 takes the chosen action (compared exactly); every other count drags.
    static QuilTitlebarClickResponse responseTo(int clickCount, const std::optional<std::string>& action);
    QuilTitlebarClickResponse responseTo(int clickCount) const { return responseTo(clickCount, actionOnDoubleClick()); }

private:
    platform::UserDefaults& defaults_;
    DesktopSetting desktop_;
};

// What the drag area does to its window.
class QuilWindowActions {
public:
    virtual ~QuilWindowActions() = default;
    virtual void miniaturize() = 0;
    virtual void zoom() = 0;
    // Hands the move to the window manager; false when none took it.
    virtual bool startSystemMove() = 0;
    // Places the window's top-left corner (the move by hand where no window manager answers).
    virtual void moveTo(QPoint topLeft) = 0;
    virtual QPoint position() const = 0;
};

class QuilWindowDragArea : public QWidget {
    Q_OBJECT
public:
    // `actions` and `preferences` replace the window's own actions and the standard preferences
    // (tests); neither is owned.
    explicit QuilWindowDragArea(QWidget* parent = nullptr, QuilWindowActions* actions = nullptr,
                                const QuilTitlebarPreferences* preferences = nullptr);
    ~QuilWindowDragArea() override;

    // Pointer events of a widget that hosts the area behind other content (the header bar passes
    // on the presses its content leaves). Each returns whether it used the event.
    bool handlePress(QMouseEvent* event);
    bool handleDoubleClick(QMouseEvent* event);
    bool handleMove(QMouseEvent* event);
    bool handleRelease(QMouseEvent* event);

    // The pointer travel after a press that starts the drag.
    static constexpr double kDragThreshold = 3;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QuilWindowActions& actions();
    void respond(QuilTitlebarClickResponse response, QMouseEvent* event);

    QuilWindowActions* injectedActions_;
    const QuilTitlebarPreferences* preferences_;
    std::unique_ptr<QuilWindowActions> ownActions_;
    enum class Drag { idle, armed, byHand } drag_ = Drag::idle;
    QPointF pressGlobal_;
    QPoint startPosition_;
};

}  // namespace quil

#pragma once
// The window side of the unified title bar. A configured window is frameless, carries the kit's
// window buttons at its top-left corner and, in the unifiedHeader mode, the kit's (itemless)
// toolbar, which makes the title strip QuilUnifiedTitlebarMetrics::standardHeight tall; without a
// toolbar the strip is kPlainStripHeight. Moves and resizes go to the window manager
// (QWindow::startSystemMove/Resize) and are done by hand where none answers.
//
// The user default kNativeDecorationsKey (true) keeps the desktop's own decorations instead:
// the window keeps its frame and gets no kit buttons, so it measures as a window without buttons.
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarMetrics.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace platform {
class UserDefaults;
}

namespace quil {

// The one toolbar a window may carry (a child of the window), known by its identifier.
class QuilWindowToolbar : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKitIdentifier = "com.nivaro.unifiedTitlebar";

    QuilWindowToolbar(QString identifier, QWidget* window);

    const QString& identifier() const { return identifier_; }
    bool isUnifiedStyle() const { return unifiedStyle_; }
    void setUnifiedStyle(bool unified) { unifiedStyle_ = unified; }

    // The window's toolbar, when it has one.
    static QuilWindowToolbar* of(const QWidget& window);

private:
    QString identifier_;
    bool unifiedStyle_ = false;
};

struct QuilUnifiedTitlebar {
    QuilUnifiedTitlebar() = delete;

    static constexpr const char* kNativeDecorationsKey = "QuilNativeWindowDecorations";
    static constexpr double kPlainStripHeight = 28;
    // How close to the edge of a frameless window a press resizes it.
    static constexpr int kResizeMargin = 5;

    // Whether the given defaults (the program's own when none) ask for native decorations.
    static bool usesNativeDecorations(const platform::UserDefaults* defaults = nullptr);

    // Configures a top-level widget for the mode; a second call finds the kit's own toolbar and
    // buttons and changes nothing more. unifiedHeader replaces a toolbar of another identifier
    // with the kit's; fullHeightSidebar removes only the kit's toolbar.
    static void configure(QWidget& window, QuilUnifiedTitlebarMode mode);
    static void configure(QWidget& window, QuilUnifiedTitlebarMode mode, bool nativeDecorations);

    // Reads where the window's buttons are; changes nothing. In full screen the buttons are not
    // looked at; a missing, hidden, parentless or empty button is skipped.
    static QuilUnifiedTitlebarMetrics measure(const QWidget& window, double fullscreenLeading, double gap);

    // The height of the strip the buttons are centred in: standard with a toolbar, plain without.
    static double stripHeight(const QWidget& window);
};

// Watches one window for the view it sits in: on entering a window it configures that window
// and reports its metrics, again after every resize, full-screen change and layout, but only
// when they differ from the last report. Leaving a window stops the watch and reports nothing.
// It takes no room and no clicks.
class QuilTitlebarObserver : public QWidget {
    Q_OBJECT
public:
    using MetricsHandler = std::function<void(const QuilUnifiedTitlebarMetrics&)>;

    explicit QuilTitlebarObserver(QWidget* parent = nullptr);

    QuilUnifiedTitlebarMode mode = QuilUnifiedTitlebarMode::unifiedHeader;
    double fullscreenLeading = QuilUnifiedTitlebarMetrics::fullscreenLeadingMargin;
    double trafficLightGap = QuilUnifiedTitlebarMetrics::trafficLightGap;
    MetricsHandler onMetricsChange;

    // `window` none: forget the watched one. The same window: report. A new one: configure it,
    // watch it, report now and once more from the event loop.
    void attach(QWidget* window);
    void reportCurrentMetrics();
    void clearObservers();

    QWidget* observedWindow() const { return observedWindow_; }
    const std::optional<QuilUnifiedTitlebarMetrics>& lastReported() const { return lastReported_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> observedWindow_;
    std::optional<QuilUnifiedTitlebarMetrics> lastReported_;
};

}  // namespace quil

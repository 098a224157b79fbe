/*
 * Tests how the app chooses and raises its studio window and answers reopen requests. FakeWindow
 * and FakeWindows stand in for the window system and write each restore or raise into a shared
 * log. ReopenPosts counts reopen notifications posted on the shared notification center. Later
 * tests repeat the window choice with real widgets. They also check single-instance start-up,
 * where a second launch sends a reopen request over a fake notification bus to the first, which
 * runs it from the event loop.
 */
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilNotificationCenter.h"
#include "QuilKit/UI/Desktop/QuilAppInstance.h"
#include "QuilKit/UI/Desktop/QuilWindowActivation.h"
#include "platform/provider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quil;

namespace {

// Only deminiaturize and makeKeyAndOrderFront change anything the tests observe. Each appends
// "<name> restored" or "<name> in front" to the log of the FakeWindows that created it.
struct FakeWindow final : QuilActivationWindow {
    QString name;
    bool panel = false;
    bool minimized = false;
    // Borrowed pointer to the log of the FakeWindows that made this window.
    std::vector<std::string>* log;
    FakeWindow(QString n, bool p, std::vector<std::string>* l) : name(std::move(n)), panel(p), log(l) {}
    QString objectName() const override { return name; }
    bool isPanel() const override { return panel; }
    bool isMiniaturized() const override { return minimized; }
    void deminiaturize() override {
        minimized = false;
        log->push_back(name.toStdString() + " restored");
    }
    void makeKeyAndOrderFront() override { log->push_back(name.toStdString() + " in front"); }
};

struct FakeWindows final : QuilWindowList {
    std::vector<std::unique_ptr<FakeWindow>> list;
    std::vector<std::string> log;
    bool visible = false;
    // Windows are held through unique_ptr, so the returned reference and the pointers from
    // windows() stay valid when the vector grows.
    FakeWindow& add(const char* name, bool panel) {
        list.push_back(std::make_unique<FakeWindow>(QString::fromLatin1(name), panel, &log));
        return *list.back();
    }
    // Returns windows in insertion order, which lets a test put panels ahead of the studio window.
    std::vector<QuilActivationWindow*> windows() override {
        std::vector<QuilActivationWindow*> v;
        for (auto& w : list) v.push_back(w.get());
        return v;
    }
    // Set directly by each test, independent of the windows' minimized flags.
    bool hasVisibleWindows() override { return visible; }
};

// Counts posts of the reopen notification received while this object's observer is in place.
struct ReopenPosts {
    int count = 0;
    QuilScopedObserver observer{QuilNotificationCenter::shared(), QuilWindowActivation::kReopenStudioWindowNotification,
                                [this](std::string_view, const std::any&) { ++count; }};
};

}  // namespace

TEST(WindowActivation, ChoosesTheStudioWindowOverPanels) {
    {
        SCOPED_TRACE("a HUD panel listed first is left alone");
        FakeWindows windows;
        windows.add("studio", true);  // a panel, even when named so
        windows.add("hud", true);
        auto& studio = windows.add("studio", false);
        windows.add("about", false);
        // Only the non-panel window named studio qualifies, even though a panel with the same name
        // comes first.
        EXPECT_EQ(QuilWindowActivation::studioWindow(windows), &studio);
        EXPECT_TRUE(QuilWindowActivation::bringStudioWindowToFront(windows));
        EXPECT_EQ(windows.log, (std::vector<std::string>{"studio in front"}));
    }
    {
        SCOPED_TRACE("a minimised studio window is restored first");
        FakeWindows windows;
        windows.add("studio", false).minimized = true;
        EXPECT_TRUE(QuilWindowActivation::bringStudioWindowToFront(windows));
        // The log order shows that restoring comes before raising.
        EXPECT_EQ(windows.log, (std::vector<std::string>{"studio restored", "studio in front"}));
    }
    {
        SCOPED_TRACE("no studio window: nothing happens");
        FakeWindows windows;
        windows.add("hud", true);
        windows.add("settings", false);
        // With only a panel and a differently named window, the call returns false and touches no
        // window.
        EXPECT_FALSE(QuilWindowActivation::bringStudioWindowToFront(windows));
        EXPECT_TRUE(windows.log.empty());
    }
}

TEST(WindowActivation, ReopenBringsForwardOrAsksForANewWindow) {
    {
        SCOPED_TRACE("no visible window: the reopen notification, once");
        FakeWindows windows;
        windows.add("studio", false);
        ReopenPosts posts;
        QuilAppActivationDelegate delegate(windows);
        // With nothing visible, the delegate asks for a new window with a single notification
        // instead of raising the hidden studio window, and still reports the reopen as handled.
        EXPECT_TRUE(delegate.applicationShouldHandleReopen());
        EXPECT_EQ(posts.count, 1);
        EXPECT_TRUE(windows.log.empty());
    }
    {
        SCOPED_TRACE("visible windows: the studio window comes forward, nothing is posted");
        FakeWindows windows;
        windows.visible = true;
        windows.add("hud", true);
        windows.add("studio", false);
        ReopenPosts posts;
        QuilAppActivationDelegate delegate(windows);
        EXPECT_TRUE(delegate.applicationShouldHandleReopen());
        EXPECT_EQ(posts.count, 0);
        EXPECT_EQ(windows.log, (std::vector<std::string>{"studio in front"}));
    }
    {
        SCOPED_TRACE("only the HUD shows and the studio window is gone: asked for anew");
        FakeWindows windows;
        windows.visible = true;
        windows.add("hud", true);
        ReopenPosts posts;
        QuilAppActivationDelegate delegate(windows);
        // A visible panel alone is not enough: with no studio window to raise, the notification is
        // posted.
        EXPECT_TRUE(delegate.applicationShouldHandleReopen());
        EXPECT_EQ(posts.count, 1);
    }
}

TEST(WindowActivation, LaunchLogsAndBringsTheStudioWindowForwardOnce) {
    platform::testing::ScopedHome home;
    // The message has the form "<name> v<version> (<build>) launched (<system>)".
    EXPECT_EQ(QuilAppActivationDelegate::launchMessage("Hivelo", {"1.0.0", "100"}, "Debian GNU/Linux 12, Linux 6.1.0"),
              "Hivelo v1.0.0 (100) launched (Debian GNU/Linux 12, Linux 6.1.0)");
    FakeWindows windows;
    windows.add("studio", false);
    QuilAppActivationDelegate delegate(windows);
    delegate.applicationDidFinishLaunching();
    // Raising is deferred to a timer, so nothing happens inside the call itself.
    EXPECT_TRUE(windows.log.empty()) << "not at once";
    QElapsedTimer timer;
    timer.start();
    while (windows.log.empty() && timer.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The 5 ms of slack allows the timer to fire marginally before the stated delay.
    EXPECT_GE(timer.elapsed(), QuilAppActivationDelegate::kLaunchActivationDelayMilliseconds - 5);
    EXPECT_EQ(windows.log, (std::vector<std::string>{"studio in front"}));
    // A further 200 ms of event processing shows the timer fires only once, leaving a single log
    // line.
    QApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(windows.log.size(), 1u);

    // The first of the recent log entries must be the launch line, in category lifecycle at info
    // level.
    const auto entries = QuilAppLogger::shared(QuilAppActivationDelegate::applicationName()).recentEntries(10, QuilLogLevel::debug);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().category, "lifecycle");
    EXPECT_EQ(entries.front().level, QuilLogLevel::info);
    EXPECT_NE(entries.front().message.find(" launched ("), std::string::npos) << entries.front().message;
}

TEST(WindowActivation, RealWindowsAreChosenByNameAndKind) {
    // A frameless tool window named studio plays the panel. It is never shown.
    QWidget hud(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    hud.setObjectName(QStringLiteral("studio"));
    QWidget studio;
    studio.setObjectName(QStringLiteral("studio"));
    // WA_DontShowOnScreen lets showMinimized run without the window appearing on a real screen.
    studio.setAttribute(Qt::WA_DontShowOnScreen);
    studio.showMinimized();
    QApplication::processEvents();
    // With no argument, the real application windows are searched. The tool window must be passed
    // over, and the minimized one restored and shown.
    ASSERT_TRUE(QuilWindowActivation::bringStudioWindowToFront());
    QApplication::processEvents();
    EXPECT_TRUE(studio.isVisible());
    EXPECT_FALSE(studio.isMinimized());
    EXPECT_FALSE(hud.isVisible());
}

TEST(AppInstance, ASecondLaunchAsksTheFirstToReopen) {
    platform::testing::FakeNotifications bus;
    int reopened = 0;
    QuilAppInstance first("Hivelo", [&] { ++reopened; }, bus);
    // The first instance finds its bus name free and becomes primary. The bus name is derived from
    // the application name.
    EXPECT_EQ(first.role(), QuilAppInstance::Role::primary);
    EXPECT_EQ(first.busName(), "com.nivaro.hivelo");

    // The second launch finds the name taken (by the first, as another program would see it).
    platform::testing::FakeNotifications otherView;
    // A separate fake sees the name as already owned, as another process would.
    otherView.setNameOwned("com.nivaro.hivelo", true);
    QuilAppInstance second("Hivelo", [] {}, otherView);
    EXPECT_EQ(second.role(), QuilAppInstance::Role::secondary);
    // The secondary posts the reopen notification exactly once, with the bus name as its object.
    EXPECT_EQ(otherView.posts(), (std::vector<platform::testing::FakeNotifications::Post>{
                                     {QuilWindowActivation::kReopenStudioWindowNotification, "com.nivaro.hivelo"}}));

    // The request reaches the first on the bus and runs on the interface thread, not at once.
    EXPECT_EQ(bus.deliverFrom(::getuid(), QuilWindowActivation::kReopenStudioWindowNotification, "com.nivaro.hivelo"), 1);
    EXPECT_EQ(reopened, 0);
    QApplication::processEvents();
    EXPECT_EQ(reopened, 1);
    // A request for another program, or from another user, is not ours.
    bus.deliverFrom(::getuid(), QuilWindowActivation::kReopenStudioWindowNotification, "com.nivaro.varnok");
    bus.deliverFrom(::getuid() + 1, QuilWindowActivation::kReopenStudioWindowNotification, "com.nivaro.hivelo");
    QApplication::processEvents();
    EXPECT_EQ(reopened, 1);

    platform::testing::FakeNotifications noBus;
    // With no bus at all, the instance runs standalone.
    noBus.setBusAvailable(false);
    QuilAppInstance alone("Hivelo", [] {}, noBus);
    EXPECT_EQ(alone.role(), QuilAppInstance::Role::standalone);
}

/*
 * Checks how titlebar clicks are answered: QuilTitlebarPreferences picks a response from the
 * stored preference, else the GNOME setting, and QuilWindowDragArea turns synthetic mouse events
 * into calls on RecordingActions in place of a real window. Drag tests cover both a window manager
 * that takes the move and a hand-made move from pointer deltas. The last test reads the GNOME
 * setting from a key-file GSettings store inside a scoped home folder.
 */
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Chrome/QuilWindowDragArea.h"
#include "platform/desktop_settings.h"
#include "platform/user_defaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quil;
using R = QuilTitlebarClickResponse;

namespace {

// Records each window action; startSystemMove answers with systemMoves so the test picks whether a
// window manager takes the move, and moveTo updates the position that manual moves start from, at
// first 300,200.
class RecordingActions final : public QuilWindowActions {
public:
    std::vector<std::string> calls;
    bool systemMoves = false;
    QPoint at{300, 200};

    void miniaturize() override { calls.push_back("miniaturize"); }
    void zoom() override { calls.push_back("zoom"); }
    bool startSystemMove() override {
        calls.push_back("system move");
        return systemMoves;
    }
    void moveTo(QPoint p) override {
        calls.push_back("move to " + std::to_string(p.x()) + "," + std::to_string(p.y()));
        at = p;
    }
    QPoint position() const override { return at; }
};

// A move carries no triggering button while other events name the left button; buttons is the
// state held during the event.
void send(QWidget& w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

}  // namespace

// One defaults file serves every row, which sets or removes the stored key first; the GNOME reader
// returns the row's value, and the same row is then replayed through a drag area.
TEST(TitlebarDoubleClick, DecisionTable) {
    platform::testing::TempDir dir;
    platform::UserDefaults defaults("Hivelo", dir / "defaults.json");
    struct Row {
        const char* what;
        std::optional<std::string> stored;
        std::optional<std::string> gnome;
        int clicks;
        R expected;
    } rows[] = {
        {"nothing stored zooms", std::nullopt, std::nullopt, 2, R::zoom},
        {"Minimize", "Minimize", std::nullopt, 2, R::miniaturize},
        {"None", "None", std::nullopt, 2, R::none},
        {"Maximize", "Maximize", std::nullopt, 2, R::zoom},
        {"the match is exact", "minimize", std::nullopt, 2, R::zoom},
        {"anything else zooms", "Fullscreen", std::nullopt, 2, R::zoom},
        {"one click drags", "Minimize", std::nullopt, 1, R::drag},
        {"three clicks drag", "Minimize", std::nullopt, 3, R::drag},
        {"GNOME minimize", std::nullopt, "minimize", 2, R::miniaturize},
        {"GNOME toggle-maximize", std::nullopt, "toggle-maximize", 2, R::zoom},
        {"GNOME vertical maximize", std::nullopt, "toggle-maximize-vertically", 2, R::zoom},
        {"GNOME none", std::nullopt, "none", 2, R::none},
        {"GNOME lower has no match", std::nullopt, "lower", 2, R::none},
        {"the stored value wins over GNOME", "Maximize", "minimize", 2, R::zoom},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The key is removed for rows with no stored value, so the previous row's value cannot
        // leak into this one.
        if (row.stored) ASSERT_TRUE(defaults.set(QuilTitlebarPreferences::kActionOnDoubleClickKey, *row.stored));
        else ASSERT_TRUE(defaults.remove(QuilTitlebarPreferences::kActionOnDoubleClickKey));
        QuilTitlebarPreferences preferences(defaults, [&] { return row.gnome; });
        EXPECT_EQ(preferences.responseTo(row.clicks), row.expected);

        // The same through the drag area and its window's actions.
        RecordingActions actions;
        QuilWindowDragArea area(nullptr, &actions, &preferences);
        area.resize(200, 40);
        const QPoint local(50, 20), global(350, 220);
        // A double click is delivered as press, release and double-click, as Qt sends it; only one
        // action is expected, so the first press alone must do nothing.
        if (row.clicks == 2) {
            send(area, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
            send(area, QEvent::MouseButtonRelease, local, global, Qt::NoButton);
            send(area, QEvent::MouseButtonDblClick, local, global, Qt::LeftButton);
        } else {
            send(area, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
        }
        // Drag and none both expect no calls: a press without movement moves nothing.
        const std::vector<std::string> expectedCalls =
            row.expected == R::zoom ? std::vector<std::string>{"zoom"}
            : row.expected == R::miniaturize ? std::vector<std::string>{"miniaturize"}
                                             : std::vector<std::string>{};
        EXPECT_EQ(actions.calls, expectedCalls);
    }
}

TEST(WindowDragArea, DragsThroughTheWindowManagerOrByHand) {
    platform::testing::TempDir dir;
    platform::UserDefaults defaults("Hivelo", dir / "defaults.json");
    // No GNOME reader, so only the stored value, here absent, decides.
    QuilTitlebarPreferences preferences(defaults, nullptr);
    for (bool systemMoves : {true, false}) {
        SCOPED_TRACE(systemMoves ? "a window manager takes the move" : "no window manager answers");
        RecordingActions actions;
        actions.systemMoves = systemMoves;
        QuilWindowDragArea area(nullptr, &actions, &preferences);
        area.resize(200, 40);
        send(area, QEvent::MouseButtonPress, {50, 20}, {350, 220}, Qt::LeftButton);
        send(area, QEvent::MouseMove, {51, 21}, {351, 221}, Qt::LeftButton);
        // A move of 1,1 from the press stays under the drag threshold.
        EXPECT_TRUE(actions.calls.empty()) << "a twitch of the pointer moves nothing";
        send(area, QEvent::MouseMove, {60, 25}, {360, 225}, Qt::LeftButton);
        send(area, QEvent::MouseMove, {90, 40}, {390, 240}, Qt::LeftButton);
        send(area, QEvent::MouseButtonRelease, {90, 40}, {390, 240}, Qt::NoButton);
        send(area, QEvent::MouseMove, {99, 49}, {399, 249}, Qt::NoButton);
        const std::vector<std::string> expected =
            systemMoves ? std::vector<std::string>{"system move"}
                        : std::vector<std::string>{"system move", "move to 310,205", "move to 340,220"};
        EXPECT_EQ(actions.calls, expected);
    }
}

TEST(TitlebarDoubleClick, GnomeSettingIsReadOnGnomeOnly) {
    // GNOME's settings through GSettings' key-file store in a private config folder.
    platform::testing::ScopedHome home;
    // The key-file backend makes GSettings read the file written below instead of the user's real
    // settings.
    platform::testing::ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
    platform::testing::writeTextFile(home.configHome() / "glib-2.0" / "settings" / "keyfile",
                                     "[org/gnome/desktop/wm/preferences]\naction-double-click-titlebar='minimize'\n");
    {
        // Outside GNOME the setting is not read even though the file says minimize.
        platform::testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
        EXPECT_EQ(platform::gnomeTitlebarDoubleClickAction(), std::nullopt);
    }
    // The desktop list is colon-separated; any entry naming GNOME counts.
    platform::testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    EXPECT_EQ(platform::gnomeTitlebarDoubleClickAction(), "minimize");
    platform::UserDefaults defaults("Hivelo", home.path() / "defaults.json");
    // Nothing is stored in the new defaults file, so the GNOME value decides the response.
    QuilTitlebarPreferences preferences(defaults, [] { return platform::gnomeTitlebarDoubleClickAction(); });
    EXPECT_EQ(preferences.responseTo(2), R::miniaturize);
}

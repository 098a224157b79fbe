// The draggable panel and the menu bar on a real X server, driven by xdotool; their screenshots
// join the gallery.
#include "X11TestSupport.h"

#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Chrome/QuilAppMenuController.h"
#include "QuilKit/UI/Chrome/QuilDraggableFloatingPanel.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;

namespace {

// Writes `<name>.png` into the build tree's gallery folder, creating the folder first. A later run
// with the same name replaces the image.
void keep(const QImage& image, const char* name) {
    const QString folder = QStringLiteral(HIVELO_BINARY_DIR "/gallery");
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"), "PNG");
}

// Grabs window 0, the root window, so `area` is in screen coordinates and the image holds whatever
// the server shows there, not just one widget.
QImage screenshot(const QRect& area) {
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Moves the pointer to `p`, then, unless `action` is null, performs it with button 1. A null
// action only moves. A failed move sends no action.
bool pointer(const char* action, QPoint p) {
    return x11test::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}) &&
           (!action || x11test::xdotool({action, "1"}));
}

// Presses at `from`, moves there in steps, releases.
bool dragBy(QPoint from, QPoint travel) {
    // Each step is a quarter of `travel` from the start. From (66,170) with travel (120,60), the
    // steps land at (96,185), (126,200), (156,215) and (186,230). The settles let Qt handle each
    // motion before the next.
    if (!pointer("mousedown", from)) return false;
    x11test::settle(80);
    for (int step = 1; step <= 4; ++step) {
        if (!pointer(nullptr, from + travel * step / 4)) return false;
        x11test::settle(50);
    }
    const bool up = x11test::xdotool({"mouseup", "1"});
    x11test::settle(100);
    return up;
}

QLabel* label(const QString& text, double size, QuilFontWeight weight, QuilColor colour) {
    auto* l = new QLabel(text);
    l->setFont(ui::font(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ui::color(colour));
    l->setPalette(p);
    return l;
}

}  // namespace

TEST(X11WindowTools, PanelDraggedByItsBackgroundWhileItsControlsWork) {
    REQUIRE_X11();
    if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    // The ground is a child sized to the whole panel, and the card sits 14 pixels inside it.
    // Points in that margin are bare background, while the card holds the field and the slider.
    QuilDraggableFloatingPanel panel;
    int began = 0, ended = 0;
    panel.onDragBegan = [&](QRect) { ++began; };
    panel.onDragEnded = [&](QPoint) { ++ended; };
    auto* ground = new QuilGroundBackground(QuilProductPalette::deepViolet, &panel);
    auto* inner = new QWidget;
    inner->setAttribute(Qt::WA_TranslucentBackground);
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(label(QStringLiteral("Pool stress"), 15, QuilFontWeight::semibold, QuilGlassTokens::textPrimary));
    v->addWidget(label(QStringLiteral("Drag the panel by any free spot"), 11, QuilFontWeight::regular,
                       QuilGlassTokens::textSecondary));
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Pool name"));
    quilGlassInputField(edit, 8, 10, 6);
    v->addWidget(edit);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    v->addWidget(slider);
    v->addStretch(1);
    auto* layout = new QVBoxLayout(ground);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(new QuilGlassCard(16, 18, inner));
    panel.resize(340, 220);
    ground->resize(panel.size());
    panel.move(60, 60);
    panel.show();
    panel.activateWindow();
    // xdotool acts wherever the pointer is. The window must be shown and active on the server
    // before any input is sent.
    ASSERT_TRUE(x11test::waitUntil([&] { return panel.isActiveWindow(); }));
    x11test::settle();

    // The background between the card's edge and the panel's: the panel follows.
    ASSERT_TRUE(dragBy(panel.pos() + QPoint(6, 110), QPoint(120, 60)));
    // The panel keeps the pointer's offset, so it ends at its start (60,60) plus the travel
    // (120,60), which is (180,120).
    EXPECT_TRUE(x11test::waitUntil([&] { return panel.pos() == QPoint(180, 120); })) << panel.pos().x() << "," << panel.pos().y();
    // One press-drag-release must report exactly one begin and one end.
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);

    // The field takes a click and typing; the panel stays.
    const QPoint field = edit->mapToGlobal(edit->rect().center());
    // Clicking the field must give it focus, or the typed text would go elsewhere.
    ASSERT_TRUE(pointer("click", field));
    ASSERT_TRUE(x11test::waitUntil([&] { return edit->hasFocus(); }));
    ASSERT_TRUE(x11test::xdotool({"type", "scratch"}));
    EXPECT_TRUE(x11test::waitUntil([&] { return edit->text() == QStringLiteral("scratch"); })) << edit->text().toStdString();

    // The slider's knob follows its own drag; the panel stays.
    const QPoint knob = slider->mapToGlobal(QPoint(6, slider->height() / 2));
    // At value 0 the knob sits at the slider's left end. Six pixels in catches it, and 180 pixels
    // to the right pushes the value past 50.
    ASSERT_TRUE(dragBy(knob, QPoint(180, 0)));
    EXPECT_GT(slider->value(), 50);
    // The panel's position is unchanged and `began` is still 1, so the slider's drag was not taken
    // as a panel drag.
    EXPECT_EQ(panel.pos(), QPoint(180, 120));
    EXPECT_EQ(began, 1);

    x11test::settle();
    // The panel spans (180,120) to (520,340). This 420×300 area starting at (140,80) leaves a
    // 40-pixel border of desktop around it.
    keep(screenshot(QRect(QPoint(140, 80), QSize(420, 300))), "x11-draggable-panel");
}

namespace {

// A main window with the kit's menu bar: a custom "View" menu that holds the language submenu.
struct MenuWindow {
    // The closures capture `language` and `selected` by reference. Titles are read from the
    // current language each time, and a chosen language is recorded and becomes current. Both must
    // outlive this object.
    explicit MenuWindow(QuilLanguage& language, std::vector<QuilLanguage>& selected)
        : controller("Hivelo", [&language] { return language; }, nullptr, [] {},
                     {}, std::nullopt,
                     {QuilCustomMenu([&language] { return quilText("View", "Görünüm", std::nullopt, language); },
                                     {QuilMenuElement::item([&language] { return quilText("Show HUD", "HUD'u Göster", std::nullopt, language); },
                                                            "h", Qt::ControlModifier | Qt::AltModifier, {}, {}, false, [] {}),
                                      QuilMenuElement::divider(),
                                      QuilMenuElement::languageSubmenu([&language] { return language; },
                                                                       [&](QuilLanguage l) {
                                                                           selected.push_back(l);
                                                                           language = l;
                                                                       })})},
                     "w", Qt::ControlModifier) {
        window.setMenuBar(controller.mainMenu());
        // setCentralWidget reparents the ground to the window.
        auto* ground = new QuilGroundBackground(QuilProductPalette::deepViolet);
        window.setCentralWidget(ground);
        // The window lies inside the 900×800 area captured later, with room for the menus that
        // drop below and beside it.
        window.setGeometry(20, 20, 560, 300);
        window.show();
        window.activateWindow();
    }
    // Index 2 is the custom "View" menu, after the application menu and Edit.
    QAction* barItem(int index) const { return controller.mainMenu()->actions().at(index); }
    // Maps the item's centre on the bar to screen coordinates, which xdotool needs.
    QPoint centreOf(QAction* top) const {
        QMenuBar* bar = controller.mainMenu();
        return bar->mapToGlobal(bar->actionGeometry(top).center());
    }
    QuilAppMenuController controller;
    QMainWindow window;
};

QPoint rowCentre(QMenu* menu, QAction* action) { return menu->mapToGlobal(menu->actionGeometry(action).center()); }

// A literal ampersand in an action's text is stored as "&&", so it is unescaped before the
// compare. The first match wins, and null means no row has that text.
QAction* rowNamed(QMenu* menu, const std::string& text) {
    for (QAction* a : menu->actions())
        if (a->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString() == text) return a;
    return nullptr;
}

}  // namespace

TEST(X11WindowTools, MenuBarWithTheLanguageSubmenu) {
    REQUIRE_X11();
    if (!x11test::haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    ScopedHome home;
    ScopedEnv system("LANGUAGE", "en");
    // Each row gives the starting language, the screenshot name, the expected bar titles and the
    // language submenu's row name in that language.
    struct Row {
        QuilLanguage language;
        const char* shot;
        std::vector<std::string> titles;
        const char* languageRow;
    } rows[] = {
        {QuilLanguage::en, "x11-menu-bar-en", {"Hivelo", "Edit", "View", "Window"}, "Language"},
        {QuilLanguage::tr, "x11-menu-bar-tr", {"Hivelo", "Düzen", "Görünüm", "Pencere"}, "Dil"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shot);
        // `language` and `selected` are declared before `w`, so they outlive its closures.
        QuilLanguage language = row.language;
        std::vector<QuilLanguage> selected;
        MenuWindow w(language, selected);
        ASSERT_TRUE(x11test::waitUntil([&] { return w.window.isActiveWindow(); }));
        x11test::settle();
        std::vector<std::string> titles;
        for (QAction* a : w.controller.mainMenu()->actions()) titles.push_back(a->text().toStdString());
        // The application name stays as given, while the other three titles follow the row's
        // language.
        EXPECT_EQ(titles, row.titles);

        // Open the custom menu, then its language submenu.
        QMenu* view = w.barItem(2)->menu();
        ASSERT_TRUE(pointer("click", w.centreOf(w.barItem(2))));
        ASSERT_TRUE(x11test::waitUntil([&] { return view->isVisible(); }));
        QAction* languages = rowNamed(view, row.languageRow);
        ASSERT_NE(languages, nullptr);
        ASSERT_TRUE(pointer("click", rowCentre(view, languages)));
        ASSERT_TRUE(x11test::waitUntil([&] { return languages->menu()->isVisible(); }));
        // The extra wait lets the submenu be drawn on the server before the screen is grabbed.
        x11test::settle(300);
        keep(screenshot(QRect(0, 0, 900, 800)), row.shot);

        // Choosing a language through the server reaches the host.
        QMenu* list = languages->menu();
        QAction* german = rowNamed(list, "Deutsch (German)");
        ASSERT_NE(german, nullptr);
        ASSERT_TRUE(pointer("click", rowCentre(list, german)));
        // A click on the server's screen must reach the controller's callback, not just the menu.
        EXPECT_TRUE(x11test::waitUntil([&] { return !selected.empty(); }));
        // Exactly one choice, German, is recorded.
        EXPECT_EQ(selected, std::vector<QuilLanguage>{QuilLanguage::de});
        // Choosing a row closes the whole menu chain, the parent View menu included.
        EXPECT_FALSE(view->isVisible());
    }
}

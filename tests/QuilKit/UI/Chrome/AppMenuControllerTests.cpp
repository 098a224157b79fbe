// The menu bar builder: its order, bindings and refresh rules, the language submenu and the Edit
// menu's overrides, with real widgets holding the focus.
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Chrome/QuilAppMenuController.h"
#include "platform/user_defaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;

namespace {

using Texts = std::vector<std::string>;

// Runs five passes of the event loop, because handlers of one event (a focus change, a menu being
// shown or hidden) can post further events that a single pass would leave queued before the next
// check.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Menu texts double an ampersand to show one literally, so undoing that gives the text a user
// sees: "Send Feedback && Ideas…" compares as "Send Feedback & Ideas…". The argument is copied
// first because QString::replace changes the string in place.
std::string shown(const QString& menuText) { return QString(menuText).replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(); }

// A menu's rows as shown: "---" for a separator, hidden rows left out.
Texts rows(QMenu* menu) {
    // Skipping invisible actions makes the lists match what is on screen, so a divider or item
    // hidden by its check drops out of the expected rows.
    Texts out;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible()) continue;
        out.push_back(a->isSeparator() ? "---" : shown(a->text()));
    }
    return out;
}

Texts barTitles(QMenuBar* bar) {
    Texts out;
    // Titles come in bar order from each action's menu, with ampersands unescaped like the rows.
    for (QAction* a : bar->actions()) out.push_back(shown(a->menu()->title()));
    return out;
}

// Indexes follow the bar's order, so they shift with the menus present: in a controller from
// make(), which has no File items, Edit is 1 and the first custom menu is 2.
QMenu* barMenu(QMenuBar* bar, int index) { return bar->actions().at(index)->menu(); }

// Returns the first action whose visible text matches, hidden rows included, or null when none
// does.
QAction* row(QMenu* menu, const std::string& text) {
    for (QAction* a : menu->actions())
        if (shown(a->text()) == text) return a;
    return nullptr;
}

// Opens and closes a menu as a user would.
void open(QMenu* menu) {
    // Showing the menu lets its opening run, which the tests rely on to refresh titles, checks and
    // dynamic submenus; hiding it and settling again leaves it closed before the next step.
    menu->popup(QPoint(0, 0));
    settle();
    menu->hide();
    settle();
}

// Whether each item is enabled while its menu is open (closed, items stay enabled so their
// shortcuts reach the controller, which checks them then).
std::vector<bool> enabledWhenOpen(QMenu* menu, const std::vector<QAction*>& items) {
    // The states are read between popup and hide because only then do they reflect the checks;
    // once the menu closes the items read as enabled again.
    menu->popup(QPoint(0, 0));
    settle();
    std::vector<bool> out;
    for (QAction* a : items) out.push_back(a->isEnabled());
    menu->hide();
    settle();
    return out;
}

// Records each URL instead of opening it and reports success, so the feedback test can inspect the
// address the controller built.
class RecordingOpener final : public QuilURLOpener {
public:
    std::vector<std::string> opened;
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

// A private home, a German system, the interface language in a variable, and a window with a
// button, a line edit, a text edit and a spin box to hold the focus.
class MenuTest : public ::testing::Test {
protected:
    // Setting LANGUAGE to "de" and removing LC_ALL, LC_MESSAGES and LANG for the fixture's
    // lifetime leaves LANGUAGE the only one of these four set, so the tests see German as the
    // system language whatever the machine's settings.
    MenuTest() : system_("LANGUAGE", "de") {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) cleared_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        // The layout is installed on the window, and adding a widget to it reparents the widget to
        // the window, which then owns and deletes all four.
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Button"));
        edit = new QLineEdit(QStringLiteral("hello world"));
        text = new QTextEdit(QStringLiteral("notes"));
        spin = new QSpinBox;
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(edit), static_cast<QWidget*>(text),
                           static_cast<QWidget*>(spin)}) {
            // StrongFocus lets the setFocus call in focus() land on each of the four widgets, the
            // button included.
            w->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(w);
        }
    }

    QuilAppMenuController::LanguageProvider languageCallback() {
        // The lambda reads the fixture's language field each time it is called, so a test can
        // change the language after building a controller and see it at the next refresh.
        return [this] { return language; };
    }

    std::unique_ptr<QuilAppMenuController> make(std::vector<QuilCustomMenu> custom = {},
                                                std::optional<QuilEditMenuOverrides> overrides = std::nullopt) {
        // With a null fourth argument and no File items, as in the bare controller of the first
        // test, there is no Settings row and no File menu: the bar reads Hivelo, Edit, the custom
        // menus, Window, and Close Window gets Control+W from "w".
        return std::make_unique<QuilAppMenuController>("Hivelo", languageCallback(), nullptr, nullptr,
                                                       std::vector<QuilMenuElement>{}, std::move(overrides),
                                                       std::move(custom), "w", Qt::ControlModifier, opener);
    }

    // Shows the window and puts the focus on `w`; none leaves no window active.
    void focus(QWidget* w) {
        // Hiding the window leaves no active window, the state the standard-action test needs for
        // commands without a target.
        if (!w) {
            window.hide();
            settle();
            return;
        }
        window.show();
        window.activateWindow();
        w->setFocus();
        settle();
        // Both checks confirm the window system really activated the window and moved the focus,
        // since every focus-dependent expectation after them would be meaningless otherwise; a
        // fatal failure here returns from this helper only.
        ASSERT_TRUE(window.isActiveWindow());
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    // Members are destroyed in reverse order, so the window and its widgets go before the opener,
    // and the environment variables and home are restored last.
    ScopedHome home;
    ScopedEnv system_;
    std::vector<std::unique_ptr<ScopedEnv>> cleared_;
    // Read through languageCallback; tests set it to tr to check translated titles and reset it to
    // en.
    QuilLanguage language = QuilLanguage::en;
    RecordingOpener opener;
    QWidget window;
    QPushButton* button;
    QLineEdit* edit;
    QTextEdit* text;
    QSpinBox* spin;
};

// An item with a fixed title, no key or modifiers, no enabled or hidden check and the typing flag
// off, so nothing ever disables or hides it; the action defaults to doing nothing.
QuilMenuElement plainItem(const std::string& title, std::function<void()> action = [] {}) {
    return QuilMenuElement::item([title] { return title; }, "", {}, {}, {}, false, std::move(action));
}

}  // namespace

TEST_F(MenuTest, BuildOrderSeparatorsAndShortcuts) {
    const auto ctrl = Qt::ControlModifier;
    // The fourth argument gives a Settings row, the one File item gives a File menu, and the
    // custom menus follow Edit in the order given.
    QuilAppMenuController full("Hivelo", languageCallback(), nullptr, [] {}, {plainItem("New Pool")}, std::nullopt,
                               {QuilCustomMenu("Tools", {plainItem("Scan")}), QuilCustomMenu("View", {plainItem("Zoom")})},
                               "w", ctrl, opener);
    QMenuBar* bar = full.mainMenu();
    EXPECT_EQ(barTitles(bar), (Texts{"Hivelo", "File", "Edit", "Tools", "View", "Window"}));
    EXPECT_EQ(rows(barMenu(bar, 0)), (Texts{"Settings\u2026", "---", "Send Feedback & Ideas\u2026", "---", "Hide Hivelo",
                                            "Hide Others", "Show All", "---", "Quit Hivelo"}));
    // The Window menu is both the last bar menu and the object windowsMenu() returns.
    EXPECT_EQ(barMenu(bar, 5), full.windowsMenu());
    EXPECT_EQ(rows(full.windowsMenu()), (Texts{"Minimize", "Close Window", "---", "Bring All to Front"}));
    // The raw action text holds the doubled ampersand that shown() undoes.
    EXPECT_EQ(barMenu(bar, 0)->actions().at(2)->text().toStdString(), "Send Feedback && Ideas\u2026")
        << "an ampersand is shown, not taken for a mnemonic";

    // An empty QKeySequence in the table means the row has no shortcut.
    struct Key {
        int menu;
        const char* item;
        QKeySequence expected;
    } keys[] = {
        {0, "Settings\u2026", QKeySequence(ctrl | Qt::Key_Comma)},
        {0, "Send Feedback & Ideas\u2026", QKeySequence()},
        {0, "Hide Hivelo", QKeySequence(ctrl | Qt::Key_H)},
        {0, "Hide Others", QKeySequence(ctrl | Qt::AltModifier | Qt::Key_H)},
        {0, "Show All", QKeySequence()},
        {0, "Quit Hivelo", QKeySequence(ctrl | Qt::Key_Q)},
        {5, "Minimize", QKeySequence(ctrl | Qt::Key_M)},
        {5, "Close Window", QKeySequence(ctrl | Qt::Key_W)},
        {5, "Bring All to Front", QKeySequence()},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.item);
        QAction* a = row(barMenu(bar, k.menu), k.item);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), k.expected);
    }
    // Settings and Feedback run through controller bindings, while Quit and Close Window carry
    // standard actions instead.
    EXPECT_TRUE(full.isBound(row(barMenu(bar, 0), "Settings\u2026")));
    EXPECT_TRUE(full.isBound(row(barMenu(bar, 0), "Send Feedback & Ideas\u2026")));
    EXPECT_EQ(full.standardAction(row(barMenu(bar, 0), "Quit Hivelo")), QuilStandardAction::terminate);
    EXPECT_EQ(full.standardAction(row(full.windowsMenu(), "Close Window")), QuilStandardAction::close);

    // Without Settings, File items or a close key.
    QuilAppMenuController bare("Hivelo", languageCallback(), nullptr, nullptr, {}, std::nullopt,
                               {QuilCustomMenu("Tools", {QuilMenuElement::item([] { return "Scan"; }, "", ctrl | Qt::ShiftModifier,
                                                                               {}, {}, false, [] {})})},
                               "", ctrl | Qt::ShiftModifier, opener);
    // With no fourth argument and no File items both Settings and the File menu are gone, so Tools
    // moves up to index 2.
    EXPECT_EQ(barTitles(bare.mainMenu()), (Texts{"Hivelo", "Edit", "Tools", "Window"}));
    EXPECT_EQ(rows(barMenu(bare.mainMenu(), 0)).front(), "Send Feedback & Ideas\u2026") << "no separator above it";
    // An empty key string leaves Close Window without a shortcut even though modifiers are given.
    EXPECT_EQ(row(bare.windowsMenu(), "Close Window")->shortcut(), QKeySequence());
    EXPECT_EQ(row(barMenu(bare.mainMenu(), 2), "Scan")->shortcut(), QKeySequence()) << "modifiers alone make no shortcut";
}

TEST_F(MenuTest, TitlesFollowTheLanguageWhenTheirMenuOpens) {
    // The Tools title is a callback, so it can answer in Turkish once the language field says so.
    QuilAppMenuController controller("Hivelo", languageCallback(), nullptr, [] {}, {plainItem("New Pool")}, std::nullopt,
                                     {QuilCustomMenu([this] { return language == QuilLanguage::tr ? "Araçlar" : "Tools"; }, {})},
                                     "w", Qt::ControlModifier, opener);
    QMenuBar* bar = controller.mainMenu();
    // Changing the language after construction updates nothing until a menu opens.
    language = QuilLanguage::tr;
    // Opening only the Window menu translates its rows and its own bar title; the other titles
    // stay English until their menus open.
    open(controller.windowsMenu());
    EXPECT_EQ(rows(controller.windowsMenu()), (Texts{"Küçült", "Pencereyi Kapat", "---", "Tümünü Öne Getir"}));
    EXPECT_EQ(barTitles(bar), (Texts{"Hivelo", "File", "Edit", "Tools", "Pencere"})) << "the others change once opened";

    // Opens the first four bar menus, Hivelo included, whose rows are checked next.
    for (int i = 0; i < 4; ++i) open(barMenu(bar, i));
    EXPECT_EQ(barTitles(bar), (Texts{"Hivelo", "Dosya", "Düzen", "Araçlar", "Pencere"})) << "the application's name stays";
    EXPECT_EQ(rows(barMenu(bar, 0)), (Texts{"Ayarlar\u2026", "---", "Geri Bildirim & Fikir Gönder\u2026", "---",
                                            "Hivelo Uygulamasını Gizle", "Diğerlerini Gizle", "Tümünü Göster", "---",
                                            "Hivelo Uygulamasından Çık"}));

    // The feedback page in the language of the moment.
    row(barMenu(bar, 0), "Geri Bildirim & Fikir Gönder\u2026")->trigger();
    ASSERT_EQ(opener.opened.size(), 1u);
    // The address carries the language code and a Turkish path, and the application name appears
    // in lower case.
    EXPECT_NE(opener.opened[0].find("/tr/geri-bildirim?type=feature&source=desktop_app"), std::string::npos) << opener.opened[0];
    EXPECT_NE(opener.opened[0].find("&app=hivelo"), std::string::npos) << opener.opened[0];
}

TEST_F(MenuTest, BoundItemsFollowTheirChecks) {
    // The check lambdas capture these by reference, so flipping them between steps changes what
    // the controller sees at its next refresh.
    bool enabled = true, hidden = false, dividerHidden = true;
    int runs = 0;
    const auto count = [&] { ++runs; };
    // Checked has key k with Control and an enabled check, Hideable a hidden check, the divider a
    // hidden check that starts true, and the last item sets the typing flag, which disables it
    // while a text input has focus.
    auto controller = make({QuilCustomMenu("Tools", {
        QuilMenuElement::item([] { return "Checked"; }, "k", Qt::ControlModifier, [&] { return enabled; }, nullptr, false, count),
        QuilMenuElement::item([] { return "Hideable"; }, "", {}, [] { return true; }, [&] { return hidden; }, false, count),
        QuilMenuElement::divider([&] { return dividerHidden; }),
        QuilMenuElement::item([] { return "Not while typing"; }, "", {}, nullptr, nullptr, true, count),
    })});
    QMenu* tools = barMenu(controller->mainMenu(), 2);
    QAction* checked = row(tools, "Checked");
    QAction* hideable = row(tools, "Hideable");
    QAction* typing = row(tools, "Not while typing");
    EXPECT_EQ(checked->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_K));
    // The checks already apply at build time, so the divider starts hidden.
    EXPECT_EQ(rows(tools), (Texts{"Checked", "Hideable", "Not while typing"})) << "the divider starts hidden";

    dividerHidden = false;
    enabled = false;
    hidden = true;
    // Opening reruns the checks: the divider now shows and Hideable hides.
    open(tools);
    EXPECT_EQ(rows(tools), (Texts{"Checked", "---", "Not while typing"}));
    EXPECT_FALSE(controller->validateMenuItem(checked));
    EXPECT_FALSE(controller->validateMenuItem(hideable)) << "hidden means disabled, whatever its enabled check says";
    // The window is not shown yet, so no text input has focus and the typing item validates.
    EXPECT_TRUE(controller->validateMenuItem(typing)) << "no key window: not editing";

    // Closed, shortcuts reach the controller, which checks again at that moment.
    EXPECT_TRUE(checked->isEnabled());
    // A trigger reruns the enabled check at that moment; it fails, so count does not run.
    checked->trigger();
    EXPECT_EQ(runs, 0);
    enabled = true;
    checked->trigger();
    EXPECT_EQ(runs, 1);

    // Which widgets count as text input: the button does not, the other three do, so the typing
    // item is enabled only with the button focused.
    struct Row {
        const char* what;
        QWidget* focus;
        bool enabled;
    } cases[] = {
        {"a button", button, true},
        {"a line edit", edit, false},
        {"a text edit", text, false},
        {"a spin box", spin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        focus(c.focus);
        EXPECT_EQ(QuilAppMenuController::isTextInputFocused(), !c.enabled);
        EXPECT_EQ(controller->validateMenuItem(typing), c.enabled);
        EXPECT_EQ(enabledWhenOpen(tools, {typing}), std::vector<bool>{c.enabled});
        EXPECT_TRUE(typing->isEnabled()) << "closed again";
        // Triggering runs count only when the item validates at that moment, so only the button
        // row takes runs from 1 to 2.
        typing->trigger();
    }
    EXPECT_EQ(runs, 2) << "only with the button focused";
}

TEST_F(MenuTest, DynamicSubmenuRebuildsAtEveryOpening) {
    // Counts builds of the submenu; build g makes g items named "Pool g.i" for each i below g, and
    // the title reads the current count.
    int generation = 0;
    std::vector<std::string> chosen;
    auto controller = make({QuilCustomMenu("Tools", {QuilMenuElement::submenu(
        [&] { return "Recent " + std::to_string(generation); },
        [&] {
            ++generation;
            std::vector<QuilMenuElement> items;
            for (int i = 0; i < generation; ++i) {
                const std::string name = "Pool " + std::to_string(generation) + "." + std::to_string(i);
                // The name is captured by value because it dies with the loop iteration; chosen is
                // captured by reference and outlives the controller.
                items.push_back(plainItem(name, [&chosen, name] { chosen.push_back(name); }));
            }
            return items;
        })})});
    QMenu* tools = barMenu(controller->mainMenu(), 2);
    QMenu* recent = tools->actions().at(0)->menu();
    ASSERT_NE(recent, nullptr);
    // The item builder ran once when the controller was made, so generation is already 1 before
    // any opening.
    EXPECT_EQ(generation, 1) << "built once with the menu";
    EXPECT_EQ(rows(recent), Texts{"Pool 1.0"});
    QAction* old = recent->actions().at(0);
    EXPECT_TRUE(controller->isBound(old));

    // Opening the submenu builds its items again: generation 2 gives two rows.
    open(recent);
    EXPECT_EQ(rows(recent), (Texts{"Pool 2.0", "Pool 2.1"}));
    EXPECT_FALSE(controller->isBound(old)) << "the old list's items lost their bindings";
    // Opening Tools refreshes the submenu's title, which now reads generation 2.
    open(tools);
    EXPECT_EQ(rows(tools), Texts{"Recent 2"});
    open(recent);
    EXPECT_EQ(rows(recent), (Texts{"Pool 3.0", "Pool 3.1", "Pool 3.2"}));
    // The second row of the third build runs with its own captured name.
    recent->actions().at(1)->trigger();
    EXPECT_EQ(chosen, Texts{"Pool 3.1"});
}

TEST_F(MenuTest, LanguageSubmenuMarksTheChoice) {
    std::vector<QuilLanguage> selected;
    auto controller = make({QuilCustomMenu("View", {QuilMenuElement::languageSubmenu(
        [this] { return language; },
        [&](QuilLanguage l) {
            selected.push_back(l);
            language = l;
            language::setCurrent(l);  // a host that stores what it is told; must not undo following the system
        })})});
    QMenu* view = barMenu(controller->mainMenu(), 2);
    QMenu* languages = view->actions().at(0)->menu();
    EXPECT_EQ(shown(languages->title()), "Language");
    // Collects rows that begin with a check mark and a space, the marking of the current choice.
    const auto marked = [&] {
        Texts out;
        for (const auto& r : rows(languages))
            if (r.rfind("\u2713 ", 0) == 0) out.push_back(r);
        return out;
    };

    // Following the system (German here).
    open(languages);
    Texts all = rows(languages);
    // One system row, a separator, then one row per interface language.
    ASSERT_EQ(all.size(), 2 + kQuilLanguageCount);
    EXPECT_EQ(all[0], "\u2713 System Language (Deutsch)");
    EXPECT_EQ(all[1], "---");
    EXPECT_EQ(marked(), Texts{"\u2713 System Language (Deutsch)"});
    // Other rows pair a native name with the English name in parentheses, or give the English name
    // alone when the two coincide.
    EXPECT_NE(std::find(all.begin(), all.end(), "Deutsch (German)"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "English"), all.end()) << "one name when both are the same";

    // The callback receives tr and sets both the fixture's language and the stored preference.
    row(languages, "Türkçe (Turkish)")->trigger();
    EXPECT_EQ(selected, std::vector<QuilLanguage>{QuilLanguage::tr});
    EXPECT_EQ(language::storedPreferenceCode(), "tr");
    // Opening View refreshes the submenu's title, now in Turkish.
    open(view);
    EXPECT_EQ(shown(languages->title()), "Dil");
    open(languages);
    EXPECT_EQ(marked(), Texts{"\u2713 Türkçe (Turkish)"});
    // The system row is unmarked and translated but still names the system language, German.
    EXPECT_EQ(rows(languages)[0], "Sistem Dili (Deutsch)");

    // Choosing the system row reports the system's language, de, while the stored preference
    // becomes "system" rather than de.
    row(languages, "Sistem Dili (Deutsch)")->trigger();
    EXPECT_EQ(selected.back(), QuilLanguage::de);
    EXPECT_EQ(language::storedPreferenceCode(), "system") << "the host's own store did not turn it into a choice";
    open(languages);
    EXPECT_EQ(marked().size(), 1u);
    EXPECT_EQ(rows(languages)[0].rfind("\u2713 ", 0), 0u);

    // A system language the interface does not have: English stands in.
    ScopedEnv unsupported("LANGUAGE", "xx");
    // Reopening picks up the changed variable; the scoped value is undone at the end of the test,
    // before the fixture's own.
    open(languages);
    EXPECT_NE(rows(languages)[0].find("(English)"), std::string::npos) << rows(languages)[0];
}

TEST_F(MenuTest, EditMenuItemsAndShortcuts) {
    const auto ctrl = Qt::ControlModifier;
    // Each case lists the rows expected and, per row, whether it runs an application handler
    // through a binding.
    struct Row {
        const char* what;
        std::optional<QuilEditMenuOverrides> overrides;
        Texts items;
        std::vector<bool> bound;
    } cases[] = {
        {"no overrides", std::nullopt, {"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All"},
         {false, false, false, false, false, false, false}},
        {"only duplicate", [] {
             // Only duplicate set: a Duplicate row appears, bound, while the other rows keep
             // standard actions.
             QuilEditMenuOverrides o;
             o.duplicate = [] {};
             return o;
         }(),
         {"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Duplicate", "Select All"},
         {false, false, false, false, false, false, true, false}},
        {"every override", QuilEditMenuOverrides{[] {}, nullptr, [] {}, nullptr, [] {}, [] {}, [] {}, [] {}, [] {}},
         {"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Duplicate", "Select All"},
         {true, true, false, true, true, true, true, true}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto controller = make({}, c.overrides);
        QMenu* edit = barMenu(controller->mainMenu(), 1);
        EXPECT_EQ(rows(edit), c.items);
        // On each non-separator row exactly one of the two holds: bound to an override, or
        // carrying a standard action.
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            QAction* a = edit->actions().at(static_cast<int>(i));
            EXPECT_EQ(controller->isBound(a), c.bound[i]) << c.items[i];
            if (!a->isSeparator()) {
                EXPECT_EQ(controller->standardAction(a).has_value(), !c.bound[i]) << c.items[i];
            }
        }
        EXPECT_EQ(row(edit, "Undo")->shortcut(), QKeySequence(ctrl | Qt::Key_Z));
        EXPECT_EQ(row(edit, "Redo")->shortcut(), QKeySequence(ctrl | Qt::ShiftModifier | Qt::Key_Z));
        EXPECT_EQ(row(edit, "Paste")->shortcut(), QKeySequence(ctrl | Qt::Key_V));
        EXPECT_EQ(row(edit, "Select All")->shortcut(), QKeySequence(ctrl | Qt::Key_A));
        // Duplicate exists only in cases with a duplicate override, and then has Control+D.
        if (QAction* d = row(edit, "Duplicate")) {
            EXPECT_EQ(d->shortcut(), QKeySequence(ctrl | Qt::Key_D));
        }

        // Turkish titles follow on opening; the eight-row cases get Çoğalt at index 6, between
        // Paste and Select All.
        language = QuilLanguage::tr;
        open(edit);
        EXPECT_EQ(shown(edit->title()), "Düzen");
        Texts turkish = {"Geri Al", "Yinele", "---", "Kes", "Kopyala", "Yapıştır", "Tümünü Seç"};
        if (c.items.size() == 8) turkish.insert(turkish.begin() + 6, "Çoğalt");
        EXPECT_EQ(rows(edit), turkish);
        // Reset so the next case builds in English.
        language = QuilLanguage::en;
    }
}

TEST_F(MenuTest, OverridesYieldToAFocusedTextWidget) {
    std::vector<std::string> calls;
    // canUndo only gates the application's own undo; a focused text field decides for itself.
    bool canUndo = false;
    QuilEditMenuOverrides overrides;
    overrides.undo = [&] { calls.push_back("undo"); };
    overrides.canUndo = [&] { return canUndo; };
    overrides.copy = [&] { calls.push_back("copy"); };
    overrides.duplicate = [&] { calls.push_back("duplicate"); };
    auto controller = make({}, overrides);
    QMenu* menu = barMenu(controller->mainMenu(), 1);
    QAction* undo = row(menu, "Undo");
    QAction* copy = row(menu, "Copy");
    QAction* duplicate = row(menu, "Duplicate");
    QAction* paste = row(menu, "Paste");

    // Nothing typed in: the application's own handlers.
    focus(button);
    // Paste has no override and a focused button cannot paste, so it is off, while the copy
    // override keeps Copy on.
    EXPECT_EQ(enabledWhenOpen(menu, {undo, copy, paste}), (std::vector<bool>{false, true, false}))
        << "canUndo says no; a standard item that nobody in focus can take is off";
    copy->trigger();
    // The first undo runs nothing because canUndo is false at trigger time; the one after canUndo
    // becomes true does.
    undo->trigger();
    canUndo = true;
    undo->trigger();
    duplicate->trigger();
    EXPECT_EQ(calls, (Texts{"copy", "undo", "duplicate"}));

    // A focused line edit takes the commands, whatever canUndo says; Duplicate stays the application's.
    calls.clear();
    canUndo = false;
    focus(edit);
    edit->setText(QStringLiteral("hello world"));
    // Selects "hello", the first five characters, so a copy shows against the preset clipboard.
    edit->setSelection(0, 5);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Undo is on although canUndo says no, because the line edit takes the command.
    EXPECT_EQ(enabledWhenOpen(menu, {undo, paste}), (std::vector<bool>{true, true}));
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "hello") << "the field copied its selection";
    // Inserting replaces the selection, giving "HELLO world", which the field's own undo then
    // reverses.
    edit->insert(QStringLiteral("HELLO"));
    undo->trigger();
    EXPECT_EQ(edit->text().toStdString(), "hello world") << "the field undid its own edit";
    // Duplicate has no standard counterpart, so it reaches the override even with a text field
    // focused.
    duplicate->trigger();
    EXPECT_EQ(calls, Texts{"duplicate"});

    // The standard Select All reaches the spin box's own field.
    focus(spin);
    spin->setValue(42);
    row(menu, "Select All")->trigger();
    // The selection lands in the spin box's inner line edit, which holds the value's text.
    EXPECT_EQ(spin->findChild<QLineEdit*>()->selectedText().toStdString(), "42");
}

TEST_F(MenuTest, StandardWindowCommands) {
    auto controller = make();
    focus(button);
    // With the active window holding a focused button, close has a target.
    ASSERT_TRUE(QuilAppMenuController::canSendStandardAction(QuilStandardAction::close));
    EXPECT_FALSE(QuilAppMenuController::canSendStandardAction(QuilStandardAction::hideOthers)) << "no meaning here";
    EXPECT_FALSE(QuilAppMenuController::canSendStandardAction(QuilStandardAction::copy)) << "a button cannot copy";
    // Close Window goes to the active window and hides it.
    row(controller->windowsMenu(), "Close Window")->trigger();
    settle();
    EXPECT_FALSE(window.isVisible());
    focus(nullptr);
    // With no active window the commands have no target: none can be sent, and sending reports
    // failure.
    EXPECT_FALSE(QuilAppMenuController::canSendStandardAction(QuilStandardAction::miniaturize));
    EXPECT_FALSE(QuilAppMenuController::sendStandardAction(QuilStandardAction::close));
}

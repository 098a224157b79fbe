/*
 * Tests the language controls: the layout direction and locale handed down to widgets, the pill's
 * short code and tooltip, its menu rows and single check, and the order of storing a choice and
 * calling back. Further tests cover the picker state's sync with the stored preference, the
 * combo-box picker, and pixel probes of the gallery's language menu scene. The fixture gives each
 * test a private home, sets LANGUAGE to de and unsets LC_ALL, LC_MESSAGES and LANG, so the system
 * entries read "(Deutsch)". Tests write and read the preference under language::defaultsKey.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Language/QuilLanguageEnvironment.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"
#include "QuilKit/UI/Language/QuilLanguagePicker.h"
#include "QuilKit/UI/Language/QuilLanguagePickerState.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "platform/user_defaults.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;

namespace {

// A private home, a German system, and a stored preference.
class LanguageTest : public ::testing::Test {
protected:
    // Each ScopedEnv puts its variable back when the fixture ends. Passing nullopt unsets a
    // variable, so LANGUAGE is the only one of these left set.
    LanguageTest() : system_("LANGUAGE", "de") {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) cleared_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    // ASSERT_TRUE inside a void helper returns only from the helper when it fails. The failure is
    // still recorded, but the test body goes on.
    static void store(const std::string& code) {
        ASSERT_TRUE(platform::UserDefaults::standard().set(language::defaultsKey, code));
    }
    static std::string stored() { return language::storedPreferenceCode(); }

    // The menu's entries as text with a mark for the check: "✓English".
    static std::vector<std::string> entries(QuilLanguageMenuButton& button) {
        button.populateMenu();
        std::vector<std::string> out;
        for (QAction* action : button.menu()->actions()) {
            if (action->isSeparator()) {
                out.push_back("---");
                continue;
            }
            QString text = action->text();
            text.remove(QChar(0x200E));
            out.push_back((action->icon().isNull() ? "" : "✓") + text.toStdString());
        }
        return out;
    }
    // Returns the first action whose text, with U+200E marks removed, equals text, or nullptr if
    // none does.
    static QAction* action(QuilLanguageMenuButton& button, const std::string& text) {
        button.populateMenu();
        for (QAction* a : button.menu()->actions()) {
            QString t = a->text();
            t.remove(QChar(0x200E));
            if (t.toStdString() == text) return a;
        }
        return nullptr;
    }

    // Members are built in declaration order (home, then LANGUAGE, then the cleared variables) and
    // are restored in reverse order.
    ScopedHome home;
    ScopedEnv system_;
    std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

}  // namespace

// Exactly ar, fa and he lay out right to left, in allCases order. quilContentLayoutDirection
// returns the widget it was given. Setting the ptBR locale afterwards leaves he's right-to-left
// direction in place, and both the direction and the Portuguese (Brazil) locale reach the child. A
// later left-to-right language (tr) turns the direction back.
TEST(LanguageEnvironment, DirectionAndLocale) {
    std::vector<QuilLanguage> rightToLeft;
    for (QuilLanguage l : language::allCases())
        if (ui::layoutDirection(l) == Qt::RightToLeft) rightToLeft.push_back(l);
    EXPECT_EQ(rightToLeft, (std::vector<QuilLanguage>{QuilLanguage::ar, QuilLanguage::fa, QuilLanguage::he}));

    QWidget parent;
    auto* child = new QLabel(&parent);
    EXPECT_EQ(ui::quilContentLayoutDirection(&parent, QuilLanguage::he), &parent);
    ui::quilLocaleEnvironment(&parent, QuilLanguage::ptBR);
    EXPECT_EQ(child->layoutDirection(), Qt::RightToLeft) << "handed down the tree";
    EXPECT_EQ(child->locale().language(), QLocale::Portuguese);
    EXPECT_EQ(child->locale().territory(), QLocale::Brazil);
    EXPECT_EQ(ui::qtLocale(QuilLanguage::zhHant).script(), QLocale::TraditionalHanScript);
    ui::quilContentLayoutDirection(&parent, QuilLanguage::tr);
    EXPECT_EQ(child->layoutDirection(), Qt::LeftToRight);
}

// The same button is reused for every row, so setLanguage must update both the text and the
// tooltip each time. Among these rows only Turkish has a translated tooltip.
TEST_F(LanguageTest, PillShowsTheShortCodeAndTheHelpInItsLanguage) {
    struct Row {
        QuilLanguage language;
        const char* code;
        const char* help;
    } rows[] = {{QuilLanguage::en, "EN", "Language"}, {QuilLanguage::tr, "TR", "Dil"},
                {QuilLanguage::ptBR, "PT", "Language"}, {QuilLanguage::ptPT, "PT-PT", "Language"},
                {QuilLanguage::zhHans, "ZH", "Language"}, {QuilLanguage::zhHant, "ZH-TW", "Language"}};
    QuilLanguageMenuButton button(QuilLanguage::en, nullptr);
    for (const auto& row : rows) {
        button.setLanguage(row.language);
        EXPECT_EQ(button.text().toStdString(), row.code);
        EXPECT_EQ(button.toolTip().toStdString(), row.help) << row.code;
    }
}

// A stored "SyStEm" still counts as following the system, so the value is matched without regard
// to case. The expected rows are the checked system entry, a divider, and each display name in
// sortedCases order: 39 rows, or 37 languages.
TEST_F(LanguageTest, MenuListsTheSystemEntryADividerAndEveryLanguageWithOneCheck) {
    store("SyStEm");
    QuilLanguageMenuButton button(QuilLanguage::de, nullptr);
    std::vector<std::string> expected{"✓System Language (Deutsch)", "---"};
    for (QuilLanguage l : language::sortedCases()) expected.push_back(displayName(l));
    EXPECT_EQ(entries(button), expected) << "following the system: no language row checked";
    ASSERT_EQ(expected.size(), 39u);

    // With "tr" stored, the system entry is translated but still names the German system language.
    // It is unchecked, and the Turkish row is the only one that starts with the check.
    store("tr");
    QuilLanguageMenuButton turkish(QuilLanguage::tr, nullptr);
    const auto rows = entries(turkish);
    EXPECT_EQ(rows[0], "Sistem Dili (Deutsch)");
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("✓", 0) == 0; }), 1);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "✓Türkçe (Turkish)"), rows.end());
    // A right-to-left name keeps the menu's direction.
    EXPECT_EQ(QuilLanguageMenuButton::rowText(QuilLanguage::ar, Qt::LeftToRight).front(), QChar(0x200E));
    EXPECT_EQ(QuilLanguageMenuButton::rowText(QuilLanguage::ar, Qt::RightToLeft), ui::text(displayName(QuilLanguage::ar)));
    EXPECT_EQ(QuilLanguageMenuButton::rowText(QuilLanguage::de, Qt::LeftToRight), QStringLiteral("Deutsch (German)"));
}

// The handler records the stored code at the moment it runs, and seeing "fr" there proves the
// choice is stored before the callback. button is assigned after construction because the lambda
// refers to the object it is handed to, and its setLanguage turns the pill's text to FR.
TEST_F(LanguageTest, ChoosingALanguageStoresItBeforeTellingTheCaller) {
    store("system");
    std::vector<std::pair<QuilLanguage, std::string>> selected;  // with the stored code at that moment
    QuilLanguageMenuButton* button = nullptr;
    QuilLanguageMenuButton menu(QuilLanguage::de, [&](QuilLanguage l) {
        selected.emplace_back(l, stored());
        button->setLanguage(l);
    });
    button = &menu;
    ASSERT_TRUE(menu.isFollowingSystem());
    action(menu, "Français (French)")->trigger();
    EXPECT_EQ(selected, (std::vector<std::pair<QuilLanguage, std::string>>{{QuilLanguage::fr, "fr"}}));
    EXPECT_FALSE(menu.isFollowingSystem());
    EXPECT_EQ(menu.text(), QStringLiteral("FR"));
    const auto rows = entries(menu);
    EXPECT_EQ(rows[0], "System Language (Deutsch)") << "the check left the system entry";
    EXPECT_NE(std::find(rows.begin(), rows.end(), "✓Français (French)"), rows.end());
}

// Choosing the system entry calls back with the system language, de, while "system" is already
// stored. The handler calls setCurrent(de), yet "system" is still stored afterwards and the system
// entry stays checked.
TEST_F(LanguageTest, ChoosingTheSystemKeepsSystemStoredWhateverTheHandlerDoes) {
    store("fr");
    std::vector<std::pair<QuilLanguage, std::string>> selected;
    QuilLanguageMenuButton menu(QuilLanguage::fr, [&](QuilLanguage l) {
        selected.emplace_back(l, stored());
        language::setCurrent(l);  // a handler that stores what it is told
    });
    ASSERT_FALSE(menu.isFollowingSystem());
    action(menu, "System Language (Deutsch)")->trigger();
    EXPECT_EQ(selected, (std::vector<std::pair<QuilLanguage, std::string>>{{QuilLanguage::de, "system"}}));
    EXPECT_EQ(stored(), "system");
    EXPECT_TRUE(menu.isFollowingSystem());
    EXPECT_EQ(entries(menu)[0], "✓System Language (Deutsch)");
}

// syncFromDefaults announces only a flip: from "en" to "en" gives no signal, and from "en" to an
// empty value gives one. The button does not see a change stored while it is shown. Hiding and
// showing it again makes it read the preference anew.
TEST_F(LanguageTest, StateFollowsThePreferenceOnEachAppearanceAndAnnouncesOnlyChanges) {
    store("en");
    QuilLanguagePickerState state;
    int changes = 0;
    QObject::connect(&state, &QuilLanguagePickerState::isFollowingSystemChanged, [&] { ++changes; });
    EXPECT_FALSE(state.isFollowingSystem());
    state.syncFromDefaults();
    EXPECT_EQ(changes, 0);
    store("");  // missing counts as following the system
    state.syncFromDefaults();
    EXPECT_TRUE(state.isFollowingSystem());
    EXPECT_EQ(changes, 1);

    // A control picks up a change made elsewhere when it shows again.
    store("en");
    QuilLanguageMenuButton button(QuilLanguage::en, nullptr);
    gallery::render(button);
    store("system");
    EXPECT_FALSE(button.isFollowingSystem()) << "not observed while on screen";
    button.hide();
    button.show();
    EXPECT_TRUE(button.isFollowingSystem());
}

// Without a title the label is hidden, but title() still gives the default in the control's
// language: "Language" for en, "Dil" for tr. Emitting activated stands in for a user's choice.
// Italian stores "it" and calls back with it; index 0 calls back with de, stores "system" and puts
// the combo back on index 0.
TEST_F(LanguageTest, PickerOffersTheSameChoice) {
    store("system");
    std::vector<QuilLanguage> selected;
    QuilLanguagePicker untitled(std::nullopt, QuilLanguage::en, false, [&](QuilLanguage l) { selected.push_back(l); });
    EXPECT_EQ(untitled.title(), "Language");
    EXPECT_TRUE(untitled.titleLabel()->isHidden());
    EXPECT_EQ(untitled.comboBox()->minimumWidth(), 190);
    EXPECT_EQ(untitled.comboBox()->maximumWidth(), 260);
    QComboBox* combo = untitled.comboBox();
    ASSERT_EQ(combo->count(), 39);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("System Language (Deutsch)"));
    EXPECT_EQ(combo->currentIndex(), 0);
    const int italian = combo->findText(QStringLiteral("Italiano (Italian)"));
    ASSERT_GT(italian, 1);
    emit combo->activated(italian);
    EXPECT_EQ(selected, std::vector<QuilLanguage>{QuilLanguage::it});
    EXPECT_EQ(stored(), "it");
    untitled.setLanguage(QuilLanguage::it);
    EXPECT_EQ(combo->currentIndex(), italian);
    emit combo->activated(0);
    EXPECT_EQ(selected.back(), QuilLanguage::de);
    EXPECT_EQ(stored(), "system");
    EXPECT_EQ(combo->currentIndex(), 0);

    QuilLanguagePicker titled(std::string("Interface"), QuilLanguage::tr, true, nullptr);
    EXPECT_FALSE(titled.titleLabel()->isHidden());
    EXPECT_EQ(titled.titleLabel()->text(), QStringLiteral("Interface"));
    EXPECT_EQ(titled.comboBox()->itemText(0), QStringLiteral("Sistem Dili (Deutsch)"));
    QuilLanguagePicker turkishDefault(std::nullopt, QuilLanguage::tr, true, nullptr);
    EXPECT_EQ(turkishDefault.title(), "Dil");
}

// Probes against the bare ground of the same size. 4 pixels in from the pill's leading edge, at
// half its height, the pixel should be white at 0.10 over the ground, within 3. 40 pixels below
// the pill, the pixel should differ from the ground by more than 20, which shows the open menu. A
// scene taller than 300 pixels stands for the full language list.
TEST_F(LanguageTest, GalleryPillAndItsOpenMenu) {
    const QImage scene = gallery::languageMenuScene();
    QuilLanguageMenuButton pill(QuilLanguage::en, nullptr);
    const QSize size = pill.sizeHint();
    const QImage bare = gallery::ground(scene.size());
    // The pill's surface at its leading end, clear of the globe.
    const QPoint surface(gallery::kLanguagePillOrigin.x() + 4, gallery::kLanguagePillOrigin.y() + size.height() / 2);
    EXPECT_TRUE(uitest::near(scene.pixelColor(surface), uitest::over(bare.pixelColor(surface), QColor(255, 255, 255), 0.10), 3));
    // The open menu covers the ground below the pill.
    const QPoint menu(gallery::kLanguagePillOrigin.x() + 10, gallery::kLanguagePillOrigin.y() + size.height() + 40);
    EXPECT_FALSE(uitest::near(scene.pixelColor(menu), bare.pixelColor(menu), 20));
    EXPECT_GT(scene.height(), 300) << "all 37 languages listed";
}

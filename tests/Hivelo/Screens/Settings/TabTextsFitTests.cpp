// The App Freezer's and the Rules & Settings tab's texts in the studio window at its smallest and
// its default size, in English and Turkish: a figure is never cut (names may be cut with "…"), the
// budget card's placeholder and first picker entry fit their boxes, and the shortcut reminder
// breaks only after a separator.
#include "Hivelo/Screens/Freezer/AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/Shared/TickHarness.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"

#include "Hivelo/Screens/Freezer/AppBudgetRulesCard.h"
#include "Hivelo/Screens/Freezer/AppFreezerRow.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextLayout>

#include <memory>
#include <set>

namespace {

using namespace hivelo;
using screenstest::FakeStudioScreenModel;

struct Sizing {
    const char* name;
    QSize size;
    quil::QuilLanguage language;
};

class TabTextsFit : public testing::TestWithParam<Sizing> {
protected:
    void SetUp() override {
        screensgallery::fillStudioFixture(model, GetParam().language);
        screensgallery::addLongNamedGroups(model);
    }
    void show(RAMStudioTab tab) {
        model.selectedTabValue = tab;
        window = std::make_unique<MainRAMStudioView>(model);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(GetParam().size);
        window->show();
        settle();
    }
    // Until a few turns pass without a relayout.
    static void settle() {
        for (int quiet = 0, turn = 0; quiet < 3 && turn < 200; ++turn) {
            screenstest::WidgetChurn churn;
            QTest::qWait(10);
            quiet = churn.layoutRequests == 0 ? quiet + 1 : 0;
        }
    }
    FakeStudioScreenModel model;
    std::unique_ptr<MainRAMStudioView> window;
};

TEST_P(TabTextsFit, TheFreezerRowsCutNoFigure) {
    show(RAMStudioTab::appFreezer);
    auto* tab = window->findChild<AppFreezerView*>();
    ASSERT_TRUE(tab);
    // Names and identifiers may give way.
    const std::set<QString> names{"nameText", "bundleText"};
    int peaks = 0;
    for (const char* id : {"com.visualstudio.code.oss.insiders", "org.libreoffice.LibreOffice.impress",
                           "org.mozilla.firefox", "com.slack.Slack"}) {
        SCOPED_TRACE(id);
        auto* row = tab->rowFor(id);
        ASSERT_TRUE(row);
        for (auto* text : row->findChildren<SymbolText*>()) {
            if (!text->isVisibleTo(tab) || names.contains(text->objectName())) continue;
            if (text->objectName() == "peakText") ++peaks;
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->objectName().toStdString() << ": " << text->text();
            // Nor cut off by what holds it.
            EXPECT_TRUE(text->parentWidget()->rect().contains(text->geometry()))
                << text->objectName().toStdString() << ": " << text->text();
        }
    }
    EXPECT_GE(peaks, 3);
    // A name too long for its line is cut with an ellipsis, not at the line's edge.
    auto* name = tab->rowFor("com.visualstudio.code.oss.insiders")->findChild<SymbolText*>("nameText");
    EXPECT_TRUE(name->parentWidget()->rect().contains(name->geometry())) << name->width();
}

TEST_P(TabTextsFit, TheBudgetCardsEntriesAndTheShortcutReminderFit) {
    show(RAMStudioTab::settings);
    auto* tab = window->findChild<SettingsAndRulesView*>();
    ASSERT_TRUE(tab);

    // Wherever it wraps, in the window and at any width a card may give it, a line ends after a
    // separator, and no line is wider than the label.
    auto* reminder = tab->paletteCard()->shortcutReminder();
    const auto lines = [&](int room) {
        QTextLayout layout(reminder->text(), reminder->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<std::pair<QString, double>> out;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            out.emplace_back(reminder->text().mid(line.textStart(), line.textLength()).trimmed(), line.naturalTextWidth());
        }
        layout.endLayout();
        return out;
    };
    const QString widestShortcut = "Ctrl+Alt+M Offload \u00B7";
    const int narrowest = reminder->fontMetrics().horizontalAdvance(widestShortcut) + 1;
    std::vector<int> rooms{reminder->contentsRect().width()};
    for (int room = narrowest; room < reminder->fontMetrics().horizontalAdvance(reminder->text()); room += 3)
        rooms.push_back(room);
    std::vector<std::string> faults;
    for (int room : rooms) {
        const auto wrapped = lines(room);
        for (std::size_t i = 0; i < wrapped.size(); ++i) {
            const bool wide = wrapped[i].second > room;
            const bool broken = i + 1 < wrapped.size() && !wrapped[i].first.endsWith(QChar(0x00B7));
            if (wide || broken) faults.push_back(std::to_string(room) + ": " + wrapped[i].first.toStdString());
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " lines wider than the label or broken inside a shortcut, first "
                                << faults.front();

    // The picker's "no choice" entry, then the name field's placeholder once no application runs.
    auto* budget = tab->budgetCard();
    auto* picker = budget->appPicker();
    ASSERT_TRUE(picker->isVisibleTo(tab));
    QStyleOptionComboBox box;
    box.initFrom(picker);
    box.frame = true;
    const QRect pickerRoom = picker->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, picker);
    EXPECT_LE(picker->fontMetrics().horizontalAdvance(picker->currentText()), pickerRoom.width())
        << picker->currentText().toStdString();

    model.groupsValue.clear();
    model.publish();
    settle();
    auto* field = budget->findChild<QLineEdit*>("appNameField");
    ASSERT_TRUE(field && field->isVisibleTo(tab));
    const QMargins margins = field->textMargins();
    const int frame = field->hasFrame() ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
    // The line edit keeps two pixels each side for its cursor.
    const int fieldRoom = field->contentsRect().width() - margins.left() - margins.right() - frame - 4;
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), fieldRoom)
        << field->placeholderText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    WindowSizes, TabTextsFit,
    testing::Values(Sizing{"smallest_en", {860, 620}, quil::QuilLanguage::en},
                    Sizing{"smallest_tr", {860, 620}, quil::QuilLanguage::tr},
                    Sizing{"default_en", {1220, 780}, quil::QuilLanguage::en},
                    Sizing{"default_tr", {1220, 780}, quil::QuilLanguage::tr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

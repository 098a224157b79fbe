/*
 * Presses the feedback button with a recording URL opener in place of a browser, to check the page
 * it opens. It then checks the button's tooltip, caption, style and size, and finally probes
 * pixels of the gallery scene. split reduces each opened URL to its page and its ordered query
 * items so rows can compare them, with the os value masked. Each row presses both button looks,
 * and both must open the same address.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace quil;
using platform::testing::ScopedEnv;
using platform::testing::ScopedHome;

namespace {

// Takes the place of the browser: keeps every URL in order and reports success.
class RecordingOpener final : public QuilURLOpener {
public:
    std::vector<std::string> opened;
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

using Items = std::vector<std::pair<std::string, std::string>>;

// The page address split into what comes before the query and the query items in order; the
// operating system's description varies by machine, so only its presence is kept.
std::pair<std::string, Items> split(const std::string& url) {
    // With no '?', the query is empty and substr(0, npos) at the return keeps the whole URL as the
    // page.
    const auto q = url.find('?');
    Items items;
    std::string query = q == std::string::npos ? "" : url.substr(q + 1);
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        const auto eq = item.find('=');
        std::string name = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        // An os item becomes "*" when it has a value and stays empty otherwise, so a missing
        // description still fails the comparison.
        items.emplace_back(name, name == "os" ? (value.empty() ? "" : "*") : value);
        // Steps past the '&'; after the last item this passes the end and stops the loop.
        start = end + 1;
    }
    return {url.substr(0, q), items};
}

}  // namespace

TEST(FeedbackButton, PressOpensTheFeedbackPageInBothLooks) {
    // A private home and no base-address variable, so only each row's own base address can change
    // the page.
    ScopedHome home;
    ScopedEnv noBase("NIVARO_FEEDBACK_BASE_URL", std::nullopt);
    // Expected pages: the language picks the path, and Turkish has a path word of its own. The app
    // name goes in lowercase, and a name that leaves nothing drops the app item. An empty version
    // drops the version item, and the build number never appears. A base address's trailing slash
    // is not doubled, and a base that is not a web page is ignored in favour of the default.
    struct Row {
        const char* what;
        QuilLanguage language;
        QuilFeedbackKind kind;
        std::string appName;
        QuilAppVersion version;
        std::optional<std::string> baseURL;
        std::string page;
        Items items;
    } rows[] = {
        {"English", QuilLanguage::en, QuilFeedbackKind::feature, "Hivelo", {"1.4.2", "100"}, std::nullopt,
         "https://nivaro.app/en/feedback",
         {{"type", "feature"}, {"source", "desktop_app"}, {"os", "*"}, {"app", "hivelo"}, {"version", "1.4.2"}}},
        {"Turkish has a page of its own", QuilLanguage::tr, QuilFeedbackKind::feature, "Hivelo", {"1.4.2", "100"},
         std::nullopt, "https://nivaro.app/tr/geri-bildirim",
         {{"type", "feature"}, {"source", "desktop_app"}, {"os", "*"}, {"app", "hivelo"}, {"version", "1.4.2"}}},
        {"another language and kind", QuilLanguage::ptBR, QuilFeedbackKind::newApp, "Hivelo", {"1.4.2", "100"},
         std::nullopt, "https://nivaro.app/pt-BR/feedback",
         {{"type", "new_app"}, {"source", "desktop_app"}, {"os", "*"}, {"app", "hivelo"}, {"version", "1.4.2"}}},
        {"no version", QuilLanguage::en, QuilFeedbackKind::bug, "Hivelo", {"", "100"}, std::nullopt,
         "https://nivaro.app/en/feedback", {{"type", "bug"}, {"source", "desktop_app"}, {"os", "*"}, {"app", "hivelo"}}},
        {"a name with nothing left", QuilLanguage::en, QuilFeedbackKind::general, "!!!", {"2.0.0", "7"}, std::nullopt,
         "https://nivaro.app/en/feedback",
         {{"type", "general"}, {"source", "desktop_app"}, {"os", "*"}, {"version", "2.0.0"}}},
        {"a base address of its own", QuilLanguage::de, QuilFeedbackKind::feature, "Hivelo", {"1.4.2", "100"},
         "https://feedback.example.org/", "https://feedback.example.org/de/feedback",
         {{"type", "feature"}, {"source", "desktop_app"}, {"os", "*"}, {"app", "hivelo"}, {"version", "1.4.2"}}},
        {"an address that is no web page is not used", QuilLanguage::en, QuilFeedbackKind::feature, "Hivelo",
         {"1.4.2", "100"}, "javascript:alert(1)", "https://nivaro.app/en/feedback",
         {{"type", "feature"}, {"source", "desktop_app"}, {"os", "*"}, {"app", "hivelo"}, {"version", "1.4.2"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // One opener per row collects both presses, so its count must be exactly two.
        RecordingOpener opener;
        for (auto style : {QuilFeedbackButtonStyle::compactIcon, QuilFeedbackButtonStyle::labeledPill}) {
            QuilFeedbackButton button(row.appName, row.version, row.kind, row.language, style, row.baseURL, opener);
            button.button()->click();
        }
        ASSERT_EQ(opener.opened.size(), 2u);
        EXPECT_EQ(opener.opened[0], opener.opened[1]) << "both looks open the same page";
        const auto [page, items] = split(opener.opened[0]);
        EXPECT_EQ(page, row.page);
        EXPECT_EQ(items, row.items);
    }
}

TEST(FeedbackButton, TooltipCaptionAndLooks) {
    RecordingOpener opener;
    const QuilAppVersion version{"1.4.2", "100"};
    QuilFeedbackButton compact("Hivelo", version, QuilFeedbackKind::feature, QuilLanguage::en,
                               QuilFeedbackButtonStyle::compactIcon, std::nullopt, opener);
    QuilFeedbackButton pill("Hivelo", version, QuilFeedbackKind::feature, QuilLanguage::tr,
                            QuilFeedbackButtonStyle::labeledPill, std::nullopt, opener);
    // compact is built in English and pill in Turkish, so each look is checked in its own
    // language.
    const QString english = QStringLiteral("Listening to you \u2014 Report a bug or share an idea");
    EXPECT_EQ(compact.button()->toolTip(), english);
    EXPECT_EQ(compact.button()->accessibleName(), english);
    // The compact look has no caption, only the tooltip and accessible name.
    EXPECT_TRUE(compact.button()->text().isEmpty());
    EXPECT_EQ(pill.button()->toolTip(), QStringLiteral("Sizi dinliyoruz \u2014 Hata bildir veya fikir paylaş"));
    EXPECT_EQ(pill.button()->text(), QStringLiteral("Geri Bildirim & Fikir Gönder"));
    // setLanguage relabels the existing button in place.
    pill.setLanguage(QuilLanguage::en);
    EXPECT_EQ(pill.button()->text(), QStringLiteral("Send Feedback & Ideas"));
    // qobject_cast yields null unless the pill's button really is a QuilButton.
    auto* glass = qobject_cast<QuilButton*>(pill.button());
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->buttonStyle(), QuilButtonStyle(QuilGlassButtonStyle{false}));
    EXPECT_EQ(glass->symbolName(), QuilFeedbackButton::kSymbol);

    // The compact capsule keeps its own small size in a wide row.
    QWidget row;
    // addWidget parents the button into row, which deletes it when the test ends.
    auto* layout = new QHBoxLayout(&row);
    auto* inRow = new QuilFeedbackButton("Hivelo", version, QuilFeedbackKind::feature, QuilLanguage::en,
                                         QuilFeedbackButtonStyle::compactIcon, std::nullopt, opener);
    layout->addWidget(inRow);
    row.resize(400, 60);
    gallery::render(row);
    // 10 + 2 × 6.5 = 23 wide and 10 + 2 × 3 = 16 tall, even though the row is 400 pixels wide.
    EXPECT_EQ(inRow->button()->size(), QSize(23, 16)) << "10-point symbol padded 6.5 and 3";
}

TEST(GalleryProbes, FeedbackCapsuleAndPills) {
    // bare is the background alone, so each probe compares a painted pixel with what lies beneath
    // it.
    const QImage scene = gallery::feedbackScene();
    const QImage bare = gallery::ground(gallery::kFeedbackSceneSize);
    const QColor white(255, 255, 255);
    // The capsule's surface beside its symbol, and its border.
    const QPoint surface(gallery::kFeedbackCapsuleOrigin.x() + 4, gallery::kFeedbackCapsuleOrigin.y() + 8);
    // The surface must equal white laid over the background at 10 % opacity, within 3 per channel.
    EXPECT_TRUE(uitest::near(scene.pixelColor(surface), uitest::over(bare.pixelColor(surface), white, 0.10), 3));
    const QPoint symbol(gallery::kFeedbackCapsuleOrigin.x() + 11, gallery::kFeedbackCapsuleOrigin.y() + 7);
    // Where the symbol is drawn, the HSV value must rise by more than 60 over the background.
    EXPECT_GT(scene.pixelColor(symbol).value(), bare.pixelColor(symbol).value() + 60) << "the symbol shows";
    // Pills: glass fill at the leading padding.
    for (QPoint origin : {gallery::kFeedbackPillOrigin, gallery::kFeedbackPillTurkishOrigin}) {
        const QPoint fill(origin.x() + 5, origin.y() + 12);
        EXPECT_TRUE(uitest::near(scene.pixelColor(fill), uitest::over(bare.pixelColor(fill), white, 0.10), 3));
    }
}

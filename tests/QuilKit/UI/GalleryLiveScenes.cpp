// Gallery scenes of the live pieces: the offload banner, the suite strip, the feedback button and
// the language controls.
#include "GalleryScenes.h"

#include "QuilKit/UI/Suite/FakeSuiteEnvironment.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"
#include "QuilKit/UI/Language/QuilLanguagePicker.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

namespace gallery {
namespace {

using namespace quil;

// Builds offscreen images of the live widgets (offload banners, suite quick-action strips,
// feedback buttons, language controls) for the gallery. Each scene makes a fixed-size ground with
// makeGround, creates its widgets as children of that ground at computed rectangles, and hands the
// ground to renderOwned, which renders it and then deletes the whole tree. bannerProgress and
// stripFixture supply the fixed data, and bannerRect and stripRect supply the positions.
// Right-to-left scenes mirror each rectangle across the scene width. The language scenes hold a
// LanguageSandbox for their whole run, so the environment they change is put back once the image
// is taken.
QuilGroundBackground* makeGround(QSize size, Qt::LayoutDirection direction = Qt::LeftToRight) {
    auto* root = new QuilGroundBackground(kPalette);
    root->setLayoutDirection(direction);
    root->setFixedSize(size);
    return root;
}

// Deleting root also deletes every widget parented to it, so no scene has to free its children,
// and no pointer into the tree may be used after this returns.
QImage renderOwned(QWidget* root) {
    QImage image = render(*root);
    delete root;
    return image;
}

// Both callbacks are empty because the gallery never presses the banner's buttons. The banner
// belongs to parent and is freed along with it.
QuilOffloadProgressBanner* makeBanner(BannerCase c, QWidget* parent) {
    const bool compact = c == BannerCase::compact;
    auto* banner = new QuilOffloadProgressBanner(bannerProgress(c), QuilLanguage::en, compact, [] {}, [] {}, parent);
    return banner;
}

// An opener that opens nothing: the gallery never presses.
class NoOpener final : public QuilURLOpener {
public:
    // Returns false for every URL and has no side effect, so a stray press in a scene opens
    // nothing.
    bool open(const std::string&) override { return false; }
};

// A private config home and a German system for the language scenes, whatever the machine says.
class LanguageSandbox {
public:
    // Both old values are read in the initializer list, before the body overwrites them. qgetenv
    // gives a null QByteArray for an unset variable, and restore relies on that.
    LanguageSandbox() : config_(qgetenv("XDG_CONFIG_HOME")), language_(qgetenv("LANGUAGE")) {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
        qputenv("LANGUAGE", "de");
    }
    // The variables are restored in the destructor body. dir_ is destroyed after the body runs, so
    // its directory is removed only once XDG_CONFIG_HOME no longer points at it.
    ~LanguageSandbox() {
        restore("XDG_CONFIG_HOME", config_);
        restore("LANGUAGE", language_);
    }

private:
    // A null value means the variable was unset at construction, so it is removed again rather
    // than set to an empty string.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    // dir_ is declared before the saved values, so it already exists when the constructor body
    // reads its path.
    QTemporaryDir dir_;
    QByteArray config_, language_;
};

// One strip's inputs. std::nullopt for summary or varnok passes that input to the strip as absent.
struct StripFixture {
    QuilSuiteApp currentApp;
    std::optional<QuilVirtualMemorySummary> summary;
    std::optional<VarnokLiveStatus> varnok;
    bool compact;
};

// Handles every StripCase. The trailing value-initialized fixture is reached only for a value
// outside the enum.
StripFixture stripFixture(StripCase c) {
    switch (c) {
        // The Hivelo bar gets a Varnok status with three problem items and no memory summary.
        case StripCase::hiveloStudioBar: {
            VarnokLiveStatus varnok;
            varnok.problematicCount = 3;
            return {QuilSuiteApp::hivelo, std::nullopt, varnok, false};
        }
        // The Varnok bar gets the reverse: a memory summary with two frozen apps and no Varnok
        // status.
        case StripCase::varnokStudioBar: {
            QuilVirtualMemorySummary summary;
            summary.frozenAppCount = 2;
            return {QuilSuiteApp::varnok, summary, std::nullopt, false};
        }
        case StripCase::hiveloCompact: return {QuilSuiteApp::hivelo, std::nullopt, std::nullopt, true};
    }
    return {};
}

}  // namespace

// Every case has four steps. Fields a case leaves unset keep their defaults, so the stopped case
// is neither running nor a completed summary. Compact falls through into running and shares its
// data; it differs only in the compact flag set by the caller. Only that shared case sets a
// Turkish title.
HiveloOffloadLiveProgress bannerProgress(BannerCase c) {
    HiveloOffloadLiveProgress p;
    p.totalSteps = 4;
    switch (c) {
        case BannerCase::running:
        case BannerCase::compact:
            p.isRunning = true;
            p.stepIndex = 2;
            p.fractionCompleted = 0.42;
            p.phaseTitleEN = "Freezing idle apps";
            p.phaseTitleTR = "Pasif uygulamalar donduruluyor";
            p.detailEN = "Safari, Slack and 3 more are frozen; their memory moves to swap next";
            p.allocatedBytes = 512'000'000;
            p.targetBytes = 1'073'741'824;
            p.livePressure = "normal";
            break;
        case BannerCase::runningWarning:
            p.isRunning = true;
            p.stepIndex = 3;
            p.fractionCompleted = 0.67;
            p.phaseTitleEN = "Swap wave";
            p.detailEN = "Pushing 1.2 GB of idle pages to swap";
            p.allocatedBytes = 1'200'000'000;
            p.targetBytes = 2'000'000'000;
            p.livePressure = "warning";
            break;
        case BannerCase::runningCritical:
            p.isRunning = true;
            p.stepIndex = 1;
            p.fractionCompleted = 0.08;
            p.phaseTitleEN = "Measuring RAM";
            p.allocatedBytes = 0;
            p.targetBytes = 3'000'000'000;
            p.livePressure = "critical";
            break;
        case BannerCase::completed:
            p.isCompletedSummary = true;
            p.stepIndex = 4;
            p.fractionCompleted = 1;
            p.phaseTitleEN = "Offload complete";
            p.detailEN = "2.4 GB released, 5 apps thawed";
            p.allocatedBytes = 2'400'000'000;
            p.targetBytes = 2'400'000'000;
            p.livePressure = "critical";
            break;
        case BannerCase::stopped:
            p.stepIndex = 2;
            p.fractionCompleted = 0.3;
            p.phaseTitleEN = "Offload stopped";
            p.detailEN = "Cancelled by the user";
            p.targetBytes = 1'000'000'000;
            p.livePressure = "warning";
            break;
    }
    return p;
}

// Stacks all banner cases top to bottom in kAllBannerCases order, measuring each one with a
// temporary banner's heightForWidth, and stops at c. For example, the first banner starts at y 20;
// if it is 60 high, its bottom is 79 and the next starts at 79 + 1 + 16 = 96. A case missing from
// the list gives an empty rectangle.
QRect bannerRect(BannerCase c) {
    int y = 20;
    for (BannerCase each : kAllBannerCases) {
        QuilOffloadProgressBanner banner(bannerProgress(each), QuilLanguage::en, each == BannerCase::compact, [] {}, [] {});
        const int width = each == BannerCase::compact ? kCompactBannerWidth : kBannerWidth;
        const QRect rect(20, y, width, banner.heightForWidth(width));
        if (each == c) return rect;
        y = rect.bottom() + 1 + 16;
    }
    return {};
}

QImage bannersScene(Qt::LayoutDirection direction) {
    auto* root = makeGround(kBannerSceneSize, direction);
    for (BannerCase c : kAllBannerCases) {
        QRect r = bannerRect(c);
        // Mirrors the rectangle so its right margin equals its former left margin. With scene
        // width W and a rectangle at left 20 and width w, right() is 19 + w, so the new left is W
        // − 20 − w.
        if (direction == Qt::RightToLeft) r.moveLeft(kBannerSceneSize.width() - r.right() - 1);
        makeBanner(c, root)->setGeometry(r);
    }
    return renderOwned(root);
}

QRect stripRect(StripCase c) {
    switch (c) {
        case StripCase::hiveloStudioBar: return {0, 20, kStripSceneSize.width(), 0};
        case StripCase::varnokStudioBar: return {0, 80, kStripSceneSize.width(), 0};
        case StripCase::hiveloCompact: return {20, 150, 420, 0};
    }
    return {};
}

QImage stripsScene(Qt::LayoutDirection direction) {
    // The fake environment reports Hivelo, Varnok and Telmar as installed, so the strips'
    // availability comes from this fixed set and not from the machine.
    QuilSuiteCommandBus bus(std::filesystem::path("/nonexistent/gallery"));
    uitest::FakeSuiteEnvironment env(bus);
    env.installed = {QuilSuiteApp::hivelo, QuilSuiteApp::varnok, QuilSuiteApp::telmar};
    auto* root = makeGround(kStripSceneSize, direction);
    for (StripCase c : {StripCase::hiveloStudioBar, StripCase::varnokStudioBar, StripCase::hiveloCompact}) {
        const StripFixture f = stripFixture(c);
        auto* strip = new QuilSuiteQuickActionsStrip(f.currentApp, f.summary, f.varnok, QuilLanguage::en, f.compact,
                                                     nullptr, env, root);
        // Availability is refreshed before the size hint is read below, so the measured height is
        // taken after the strip has read env.
        strip->refreshAvailability();
        QRect r = stripRect(c);
        // stripRect gives only position and width; the height comes from the strip's own size
        // hint.
        r.setHeight(strip->sizeHint().height());
        if (direction == Qt::RightToLeft) r.moveLeft(kStripSceneSize.width() - r.right() - 1);
        strip->setGeometry(r);
    }
    return renderOwned(root);
}

QImage feedbackScene() {
    // Static, so it outlives every button given a reference to it.
    static NoOpener opener;
    auto* root = makeGround(kFeedbackSceneSize);
    const QuilAppVersion version{"1.4.2", "100"};
    // Places one button at origin at its preferred size, sharing the version, the kind and the
    // opener.
    auto place = [&](QuilFeedbackButtonStyle style, QuilLanguage language, QPoint origin) {
        auto* button = new QuilFeedbackButton("Hivelo", version, QuilFeedbackKind::feature, language, style, std::nullopt,
                                              opener, root);
        button->setGeometry(QRect(origin, button->sizeHint()));
    };
    place(QuilFeedbackButtonStyle::compactIcon, QuilLanguage::en, kFeedbackCapsuleOrigin);
    place(QuilFeedbackButtonStyle::labeledPill, QuilLanguage::en, kFeedbackPillOrigin);
    place(QuilFeedbackButtonStyle::labeledPill, QuilLanguage::tr, kFeedbackPillTurkishOrigin);
    return renderOwned(root);
}

// A popup menu is not drawn as part of its button's widget tree, so the menu is measured and
// painted by hand. A first button outside the scene is used to populate its menu and read both
// sizes; the scene is then sized to fit the pill plus the menu 4 px below it, with 20 px spare
// right and below. A second button is placed in the scene. For example, with the pill origin at
// (20, 20), a 100×28 pill and a 160×200 menu, the menu sits at (20, 52) and the scene is 200×272.
QImage languageMenuScene() {
    LanguageSandbox sandbox;
    language::setCurrent(QuilLanguage::en);
    QuilLanguageMenuButton button(QuilLanguage::en, [](QuilLanguage) {});
    const QSize pill = button.sizeHint();
    QMenu* menu = button.menu();
    // The menu is filled before polishing and sizeHint, so the measured size includes its items.
    button.populateMenu();
    menu->ensurePolished();
    const QSize menuSize = menu->sizeHint();
    menu->resize(menuSize);
    const QPoint menuOrigin(kLanguagePillOrigin.x(), kLanguagePillOrigin.y() + pill.height() + 4);
    const QSize size(std::max(kLanguagePillOrigin.x() + pill.width(), menuOrigin.x() + menuSize.width()) + 20,
                     menuOrigin.y() + menuSize.height() + 20);
    auto* root = makeGround(size);
    auto* shown = new QuilLanguageMenuButton(QuilLanguage::en, [](QuilLanguage) {}, root);
    shown->setGeometry(QRect(kLanguagePillOrigin, pill));
    QImage image = renderOwned(root);
    // Painted over the rendered image after the ground is deleted. The menu belongs to the stack
    // button, which lives until this function returns.
    menu->render(&image, menuOrigin);
    return image;
}

QImage languageControlsScene() {
    LanguageSandbox sandbox;
    // With the sandbox's LANGUAGE set to "de", following the system here renders these controls
    // against a German system on any machine.
    language::setFollowSystem();
    auto* root = makeGround(kLanguageControlsSceneSize);
    int x = 20;
    // Lays the six pills left to right, each 10 px after the previous pill's preferred width.
    for (QuilLanguage language : {QuilLanguage::en, QuilLanguage::tr, QuilLanguage::ptBR, QuilLanguage::ptPT,
                                  QuilLanguage::zhHans, QuilLanguage::zhHant}) {
        auto* pill = new QuilLanguageMenuButton(language, [](QuilLanguage) {}, root);
        pill->setGeometry(QRect(QPoint(x, 16), pill->sizeHint()));
        x += pill->sizeHint().width() + 10;
    }
    // The picker built with true gets a fixed 260 px width; the one built with false keeps its
    // size hint.
    auto* titled = new QuilLanguagePicker(std::nullopt, QuilLanguage::en, true, [](QuilLanguage) {}, root);
    titled->setGeometry(QRect(QPoint(20, 56), QSize(260, titled->sizeHint().height())));
    auto* bare = new QuilLanguagePicker(std::nullopt, QuilLanguage::tr, false, [](QuilLanguage) {}, root);
    bare->setGeometry(QRect(QPoint(300, 56), bare->sizeHint()));
    return renderOwned(root);
}

}  // namespace gallery

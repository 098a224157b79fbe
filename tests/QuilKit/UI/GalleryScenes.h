#pragma once
// The gallery's scenes: each interface component drawn with fixture data at fixed places, so the
// gallery program can write them out for review and the tests can probe chosen pixels.
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace gallery {

inline constexpr quil::QuilProductPalette kPalette = quil::QuilProductPalette::deepViolet;

// Renders a widget tree (shown offscreen, events processed) at a device pixel ratio.
QImage render(QWidget& widget, double devicePixelRatio = 1);
// The bare ground of a size, to compare probes with.
QImage ground(QSize size, Qt::LayoutDirection direction = Qt::LeftToRight, double devicePixelRatio = 1);

inline constexpr QSize kGroundSize{480, 300};
QImage groundScene(Qt::LayoutDirection direction);

inline constexpr QSize kCardSceneSize{360, 170};
inline constexpr QRect kCardRect{20, 20, 320, 120};
inline constexpr double kCardPadding = 16;
inline constexpr double kCardRadius = 14;
QImage glassCardScene();

// Buttons, each at its own origin, in this order.
enum class ButtonCase { primary, primaryPressed, glass, glassPressed, glassActive, glassActivePressed,
                        glassTruncated, primaryTruncated };
inline constexpr QSize kButtonSceneSize{400, 170};
QPoint buttonOrigin(ButtonCase c);
// Truncated buttons are squeezed to this width.
inline constexpr int kTruncatedWidth = 96;
QImage buttonsScene();

inline constexpr QSize kToastSceneSize{420, 170};
inline constexpr QPoint kSuccessToastOrigin{10, 0};
inline constexpr QPoint kErrorToastOrigin{10, 80};
QImage toastsScene();

inline constexpr QSize kInputSceneSize{360, 110};
inline constexpr QRect kFilledFieldRect{20, 16, 320, 32};
inline constexpr QRect kEmptyFieldRect{20, 62, 320, 32};
QImage inputFieldScene();

// Hivelo's emblem view of 22 points at twice the pixel density.
inline constexpr QSize kEmblemSceneSize{40, 40};
inline constexpr QPoint kEmblemOrigin{9, 9};
inline constexpr double kEmblemPoints = 22;
QImage hiveloEmblemScene();

// The named emblems in this order, then the suite mark, in tiles of `side` points.
std::vector<quil::QuilAppIdentity> namedEmblems();
QRect namedTile(int index, int side);
QSize namedSceneSize(int side);
QImage namedEmblemsScene(int side);

// Every emblem with its raw value, for review only.
QImage allEmblemsScene();

// The chips' host is as tall as the flow needs at this width.
inline constexpr QSize kFlowSceneSize{300, 180};
inline constexpr QPoint kFlowOrigin{16, 16};
inline constexpr int kFlowWidth = 268;
inline constexpr double kFlowSpacing = 8;
inline constexpr double kFlowLineSpacing = 6;
QStringList flowChips();
QImage flowScene();

// Offload progress banners, stacked in this order; each as tall as it asks for at its width.
enum class BannerCase { running, runningWarning, runningCritical, completed, stopped, compact };
inline constexpr BannerCase kAllBannerCases[] = {BannerCase::running,   BannerCase::runningWarning,
                                                 BannerCase::runningCritical, BannerCase::completed,
                                                 BannerCase::stopped,   BannerCase::compact};
inline constexpr QSize kBannerSceneSize{600, 830};
inline constexpr int kBannerWidth = 560;
inline constexpr int kCompactBannerWidth = 360;
quil::HiveloOffloadLiveProgress bannerProgress(BannerCase c);
QRect bannerRect(BannerCase c);
QImage bannersScene(Qt::LayoutDirection direction = Qt::LeftToRight);

// Suite quick-actions strips, with Hivelo, Varnok and Telmar all installed: the studio bar of
// Hivelo (Varnok reports 3 problems), the studio bar of Varnok (Hivelo holds 2 apps frozen), and
// Hivelo's compact strip.
enum class StripCase { hiveloStudioBar, varnokStudioBar, hiveloCompact };
inline constexpr QSize kStripSceneSize{820, 200};
QRect stripRect(StripCase c);
QImage stripsScene(Qt::LayoutDirection direction = Qt::LeftToRight);

// Feedback buttons: the compact capsule, the labelled pill, and the pill in Turkish.
inline constexpr QSize kFeedbackSceneSize{420, 60};
inline constexpr QPoint kFeedbackCapsuleOrigin{20, 20};
inline constexpr QPoint kFeedbackPillOrigin{60, 16};
inline constexpr QPoint kFeedbackPillTurkishOrigin{230, 16};
QImage feedbackScene();

// The language pill (English, the preference "de") with its menu open below it.
inline constexpr QPoint kLanguagePillOrigin{20, 16};
QImage languageMenuScene();
// Language pills of a few codes in a row, and the picker with and without its title.
inline constexpr QSize kLanguageControlsSceneSize{560, 120};
QImage languageControlsScene();

// A studio-style window: frameless, on the ground, with its window buttons and a header row (the
// brand mark, the language pill and the compact feedback button) that starts right of them, over
// one glass card. The window is named "studio"; the caller owns it.
inline constexpr QSize kStudioSize{760, 320};
QWidget* buildStudioWindow();
// The window drawn offscreen while active.
QImage studioChromeScene();

// The 316 × 142 panel centred on a screen whose available area is kPanelScreen: the guides mark
// the area's middle.
inline constexpr QSize kPanelSize{316, 142};
inline constexpr QRect kPanelScreen{0, 0, 720, 450};
QWidget* buildPanelContent();
QImage floatingPanelScene();

// The Version & Logs sheet with the release log of tests/fixtures/version-sheet and a log of one
// entry per level; the view is as tall as it asks to be at kVersionSheetWidth.
inline constexpr int kVersionSheetWidth = 720;
QImage versionSheetScene();
// Version badges: with and without the build, and the badge button followed by its feedback button.
inline constexpr QSize kBadgeSceneSize{320, 50};
inline constexpr QPoint kBadgeWithBuildOrigin{16, 16};
inline constexpr QPoint kBadgeOrigin{130, 16};
inline constexpr QPoint kBadgeButtonOrigin{200, 16};
QImage versionBadgesScene();

struct Scene {
    std::string name;
    QImage image;
};
std::vector<Scene> allScenes();

}  // namespace gallery

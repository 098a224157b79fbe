#pragma once
// Gallery scenes of the virtual-memory badges and the feedback form, with the fixtures the tests
// probe them with; and the Version & Logs sheet in Turkish.
#include "GalleryScenes.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Suite/QuilVirtualMemorySummary.h"

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

namespace quil {
class QuilFeedbackSheet;
}

namespace gallery {

// Header pills, one per row, in this order.
enum class PillCase { idle, idleWarning, swapFree, swapInUse, poolNormal, poolWarning, poolCritical, everything, turkish };
inline constexpr PillCase kAllPillCases[] = {PillCase::idle,       PillCase::idleWarning, PillCase::swapFree,
                                             PillCase::swapInUse,  PillCase::poolNormal,  PillCase::poolWarning,
                                             PillCase::poolCritical, PillCase::everything, PillCase::turkish};
quil::QuilVirtualMemorySummary pillSummary(PillCase c);
inline constexpr int kPillRowHeight = 30;
inline constexpr QSize kPillSceneSize{640, 20 + 9 * kPillRowHeight + 10};
QPoint pillOrigin(PillCase c);
QImage headerPillsScene();

// A Hivelo with two pools, a virtual disk, swap in use and three apps frozen, seen from Varnok
// with Hivelo installed; and, below it, a machine with nothing in use and Hivelo out of reach.
quil::QuilVirtualMemorySummary busySummary();
quil::QuilVirtualMemorySummary idleSummary();
inline constexpr int kWideCardWidth = 900;
inline constexpr int kNarrowCardWidth = 380;
QImage gaugeCardScene(int width);

// The feedback form with a bug report typed in, three screenshots, an error banner; the same
// while sending; the receipt; and the form in Arabic.
inline constexpr QSize kFeedbackSheetSize{640, 1000};
QImage feedbackFormScene();
QImage feedbackSendingScene();
QImage feedbackReceiptScene();
QImage feedbackFormArabicScene();
// Three small images as PNG bytes, in distinct colours.
std::vector<std::string> screenshotFixtures();

// The Version & Logs sheet of versionSheetScene() in another language and width (drawn in
// GalleryChromeScenes.cpp): the log card's title takes a second line rather than being cut, and
// at the studio's narrowest sheet its controls go below it.
QImage versionSheetScene(quil::QuilLanguage language, int width);

std::vector<Scene> memoryAndFeedbackScenes();

}  // namespace gallery

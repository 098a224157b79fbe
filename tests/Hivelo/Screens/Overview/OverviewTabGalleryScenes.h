#pragma once
// The overview tab's gallery scenes: the advice, alert and workload cards, the forensics, local-AI
// fit and snapshot diff cards in their states, and the whole tab wide and narrow, in English and
// Turkish; with the fixtures the tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// Five alerts, newest first ("alert-1" ... "alert-5").
std::vector<hivelo::MemoryAlertEvent> fixtureAlerts();
// One insight of each action kind.
std::vector<hivelo::HeavyWorkloadInsight> fixtureWorkloads();
// The five standard tiers: two fit now, one after preparation, one needs a raised limit, one more
// RAM; a GPU, no limit command.
hivelo::UnifiedMemoryFitReport fixtureFitReport();
// Eight minutes after the baseline, with growers (one new), shrinkers (one closed) and 10 growers.
hivelo::MemoryDiffReport fixtureDiffReport();
// Three page-in culprits with the long names of real applications ("Visual Studio Code", "Google
// Chrome", "LibreOffice Writer"), fastest first.
std::vector<hivelo::AppMemoryGroup> longNameCulprits();
// The overview fixtures on top of fillFixture: advice with an action, alerts, workloads, a GPU,
// page-in culprits, the fit report and a diff report.
void fillOverviewFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

// The studio window at `size` on the overview tab with the long-name culprits, scrolled to the
// forensics card.
QImage studioAtForensics(quil::QuilLanguage language, QSize size);

std::vector<Scene> overviewTabScenes();

}  // namespace screensgallery

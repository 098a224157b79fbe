#pragma once
// The Active Swap Offload tab's and the budget rules card's gallery scenes, in English and
// Turkish, with the fixtures the tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// A 32 GiB machine: waves up to 24 GiB, chips of 1, 2, 4, 8 and 16 GiB, defaults 1, 4 and 8 GiB.
hivelo::DynamicLimitsProfile fixtureOffloadLimits();
// `count` runs, newest first ("run-1" ...): the newest stopped at the pressure guard with two
// frozen apps; every third gave back less free memory than it found.
std::vector<hivelo::OffloadResult> fixtureOffloadHistory(std::size_t count);
// Three regular applications (largest first) and one background service.
std::vector<hivelo::AppMemoryGroup> fixtureBudgetGroups();
// The overview's fixture plus the limits, the hardware and an 8 GiB balanced budget; no runs.
void fillOffloadFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);
// The overview's fixture plus the groups and three rules ("rule-1" over its limit, "rule-3" off).
void fillBudgetFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

std::vector<Scene> offloadBudgetScenes();

}  // namespace screensgallery

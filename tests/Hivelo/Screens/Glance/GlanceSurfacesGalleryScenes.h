#pragma once
// The floating HUD's and the tray popover's gallery scenes, in English and Turkish: the HUD at
// normal and warning pressure, with sibling badges, with an offload running and done; the popover
// with every section, and while an offload runs before the first process scan. With the fixtures
// the tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// An application group of `processes` processes (pids from `firstPID`), its footprint and resident
// size in bytes; a regular desktop application unless said otherwise.
hivelo::AppMemoryGroup fixtureGroup(const std::string& id, const std::string& name, std::int64_t footprint,
                                    std::int64_t resident, int processes, std::int32_t firstPID,
                                    bool regularApp = true);
// Seven groups, largest first: a frontmost browser, a frozen chat application that may not be
// frozen, a background daemon larger than the rest, and four more regular applications.
std::vector<hivelo::AppMemoryGroup> fixtureGroups();
// Five frozen processes of two applications.
std::vector<hivelo::FrozenProcessRecord> fixtureFrozenRecords();
// A running wave at step 2 of 4, 42 % done; `done` gives the finished summary instead.
quil::HiveloOffloadLiveProgress fixtureOffloadProgress(bool done);
// The glance fixtures on top of fillFixture: groups, frozen records and idle browser tabs.
void fillGlanceFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

std::vector<Scene> glanceSurfaceScenes();

}  // namespace screensgallery

#pragma once
// The App Freezer's gallery scenes: the tab wide (with the RSS column) and narrow (without), rows
// with every badge and an expanded process list, a list that scrolls in the studio window at the
// default width and the smallest height, the empty state, and the app memory inspector
// with its tiles, curve, presets and process tree and in its empty state; with the fixtures the
// tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// A process line of a group.
hivelo::ProcessMemoryRow fixtureProcess(std::int32_t pid, const std::string& name, std::int64_t footprint,
                                        bool stopped = false);
// Six groups, largest first, that between them show every badge and action: a browser with
// renderer tabs (expandable), a frozen editor, the frontmost terminal, a protected daemon, a
// leaking and thrashing chat app and a small player without bundle identifier.
std::vector<hivelo::AppMemoryGroup> fixtureFreezerGroups();
// The groups, a leak trend and a growth trend, one over-budget group, two renderer tabs, a
// frozen record, the sort by memory with every application listed, and the browser expanded
// nowhere (the tab's filter holds that).
void fillFreezerFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

// Two applications with long real names and identifiers, one busy, both far below their peak.
void addLongNamedGroups(screenstest::FakeStudioScreenModel& model);
// The whole studio window on `model` at `size`, its suite scripted.
QImage studioWindowScene(screenstest::FakeStudioScreenModel& model, QSize size);

std::vector<Scene> appFreezerScenes();

}  // namespace screensgallery

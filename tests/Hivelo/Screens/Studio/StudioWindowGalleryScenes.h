#pragma once
// The whole studio window in the gallery: each of the five tabs at 1220 × 780 and 900 points
// wide, in English and Turkish, and with the offload banner, a toast and each sheet open; the
// smallest window (860 × 620), also with the suite strip paged to its end, and with the offload
// banner over a full sidebar, at its top and scrolled to its end, and the same at 1220 wide; and
// the offload tab before its first run and scrolled to the end of twelve runs, at the default and
// the smallest size.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// Every tab's fixtures at once, with alerts, both siblings' status and a full swap volume.
void fillStudioFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

// The fixture above with the most a sidebar holds beside the offload banner: two frozen
// applications that freed memory, a footprint, suspected leaks, a long chip name and both
// siblings installed.
void fillCrowdedSidebarFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

std::vector<Scene> studioWindowScenes();

}  // namespace screensgallery

#pragma once
// The studio window's sidebar drawn on the ground at both of its widths (232 and 196 points) and
// the window's full height, in English and Turkish: with frozen applications, disks, leaks and
// both siblings live and installed, and with none of them. With the fixture the tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// fillFixture, plus on a Linux machine profile: with `busy`, two frozen applications (five
// processes) that freed 1.5 GB, two pools, two sparse disks (one mounted), a RAM disk, a
// footprint of 182 MB, two suspected leaks and the Disk Lab tab selected; with `siblings`, both
// siblings installed, each with a live status.
void fillSidebarFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language, bool busy,
                        bool siblings);

// The sidebar alone, `width` by the window's 720 points, on the ground.
QImage renderSidebar(screenstest::FakeStudioScreenModel& model, int width);

std::vector<Scene> studioSidebarScenes();

}  // namespace screensgallery

#pragma once
// The Rules & Settings tab with fixture data for the gallery: wide (the settings grid in two
// columns) and narrow (stacked), in English and Turkish.
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

std::vector<Scene> settingsScenes();

}  // namespace screensgallery

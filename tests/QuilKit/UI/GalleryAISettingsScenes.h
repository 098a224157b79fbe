#pragma once
// Gallery scenes of the AI settings card's sections over the built-in catalogue (nothing is
// downloaded): the quick picks with a selected tile and the advanced section open, in English
// and Turkish.
#include "GalleryScenes.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <vector>

namespace gallery {

QImage aiQuickPicksScene(quil::QuilLanguage language);
QImage aiAdvancedSettingsScene(quil::QuilLanguage language);

std::vector<Scene> aiSettingsScenes();

}  // namespace gallery

#pragma once
// Gallery scenes of the AI settings card over the built-in catalogue and a scripted credits
// account (nothing is downloaded): the whole card collapsed, the model browser open, the own-key
// section with a saved key, the quick picks with a selected tile and the advanced section open,
// in English and Turkish.
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <vector>

namespace gallery {

QImage aiSettingsCardScene(quil::QuilLanguage language);
QImage aiModelBrowserScene(quil::QuilLanguage language);
QImage aiOwnKeyScene(quil::QuilLanguage language);
QImage aiQuickPicksScene(quil::QuilLanguage language);
QImage aiAdvancedSettingsScene(quil::QuilLanguage language);

std::vector<Scene> aiSettingsScenes();

}  // namespace gallery

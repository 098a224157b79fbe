#pragma once
// Gallery scenes of the credits views against a fake credits account: the wallet signed in and
// signed out, and the header pill in its states, in English and Turkish.
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/Foundation/QuilLanguage.h"

#include <vector>

namespace gallery {

// Signed in: balance card, spending summary with bars and a warning, the caps editor open,
// the flow buttons and an error banner.
QImage creditsWalletSignedInScene(quil::QuilLanguage language);
// Signed out, with a device sign-in waiting for approval and its code.
QImage creditsWalletLongEmailScene(quil::QuilLanguage language);
QImage creditsWalletSignedOutScene(quil::QuilLanguage language);
// Pills, healthy, warning and critical, one row per language (English, Turkish), and a signed-out
// pill at the end of each row.
QImage creditsPillsScene();

std::vector<Scene> creditsScenes();

}  // namespace gallery

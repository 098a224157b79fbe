// Renders every interface component with fixture data to PNG files for review, the AI and credits
// views among them.
//   quilkit_ui_gallery <output folder>
#include "QuilKit/AIViews/GalleryAISettingsScenes.h"
#include "QuilKit/AIViews/GalleryCreditsScenes.h"
#include "QuilKit/UI/GalleryScenes.h"
#include "support/GalleryMain.h"

int main(int argc, char** argv) {
    return testsupport::runGallery(argc, argv, [] {
        auto scenes = gallery::allScenes();
        for (auto& scene : gallery::creditsScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : gallery::aiSettingsScenes()) scenes.push_back(std::move(scene));
        return scenes;
    });
}

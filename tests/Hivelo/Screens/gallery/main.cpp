// Renders the application's screens with fixture data to PNG files for review.
//   hivelo_screens_gallery <output folder>
#include "../AppFreezerGalleryScenes.h"
#include "../DiskLabGalleryScenes.h"
#include "../DiskLabCardsGalleryScenes.h"
#include "../OffloadBudgetGalleryScenes.h"
#include "../GlanceSurfacesGalleryScenes.h"
#include "../ScreensGalleryScenes.h"
#include "../StudioSidebarGalleryScenes.h"
#include "../StudioWindowGalleryScenes.h"
#include "../SettingsGalleryScenes.h"
#include "support/GalleryMain.h"

int main(int argc, char** argv) {
    return testsupport::runGallery(argc, argv, [] {
        auto scenes = screensgallery::allScenes();
        for (auto& scene : screensgallery::appFreezerScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::offloadBudgetScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::glanceSurfaceScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::studioSidebarScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::diskLabScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::studioWindowScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::diskLabCardScenes()) scenes.push_back(std::move(scene));
        for (auto& scene : screensgallery::settingsScenes()) scenes.push_back(std::move(scene));
        return scenes;
    });
}

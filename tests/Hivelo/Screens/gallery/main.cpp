// Renders the application's screens with fixture data to PNG files for review.
//   hivelo_screens_gallery <output folder>
#include "Hivelo/Screens/Freezer/AppFreezerGalleryScenes.h"
#include "Hivelo/Screens/DiskLab/DiskLabGalleryScenes.h"
#include "Hivelo/Screens/DiskLab/DiskLabCardsGalleryScenes.h"
#include "Hivelo/Screens/Offload/OffloadBudgetGalleryScenes.h"
#include "Hivelo/Screens/Glance/GlanceSurfacesGalleryScenes.h"
#include "../ScreensGalleryScenes.h"
#include "Hivelo/Screens/Studio/StudioSidebarGalleryScenes.h"
#include "Hivelo/Screens/Studio/StudioWindowGalleryScenes.h"
#include "Hivelo/Screens/Settings/SettingsGalleryScenes.h"
#include "support/GalleryMain.h"

// Hands the gallery runner a function that gathers every scene group into one vector, starting
// from allScenes and appending each group after it; the vector keeps the order of these appends.
int main(int argc, char** argv) {
    return testsupport::runGallery(argc, argv, [] {
        auto scenes = screensgallery::allScenes();
        // Each scene is moved rather than copied, so its rendered image is not duplicated while
        // the groups are joined.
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

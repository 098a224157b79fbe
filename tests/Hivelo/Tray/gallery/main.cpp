// Renders the tray item's pictures with fixture data to PNG files for review.
//   hivelo_tray_gallery <output folder>
#include "../TrayGalleryScenes.h"
#include "support/GalleryMain.h"

int main(int argc, char** argv) {
    return testsupport::runGallery(argc, argv, [] {
        auto scenes = traygallery::pictureScenes();
        for (auto& scene : traygallery::squareSlotScenes()) scenes.push_back(std::move(scene));
        return scenes;
    });
}

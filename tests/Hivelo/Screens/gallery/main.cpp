// Renders the application's screens with fixture data to PNG files for review.
//   hivelo_screens_gallery <output folder>
#include "../ScreensGalleryScenes.h"
#include "support/GalleryMain.h"

int main(int argc, char** argv) {
    return testsupport::runGallery(argc, argv, [] { return screensgallery::allScenes(); });
}

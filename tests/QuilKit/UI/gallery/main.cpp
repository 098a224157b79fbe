// Renders every interface component with fixture data to PNG files for review.
//   quilkit_ui_gallery <output folder>
#include "../GalleryScenes.h"
#include "support/GalleryMain.h"

int main(int argc, char** argv) { return testsupport::runGallery(argc, argv, [] { return gallery::allScenes(); }); }

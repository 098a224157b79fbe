#pragma once
// Gallery scenes of the tray item's pictures.
#include <QImage>

#include <string>
#include <vector>

namespace traygallery {

struct Scene {
    std::string name;
    QImage image;
};

// The four tray styles for a few samples, on a dark and a light panel, with pressure colours on
// and off, drawn three times as large as the panel shows them.
std::vector<Scene> pictureScenes();

// The four tray styles as a host with square slots shows them, at 22 and 24 pixels: each slot at
// its true size beside the same pixels four times as large, with the tooltip under each sample.
std::vector<Scene> squareSlotScenes();

}  // namespace traygallery

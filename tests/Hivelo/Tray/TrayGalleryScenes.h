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

}  // namespace traygallery

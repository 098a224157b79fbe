#pragma once
// What a user can make out of a tray item's pixels: the bands of rows that carry ink (a line of
// text, a gauge, the chip) and how far each reaches. Ink is whatever
// stands out from the panel by more than a third of full contrast, so the soft edge that
// antialiasing adds to a shape does not count as shape.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <vector>

namespace traytest {

struct InkBand {
    int top = 0;
    int height = 0;
    int left = 0;
    int right = 0;  // inclusive

    int width() const { return right - left + 1; }
    // As high as digits that can be read at a glance, and as wide as a figure of two of them.
    bool isReadableLine() const { return height >= 8 && width() >= 10; }
};

struct InkReading {
    std::vector<InkBand> bands;
    bool touchesLeftOrRightEdge = false;

    int readableLines() const {
        return int(std::count_if(bands.begin(), bands.end(), [](const InkBand& b) { return b.isReadableLine(); }));
    }
    int tallest() const {
        int h = 0;
        for (const auto& b : bands) h = std::max(h, b.height);
        return h;
    }
};

inline std::ostream& operator<<(std::ostream& out, const InkReading& reading) {
    out << "bands:";
    for (const auto& b : reading.bands)
        out << " [top " << b.top << " h " << b.height << " x " << b.left << ".." << b.right << "]";
    return out << (reading.touchesLeftOrRightEdge ? " (touches an edge)" : "");
}

// The colour most pixels have: the panel around the marks.
inline QColor panelColourOf(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
                      ->first);
}

// `image` as shown, opaque, over its panel.
inline InkReading readInk(const QImage& image) {
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    const QColor panel = panelColourOf(opaque);
    auto inked = [&](int x, int y) {
        const QColor c = opaque.pixelColor(x, y);
        const int d = std::max({std::abs(c.red() - panel.red()), std::abs(c.green() - panel.green()),
                                std::abs(c.blue() - panel.blue())});
        return d > 85;
    };
    InkReading reading;
    const int w = opaque.width(), h = opaque.height();
    for (int y = 0; y < h; ++y) {
        if (inked(0, y) || inked(w - 1, y)) reading.touchesLeftOrRightEdge = true;
    }
    int y = 0;
    while (y < h) {
        auto rowInked = [&](int row) {
            for (int x = 0; x < w; ++x)
                if (inked(x, row)) return true;
            return false;
        };
        if (!rowInked(y)) {
            ++y;
            continue;
        }
        InkBand band;
        band.top = y;
        while (y < h && rowInked(y)) ++y;
        band.height = y - band.top;
        band.left = w;
        band.right = -1;
        for (int x = 0; x < w; ++x) {
            for (int r = band.top; r < band.top + band.height; ++r) {
                if (!inked(x, r)) continue;
                band.left = std::min(band.left, x);
                band.right = std::max(band.right, x);
                break;
            }
        }
        reading.bands.push_back(band);
    }
    return reading;
}

}  // namespace traytest

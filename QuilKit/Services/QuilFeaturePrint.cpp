#include "QuilKit/Services/QuilFeaturePrint.h"

#include <algorithm>
#include <cmath>

namespace quil {

namespace {

constexpr double kColourWeight = 0.35;

// The mean of each cell of a side × side grid laid over the image (every source pixel counts
// for the cell its centre falls in; a cell with no centre takes the nearest pixel).
std::vector<double> cellMeans(const platform::RGBABitmap& image, int side, int channel) {
    std::vector<double> sum(static_cast<std::size_t>(side) * side, 0), count(sum.size(), 0);
    for (int y = 0; y < image.height; ++y) {
        int cy = std::min(side - 1, static_cast<int>((y + 0.5) * side / image.height));
        for (int x = 0; x < image.width; ++x) {
            int cx = std::min(side - 1, static_cast<int>((x + 0.5) * side / image.width));
            const std::uint8_t* p = image.pixel(x, y);
            double alpha = p[3] / 255.0;
            double value = channel < 0 ? 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] : p[channel];
            // Transparent parts read as white paper.
            sum[cy * side + cx] += value * alpha + 255.0 * (1 - alpha);
            count[cy * side + cx] += 1;
        }
    }
    for (int cy = 0; cy < side; ++cy)
        for (int cx = 0; cx < side; ++cx) {
            std::size_t i = static_cast<std::size_t>(cy) * side + cx;
            if (count[i] > 0) {
                sum[i] /= count[i];
            } else {
                int x = std::min(image.width - 1, static_cast<int>((cx + 0.5) * image.width / side));
                int y = std::min(image.height - 1, static_cast<int>((cy + 0.5) * image.height / side));
                const std::uint8_t* p = image.pixel(x, y);
                double alpha = p[3] / 255.0;
                double value = channel < 0 ? 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] : p[channel];
                sum[i] = value * alpha + 255.0 * (1 - alpha);
            }
        }
    return sum;
}

void normalise(std::vector<float>& v, std::size_t begin, std::size_t end) {
    double norm = 0;
    for (std::size_t i = begin; i < end; ++i) norm += static_cast<double>(v[i]) * v[i];
    norm = std::sqrt(norm);
    if (norm < 1e-9) return;  // a flat image keeps a zero layout part
    for (std::size_t i = begin; i < end; ++i) v[i] = static_cast<float>(v[i] / norm);
}

}  // namespace

std::optional<QuilFeaturePrint> QuilFeaturePrint::compute(const platform::RGBABitmap& image) {
    if (!image.isValid()) return std::nullopt;
    std::vector<float> elements(kElementCount, 0.0f);

    // Layout: the grey thumbnail less its mean, scaled to unit length, so brightness and
    // contrast changes move it little.
    const int cells = kThumbnailSide * kThumbnailSide;
    auto grey = cellMeans(image, kThumbnailSide, -1);
    double mean = 0;
    for (double g : grey) mean += g;
    mean /= cells;
    for (int i = 0; i < cells; ++i) elements[i] = static_cast<float>(grey[i] - mean);
    normalise(elements, 0, cells);

    // Colours: per channel, the share of pixels in each bin; their square roots make a unit
    // vector whose distances are Hellinger distances.
    std::vector<double> bins(3 * kHistogramBins, 0);
    const double total = static_cast<double>(image.width) * image.height;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        double alpha = image.pixels[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            double value = image.pixels[i + c] * alpha + 255.0 * (1 - alpha);
            // Shared between the two nearest bins, so a small change of brightness moves the
            // histogram a little instead of tipping pixels from one bin into the next.
            double position = std::clamp(value * kHistogramBins / 256.0 - 0.5, 0.0, kHistogramBins - 1.0);
            int lower = std::min(kHistogramBins - 2, static_cast<int>(position));
            double upperShare = position - lower;
            bins[c * kHistogramBins + lower] += 1 - upperShare;
            bins[c * kHistogramBins + lower + 1] += upperShare;
        }
    }
    // Colours weigh less than layout: many different pictures share a palette, and a change
    // of brightness moves every colour.
    for (int i = 0; i < 3 * kHistogramBins; ++i)
        elements[cells + i] = static_cast<float>(kColourWeight * std::sqrt(bins[i] / total / 3));
    return QuilFeaturePrint(std::move(elements));
}

float QuilFeaturePrint::distance(const QuilFeaturePrint& other) const {
    double sum = 0;
    std::size_t n = std::min(elements_.size(), other.elements_.size());
    for (std::size_t i = 0; i < n; ++i) {
        double d = static_cast<double>(elements_[i]) - other.elements_[i];
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

}  // namespace quil

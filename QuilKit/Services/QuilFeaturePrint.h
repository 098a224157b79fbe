#pragma once
// A compact description of what an image looks like, for telling near-copies from other
// images: its layout (a 16 × 16 grey thumbnail, without its mean brightness and contrast) and,
// weighing less, its colours (an 8-bin histogram per channel). Two prints compare by a
// distance: 0 for the same picture, small for a slightly changed one (about 0.1 for a brighter
// copy), large for another picture (about 1 and more).
#include "platform/rgba_bitmap.h"

#include <optional>
#include <vector>

namespace quil {

class QuilFeaturePrint {
public:
    static constexpr int kThumbnailSide = 16;
    static constexpr int kHistogramBins = 8;
    static constexpr int kElementCount = kThumbnailSide * kThumbnailSide + 3 * kHistogramBins;

    // None for an image without pixels.
    static std::optional<QuilFeaturePrint> compute(const platform::RGBABitmap& image);

    // The Euclidean distance between the two descriptors, from 0 to about 2.1 (the layout is a
    // unit vector, the colours one of length 0.35).
    float distance(const QuilFeaturePrint& other) const;

    const std::vector<float>& elements() const { return elements_; }
    bool operator==(const QuilFeaturePrint&) const = default;

private:
    explicit QuilFeaturePrint(std::vector<float> elements) : elements_(std::move(elements)) {}
    std::vector<float> elements_;
};

}  // namespace quil

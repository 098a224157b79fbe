/*
 * Wraps the platform text recognizer with fallbacks, and measures the shift between two images by
 * phase correlation. Registration makes both images grey and shrinks them to at most 512 pixels a
 * side. It centres and tapers them, then zero-pads both to the same power-of-two field. Both
 * fields are transformed, and their cross-power spectrum is normalised and transformed back. The
 * highest peak gives the shift.
 */
#include "QuilKit/Services/QuilVisionServices.h"

#include "QuilKit/Foundation/QuilText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace quil {

namespace {

// Runs one recognition with the given options and copies each platform line into a QuilOCRLine.
// Errors from the recognizer pass out unchanged.
QuilOCRResult attempt(const QuilRGBABitmap& image, const std::vector<std::string>& languages, bool accurate,
                      bool processorOnly) {
    platform::TextRecognitionOptions options;
    options.accurate = accurate;
    options.processorOnly = processorOnly;
    options.languages = languages;
    QuilOCRResult result;
    for (auto& line : platform::textRecognition().recognize(image, options))
        result.lines.emplace_back(std::move(line.text), line.boundingBox, line.confidence);
    return result;
}

// --- Phase correlation -----------------------------------------------------------------------

using Complex = std::complex<double>;

// Registration works on at most this many pixels a side; larger images are reduced first.
constexpr int kMaxRegistrationSide = 512;

int nextPowerOfTwo(int n) {
    // For example, 750 gives 1024; any n of 1 or less gives 1.
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// In place, radix 2; `inverse` without the 1/n factor (only the peak's place matters).
void fft(std::vector<Complex>& a, std::size_t offset, std::size_t stride, std::size_t n, bool inverse,
         std::vector<Complex>& scratch) {
    // Strided elements are copied into `scratch` so that rows (stride 1) and columns (stride
    // width) share one routine. `n` must be a power of two for the bit reversal and the
    // butterflies. The scratch buffer is reused across calls.
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) scratch[i] = a[offset + i * stride];
    // Bit-reversal permutation: for n = 8, the entry at index 1 (001) swaps with the one at index
    // 4 (100).
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(scratch[i], scratch[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        // A negative angle for the forward transform and a positive one for the inverse.
        double angle = 2 * std::numbers::pi / static_cast<double>(length) * (inverse ? 1 : -1);
        Complex step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            Complex w(1);
            for (std::size_t k = 0; k < length / 2; ++k) {
                Complex u = scratch[i + k], v = scratch[i + k + length / 2] * w;
                scratch[i + k] = u + v;
                scratch[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) a[offset + i * stride] = scratch[i];
}

void fft2(std::vector<Complex>& a, int width, int height, bool inverse) {
    std::vector<Complex> scratch;
    for (int y = 0; y < height; ++y) fft(a, static_cast<std::size_t>(y) * width, 1, width, inverse, scratch);
    // The 2-D transform is separable: every row is transformed first, then every column.
    for (int x = 0; x < width; ++x) fft(a, x, width, height, inverse, scratch);
}

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<double> values;
};

// Luminance over white, each `factor` × `factor` block averaged into one value.
Grey greyReduced(const QuilRGBABitmap& image, int factor) {
    Grey g;
    g.width = std::max(1, image.width / factor);
    g.height = std::max(1, image.height / factor);
    g.values.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    std::vector<int> count(g.values.size(), 0);
    // Pixels past the last full block are left out: a 1031-wide image with factor 2 gives 515
    // cells and ignores column 1030.
    for (int y = 0; y < std::min(image.height, g.height * factor); ++y)
        for (int x = 0; x < std::min(image.width, g.width * factor); ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            double alpha = p[3] / 255.0;
            // With factor 2, pixels (4,6) and (5,7) both fall into cell (2,3).
            std::size_t i = static_cast<std::size_t>(y / factor) * g.width + x / factor;
            // These are the Rec. 601 luminance weights. A pixel with alpha 0 reads as 255, white,
            // whatever its colour.
            g.values[i] += (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * alpha + 255.0 * (1 - alpha);
            ++count[i];
        }
    for (std::size_t i = 0; i < g.values.size(); ++i)
        if (count[i]) g.values[i] /= count[i];
    return g;
}

// Mean removed and edges faded, placed at the top left of a width × height
// field of zeros. False when the image has no contrast at all.
bool prepare(const Grey& g, int width, int height, std::vector<Complex>& field) {
    double mean = 0;
    for (double v : g.values) mean += v;
    mean /= static_cast<double>(g.values.size());
    double energy = 0;
    for (double v : g.values) energy += (v - mean) * (v - mean);
    // A mean squared deviation under 1e-6 means a practically uniform image, whose spectrum has no
    // peak to find.
    if (energy / static_cast<double>(g.values.size()) < 1e-6) return false;
    field.assign(static_cast<std::size_t>(width) * height, Complex(0));
    // A Tukey window: flat in the middle, fading over the outer tenth on each side.
    auto taper = [](int i, int n) {
        // For n = 100 the fade runs over 10 pixels: pixel 0 (d = 0.5) gets about 0.006, and pixel
        // 10 and inward get 1.
        double edge = std::max(1.0, 0.1 * n);
        double d = std::min(i + 0.5, n - i - 0.5);
        return d >= edge ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * d / edge);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            field[static_cast<std::size_t>(y) * width + x] =
                (g.values[static_cast<std::size_t>(y) * g.width + x] - mean) * taper(x, g.width) * taper(y, g.height);
    return true;
}

}  // namespace

// Lines are joined with a line feed between them and none at the end; no lines gives an empty
// string.
std::string QuilOCRResult::fullText() const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i].text;
    }
    return text;
}

QuilVisionError QuilVisionError::featurePrintUnavailable() { return QuilVisionError(1); }

// The code is not consulted, because code 1 is the only one there is.
std::string QuilVisionError::localizedDescription(std::optional<QuilLanguage> language) const {
    return quilText("Could not compute image feature print.", "Görüntünün özellik izi hesaplanamadı.", std::nullopt,
                    language);
}

// The first two attempts swallow TextRecognitionError. Only the third, fast and processor-only
// attempt lets its error escape.
QuilOCRResult QuilVisionServices::recognizeText(const QuilRGBABitmap& image, const std::vector<std::string>& languages,
                                                bool accurate) {
    try {
        return attempt(image, languages, accurate, false);
    } catch (const platform::TextRecognitionError&) {
    }
    try {
        return attempt(image, languages, accurate, true);
    } catch (const platform::TextRecognitionError&) {
    }
    return attempt(image, languages, false, true);
}

QuilFeaturePrint QuilVisionServices::featurePrint(const QuilRGBABitmap& image) {
    auto print = QuilFeaturePrint::compute(image);
    // An empty result from compute becomes error code 1.
    if (!print) throw QuilVisionError::featurePrintUnavailable();
    return *print;
}

QuilVector QuilVisionServices::translationalOffset(const QuilRGBABitmap& from, const QuilRGBABitmap& to) {
    if (!from.isValid() || !to.isValid()) return {};
    int factor = 1;
    while (std::max({from.width, from.height, to.width, to.height}) / factor > kMaxRegistrationSide) factor *= 2;
    Grey a = greyReduced(from, factor), b = greyReduced(to, factor);
    // Twice the size, so that the correlation does not wrap around onto itself.
    const int width = nextPowerOfTwo(2 * std::max(a.width, b.width));
    const int height = nextPowerOfTwo(2 * std::max(a.height, b.height));

    std::vector<Complex> fa, fb;
    // Either image without contrast gives the zero vector.
    if (!prepare(a, width, height, fa) || !prepare(b, width, height, fb)) return {};
    fft2(fa, width, height, false);
    fft2(fb, width, height, false);
    // The normalised cross-power spectrum: its inverse peaks where `to` must move to meet `from`.
    for (std::size_t i = 0; i < fa.size(); ++i) {
        Complex r = fa[i] * std::conj(fb[i]);
        double magnitude = std::abs(r);
        // Dividing by the magnitude keeps only the phase, which sharpens the peak. Near-zero bins
        // become 0 instead of being divided.
        fa[i] = magnitude > 1e-12 ? r / magnitude : Complex(0);
    }
    fft2(fa, width, height, true);

    std::size_t best = 0;
    for (std::size_t i = 1; i < fa.size(); ++i)
        if (fa[i].real() > fa[best].real()) best = i;
    int px = static_cast<int>(best % width), py = static_cast<int>(best / width);
    // Indices past half the field are negative shifts: with width 1024, px 1017 becomes -7.
    if (px > width / 2) px -= width;
    if (py > height / 2) py -= height;
    // Rows run downwards in the bitmap, y upwards in the answer.
    return {static_cast<double>(px) * factor, py == 0 ? 0.0 : static_cast<double>(-py) * factor};
}

}  // namespace quil

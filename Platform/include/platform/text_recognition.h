#pragma once
// Recognising the lines of text in an image (in place of Vision's text recognition). The Linux
// backend is Tesseract, in the `platform_services` library; callers reach it through
// textRecognition() so a test can script the engine.
#include "platform/rgba_bitmap.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A rectangle in normalised image coordinates: 0 to 1 on both axes, origin at the lower left.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const NormalizedRect&) const = default;
};

struct RecognizedTextLine {
    std::string text;  // the best reading of the line, UTF-8
    NormalizedRect boundingBox;
    float confidence = 0;  // 0 to 1
    bool operator==(const RecognizedTextLine&) const = default;
};

struct TextRecognitionOptions {
    bool accurate = true;  // false: the fast level
    // Stay on the processor. Engines that only ever run there take it as given.
    bool processorOnly = false;
    // Language codes as the caller has them ("en-US", "tr-TR", "de"); empty for the default.
    std::vector<std::string> languages;
};

class TextRecognitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextRecognitionEngine {
public:
    virtual ~TextRecognitionEngine() = default;
    // The lines found, top to bottom in reading order; none for an image without text.
    // Throws TextRecognitionError.
    virtual std::vector<RecognizedTextLine> recognize(const RGBABitmap& image, const TextRecognitionOptions& options) = 0;
};

// The process-wide engine (Tesseract unless a test put a fake in place).
TextRecognitionEngine& textRecognition();

}  // namespace platform

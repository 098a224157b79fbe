#pragma once
// Three image services for suite applications, all synchronous on the calling thread: the text
// in an image, an image's feature print, and by how much one image is shifted against another.
// Images are plain RGBA bitmaps.
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Services/QuilFeaturePrint.h"
#include "platform/rgba_bitmap.h"
#include "platform/text_recognition.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quil {

using QuilRGBABitmap = platform::RGBABitmap;
// Normalised image coordinates: 0 to 1 on both axes, origin at the lower left.
using QuilNormalizedRect = platform::NormalizedRect;

struct QuilOCRLine {
    std::string text;  // the best reading of the line
    QuilNormalizedRect boundingBox;
    float confidence = 0;  // 0 to 1

    QuilOCRLine() = default;
    QuilOCRLine(std::string text, QuilNormalizedRect boundingBox, float confidence)
        : text(std::move(text)), boundingBox(boundingBox), confidence(confidence) {}

    bool operator==(const QuilOCRLine&) const = default;
};

struct QuilOCRResult {
    std::vector<QuilOCRLine> lines;  // in the order the engine found them

    QuilOCRResult() = default;
    explicit QuilOCRResult(std::vector<QuilOCRLine> lines) : lines(std::move(lines)) {}

    // The lines' texts joined by single line feeds, none after the last.
    std::string fullText() const;

    bool operator==(const QuilOCRResult&) const = default;
};

// A translation in image pixels, x to the right and y upwards.
struct QuilVector {
    double dx = 0;
    double dy = 0;
    bool operator==(const QuilVector&) const = default;
};

// Domain "QuilVisionServices"; code 1: no feature print could be computed.
class QuilVisionError : public std::exception {
public:
    static constexpr const char* domain = "QuilVisionServices";
    static QuilVisionError featurePrintUnavailable();

    int code() const { return code_; }
    std::string localizedDescription(std::optional<QuilLanguage> language = std::nullopt) const;
    const char* what() const noexcept override { return "Could not compute image feature print."; }

private:
    explicit QuilVisionError(int code) : code_(code) {}
    int code_;
};

class QuilVisionServices {
public:
    QuilVisionServices() = delete;

    // The lines of text in the image. Language codes as the caller has them ("en-US", "tr-TR");
    // an empty list takes the engine's default. Tries the selected level, then the same level
    // on the processor alone, then the fast level on the processor alone; the first attempt that
    // succeeds answers (also with no lines), and only the last attempt's error is thrown
    // (platform::TextRecognitionError).
    static QuilOCRResult recognizeText(const QuilRGBABitmap& image, const std::vector<std::string>& languages,
                                       bool accurate);

    // Throws QuilVisionError (code 1) for an image without pixels.
    static QuilFeaturePrint featurePrint(const QuilRGBABitmap& image);

    // The translation that moves `to` onto `from` (phase correlation, whole pixels): when `to`
    // shows `from`'s content moved 7 pixels right and 4 down, the answer is (-7, +4). The zero
    // vector when either image has no pixels or no contrast to register by.
    static QuilVector translationalOffset(const QuilRGBABitmap& from, const QuilRGBABitmap& to);
};

}  // namespace quil

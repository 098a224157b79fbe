#pragma once
#include "platform/text_recognition.h"

#include <string>
#include <vector>

namespace platform {

// Tesseract 5 with the LSTM models found where Tesseract looks (TESSDATA_PREFIX, else its
// built-in folder). Each call runs its own engine instance, so calls may overlap. Tesseract
// runs on the processor only, so `processorOnly` changes nothing; the fast level skips the
// search for inverted (light on dark) text.
class TesseractTextRecognition final : public TextRecognitionEngine {
public:
    std::vector<RecognizedTextLine> recognize(const RGBABitmap& image, const TextRecognitionOptions& options) override;

    // Tesseract's model names for language codes, in order, without repeats: the code's first
    // subtag decides ("en-US" gives "eng", "tr-TR" "tur", "zh-Hans" "chi_sim"); empty gives
    // {"eng"}. Throws TextRecognitionError for a language it does not know.
    static std::vector<std::string> modelNames(const std::vector<std::string>& languageCodes);
};

}  // namespace platform

/*
 * Recognizes text lines in an RGBA image with Tesseract. recognize turns the requested language
 * codes into Tesseract model names through modelNames and joins them with "+". It then flattens
 * the image to one grey channel over white and runs a fresh TessBaseAPI on it. Finally it walks
 * the result line by line into RecognizedTextLine values whose boxes and confidences are scaled to
 * 0…1. textRecognition hands out one shared instance through provide.
 */
#include "Platform/src/linux/services/tesseract_text_recognition.h"

#include "platform/provider.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// Language subtags (ISO 639-1) to Tesseract's model names (mostly ISO 639-2/T).
const std::map<std::string, std::string, std::less<>>& modelTable() {
    // Keys are lowercase primary subtags; "iw" is the older code for Hebrew, and "nb", "nn" and
    // "no" all map to the one Norwegian model.
    static const std::map<std::string, std::string, std::less<>> table = {
        {"af", "afr"}, {"ar", "ara"}, {"az", "aze"}, {"be", "bel"}, {"bg", "bul"}, {"bn", "ben"}, {"ca", "cat"},
        {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"}, {"en", "eng"}, {"es", "spa"},
        {"et", "est"}, {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fr", "fra"}, {"ga", "gle"}, {"gl", "glg"},
        {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"hy", "hye"}, {"id", "ind"}, {"is", "isl"},
        {"it", "ita"}, {"iw", "heb"}, {"ja", "jpn"}, {"ka", "kat"}, {"kk", "kaz"}, {"ko", "kor"}, {"lt", "lit"},
        {"lv", "lav"}, {"mk", "mkd"}, {"ms", "msa"}, {"mt", "mlt"}, {"nb", "nor"}, {"nl", "nld"}, {"nn", "nor"},
        {"no", "nor"}, {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"},
        {"sq", "sqi"}, {"sr", "srp"}, {"sv", "swe"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"},
        {"uz", "uzb"}, {"vi", "vie"},
    };
    return table;
}

// std::tolower is given the byte as unsigned char, because a negative char value is outside the
// range it accepts.
std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits on both "-" and "_" and keeps empty pieces: "zh_Hant-TW" gives {"zh","hant","tw"}, and ""
// gives {""}, so the result is never empty and front() always exists.
std::vector<std::string> subtags(std::string_view code) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= code.size()) {
        auto end = code.find_first_of("-_", start);
        if (end == std::string_view::npos) end = code.size();
        out.push_back(lowerASCII(code.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

std::string modelName(std::string_view code) {
    auto tags = subtags(code);
    const std::string& primary = tags.front();
    // Chinese chooses a script: any later subtag naming the Traditional script, Taiwan, Hong Kong
    // or Macau gives chi_tra, and everything else, bare "zh" included, gives chi_sim.
    if (primary == "zh") {
        bool traditional = std::any_of(tags.begin() + 1, tags.end(), [](const std::string& t) {
            return t == "hant" || t == "tw" || t == "hk" || t == "mo";
        });
        return traditional ? "chi_tra" : "chi_sim";
    }
    auto it = modelTable().find(primary);
    if (it != modelTable().end()) return it->second;
    // Tesseract's own names ("eng", "tur") are taken as they are.
    if (primary.size() == 3 && std::all_of(primary.begin(), primary.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return primary;
    // An empty code reaches this throw too, since its primary subtag "" is neither in the table
    // nor three letters.
    throw TextRecognitionError("no text recognition model for the language \"" + std::string(code) + "\"");
}

// Tesseract reads grey levels; transparent parts count as white paper.
std::vector<std::uint8_t> greyOverWhite(const RGBABitmap& image) {
    // Each pixel is four bytes R, G, B, A, so pixel i starts at byte 4i; recognize calls this only
    // after isValid has accepted the image.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* p = image.pixels.data() + i * 4;
        double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        double alpha = p[3] / 255.0;
        // Rec. 601 luma blended onto white by alpha, rounded: an opaque pure red pixel gives
        // 0.299*255 + 0.5 ≈ 76.7, stored as 76, and a fully transparent pixel gives 255 whatever
        // its colour.
        grey[i] = static_cast<std::uint8_t>(std::clamp(luma * alpha + 255.0 * (1 - alpha) + 0.5, 0.0, 255.0));
    }
    return grey;
}

struct TextDeleter {
    // GetUTF8Text hands back a buffer allocated with new[], so it must be released with delete[].
    void operator()(char* text) const { delete[] text; }
};

}  // namespace

// Names keep the order of the codes and drop repeats, so {"en-US","en-GB","de"} gives
// {"eng","deu"}; an unknown code throws before any model is loaded.
std::vector<std::string> TesseractTextRecognition::modelNames(const std::vector<std::string>& languageCodes) {
    std::vector<std::string> names;
    for (const auto& code : languageCodes) {
        std::string name = modelName(code);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (names.empty()) names.push_back("eng");
    return names;
}

std::vector<RecognizedTextLine> TesseractTextRecognition::recognize(const RGBABitmap& image,
                                                                    const TextRecognitionOptions& options) {
    if (!image.isValid()) throw TextRecognitionError("the image is empty or its pixels do not match its size");
    // Leptonica's limit for one side.
    if (image.width > 32767 || image.height > 32767) throw TextRecognitionError("the image is too large");

    std::string languages;
    // For example, {"eng","deu"} becomes "eng+deu", the form Init takes for several models at
    // once.
    for (const auto& name : modelNames(options.languages)) languages += (languages.empty() ? "" : "+") + name;

    // Tesseract's OpenMP teams spin while they wait; on a busy machine a full team makes one
    // recognition many times slower. With dynamic teams the runtime sizes them to the idle
    // processors. This sets the calling thread's own setting only.
    omp_set_dynamic(1);

    // A new engine per call, destroyed on return, so overlapping calls share no engine state; a
    // null data path lets Tesseract use its own search for models.
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        throw TextRecognitionError("the text recognition models " + languages + " could not be loaded");
    api.SetPageSegMode(tesseract::PSM_AUTO);
    if (!options.accurate) api.SetVariable("tessedit_do_invert", "0");

    std::vector<std::uint8_t> grey = greyOverWhite(image);
    // One byte per pixel with a row stride equal to the width; grey is a local that outlives
    // Recognize, so the pixels stay valid while Tesseract reads them.
    api.SetImage(grey.data(), image.width, image.height, 1, image.width);
    // Screen images carry no resolution; without one Tesseract guesses and says so on stderr.
    api.SetSourceResolution(96);
    if (api.Recognize(nullptr) != 0) throw TextRecognitionError("text recognition failed");

    std::vector<RecognizedTextLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    // With no iterator there are no results, and the empty list is returned.
    if (!it) return lines;
    const double w = image.width, h = image.height;
    do {
        // A continue inside this do-while jumps to the Next condition, so skipped lines still
        // advance the iterator.
        if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
        std::unique_ptr<char, TextDeleter> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!raw) continue;
        std::string text(raw.get());
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        if (text.empty()) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
        RecognizedTextLine line;
        line.text = std::move(text);
        // Tesseract's boxes start at the top left in pixels.
        line.boundingBox = {left / w, (h - bottom) / h, (right - left) / w, (bottom - top) / h};
        // Tesseract reports confidence from 0 to 100; it is scaled and clamped to 0…1.
        line.confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
        lines.push_back(std::move(line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

TextRecognitionEngine& textRecognition() {
    static TesseractTextRecognition real;
    return provide<TextRecognitionEngine>(real);
}

}  // namespace platform

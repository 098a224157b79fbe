/*
 * Tests text recognition, image feature prints and translational offset on synthetic images built
 * in memory. Text images are drawn with FreeType from a system font. Textured images come from a
 * seeded generator, so every run sees the same pixels, and crop cuts aligned windows from one
 * texture to act as shifted views of a scene. A scripted recognizer is swapped in for the real
 * one. It records the options of each attempt and fails a set number of times, so the retry order
 * can be checked without real recognition.
 */
#include "QuilKit/Services/QuilVisionServices.h"
#include "platform/provider.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>

using namespace quil;
using platform::RecognizedTextLine;
using platform::TextRecognitionError;
using platform::TextRecognitionOptions;

namespace {

// Tests that draw text need this font file; the assertion on loading the face names the package
// that provides it.
const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Decodes UTF-8 by its leading byte and does no validation, so the input must be well formed. For
// ı, the bytes C4 B1 give n = 2: the lead byte contributes 0x04 and the trail byte 0x31, which
// combine to 0x131.
std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Black text drawn with DejaVu Sans onto `image`, its baseline at `baseline`, from `left`.
void drawText(QuilRGBABitmap& image, std::string_view text, int pixelSize, int left, int baseline) {
    FT_Library library;
    // An ASSERT inside a helper returns only from this function, so the caller keeps running with
    // the image unchanged.
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, kFont, 0, &face), 0) << "fonts-dejavu-core is not installed";
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    int pen = left;
    for (char32_t c : codePoints(text)) {
        // Characters the font cannot render are skipped without moving the pen.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& glyph = face->glyph->bitmap;
        for (unsigned row = 0; row < glyph.rows; ++row)
            for (unsigned col = 0; col < glyph.width; ++col) {
                int x = pen + face->glyph->bitmap_left + static_cast<int>(col);
                // bitmap_top is measured upward from the baseline, so glyph rows start at the
                // baseline minus that value and go down.
                int y = baseline - face->glyph->bitmap_top + static_cast<int>(row);
                // Glyph pixels that fall outside the image are clipped rather than written.
                if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
                auto coverage = glyph.buffer[row * glyph.pitch + col];
                std::uint8_t* p = image.pixel(x, y);
                // Darkens each colour channel by coverage and leaves alpha alone: a white channel
                // at coverage 128 becomes 255*127/255 = 127, and full coverage gives black.
                for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] * (255 - coverage) / 255);
            }
        // The advance is in 26.6 fixed point, so shifting right by 6 drops the fraction and leaves
        // whole pixels.
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Takes the place of the recognizer. It records every options object it is called with, throws
// TextRecognitionError on the first `failures` calls, and after that returns `lines`.
class ScriptedEngine final : public platform::TextRecognitionEngine {
public:
    int failures = 0;  // the first `failures` attempts throw
    std::vector<RecognizedTextLine> lines;
    std::vector<TextRecognitionOptions> attempts;

    std::vector<RecognizedTextLine> recognize(const QuilRGBABitmap&, const TextRecognitionOptions& options) override {
        attempts.push_back(options);
        // attempts already includes this call, so with failures = 2 the first and second calls
        // throw and the third one answers.
        if (static_cast<int>(attempts.size()) <= failures)
            throw TextRecognitionError("attempt " + std::to_string(attempts.size()) + " failed");
        return lines;
    }
};

// A picture with some large shapes in a few colours, and fine texture from a seeded generator.
QuilRGBABitmap texture(int width, int height, std::uint32_t seed) {
    QuilRGBABitmap image(width, height, 235, 235, 235);
    std::uint32_t state = seed;
    auto next = [&state] {
        // A linear congruential step on 32-bit state; the returned value keeps the upper 24 bits.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < 60; ++i) {
        int x0 = next() % width, y0 = next() % height;
        // width/4 and height/4 must not be zero, so images need at least 4 pixels in each
        // direction; rectangle sides run from 4 up to a quarter of the image plus 3.
        int w = 4 + next() % (width / 4), h = 4 + next() % (height / 4);
        std::uint8_t r = next() % 256, g = next() % 256, b = next() % 256;
        // Rectangles that start near the right or bottom edge are cut off at the image border.
        for (int y = y0; y < std::min(height, y0 + h); ++y)
            for (int x = x0; x < std::min(width, x0 + w); ++x) {
                std::uint8_t* p = image.pixel(x, y);
                // Only the three colour bytes are written; alpha stays as the constructor set it.
                p[0] = r, p[1] = g, p[2] = b;
            }
    }
    return image;
}

// Does no clipping: the window at left, top with this size must lie inside `image`, because each
// row is copied as width*4 bytes from that point.
QuilRGBABitmap crop(const QuilRGBABitmap& image, int left, int top, int width, int height) {
    QuilRGBABitmap out(width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(image.pixel(left, top + y), width * 4, out.pixel(0, y));
    return out;
}

}  // namespace

TEST(TextRecognition, ReadsALineOfRenderedText) {
    struct Case {
        const char* text;
        std::vector<std::string> languages;
        bool accurate;
    };
    const Case cases[] = {
        {"Hivelo keeps 42 apps awake", {"en-US"}, true},
        {"Bellek baskısı yüksek", {"tr-TR"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QuilRGBABitmap image(640, 160, 255, 255, 255);
        // A baseline at 60 of 160 rows, counted from the top, puts the text in the upper half of
        // the image.
        drawText(image, c.text, 32, 40, 60);  // in the upper half
        QuilOCRResult result = QuilVisionServices::recognizeText(image, c.languages, c.accurate);
        ASSERT_EQ(result.lines.size(), 1u) << result.fullText();
        const QuilOCRLine& line = result.lines[0];
        EXPECT_EQ(line.text, c.text);
        EXPECT_GT(line.confidence, 0.5f);
        EXPECT_LE(line.confidence, 1.0f);
        // Lower-left origin: a line in the upper half lies above y = 0.5.
        EXPECT_NEAR(line.boundingBox.x, 40.0 / 640, 0.02);
        EXPECT_GT(line.boundingBox.y, 0.5);
        EXPECT_LT(line.boundingBox.y + line.boundingBox.height, 1.0);
        EXPECT_GT(line.boundingBox.width, 0.4);
    }
}

TEST(TextRecognition, LinesComeInReadingOrderAndABlankImageHasNone) {
    QuilRGBABitmap image(480, 200, 255, 255, 255);
    drawText(image, "First line", 28, 20, 50);
    drawText(image, "Second line", 28, 20, 140);
    // An empty language list is accepted; the lines come back top to bottom, and fullText joins
    // them with newlines.
    QuilOCRResult result = QuilVisionServices::recognizeText(image, {}, true);
    EXPECT_EQ(result.fullText(), "First line\nSecond line");

    QuilOCRResult blank = QuilVisionServices::recognizeText(QuilRGBABitmap(200, 100, 255, 255, 255), {"en-US"}, true);
    EXPECT_TRUE(blank.lines.empty());
    EXPECT_EQ(blank.fullText(), "");
}

TEST(TextRecognition, RetriesOnTheProcessorThenAtTheFastLevel) {
    struct Attempt {
        bool accurate, processorOnly;
        bool operator==(const Attempt&) const = default;
    };
    struct Case {
        bool accurate;
        int failures;
        std::vector<Attempt> attempts;
        const char* error;  // none: the last attempt answered
    };
    // Attempts go in this order: the requested level on any processor, then the requested level on
    // the processor only, then the fast level on the processor only; with accurate false, the last
    // two attempts are the same. At most three attempts are made, and the error from the third
    // failure is the one that comes out.
    const Case cases[] = {
        {true, 0, {{true, false}}, nullptr},
        {true, 1, {{true, false}, {true, true}}, nullptr},
        {true, 2, {{true, false}, {true, true}, {false, true}}, nullptr},
        {true, 3, {{true, false}, {true, true}, {false, true}}, "attempt 3 failed"},
        {false, 3, {{false, false}, {false, true}, {false, true}}, "attempt 3 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "accurate " << c.accurate << ", failures " << c.failures);
        ScriptedEngine engine;
        engine.failures = c.failures;
        // A lies above B (y 0.6 against 0.2, with the origin at the lower left), so the engine's
        // order and reading order agree here.
        engine.lines = {{"A", {0.1, 0.6, 0.5, 0.2}, 0.9f}, {"B", {0.1, 0.2, 0.5, 0.2}, 0.8f}};
        // Installs the scripted engine for as long as `use` lives, so every attempt below reaches
        // it.
        platform::ScopedOverride<platform::TextRecognitionEngine> use(engine);
        try {
            QuilOCRResult result = QuilVisionServices::recognizeText(QuilRGBABitmap(8, 8), {"tr-TR"}, c.accurate);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(result, QuilOCRResult({QuilOCRLine("A", {0.1, 0.6, 0.5, 0.2}, 0.9f),
                                             QuilOCRLine("B", {0.1, 0.2, 0.5, 0.2}, 0.8f)}));
            EXPECT_EQ(result.fullText(), "A\nB");
        } catch (const TextRecognitionError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
        std::vector<Attempt> attempts;
        for (const auto& a : engine.attempts) {
            attempts.push_back({a.accurate, a.processorOnly});
            // Every attempt receives the language list unchanged.
            EXPECT_EQ(a.languages, std::vector<std::string>{"tr-TR"});
        }
        EXPECT_EQ(attempts, c.attempts);
    }

    ScriptedEngine nothing;  // no text is an answer, not a failure
    platform::ScopedOverride<platform::TextRecognitionEngine> use(nothing);
    EXPECT_TRUE(QuilVisionServices::recognizeText(QuilRGBABitmap(8, 8), {}, true).lines.empty());
    // An empty answer is returned at once and is not retried.
    EXPECT_EQ(nothing.attempts.size(), 1u);
}

TEST(FeaturePrint, NearCopiesAreCloseAndOtherPicturesFar) {
    const QuilRGBABitmap a = texture(160, 120, 1);
    QuilRGBABitmap brighter = a;  // brightness up a little, a few pixels changed
    // Adds 12 to every byte, alpha included, and caps the result at 255.
    for (auto& v : brighter.pixels) v = static_cast<std::uint8_t>(std::min(255, v + 12));
    // Flips the red byte of 40 pixels at scattered positions; the strides of 37 and 53 wrap around
    // the 160 by 120 image.
    for (int i = 0; i < 40; ++i) brighter.pixel((i * 37) % 160, (i * 53) % 120)[0] ^= 0xFF;
    QuilRGBABitmap doubled(320, 240);  // the same picture at twice the size
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) std::copy_n(a.pixel(x / 2, y / 2), 4, doubled.pixel(x, y));
    const QuilRGBABitmap other = texture(160, 120, 2);

    QuilFeaturePrint pa = QuilVisionServices::featurePrint(a);
    EXPECT_EQ(pa.distance(pa), 0.0f);
    // Computing the print twice gives equal results.
    EXPECT_EQ(pa, QuilVisionServices::featurePrint(a));
    const float nearCopy = pa.distance(QuilVisionServices::featurePrint(brighter));
    const float resized = pa.distance(QuilVisionServices::featurePrint(doubled));
    const float different = pa.distance(QuilVisionServices::featurePrint(other));
    EXPECT_LT(nearCopy, 0.15f);
    EXPECT_LT(resized, 0.1f);
    EXPECT_GT(different, 0.8f);
    // The distance is the same in either direction.
    EXPECT_FLOAT_EQ(different, QuilVisionServices::featurePrint(other).distance(pa));
}

TEST(FeaturePrint, AnImageWithoutPixelsHasNone) {
    QuilRGBABitmap broken(4, 4);
    // The buffer is one byte short of width*height*4, so it no longer matches the size; like the
    // empty image, it must raise QuilVisionError.
    broken.pixels.pop_back();
    for (const auto& image : {QuilRGBABitmap(), broken}) {
        try {
            QuilVisionServices::featurePrint(image);
            ADD_FAILURE() << "computed";
        } catch (const QuilVisionError& e) {
            EXPECT_EQ(e.code(), 1);
            EXPECT_STREQ(QuilVisionError::domain, "QuilVisionServices");
            EXPECT_EQ(e.localizedDescription(QuilLanguage::en), "Could not compute image feature print.");
            EXPECT_EQ(e.localizedDescription(QuilLanguage::tr), "Görüntünün özellik izi hesaplanamadı.");
        }
    }
}

TEST(TranslationalOffset, FindsTheShiftToThePixel) {
    const QuilRGBABitmap canvas = texture(400, 300, 7);
    const int left = 120, top = 90, width = 160, height = 120;
    const QuilRGBABitmap from = crop(canvas, left, top, width, height);
    struct Shift {
        int right, down;
    };
    // Every window stays inside the 400 by 300 canvas, as crop requires: Shift{-45, 30} reads x
    // from 165 to 325 and y from 60 to 180.
    for (const auto& s : {Shift{7, 4}, Shift{-12, 9}, Shift{0, 0}, Shift{31, -22}, Shift{3, 0}, Shift{0, -1}, Shift{-45, 30}}) {
        SCOPED_TRACE(testing::Message() << "moved right " << s.right << ", down " << s.down);
        // `to` shows the same scene with its content moved right and down.
        const QuilRGBABitmap to = crop(canvas, left - s.right, top - s.down, width, height);
        // Content moved right by r and down by d is expected as x = -r and y = d, so Shift{7, 4}
        // expects (-7, 4).
        EXPECT_EQ(QuilVisionServices::translationalOffset(from, to), (QuilVector{-double(s.right), double(s.down)}));
    }
}

TEST(TranslationalOffset, NothingToRegisterGivesTheZeroVector) {
    const QuilRGBABitmap plain(64, 48, 200, 200, 200);
    const QuilRGBABitmap textured = texture(64, 48, 3);
    // Flat images offer no structure to match, and the result is the zero vector rather than an
    // error.
    EXPECT_EQ(QuilVisionServices::translationalOffset(plain, plain), QuilVector{});
    EXPECT_EQ(QuilVisionServices::translationalOffset(textured, plain), QuilVector{});
    // An empty image also gives the zero vector instead of throwing.
    EXPECT_EQ(QuilVisionServices::translationalOffset(QuilRGBABitmap(), textured), QuilVector{});
}

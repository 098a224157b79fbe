/*
 * Checks two Linux service backends: TesseractTextRecognition must map language codes to model
 * names and reject bad codes and malformed images, and file bookmarks must survive a JSON round
 * trip, resolve back to their path, flag a different file renamed onto that path as stale, and
 * refuse malformed JSON.
 */
#include "Platform/src/linux/services/tesseract_text_recognition.h"
#include "Platform/testing/test_support.h"
#include "platform/file_bookmarks.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace platform;
using platform::testing::TempDir;
namespace fs = std::filesystem;

TEST(TesseractModels, LanguageCodesMapToModelNames) {
    struct Case {
        std::vector<std::string> codes;
        std::vector<std::string> models;
    };
    // An empty list gives "eng"; regional variants collapse and repeats drop ("en-GB" and "en"
    // yield one "eng"), with first-seen order kept; "zh-TW" joins "zh-Hant"; three-letter codes
    // pass through lowercased ("TUR" gives "tur").
    const Case cases[] = {
        {{}, {"eng"}},
        {{"en-US"}, {"eng"}},
        {{"tr-TR", "en-GB", "en"}, {"tur", "eng"}},
        {{"pt_BR", "de"}, {"por", "deu"}},
        {{"zh-Hans", "zh-Hant", "zh-TW"}, {"chi_sim", "chi_tra"}},
        {{"eng", "TUR"}, {"eng", "tur"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TesseractTextRecognition::modelNames(c.codes), c.models);
    for (std::string bad : {"xx-YY", "", "e1"})
        EXPECT_THROW(TesseractTextRecognition::modelNames({bad}), TextRecognitionError) << bad;
}

TEST(TesseractModels, AnImageWithoutPixelsIsAnError) {
    RGBABitmap broken(4, 4);
    // Four by four needs sixteen pixels, so ten leaves the buffer short; the default bitmap has
    // none at all.
    broken.pixels.resize(10);
    for (const auto& image : {RGBABitmap(), broken})
        EXPECT_THROW(TesseractTextRecognition().recognize(image, {}), TextRecognitionError);
}

TEST(FileBookmarks, FindTheItemAgainAndTellWhenThePathNamesAnotherOne) {
    TempDir dir;
    const fs::path file = dir / "report.txt";
    platform::testing::writeTextFile(file, "v1");
    FileBookmark bookmark = createFileBookmark(file);
    EXPECT_EQ(bookmark.path, file.string());
    EXPECT_EQ(FileBookmark::fromJson(bookmark.toJson()), bookmark);

    auto resolved = resolveFileBookmark(bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, file);
    EXPECT_FALSE(resolved->isStale);

    // Replaced by another file under the same name: still found, but stale.
    platform::testing::writeTextFile(dir / "new.txt", "v2");
    // A different file now sits at the path, so the stored device and inode no longer match it.
    fs::rename(dir / "new.txt", file);
    resolved = resolveFileBookmark(bookmark);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->isStale);

    fs::remove(file);
    EXPECT_FALSE(resolveFileBookmark(bookmark));
    // Creating a bookmark needs an existing file and an absolute path.
    EXPECT_THROW(createFileBookmark(file), std::system_error);
    EXPECT_THROW(createFileBookmark("relative/path"), std::system_error);
}

TEST(FileBookmarks, DecodingIsStrict) {
    // Not an object, no path, a relative path, a negative device, and an inode given as a string.
    const char* bad[] = {
        R"("data")",
        R"({"device":1,"inode":2})",
        R"({"path":"relative","device":1,"inode":2})",
        R"({"path":"/a","device":-1,"inode":2})",
        R"({"path":"/a","device":1,"inode":"2"})",
    };
    for (const char* text : bad)
        EXPECT_THROW(FileBookmark::fromJson(nlohmann::json::parse(text)), json::DecodeError) << text;
}

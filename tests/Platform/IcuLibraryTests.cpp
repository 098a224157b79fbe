#include "platform/icu_library.h"

#include <gtest/gtest.h>

#include <string>

// The installed ICU is found and every entry point resolves under its versioned names; the
// table's functions are ICU's own (checked on a few answers only ICU gives).
TEST(IcuLibrary, OpensTheInstalledIcuOnFirstUse) {
    const auto* icu = platform::icu::library();
    ASSERT_NE(icu, nullptr);
    EXPECT_EQ(icu, platform::icu::library());

    EXPECT_EQ(icu->charType(U'ş'), U_LOWERCASE_LETTER);
    EXPECT_TRUE(icu->isUWhiteSpace(0x3000));
    EXPECT_FALSE(icu->isUWhiteSpace(0x200B));

    UErrorCode status = U_ZERO_ERROR;
    const std::u16string upper = u"İSTANBUL";
    std::u16string lower(32, u'\0');
    const int32_t length = icu->strToLower(lower.data(), static_cast<int32_t>(lower.size()), upper.data(),
                                           static_cast<int32_t>(upper.size()), "tr", &status);
    ASSERT_TRUE(U_SUCCESS(status)) << status;
    lower.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(lower, u"istanbul");

    UCollator* collator = icu->collatorOpen("tr", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const std::u16string c = u"c", cedilla = u"ç", d = u"d";
    EXPECT_EQ(icu->collatorCompare(collator, cedilla.data(), 1, d.data(), 1), UCOL_LESS);
    EXPECT_EQ(icu->collatorCompare(collator, c.data(), 1, cedilla.data(), 1), UCOL_LESS);
    icu->collatorClose(collator);
}

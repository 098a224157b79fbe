#pragma once
// ICU's C entry points that the kit's text functions use, opened at run time on first use instead
// of linked: ICU and its data file are most of what a quick command would otherwise load before
// main. The headers give only the types and constants; the functions are reached through the
// table. The installed ICU's major version (and so its symbol suffix) is found at run time.
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace platform::icu {

struct Library {
    decltype(&::u_strFromUTF8) strFromUTF8;
    decltype(&::u_strFromUTF8WithSub) strFromUTF8WithSub;
    decltype(&::u_strToUTF8) strToUTF8;
    decltype(&::u_strToUTF8WithSub) strToUTF8WithSub;
    decltype(&::u_strToLower) strToLower;
    decltype(&::u_strCaseCompare) strCaseCompare;
    decltype(&::u_charType) charType;
    decltype(&::u_hasBinaryProperty) hasBinaryProperty;
    decltype(&::u_isUWhiteSpace) isUWhiteSpace;
    decltype(&::utf8_prevCharSafeBody) utf8PrevCharSafeBody;
    decltype(&::unorm2_getNFCInstance) getNFCInstance;
    decltype(&::unorm2_normalize) normalize;
    decltype(&::unorm2_isNormalized) isNormalized;
    decltype(&::utext_openUTF8) textOpenUTF8;
    decltype(&::utext_close) textClose;
    decltype(&::ubrk_open) breakOpen;
    decltype(&::ubrk_close) breakClose;
    decltype(&::ubrk_setUText) breakSetUText;
    decltype(&::ubrk_first) breakFirst;
    decltype(&::ubrk_next) breakNext;
    decltype(&::uloc_getDefault) localeGetDefault;
    decltype(&::ucol_open) collatorOpen;
    decltype(&::ucol_close) collatorClose;
    decltype(&::ucol_setStrength) collatorSetStrength;
    decltype(&::ucol_strcoll) collatorCompare;
};

// The library, opened once per process and never closed; null when no usable ICU is installed
// (callers then fall back to code-point and byte-wise handling).
const Library* library();

}  // namespace platform::icu

/*
 * Trims Unicode White_Space from both ends of UTF-8 text, stepping one code point at a time with
 * ICU from each end.
 */
#include "HiveloCore/Support/TextTrimming.h"

#include <cstdint>
#include <limits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace hivelo {

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    // ICU's UTF-8 macros index with 32-bit integers.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return std::string(text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());

    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // A negative c marks a malformed sequence, which ends the scan.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        // Stepping back never crosses start, so the two scans cannot overlap; text made only of
        // white space ends with start == end and returns empty.
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace hivelo

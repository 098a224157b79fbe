/*
 * Makes random UUID strings, and checks and normalises text in the hyphenated 8-4-4-4-12 hex form.
 * newUUIDString writes upper-case digits and canonicalUUIDString upper-cases any valid input, so
 * the two compare equal as strings; isUUIDString accepts either case and does not look at version
 * bits.
 */
#include "platform/uuid.h"

#include <cctype>
#include <fmt/format.h>

namespace platform {

std::string newUUIDString() {
    unsigned char b[16];
    secureRandomBytes(b, sizeof b);
    // Sets the version nibble to 4 and the top two bits of byte 8 to binary 10, the markings of a
    // random UUID.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    return fmt::format("{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                       b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

bool isUUIDString(std::string_view t) {
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (t[i] != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(t[i]))) {
            return false;
        }
    }
    return true;
}

std::string canonicalUUIDString(std::string_view t) {
    if (!isUUIDString(t)) return {};
    std::string out(t);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace platform

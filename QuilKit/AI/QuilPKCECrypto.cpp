/*
 * Makes the sign-in's URL-safe texts. randomBase64URL fills a buffer from the platform's secure
 * random source, sha256Base64URL hashes a text, and both hand the bytes to base64URL, which
 * encodes them without padding.
 */
#include "QuilKit/AI/QuilPKCECrypto.h"

#include "QuilKit/AI/QuilCreditsError.h"
#include "QuilKit/Foundation/QuilText.h"
#include "platform/secure_random.h"
#include "platform/sha256.h"

#include <vector>

namespace quil {

std::string QuilPKCECrypto::base64URL(const unsigned char* bytes, std::size_t count) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // (count * 4 + 2) / 3 is the exact unpadded length: 32 bytes give 130 / 3 = 43, and 16 give
    // 22.
    out.reserve((count * 4 + 2) / 3);
    std::size_t i = 0;
    // Each whole group of three bytes, 24 bits, becomes four 6-bit characters.
    for (; i + 3 <= count; i += 3) {
        const unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += alphabet[(value >> 6) & 63];
        out += alphabet[value & 63];
    }
    // One leftover byte gives two characters and two give three; a padded encoding would follow
    // these with "==" or "=".
    if (count - i == 1) {
        const unsigned value = bytes[i] << 16;
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
    } else if (count - i == 2) {
        const unsigned value = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += alphabet[(value >> 6) & 63];
    }
    return out;
}

std::string QuilPKCECrypto::randomBase64URL(std::size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    // A zero count skips the random source and gives the empty text.
    if (byteCount > 0 && !platform::secureRandom().fill(bytes.data(), bytes.size()))
        throw QuilCreditsError::signInFailed(
            quilText("Could not create a secure sign-in code on this computer. Please try again.",
                     "Bu bilgisayarda güvenli bir oturum açma kodu oluşturulamadı. Lütfen yeniden deneyin."));
    return base64URL(bytes.data(), bytes.size());
}

std::string QuilPKCECrypto::sha256Base64URL(std::string_view text) {
    const auto digest = platform::sha256(text);
    return base64URL(digest.data(), digest.size());
}

}  // namespace quil

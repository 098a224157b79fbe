#pragma once
// The secrets of the browser sign-in (OAuth 2.0 for native applications): random URL-safe texts
// for the PKCE verifier and the state, and the verifier's S256 challenge (RFC 7636).
#include <cstddef>
#include <string>
#include <string_view>

namespace quil {

struct QuilPKCECrypto {
    // `byteCount` bytes of the platform's secure random source in unpadded URL-safe Base64 (32
    // bytes give 43 characters, 16 give 22). Throws QuilCreditsError::signInFailed when the
    // source fails: a guessable verifier or state is never made.
    static std::string randomBase64URL(std::size_t byteCount);
    // The SHA-256 digest of the text's bytes in unpadded URL-safe Base64 (43 characters).
    static std::string sha256Base64URL(std::string_view text);
    // Standard Base64 with "+" as "-", "/" as "_" and no "=".
    static std::string base64URL(const unsigned char* bytes, std::size_t count);
};

}  // namespace quil

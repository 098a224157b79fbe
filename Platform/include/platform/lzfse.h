#pragma once
// Decoder for Apple's published LZFSE container: "bvx-" (stored), "bvxn" (LZVN), "bvx1" and
// "bvx2" (LZFSE) blocks ended by "bvx$". Bounds-checked throughout: the input is untrusted.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kLzfseDefaultOutputCap = 64u * 1024u * 1024u;

// The decompressed bytes, or none for a damaged stream or one whose output would exceed `outputCap`.
// Bytes after the "bvx$" marker are ignored.
std::optional<std::string> lzfseDecode(std::string_view input, std::size_t outputCap = kLzfseDefaultOutputCap);

// A bare LZVN payload (no block header), decoded up to its end-of-stream opcode. None when the
// payload is damaged, ends before that opcode, or would expand past `outputCap`.
std::optional<std::string> lzvnDecode(std::string_view payload, std::size_t outputCap = kLzfseDefaultOutputCap);

}  // namespace platform

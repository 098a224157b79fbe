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
std::optional<std::string> lzfseDecode(std::string_view input, std::size_t outputCap = kLzfseDefaultOutputCap);

// A bare LZVN payload (no block header), expanding to exactly `decodedSize` bytes.
std::optional<std::string> lzvnDecode(std::string_view payload, std::size_t decodedSize);

}  // namespace platform

/*
 * Computes SHA-256 digests, either incrementally with a hasher fed by update and closed by finish,
 * or in one call returning the 32 raw bytes or lowercase hex text.
 */
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Incremental SHA-256 (OpenSSL EVP).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    // Copying is deleted because a copy would share the same ctx_ pointer.
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, std::size_t size);
    void update(std::string_view data) { update(data.data(), data.size()); }
    std::array<std::uint8_t, 32> finish();

private:
    void* ctx_;
};

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::string sha256Hex(std::string_view data);
std::string hexLower(const std::uint8_t* bytes, std::size_t size);

}  // namespace platform

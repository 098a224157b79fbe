#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A random (version 4) UUID as upper-case 8-4-4-4-12 text, from getrandom.
std::string newUUIDString();
// True for 8-4-4-4-12 hexadecimal text in either case.
bool isUUIDString(std::string_view text);
// The text upper-cased when it is a UUID, else none-equivalent empty string.
std::string canonicalUUIDString(std::string_view text);

// Fills the buffer with bytes from getrandom.
void secureRandomBytes(void* buffer, std::size_t count);

}  // namespace platform

#pragma once
// Language packs in their compressed form, as the tests write them: an LZFSE stream of one
// stored ("bvx-") block, which the decoder takes without any table.
#include <cstdint>
#include <string>

namespace lzfse_fixture {

inline std::string storedLzfse(const std::string& bytes) {
    std::string out = "bvx-";
    auto n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + bytes + "bvx$";
}

}  // namespace lzfse_fixture

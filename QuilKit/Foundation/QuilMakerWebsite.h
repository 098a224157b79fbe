#pragma once
// The maker's website: the account portal and the feedback page live there, and the texts that
// say it cannot be reached name its host.
#include <string>
#include <string_view>

namespace quil::makerWebsite {

inline constexpr std::string_view url = "https://nivaro.app";

// "nivaro.app".
std::string host();

}  // namespace quil::makerWebsite

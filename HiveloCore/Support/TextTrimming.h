#pragma once
#include <string>
#include <string_view>

namespace hivelo {

// The text without leading and trailing white space and line breaks (Unicode White_Space);
// invalid UTF-8 is left in place.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

}  // namespace hivelo

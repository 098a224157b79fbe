#pragma once
// Texts of operating-system error numbers.
#include <string>

namespace platform {

// The English description of an errno value ("No such file or directory"), whatever the
// process's locale (a Qt program sets LC_MESSAGES from the environment); "Unknown error <n>"
// for a value the C library does not know.
std::string errnoDescription(int errnoCode);

}  // namespace platform

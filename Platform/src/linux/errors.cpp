#include "platform/errors.h"

#include <cstring>
#include <fmt/format.h>

namespace platform {

std::string errnoDescription(int errnoCode) {
    // strerrordesc_np, unlike strerror, is neither translated nor shared between threads.
    if (const char* text = ::strerrordesc_np(errnoCode)) return text;
    return fmt::format("Unknown error {}", errnoCode);
}

}  // namespace platform

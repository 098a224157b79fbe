#include "platform/uuid.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

namespace platform {

void secureRandomBytes(void* buffer, std::size_t count) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        ssize_t n = getrandom(p, count, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

}  // namespace platform

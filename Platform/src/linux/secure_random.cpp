#include "platform/secure_random.h"

#include "platform/provider.h"
#include "platform/uuid.h"

#include <cerrno>
#include <climits>
#include <openssl/rand.h>
#include <stdexcept>
#include <sys/random.h>

namespace platform {

namespace {

bool fromKernel(unsigned char* p, std::size_t count) {
    while (count > 0) {
        const ssize_t n = getrandom(p, count, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool fromOpenSSL(unsigned char* p, std::size_t count) {
    while (count > 0) {
        const int piece = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
        if (RAND_bytes(p, piece) != 1) return false;
        p += piece;
        count -= static_cast<std::size_t>(piece);
    }
    return true;
}

}  // namespace

void secureRandomBytes(void* buffer, std::size_t count) {
    if (!fromKernel(static_cast<unsigned char*>(buffer), count)) throw std::runtime_error("getrandom failed");
}

bool LinuxSecureRandom::fill(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    return fromKernel(bytes, count) || fromOpenSSL(bytes, count);
}

SecureRandom& secureRandom() {
    static LinuxSecureRandom real;
    return provide<SecureRandom>(real);
}

}  // namespace platform

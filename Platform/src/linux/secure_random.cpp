#include "Platform/src/linux/secure_random.h"

#include "platform/provider.h"
#include "platform/uuid.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <openssl/opensslv.h>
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

// OpenSSL is only the fallback when the kernel will not give bytes, so it is opened then rather
// than loaded by every program at start; null when it is not installed.
#define HIVELO_STRINGIFY_(x) #x
#define HIVELO_STRINGIFY(x) HIVELO_STRINGIFY_(x)
decltype(&::RAND_bytes) openSSLRandBytes() {
    static const auto function = []() -> decltype(&::RAND_bytes) {
        // The library of the headers this was built with.
        void* library = ::dlopen("libcrypto.so." HIVELO_STRINGIFY(OPENSSL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<decltype(&::RAND_bytes)>(::dlsym(library, "RAND_bytes")) : nullptr;
    }();
    return function;
}

bool fromOpenSSL(unsigned char* p, std::size_t count) {
    const auto randBytes = openSSLRandBytes();
    if (!randBytes) return false;
    while (count > 0) {
        const int piece = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
        if (randBytes(p, piece) != 1) return false;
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

#pragma once
// The Linux source of secure random bytes: getrandom, and OpenSSL's RAND_bytes when the kernel
// call fails.
#include "platform/secure_random.h"

namespace platform {

class LinuxSecureRandom final : public SecureRandom {
public:
    bool fill(void* buffer, std::size_t count) override;
};

}  // namespace platform

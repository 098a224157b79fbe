#pragma once
// Random bytes for secrets such as sign-in verifiers and states (in place of SecRandomCopyBytes):
// getrandom, and OpenSSL's RAND_bytes when the kernel call fails. Never a weaker generator: when
// neither source gives the bytes, the failure is reported to the caller.
#include <cstddef>

namespace platform {

class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    // Fills the whole buffer; false when no secure source could.
    virtual bool fill(void* buffer, std::size_t count) = 0;
};

// The process-wide source (Linux unless a test put a fake in place with ScopedOverride).
SecureRandom& secureRandom();

}  // namespace platform

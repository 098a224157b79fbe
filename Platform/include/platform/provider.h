#pragma once
// One process-wide provider per platform interface. Each interface exposes an accessor
// (`platform::kernel()`, ...) that returns the Linux backend unless a test has put a fake
// in place with ScopedOverride.
#include <atomic>

namespace platform {

template <class Interface>
struct Override {
    static inline std::atomic<Interface*> current{nullptr};
};

template <class Interface>
Interface& provide(Interface& real) {
    Interface* fake = Override<Interface>::current.load(std::memory_order_acquire);
    return fake ? *fake : real;
}

// Puts `fake` in place of the real backend for the guard's lifetime.
template <class Interface>
class ScopedOverride {
public:
    explicit ScopedOverride(Interface& fake)
        : previous_(Override<Interface>::current.exchange(&fake, std::memory_order_acq_rel)) {}
    ~ScopedOverride() { Override<Interface>::current.store(previous_, std::memory_order_release); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    Interface* previous_;
};

}  // namespace platform

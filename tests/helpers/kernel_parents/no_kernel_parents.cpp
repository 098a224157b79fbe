// Preloaded into a program, makes it see a kernel that cannot name a process's parent (before
// Linux 6.13): PIDFD_GET_INFO is answered as such a kernel answers a request it does not know,
// and every other ioctl goes to the real one. Built without the sanitizers and calling nothing
// but libc, so it can be loaded into any program a test starts.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/ioctl.h>

namespace {

using Ioctl = int (*)(int, unsigned long, ...);

// PIDFD_GET_INFO is _IOWR(0xFF, 11, struct pidfd_info); the size in the request grows with the
// kernel's structure, so only the type and number tell it.
bool isPidfdGetInfo(unsigned long request) { return _IOC_TYPE(request) == 0xFF && _IOC_NR(request) == 11; }

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (isPidfdGetInfo(request)) {
        errno = ENOTTY;
        return -1;
    }
    // The next definition: a sanitizer's interceptor where one is loaded, else libc's. Looked up
    // each time: a guarded static would need the C++ runtime, which not every program loads.
    const auto next = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, request, argument);
}

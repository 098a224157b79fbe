#pragma once
// What the kernel itself answers when asked for a process's parent through a pidfd
// (PIDFD_GET_INFO with PIDFD_INFO_PID, Linux 6.13 and later), asked apart from the code under
// test, so that a test holds that code to the kernel's own answer. Asked through libc's ioctl,
// not the system call: the library that plays an older kernel (helpers/kernel_parents) is
// preloaded over that symbol and answers this look as it answers the tool's.
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace kernelparents {

struct Answer {
    enum class Kind {
        named,           // `parent` is the kernel's answer
        unknownRequest,  // a kernel that knows no such request (`error` is its answer)
        failed,          // anything else (`error`): no kernel answers so to a process that runs
    };
    Kind kind = Kind::failed;
    std::int32_t parent = 0;
    int error = 0;
};

inline Answer ask(pid_t pid) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return {errno == ENOSYS ? Answer::Kind::unknownRequest : Answer::Kind::failed, 0, errno};
    struct {
        std::uint64_t mask = 1;  // PIDFD_INFO_PID
        std::uint64_t cgroupId = 0;
        std::uint32_t pid = 0, tgid = 0, ppid = 0, credentials[8] = {}, spare = 0;
    } info;
    static_assert(sizeof info == 64, "the reply as Linux 6.13 first gave it");
    const int result = ::ioctl(pidfd, _IOWR(0xFF, 11, decltype(info)), &info);
    const int error = errno;
    ::close(pidfd);
    if (result == 0) {
        if ((info.mask & 1) == 0) return {Answer::Kind::failed, 0, 0};
        return {Answer::Kind::named, static_cast<std::int32_t>(info.ppid), 0};
    }
    // Before Linux 6.11 a pidfd takes no ioctl at all: ENOTTY. 6.11 and 6.12 take only requests
    // without an argument, and refuse any argument before they look at the request: EINVAL. A
    // kernel that knows the request answers EINVAL only to a reply it cannot fill, which this
    // one, of the first size, with a known flag, is not.
    if (error == ENOTTY || error == EINVAL) return {Answer::Kind::unknownRequest, 0, error};
    return {Answer::Kind::failed, 0, error};
}

}  // namespace kernelparents

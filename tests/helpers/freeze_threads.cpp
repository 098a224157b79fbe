// A child with threads for the freeze tests and the freeze stress bench: starts THREADS more
// threads that sleep, writes the id of the first of them as one line to standard output, and
// sleeps until it is killed. With "spin" the threads run busy loops instead, so that a stop is
// often taken by one of them rather than by the main thread. With "vfork" its main thread waits
// in vfork for a child that never ends, an uninterruptible sleep in which it cannot act on a
// stop: a stop sent to another thread then holds the process half stopped. It dies with the
// process that started it (PARENT_PID).
//   freeze_threads PARENT_PID THREADS [vfork | spin]
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    // A process group of its own, whoever starts it: stopped in the group of the one running the
    // tests, the kernel would send it SIGHUP and SIGCONT once that group is orphaned.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 3 || ::getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 3;
    const int threads = std::atoi(argv[2]);
    const bool inVfork = argc > 3 && std::strcmp(argv[3], "vfork") == 0;
    const bool spin = argc > 3 && std::strcmp(argv[3], "spin") == 0;
    std::atomic<pid_t> first{0};
    for (int i = 0; i < threads; ++i) {
        std::thread([&first, i, spin] {
            if (i == 0) first = static_cast<pid_t>(::syscall(SYS_gettid));
            std::atomic<unsigned> counter{0};
            for (;;) {
                if (spin) counter.fetch_add(1, std::memory_order_relaxed);
                else ::pause();
            }
        }).detach();
    }
    while (threads > 0 && first == 0) ::usleep(1000);
    std::printf("%d\n", static_cast<int>(first.load()));
    std::fflush(stdout);
    if (inVfork) {
        const pid_t parent = ::getpid();
        if (::vfork() == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(3);
            for (;;) ::pause();
        }
    }
    for (;;) ::pause();
}

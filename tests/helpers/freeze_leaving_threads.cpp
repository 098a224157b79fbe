// A child for the stop-look benchmark: starts THREADS more threads, writes "ready" as one line
// to standard output once they all run, and when a byte arrives on standard input lets them
// exit one every INTERVAL_MS milliseconds, the newest first (with an interval of 0 they stay).
// Its threads leave straight through the kernel, so each exit costs what a thread's end costs.
// It dies with the process that started it (PARENT_PID).
//   freeze_leaving_threads PARENT_PID THREADS INTERVAL_MS
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> running{0};

void futexWait(std::atomic<int>& word, int value) {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT, value, nullptr, nullptr, 0);
}

void futexWake(std::atomic<int>& word, int count) {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE, count, nullptr, nullptr, 0);
}

void* thread(void* arg) {
    auto& leave = *static_cast<std::atomic<int>*>(arg);
    running.fetch_add(1);
    futexWake(running, 1);
    while (leave.load() == 0) futexWait(leave, 0);
    for (;;) ::syscall(SYS_exit, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // A process group of its own, whoever starts it: stopped in the group of the one running the
    // tests, the kernel would send it SIGHUP and SIGCONT once that group is orphaned.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 4 || ::getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 3;
    const int threads = std::atoi(argv[2]);
    const long intervalMs = std::atol(argv[3]);
    if (threads < 1 || threads > 30000 || intervalMs < 0) return 3;
    std::vector<std::atomic<int>> leave(static_cast<std::size_t>(threads));
    for (auto& word : leave) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 64 * 1024);  // never freed: the threads skip the clean-up
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t id;
        if (pthread_create(&id, &attr, thread, &word) != 0) return 4;
        pthread_attr_destroy(&attr);
    }
    for (int seen = running.load(); seen < threads; seen = running.load()) futexWait(running, seen);
    std::printf("ready\n");
    std::fflush(stdout);
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1 || intervalMs == 0) {
        for (;;) ::pause();
    }
    const timespec interval{intervalMs / 1000, (intervalMs % 1000) * 1'000'000};
    for (int i = threads; i-- > 0;) {
        leave[static_cast<std::size_t>(i)] = 1;
        futexWake(leave[static_cast<std::size_t>(i)], 1);
        ::nanosleep(&interval, nullptr);
    }
    for (;;) ::pause();
}

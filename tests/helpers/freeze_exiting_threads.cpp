// A child for the tests of a stop that lands while threads exit: round after round, a set of
// threads that leave on command, and after them (so listed after them in /proc/<pid>/task) one
// more thread, the target, for the caller to stop. Its main thread waits in vfork, where it
// cannot act on a stop, and the vfork child takes the commands on standard input:
//   "g"  the round's exiters leave (a caller that traces them keeps them as zombies, inside
//        their exit, until it reaps them);
//   "n"  the target (resumed by the caller's SIGCONT) makes the next round and then leaves
//        with that round's exiters.
// For each round it writes one line to standard output: the target's id, then the ids of the
// threads that leave with the round, in the order they are listed.
// It dies with the process that started it (PARENT_PID).
//   freeze_exiting_threads PARENT_PID EXITERS
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <linux/futex.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int exitersPerRound = 0;
std::atomic<int> released{0};   // rounds whose exiters may leave
std::atomic<int> nextRound{0};  // rounds asked for after the first
std::atomic<int> running{0};    // threads of the round being made that run
constexpr int kMaxThreads = 64;
std::atomic<int> ids[kMaxThreads];  // of the round being made, in the order they were made

void futexWait(std::atomic<int>& word, int value) {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT, value, nullptr, nullptr, 0);
}

void futexWakeAll(std::atomic<int>& word) {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void waitUntilAbove(std::atomic<int>& word, int value) {
    for (int seen = word.load(); seen <= value; seen = word.load()) futexWait(word, seen);
}

[[noreturn]] void leaveWithRound(int round) {
    waitUntilAbove(released, round);
    // Straight into the kernel's exit, without the library's thread clean-up.
    for (;;) ::syscall(SYS_exit, 0);
}

// What a thread is told: its round and its place among the round's threads.
struct Start {
    int round;
    int slot;
};
Start starts[kMaxThreads];

int announce(void* arg) {
    const Start start = *static_cast<Start*>(arg);
    ids[start.slot] = static_cast<int>(::syscall(SYS_gettid));
    running.fetch_add(1);
    futexWakeAll(running);
    return start.round;
}

void* exiter(void* arg) { leaveWithRound(announce(arg)); }

void makeRound(int round, pid_t alsoLeaving);

void* targetThread(void* arg) {
    const int round = announce(arg);
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    waitUntilAbove(nextRound, round);
    makeRound(round + 1, self);
    leaveWithRound(round + 1);
}

// The round's exiters, then its target, made in that order (the order they are listed in);
// `alsoLeaving` is the previous target, if any.
void makeRound(int round, pid_t alsoLeaving) {
    const int count = exitersPerRound + 1;
    running = 0;
    for (int slot = 0; slot < count; ++slot) {
        ids[slot] = 0;
        starts[slot] = Start{round, slot};
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 256 * 1024);  // never freed: the threads skip the clean-up
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        if (pthread_create(&thread, &attr, slot + 1 < count ? exiter : targetThread, &starts[slot]) != 0) ::_exit(5);
        pthread_attr_destroy(&attr);
    }
    for (int seen = running.load(); seen < count; seen = running.load()) futexWait(running, seen);
    std::string line = std::to_string(ids[count - 1].load());
    if (alsoLeaving > 0) line += " " + std::to_string(alsoLeaving);
    for (int slot = 0; slot + 1 < count; ++slot) line += " " + std::to_string(ids[slot].load());
    line += "\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
    // A process group of its own, whoever starts it: stopped in the group of the one running the
    // tests, the kernel would send it SIGHUP and SIGCONT once that group is orphaned.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 3 || ::getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 3;
    exitersPerRound = std::atoi(argv[2]);
    if (exitersPerRound < 0 || exitersPerRound >= kMaxThreads) return 3;
    makeRound(0, 0);

    const pid_t self = ::getpid();
    if (::vfork() == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self) ::_exit(3);
        for (char c = 0; ::read(STDIN_FILENO, &c, 1) == 1;) {
            std::atomic<int>& word = c == 'g' ? released : nextRound;
            word.fetch_add(1);
            futexWakeAll(word);
        }
        ::_exit(0);
    }
    for (;;) ::pause();
}

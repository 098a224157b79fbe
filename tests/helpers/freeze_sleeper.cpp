// A child for the freeze tests: sleeps until it is killed. It dies with the process that
// started it (the pid given as its only argument), so a crashed test leaves nothing behind.
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // A process group of its own, whoever starts it: stopped in the group of the one running the
    // tests, the kernel would send it SIGHUP and SIGCONT once that group is orphaned.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc > 1 && ::getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 3;
    for (;;) ::pause();
}

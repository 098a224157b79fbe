// A child for the command-line tool's tests to freeze and thaw: sleeps until it is killed, and
// dies with the test that started it (whose pid is its only argument), so nothing is left behind.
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

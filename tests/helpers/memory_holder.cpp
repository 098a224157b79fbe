// A child that holds memory for the budget tests: touches the MiB it is given and sleeps until
// it is killed, dying with the test that started it (whose pid is its first argument).
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // A process group of its own, whoever starts it: stopped in the group of the one running the
    // tests, the kernel would send it SIGHUP and SIGCONT once that group is orphaned.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 3 || ::getppid() != static_cast<pid_t>(std::atol(argv[1]))) return 3;
    const std::size_t bytes = static_cast<std::size_t>(std::atol(argv[2])) * 1'048'576;
    auto* memory = static_cast<char*>(std::malloc(bytes));
    if (memory == nullptr) return 4;
    std::memset(memory, 0x5A, bytes);
    // Ready: the memory is resident.
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) return 5;
    for (;;) ::pause();
}

// A step between a user's shell and what it runs that /proc will not show the user, for the
// hardened-/proc tests. It runs PROGRAM as its child and waits for it (as sudo, su or a wrapper
// that stays does), then exits with the child's status; with no PROGRAM it waits for a signal.
//   freeze_step nondumpable [PROGRAM ARGS...]
//     turns dumping off first, as a set-id program or one that asks for it does;
//   freeze_step root UID GID [PROGRAM ARGS...]
//     installed set-uid root: becomes root for good (as su does) and runs PROGRAM as UID:GID.
// It ends with _exit: a set-uid process cannot be looked at by the leak checker at exit.
// Its own failures end it with statuses of their own: 3 unknown mode, 4 dumping not turned off,
// 5 fork failed, 6 user not changed, 7 not root, 8 waiting for PROGRAM failed (not EINTR),
// 127 PROGRAM could not be started.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void runAndWait(char** program, uid_t uid, gid_t gid, bool changeUser) {
    if (!program[0]) {
        for (;;) ::pause();
    }
    const pid_t child = ::fork();
    if (child < 0) ::_exit(5);
    if (child == 0) {
        if (changeUser && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                           ::setresuid(uid, uid, uid) != 0))
            ::_exit(6);
        ::execvp(program[0], program);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(8);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "nondumpable") == 0) {
        if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) ::_exit(4);
        runAndWait(argv + 2, 0, 0, false);
    }
    if (argc >= 4 && std::strcmp(argv[1], "root") == 0) {
        // Not root through the set-uid bit (a folder mounted nosuid): say so by the status.
        if (::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0) ::_exit(7);
        runAndWait(argv + 4, static_cast<uid_t>(std::atol(argv[2])), static_cast<gid_t>(std::atol(argv[3])), true);
    }
    ::_exit(3);
}

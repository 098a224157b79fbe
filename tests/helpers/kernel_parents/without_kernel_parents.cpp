// Runs a program as on a kernel that cannot name a process's parent: with the no_kernel_parents
// library preloaded (ahead of any the caller preloads). exec keeps the pid, so what runs above
// the program is what ran above this one.
//   without_kernel_parents PROGRAM [ARGS...]
// Built with WRAPPED_PROGRAM, it runs that program with all its own arguments instead: a stand-in
// for the tool that scripts can start by path, also under `env -i`.
// An AddressSanitizer runtime insists on coming first among the loaded libraries; the preloaded
// one replaces ioctl alone and runs no code before that runtime starts, so the check is turned off.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
#ifdef WRAPPED_PROGRAM
    char* const program = const_cast<char*>(WRAPPED_PROGRAM);
    argv[0] = program;
    char** const run = argv;
#else
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    char* const program = argv[1];
    char** const run = argv + 1;
#endif
    (void)argc;
    std::string preload = NO_KERNEL_PARENTS_LIBRARY;
    if (const char* before = std::getenv("LD_PRELOAD"); before && *before) preload += std::string(":") + before;
    std::string sanitizer = "verify_asan_link_order=0";
    if (const char* before = std::getenv("ASAN_OPTIONS"); before && *before)
        sanitizer = std::string(before) + ":" + sanitizer;
    if (::setenv("LD_PRELOAD", preload.c_str(), 1) != 0 || ::setenv("ASAN_OPTIONS", sanitizer.c_str(), 1) != 0) {
        std::perror("setenv");
        return 125;
    }
    ::execv(program, run);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], program, std::strerror(errno));
    return errno == ENOENT ? 127 : 126;
}

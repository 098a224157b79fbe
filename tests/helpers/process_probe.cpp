// A child program for the process tests. It runs its arguments as steps, in order:
//   out TEXT | err TEXT        write TEXT to standard output / error
//   outhex HEX                 write the bytes HEX spells to standard output
//   fill out|err COUNT         write COUNT pattern bytes (process_probe_pattern.h)
//   sleep MS                   sleep
//   touch PATH                 create an empty file
//   env                        write every environment entry, each ended by a NUL byte
//   cwd                        write the working folder
//   fds                        write "<descriptor> <target>" per open descriptor ("pipe" for pipes)
//   grandchild MS PATH         fork a child that keeps both pipes open for MS milliseconds and
//                              then creates PATH; write "grandchild <pid>\n"
//   exit CODE | signal SIG     end with that code / by that signal
#include "process_probe_pattern.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

void writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            std::_Exit(90);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void sleepMs(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view step = argv[i];
        auto next = [&]() -> std::string_view {
            if (i + 1 >= argc) std::_Exit(91);
            return argv[++i];
        };
        if (step == "out") {
            writeAll(1, next());
        } else if (step == "err") {
            writeAll(2, next());
        } else if (step == "outhex") {
            writeAll(1, fromHex(next()));
        } else if (step == "fill") {
            int fd = next() == "err" ? 2 : 1;
            writeAll(fd, processProbePattern(std::stoul(std::string(next()))));
        } else if (step == "sleep") {
            sleepMs(std::stol(std::string(next())));
        } else if (step == "touch") {
            int fd = ::open(std::string(next()).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) return 92;
            ::close(fd);
        } else if (step == "env") {
            for (char** e = environ; *e; ++e) writeAll(1, std::string_view(*e, std::strlen(*e) + 1));
        } else if (step == "cwd") {
            char buf[4096];
            if (!getcwd(buf, sizeof buf)) return 93;
            writeAll(1, buf);
        } else if (step == "fds") {
            DIR* dir = opendir("/proc/self/fd");
            if (!dir) return 94;
            std::string list;
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
                char target[4096];
                ssize_t n = readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof target);
                std::string t(target, n > 0 ? static_cast<std::size_t>(n) : 0);
                if (t.rfind("pipe:", 0) == 0) t = "pipe";
                list += std::string(entry->d_name) + " " + t + "\n";
            }
            closedir(dir);
            writeAll(1, list);
        } else if (step == "grandchild") {
            long ms = std::stol(std::string(next()));
            std::string marker(next());
            pid_t pid = fork();
            if (pid < 0) return 95;
            if (pid == 0) {
                sleepMs(ms);
                int fd = ::open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                if (fd >= 0) ::close(fd);
                std::_Exit(0);
            }
            writeAll(1, "grandchild " + std::to_string(pid) + "\n");
        } else if (step == "exit") {
            return std::stoi(std::string(next()));
        } else if (step == "signal") {
            int sig = std::stoi(std::string(next()));
            std::signal(sig, SIG_DFL);
            raise(sig);
            return 96;
        } else {
            return 97;
        }
    }
    return 0;
}

// Our launchctl: the two verbs the engine uses, mapped onto the systemd user manager.
//   launchctl enable|disable gui/<uid>/<label>  ->  systemctl --user enable|disable <label>.service
// Without a running user manager it fails with a message instead of letting systemctl guess.
#include "platform/files.h"
#include "platform/login_items.h"
#include "platform/tool_locator.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUsageError = 64;  // EX_USAGE
constexpr int kFailure = 1;

int usage() {
    std::fputs("usage: launchctl enable|disable gui/<uid>/<label>\n", stderr);
    return kUsageError;
}

// A label that is also a valid unit name prefix: letters, digits, ".", "_" and "-", not starting
// with "." or "-", and short enough for "<label>.service" to fit systemd's 255 characters.
bool isValidLabel(std::string_view label) {
    if (label.empty() || label.size() > 247 || label.front() == '.' || label.front() == '-') return false;
    for (char c : label) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

bool userManagerRuns() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return false;
    std::string socket = std::string(runtime) + "/systemd/private";
    struct stat st{};
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    std::string_view verb = argv[1];
    if (verb != "enable" && verb != "disable") {
        std::fprintf(stderr, "launchctl: unsupported subcommand \"%s\"\n", argv[1]);
        return usage();
    }

    std::string_view target = argv[2];
    constexpr std::string_view domain = "gui/";
    if (target.substr(0, domain.size()) != domain) {
        std::fprintf(stderr, "launchctl: \"%s\" is not a gui/<uid>/<label> service target\n", argv[2]);
        return kUsageError;
    }
    target.remove_prefix(domain.size());
    auto slash = target.find('/');
    if (slash == std::string_view::npos) {
        std::fprintf(stderr, "launchctl: \"%s\" names no label\n", argv[2]);
        return kUsageError;
    }
    std::string_view uidText = target.substr(0, slash);
    std::string label(target.substr(slash + 1));
    unsigned long uid = 0;
    auto [end, error] = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uid);
    if (uidText.empty() || error != std::errc() || end != uidText.data() + uidText.size()) {
        std::fprintf(stderr, "launchctl: \"%.*s\" is not a user id\n", static_cast<int>(uidText.size()), uidText.data());
        return kUsageError;
    }
    if (!isValidLabel(label)) {
        std::fprintf(stderr, "launchctl: invalid label \"%s\"\n", label.c_str());
        return kUsageError;
    }
    if (uid != ::getuid()) {
        std::fprintf(stderr, "launchctl: gui/%lu is not the domain of this user (uid %u)\n", uid,
                     static_cast<unsigned>(::getuid()));
        return kFailure;
    }
    const std::string unit = label + ".service";
    // systemctl links the unit into the unit folder's default.target.wants: root with another
    // user's $XDG_CONFIG_HOME would leave root's links in their folder.
    const auto unitFolder = platform::userUnitDirectory();
    if (auto foreign = unitFolder.empty() ? std::nullopt : platform::foreignFolder(unitFolder)) {
        std::fprintf(stderr, "launchctl: cannot %s %s: %s\n", argv[1], unit.c_str(), platform::describe(*foreign).c_str());
        return kFailure;
    }
    if (!userManagerRuns()) {
        std::fprintf(stderr,
                     "launchctl: no systemd user manager is running for uid %u ($XDG_RUNTIME_DIR/systemd/private is "
                     "missing); cannot %s %s\n",
                     static_cast<unsigned>(::getuid()), argv[1], unit.c_str());
        return kFailure;
    }
    auto systemctl = platform::tools::findOnSearchPath("systemctl");
    if (!systemctl) {
        std::fputs("launchctl: systemctl was not found on the search path\n", stderr);
        return kFailure;
    }
    std::string program = systemctl->string();
    std::string verbText(verb);
    char* arguments[] = {program.data(), const_cast<char*>("--user"), verbText.data(), const_cast<char*>(unit.c_str()),
                         nullptr};
    ::execv(program.c_str(), arguments);
    std::fprintf(stderr, "launchctl: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return kFailure;
}

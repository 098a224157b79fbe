/*
 * Describes the running system as the os-release PRETTY_NAME, or "Linux" when none is found,
 * followed by the kernel release from uname. Also reports how many processors are online, at least
 * one.
 */
#include "platform/os_info.h"

#include "Platform/src/text_scan.h"
#include "platform/files.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {
std::string prettyName() {
    // /etc/os-release comes first; the second file is read only when the first is missing or has
    // no non-empty PRETTY_NAME.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto content = readFile(file, 65536);
        if (!content) continue;
        std::string value;
        text::forEachLine(*content, [&](std::string_view line) {
            // Keeps only the first PRETTY_NAME line; 12 is the length of the key and its "=".
            if (!value.empty() || line.rfind("PRETTY_NAME=", 0) != 0) return;
            value = line.substr(12);
            // Strips one pair of matching quotes, e.g. "Foo 1" in double quotes gives Foo 1;
            // escapes inside are kept as written.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
        });
        if (!value.empty()) return value;
    }
    return "Linux";
}
}  // namespace

std::string osDescription() {
    struct utsname u{};
    // A failing uname leaves the release empty, so the text ends in "Linux ".
    std::string release = uname(&u) == 0 ? u.release : "";
    return prettyName() + ", Linux " + release;
}

int onlineProcessorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; 1 is reported in that case.
    return n < 1 ? 1 : static_cast<int>(n);
}

}  // namespace platform

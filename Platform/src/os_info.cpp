/*
 * Describes the host as the distribution's PRETTY_NAME from os-release joined with the kernel
 * release from uname, and reports the count of online processors, never below one.
 */
#include "platform/os_info.h"

#include "platform/files.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {
std::string prettyName() {
    // /etc/os-release is tried first. A missing file, or one without a non-empty PRETTY_NAME,
    // falls through to the next file, and to "Linux" after both.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto text = readFile(file, 65536);
        if (!text) continue;
        std::size_t pos = 0;
        while (pos < text->size()) {
            std::size_t end = text->find('\n', pos);
            if (end == std::string::npos) end = text->size();
            std::string_view line(text->data() + pos, end - pos);
            pos = end + 1;
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            std::string value(line.substr(12));
            // Strips one matching pair of double or single quotes, so PRETTY_NAME="Example OS 1"
            // yields Example OS 1. Escapes inside the value are kept as written.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (!value.empty()) return value;
        }
    }
    return "Linux";
}
}  // namespace

std::string osDescription() {
    struct utsname u{};
    std::string release = uname(&u) == 0 ? u.release : "";
    return prettyName() + ", Linux " + release;
}

int onlineProcessorCount() {
    // sysconf returns -1 on failure, so any result below one counts as one processor.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
}

}  // namespace platform

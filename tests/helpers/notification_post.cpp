// Posts one suite notification on the session bus and exits at once, as a command-line tool does.
// Usage: notification_post <name> [<object>]
#include "platform/notifications.h"

#include <optional>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::optional<std::string_view> object;
    if (argc > 2) object = argv[2];
    return platform::notifications().post(argv[1], object) ? 0 : 1;
}

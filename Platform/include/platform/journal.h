#pragma once
// The system log: journald in place of the unified log. Messages carry the subsystem name as
// their SYSLOG_IDENTIFIER, so `journalctl -t com.nivaro.hivelo` shows one application's entries.
#include <string_view>

namespace platform {

// Syslog priorities, as journald stores them in PRIORITY.
enum class JournalPriority : int {
    error = 3,
    info = 6,
    debug = 7,
};

class Journal {
public:
    virtual ~Journal() = default;
    // Sends one message. Does nothing, silently, when journald is not running.
    virtual void send(std::string_view identifier, JournalPriority priority, std::string_view message) = 0;
};

// The journald backend, or the fake a test has put in place (see provider.h).
Journal& journal();

}  // namespace platform

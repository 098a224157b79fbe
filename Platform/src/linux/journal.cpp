#include "platform/journal.h"

#include "Platform/src/linux/systemd_library.h"
#include "platform/provider.h"

#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>

namespace platform {
namespace {

constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

class SystemJournal final : public Journal {
public:
    void send(std::string_view identifier, JournalPriority priority, std::string_view message) override {
        // Without journald, sd_journal_send would fail anyway; checking first keeps that silent
        // and cheap on systems without systemd.
        struct stat st{};
        if (stat(kJournalSocket, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
        const auto* sd = systemd::library();
        if (!sd) return;

        // Built by hand (not the printf-style sd_journal_send) so no text goes through a
        // format string and the number does not depend on the C locale.
        std::string messageField = "MESSAGE=";
        messageField.append(message);
        std::string identifierField = "SYSLOG_IDENTIFIER=";
        identifierField.append(identifier);
        std::string priorityField = fmt::format("PRIORITY={}", static_cast<int>(priority));
        struct iovec fields[] = {
            {messageField.data(), messageField.size()},
            {identifierField.data(), identifierField.size()},
            {priorityField.data(), priorityField.size()},
        };
        (void)sd->journal_sendv(fields, 3);
    }
};

}  // namespace

Journal& journal() {
    static SystemJournal real;
    return provide<Journal>(real);
}

}  // namespace platform

#pragma once
// Records what would have gone to journald. Put it in place with
// platform::ScopedOverride<platform::Journal>.
#include "platform/journal.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

class FakeJournal final : public Journal {
public:
    struct Entry {
        std::string identifier;
        JournalPriority priority;
        std::string message;
        bool operator==(const Entry&) const = default;
    };

    void send(std::string_view identifier, JournalPriority priority, std::string_view message) override;
    std::vector<Entry> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace platform::testing

/*
 * Appends each sent entry as owned string copies and returns a copy of the list, both under one
 * mutex.
 */
#include "Platform/testing/fake_journal.h"

namespace platform::testing {

void FakeJournal::send(std::string_view identifier, JournalPriority priority, std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::string(identifier), priority, std::string(message)});
}

std::vector<FakeJournal::Entry> FakeJournal::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace platform::testing

/*
 * Wraps the real Linux data-file backend so that each operation first passes through enter(),
 * which counts the step, runs any one-shot hook and throws any scripted errno. Files and mappings
 * the backend returns are wrapped in FaultyFile and FaultyMapping. These report their own steps,
 * read sizes and direct-I/O answers to the same owner, so a test sees one shared record.
 * removeIfSame also reports a step from inside the backend once the folder is open, which lets a
 * hook act between the open and the unlink.
 */
#include "Platform/testing/faulty_data_files.h"

#include <system_error>
#include <utility>

namespace platform::testing {
namespace {

class FaultyMapping final : public MemoryMapping {
public:
    FaultyMapping(FaultyDataFiles& owner, std::unique_ptr<MemoryMapping> real) : owner_(owner), real_(std::move(real)) {}
    std::byte* data() override { return real_->data(); }
    std::int64_t length() const override { return real_->length(); }
    void adviseRandomAccess() override { real_->adviseRandomAccess(); }
    // Only flush is a step; data, length and access advice pass straight through, and this holds
    // for mappings from mapAnonymous too.
    void flush(std::int64_t length) override {
        owner_.enter(DataFileStep::flush);
        real_->flush(length);
    }

private:
    FaultyDataFiles& owner_;
    std::unique_ptr<MemoryMapping> real_;
};

class FaultyFile final : public DataFile {
public:
    FaultyFile(FaultyDataFiles& owner, std::unique_ptr<DataFile> real) : owner_(owner), real_(std::move(real)) {}

    DataFileStatus status() override {
        owner_.enter(DataFileStep::fileStatus);
        return real_->status();
    }
    void reserveSpace(std::int64_t offset, std::int64_t length) override {
        owner_.enter(DataFileStep::reserveSpace);
        real_->reserveSpace(offset, length);
    }
    void setLength(std::int64_t length) override {
        owner_.enter(DataFileStep::setLength);
        real_->setLength(length);
    }
    std::unique_ptr<MemoryMapping> mapShared(std::int64_t length) override {
        owner_.enter(DataFileStep::mapShared);
        return std::make_unique<FaultyMapping>(owner_, real_->mapShared(length));
    }
    bool enableDirectIO() override {
        // When direct I/O is refused, the real call is skipped and the file is left as it was; the
        // answer is recorded either way.
        bool answer = owner_.directIOAllowed() && real_->enableDirectIO();
        owner_.noteDirectIO(answer);
        return answer;
    }
    std::int64_t writeAt(const void* buffer, std::int64_t count, std::int64_t offset) override {
        owner_.enter(DataFileStep::writeAt);
        return real_->writeAt(buffer, count, offset);
    }
    std::int64_t readAt(void* buffer, std::int64_t count, std::int64_t offset) override {
        owner_.enter(DataFileStep::readAt);
        // Records the requested count, not what the read returned. An injected failure throws from
        // enter first, so nothing is recorded for that call.
        owner_.noteRead(count);
        return real_->readAt(buffer, count, offset);
    }
    void syncAll() override {
        owner_.enter(DataFileStep::syncAll);
        real_->syncAll();
    }
    void syncData() override {
        owner_.enter(DataFileStep::syncData);
        real_->syncData();
    }
    void dropCachedPages() override { real_->dropCachedPages(); }

private:
    FaultyDataFiles& owner_;
    std::unique_ptr<DataFile> real_;
};

}  // namespace

void FaultyDataFiles::failStep(DataFileStep step, int errnoCode, int occurrence, bool everyCall) {
    std::lock_guard guard(mutex_);
    // The occurrence becomes a skip count: 3 skips two calls and fails the third, and any value up
    // to 1 fails the next call. A new call replaces any earlier failure scripted for the same
    // step.
    failures_[step] = {errnoCode, occurrence > 1 ? occurrence - 1 : 0, everyCall};
}

void FaultyDataFiles::refuseDirectIO(bool refuse) {
    std::lock_guard guard(mutex_);
    refuseDirectIO_ = refuse;
}

int FaultyDataFiles::calls(DataFileStep step) const {
    std::lock_guard guard(mutex_);
    auto it = calls_.find(step);
    return it == calls_.end() ? 0 : it->second;
}

std::vector<std::int64_t> FaultyDataFiles::readSizes() const {
    std::lock_guard guard(mutex_);
    return readSizes_;
}

std::vector<bool> FaultyDataFiles::directIOAnswers() const {
    std::lock_guard guard(mutex_);
    return directIOAnswers_;
}

void FaultyDataFiles::onStep(DataFileStep step, std::function<void()> action, int occurrence) {
    std::lock_guard guard(mutex_);
    // Uses the same skip rule as failStep; each step holds one hook, and a new one replaces any
    // earlier one.
    hooks_[step] = {occurrence > 1 ? occurrence - 1 : 0, std::move(action)};
}

void FaultyDataFiles::enter(DataFileStep step) {
    std::function<void()> action;
    {
        std::lock_guard guard(mutex_);
        if (auto hook = hooks_.find(step); hook != hooks_.end()) {
            if (hook->second.remainingSkips > 0) {
                --hook->second.remainingSkips;
            } else {
                action = std::move(hook->second.action);
                // The hook is erased as soon as it is chosen, so it runs only once.
                hooks_.erase(hook);
            }
        }
    }
    // The action runs with the mutex released, so it may call failStep, onStep, calls or enter
    // another step without deadlocking on the non-recursive mutex.
    if (action) action();
    std::lock_guard guard(mutex_);
    // The call is counted before the failure check, so calls() includes the calls that threw.
    ++calls_[step];
    auto it = failures_.find(step);
    if (it == failures_.end()) return;
    Failure& failure = it->second;
    if (failure.remainingSkips > 0) {
        --failure.remainingSkips;
        return;
    }
    const int code = failure.errnoCode;
    // Without everyCall the failure is used up. With failStep(writeAt, ENOSPC, 2), the first
    // writeAt passes, the second throws and the third passes again.
    if (!failure.everyCall) failures_.erase(it);
    // With generic_category, the exception's code().value() is exactly the errno the test gave.
    throw std::system_error(code, std::generic_category(), "injected failure");
}

bool FaultyDataFiles::directIOAllowed() {
    std::lock_guard guard(mutex_);
    return !refuseDirectIO_;
}

void FaultyDataFiles::noteRead(std::int64_t count) {
    std::lock_guard guard(mutex_);
    readSizes_.push_back(count);
}

void FaultyDataFiles::noteDirectIO(bool answer) {
    std::lock_guard guard(mutex_);
    directIOAnswers_.push_back(answer);
}

std::unique_ptr<DataFile> FaultyDataFiles::wrap(std::unique_ptr<DataFile> file) {
    return std::make_unique<FaultyFile>(*this, std::move(file));
}

std::unique_ptr<DataFile> FaultyDataFiles::createExclusive(const std::filesystem::path& file, std::uint32_t permissions) {
    // The step is entered before the real call, so an injected failure leaves nothing created.
    enter(DataFileStep::createExclusive);
    return wrap(real_.createExclusive(file, permissions));
}

std::unique_ptr<DataFile> FaultyDataFiles::openExisting(const std::filesystem::path& file) {
    enter(DataFileStep::openExisting);
    return wrap(real_.openExisting(file));
}

std::unique_ptr<DataFile> FaultyDataFiles::createScratch(const std::filesystem::path& directory,
                                                         const std::string& fallbackName, std::uint32_t permissions) {
    enter(DataFileStep::createScratch);
    return wrap(real_.createScratch(directory, fallbackName, permissions));
}

// Neither status here nor pageSize is a step, so they are never counted or failed.
std::optional<DataFileStatus> FaultyDataFiles::status(const std::filesystem::path& file) { return real_.status(file); }

bool FaultyDataFiles::removeIfSame(const std::filesystem::path& file, const FileIdentity& identity) {
    enter(DataFileStep::removeIfSame);
    return real_.removeIfSame(file, identity);
}

std::unique_ptr<MemoryMapping> FaultyDataFiles::mapAnonymous(std::int64_t length) {
    enter(DataFileStep::mapAnonymous);
    return std::make_unique<FaultyMapping>(*this, real_.mapAnonymous(length));
}

std::int64_t FaultyDataFiles::pageSize() { return real_.pageSize(); }

}  // namespace platform::testing

#pragma once
// The real data files with failures put in on purpose: a chosen call of a chosen step throws
// the errno a test names, O_DIRECT can be refused, and every step's calls are counted. Put it
// in place with platform::ScopedOverride<platform::DataFiles>.
#include "Platform/src/linux/data_files.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace platform::testing {

enum class DataFileStep {
    createExclusive,
    openExisting,
    createScratch,
    fileStatus,  // DataFile::status
    reserveSpace,
    setLength,
    mapShared,
    mapAnonymous,
    flush,
    writeAt,
    readAt,
    syncAll,
    syncData,
    removeIfSame,
    // Inside removeIfSame, once the folder is opened and before the entry in it is checked and
    // unlinked.
    removeFolderOpened,
};

class FaultyDataFiles : public DataFiles {
public:
    // The `occurrence`-th call of `step` from now on (1 = the next one) throws `errnoCode`;
    // with `everyCall` that call and every later one does.
    void failStep(DataFileStep step, int errnoCode, int occurrence = 1, bool everyCall = false);
    // Runs `action` as the `occurrence`-th call of `step` from now on begins, before the real
    // call (to stop an operation at a known point).
    void onStep(DataFileStep step, std::function<void()> action, int occurrence = 1);
    // enableDirectIO() answers false, as a file system without O_DIRECT does.
    void refuseDirectIO(bool refuse);

    int calls(DataFileStep step) const;
    // Transfer sizes of every readAt call, in order.
    std::vector<std::int64_t> readSizes() const;
    // What enableDirectIO() answered, in order.
    std::vector<bool> directIOAnswers() const;

    std::unique_ptr<DataFile> createExclusive(const std::filesystem::path& file, std::uint32_t permissions) override;
    std::unique_ptr<DataFile> openExisting(const std::filesystem::path& file) override;
    std::unique_ptr<DataFile> createScratch(const std::filesystem::path& directory, const std::string& fallbackName,
                                            std::uint32_t permissions) override;
    std::optional<DataFileStatus> status(const std::filesystem::path& file) override;
    bool removeIfSame(const std::filesystem::path& file, const FileIdentity& identity) override;
    std::unique_ptr<MemoryMapping> mapAnonymous(std::int64_t length) override;
    std::int64_t pageSize() override;

    // Used by the wrapped files and mappings.
    void enter(DataFileStep step);
    bool directIOAllowed();
    void noteRead(std::int64_t count);
    void noteDirectIO(bool answer);

private:
    struct Failure {
        int errnoCode = 0;
        int remainingSkips = 0;
        bool everyCall = false;
    };
    std::unique_ptr<DataFile> wrap(std::unique_ptr<DataFile> file);

    // The real backend, reporting the point after it opened the folder as a step.
    class Backend final : public LinuxDataFiles {
    public:
        explicit Backend(FaultyDataFiles& owner) : owner_(owner) {}

    protected:
        void afterFolderOpened() override { owner_.enter(DataFileStep::removeFolderOpened); }

    private:
        FaultyDataFiles& owner_;
    };

    Backend real_{*this};
    mutable std::mutex mutex_;
    struct Hook {
        int remainingSkips = 0;
        std::function<void()> action;
    };
    std::map<DataFileStep, Failure> failures_;
    std::map<DataFileStep, Hook> hooks_;
    std::map<DataFileStep, int> calls_;
    std::vector<std::int64_t> readSizes_;
    std::vector<bool> directIOAnswers_;
    bool refuseDirectIO_ = false;
};

}  // namespace platform::testing

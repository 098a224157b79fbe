#pragma once
// The Linux backend of DataFiles.
#include "platform/data_files.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class LinuxDataFiles : public DataFiles {
public:
    std::unique_ptr<DataFile> createExclusive(const std::filesystem::path& file, std::uint32_t permissions) override;
    std::unique_ptr<DataFile> openExisting(const std::filesystem::path& file) override;
    std::unique_ptr<DataFile> createScratch(const std::filesystem::path& directory, const std::string& fallbackName,
                                            std::uint32_t permissions) override;
    std::optional<DataFileStatus> status(const std::filesystem::path& file) override;
    bool removeIfSame(const std::filesystem::path& file, const FileIdentity& identity) override;
    std::unique_ptr<MemoryMapping> mapAnonymous(std::int64_t length) override;
    std::int64_t pageSize() override;

protected:
    // Runs in removeIfSame once the folder is opened, before the entry in it is checked and
    // unlinked. Does nothing; a test backend steps in here to change the folder at that moment.
    virtual void afterFolderOpened() {}
};

}  // namespace platform

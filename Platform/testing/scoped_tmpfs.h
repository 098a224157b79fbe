#pragma once
// A small tmpfs of a chosen size, mounted on a fresh temporary folder for the guard's lifetime
// (tests of full volumes). Only this mount is ever unmounted, also when the test fails; where the
// system allows, it is made in a mount namespace private to the test, so even a crashed test
// leaves no mount behind. Needs root; mounted() says whether the mount was made so a test can
// skip otherwise.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::testing {

class ScopedTmpfs {
public:
    explicit ScopedTmpfs(std::int64_t sizeBytes);
    // Mounts on `mountPoint`, creating the folder (and removing it afterwards) when missing.
    ScopedTmpfs(std::int64_t sizeBytes, const std::filesystem::path& mountPoint);
    // Unmounts (lazily when something still holds the mount) and removes the folder.
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount was not made.
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void mount(std::int64_t sizeBytes);

    std::filesystem::path path_;
    bool removeFolder_ = true;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace platform::testing

#pragma once
// Small helpers for tests: a temporary folder that removes itself, and a scoped environment
// variable (used to point XDG folders at that temporary folder).
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Points HOME and every XDG folder into a fresh temporary folder for the guard's lifetime.
class ScopedHome {
public:
    ScopedHome();
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path dataHome() const { return dir_.path() / "data"; }
    std::filesystem::path configHome() const { return dir_.path() / "config"; }
    std::filesystem::path cacheHome() const { return dir_.path() / "cache"; }

private:
    TempDir dir_;
    ScopedEnv home_, data_, config_, cache_, runtime_;
};

// Writes a whole file (test fixtures), creating its folder.
void writeTextFile(const std::filesystem::path& file, const std::string& content);
std::string readTextFile(const std::filesystem::path& file);

}  // namespace platform::testing

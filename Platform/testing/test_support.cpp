/*
 * Builds scoped test fixtures: TempDir makes a unique folder under $TMPDIR or /tmp and removes it
 * recursively, ScopedEnv sets or unsets one variable and restores its earlier state, and
 * ScopedHome combines both.
 */
#include "Platform/testing/test_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace platform::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/hivelo-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders a test made read-only must not keep their contents.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // Errors land in ec, so the destructor never throws; a folder that cannot be removed just
    // stays.
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_) setenv(name_.c_str(), previous_->c_str(), 1);
    else unsetenv(name_.c_str());
}

// dir_ is declared before the guards, so it is built first and its path exists here; destruction
// runs in reverse, restoring the variables before the folder goes. The data, config and cache
// folders are only named, not created.
ScopedHome::ScopedHome()
    : home_("HOME", dir_.path().string()),
      data_("XDG_DATA_HOME", (dir_.path() / "data").string()),
      config_("XDG_CONFIG_HOME", (dir_.path() / "config").string()),
      cache_("XDG_CACHE_HOME", (dir_.path() / "cache").string()),
      runtime_("XDG_RUNTIME_DIR", std::nullopt) {}

void writeTextFile(const std::filesystem::path& file, const std::string& content) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readTextFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, not an error.
    s << in.rdbuf();
    return s.str();
}

}  // namespace platform::testing

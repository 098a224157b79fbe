#pragma once
// How the storage engine runs the system's disk tools ("/usr/bin/hdiutil", "/usr/sbin/diskutil"):
// through QuilProcessRunner with no working folder, the inherited environment and the whole
// standard output kept. Tests put a scripted runner in place with
// platform::ScopedOverride<hivelo::DiskToolRunner>.
#include "QuilKit/Foundation/QuilProcessRunner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hivelo {

class DiskToolRunner {
public:
    static constexpr const char* hdiutilPath = "/usr/bin/hdiutil";
    static constexpr const char* diskutilPath = "/usr/sbin/diskutil";

    virtual ~DiskToolRunner() = default;
    // Blocks until the tool exits; a non-zero exit is part of the result. Throws what
    // QuilProcessRunner::run throws when the tool cannot be started.
    virtual quil::QuilProcessResult run(const std::filesystem::path& executable,
                                        const std::vector<std::string>& arguments) = 0;
};

// The process-wide runner: QuilProcessRunner unless a test put another in place.
DiskToolRunner& diskToolRunner();

}  // namespace hivelo

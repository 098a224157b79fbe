#pragma once
// A workplace for real-kernel tests of disk images (root only): a temporary folder with a disk
// folder and a volumes root (NIVARO_VOLUMES_ROOT), the stand-ins' folder in NIVARO_TOOLS_DIR, a
// home of its own for the Trash, and every mount kept in a mount namespace of the test's own
// thread, so nothing mounted here shows on the machine and nothing outlives a crashed test.
// It notes the loop devices and RAM images that exist when it opens; when it closes, also after a
// failed assertion, it unmounts what is mounted in its folders, detaches the loop devices made
// since over files in its folders or over RAM images made since, and removes those RAM images.
// It never touches anything else. Labs take turns machine-wide (a lock held while one is open),
// so one test never takes another's RAM image for its own.
#include "Platform/testing/test_support.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::testing {

class DiskImageLab {
public:
    explicit DiskImageLab(const std::filesystem::path& toolsDirectory);
    ~DiskImageLab();
    DiskImageLab(const DiskImageLab&) = delete;
    DiskImageLab& operator=(const DiskImageLab&) = delete;

    // False (with the reason) where the lab cannot work: not root, no loop devices, no private
    // mount namespace. Tests skip then.
    bool available() const { return reason_.empty(); }
    const std::string& unavailableReason() const { return reason_; }

    const std::filesystem::path& folder() const { return dir_.path(); }
    std::filesystem::path disksFolder() const { return dir_.path() / "Disks"; }
    std::filesystem::path volumesRoot() const { return dir_.path() / "Volumes"; }
    std::filesystem::path dataHome() const { return home_.dataHome(); }
    const std::filesystem::path& toolsDirectory() const { return tools_; }

    // What the code under test left behind so far: loop devices made here (with their backing
    // files), mounts in the lab's folders, RAM images made here. Empty when all was cleaned up.
    std::vector<std::string> leftovers() const;

private:
    struct Loop {
        std::string device;
        std::string backingFile;
    };
    std::vector<Loop> loopsMadeHere() const;
    std::vector<std::string> mountsHere() const;
    std::vector<std::filesystem::path> ramImagesMadeHere() const;
    bool insideLab(const std::string& path) const;
    void cleanUp();

    int turnLock_ = -1;
    TempDir dir_;
    ScopedHome home_;
    std::filesystem::path tools_;
    ScopedEnv volumesEnv_;
    ScopedEnv toolsEnv_;
    std::string reason_;
    std::map<std::string, std::string> loopsBefore_;  // device -> backing file
    std::set<std::filesystem::path> ramImagesBefore_;
};

}  // namespace platform::testing

/*
 * Runs the disk-image lab: opening takes a machine-wide lock, makes the lab folders, records the
 * first reason the lab cannot work, and snapshots the attached loop devices and the prefixed RAM
 * images in /dev/shm. leftovers() and cleanUp() judge what is new against those snapshots and the
 * lab's folders. Closing cleans up before it releases the lock. The lock member is declared before
 * dir_, and dir_ before volumesEnv_, which reads dir_'s path.
 */
#include "Platform/testing/disk_image_lab.h"

#include "Platform/src/linux/volumes.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace platform::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRAMImageDirectory = "/dev/shm";
constexpr const char* kRAMImagePrefix = "hivelo-ram-";

// Mounts made after this, by this thread and the programs it starts, live in a mount namespace
// of its own with nothing propagating back.
bool isolateMounts() {
    // thread_local, so each thread unshares once and later labs on that thread reuse the result;
    // making / recursively private keeps mounts made in the new namespace from propagating to the
    // one it was copied from.
    thread_local const bool isolated = [] {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return isolated;
}

int takeTurn() {
    // Falls back to /tmp where /run/lock is not writable; O_NOFOLLOW makes the open fail rather
    // than follow a symlink at that path.
    const char* folder = ::access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
    const std::string file = std::string(folder) + "/hivelo-disk-image-lab.lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    // Blocks while another lab holds the lock, retrying interrupted waits; when the open fails, -1
    // is returned and the lab runs without taking turns.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

std::map<std::string, std::string> attachedLoops() {
    std::map<std::string, std::string> loops;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
        const std::string name = entry.path().filename().string();
        // Only loopN entries are kept, and a device whose backing_file cannot be read is skipped.
        if (name.rfind("loop", 0) != 0) continue;
        auto backing = readFile(entry.path() / "loop" / "backing_file", 65536);
        if (!backing) continue;
        while (!backing->empty() && backing->back() == '\n') backing->pop_back();
        loops["/dev/" + name] = *backing;
    }
    return loops;
}

std::set<fs::path> ramImages() {
    std::set<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kRAMImageDirectory, error))
        if (entry.path().filename().string().rfind(kRAMImagePrefix, 0) == 0) files.insert(entry.path());
    return files;
}

std::string withoutDeletedMark(std::string path) {
    // A backing file unlinked while attached shows with this suffix; e.g. "/dev/shm/hivelo-ram-x
    // (deleted)" becomes "/dev/shm/hivelo-ram-x", so it can be compared with lab paths.
    constexpr std::string_view mark = " (deleted)";
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0)
        path.resize(path.size() - mark.size());
    return path;
}

}  // namespace

DiskImageLab::DiskImageLab(const fs::path& toolsDirectory)
    : turnLock_(takeTurn()),
      tools_(toolsDirectory),
      volumesEnv_("NIVARO_VOLUMES_ROOT", (dir_.path() / "Volumes").string()),
      toolsEnv_("NIVARO_TOOLS_DIR", toolsDirectory.string()) {
    fs::create_directories(disksFolder());
    fs::create_directories(volumesRoot());
    // Only the first failing check is recorded; isolateMounts runs only for root with usable loop
    // control, and the snapshots below are taken even when the lab is unavailable.
    if (::geteuid() != 0) reason_ = "needs root";
    else if (::access("/dev/loop-control", R_OK | W_OK) != 0) reason_ = "no /dev/loop-control";
    else if (!isolateMounts()) reason_ = "no private mount namespace";
    else if (!fs::exists(tools_ / "hdiutil") || !fs::exists(tools_ / "diskutil")) reason_ = "stand-ins not built";
    loopsBefore_ = attachedLoops();
    ramImagesBefore_ = ramImages();
}

DiskImageLab::~DiskImageLab() {
    cleanUp();
    if (turnLock_ >= 0) ::close(turnLock_);
}

bool DiskImageLab::insideLab(const std::string& path) const {
    for (const fs::path& folder : {dir_.path(), home_.path()}) {
        // The trailing slash keeps /tmp/lab2/x out when the folder is /tmp/lab, and the folder
        // itself does not count.
        const std::string prefix = folder.string() + "/";
        if (path.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

std::vector<DiskImageLab::Loop> DiskImageLab::loopsMadeHere() const {
    const auto ram = ramImagesMadeHere();
    std::vector<Loop> loops;
    for (const auto& [device, backing] : attachedLoops()) {
        auto before = loopsBefore_.find(device);
        // A device attached to the same file at opening is not ours; one reused for a different
        // file counts as new.
        if (before != loopsBefore_.end() && before->second == backing) continue;
        const std::string file = withoutDeletedMark(backing);
        const bool ours = insideLab(file) || std::find(ram.begin(), ram.end(), fs::path(file)) != ram.end();
        if (ours) loops.push_back({device, backing});
    }
    return loops;
}

std::vector<std::string> DiskImageLab::mountsHere() const {
    std::vector<std::string> points;
    auto text = readFile("/proc/self/mountinfo", 64 * 1024 * 1024);
    if (!text) return points;
    for (const auto& entry : mounts::parseMountInfo(*text))
        if (insideLab(entry.mountPoint)) points.push_back(entry.mountPoint);
    return points;
}

std::vector<fs::path> DiskImageLab::ramImagesMadeHere() const {
    std::vector<fs::path> made;
    for (const auto& file : ramImages())
        if (!ramImagesBefore_.count(file)) made.push_back(file);
    return made;
}

std::vector<std::string> DiskImageLab::leftovers() const {
    std::vector<std::string> left;
    for (const auto& loop : loopsMadeHere()) left.push_back("loop device " + loop.device + " over " + loop.backingFile);
    for (const auto& mount : mountsHere()) left.push_back("mount " + mount);
    for (const auto& file : ramImagesMadeHere()) left.push_back("RAM image " + file.string());
    return left;
}

void DiskImageLab::cleanUp() {
    auto points = mountsHere();
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (::umount2(it->c_str(), 0) != 0) (void)::umount2(it->c_str(), MNT_DETACH);
    // Loops are freed after unmounting and RAM images removed after that, so nothing still uses
    // what is released; every failure is ignored.
    for (const auto& loop : loopsMadeHere()) {
        int fd = ::open(loop.device.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        (void)::ioctl(fd, LOOP_CLR_FD, 0);
        ::close(fd);
    }
    for (const auto& file : ramImagesMadeHere()) ::unlink(file.c_str());
}

}  // namespace platform::testing

/*
 * Lists the writable, mounted block-device volumes and watches for mount changes, reading
 * everything under the configured KernelRoots. mountedVolumes parses proc/self/mountinfo, drops
 * hidden system mounts, read-only mounts, non-block sources and non-folder mount points, then
 * joins each remaining mount's "major:minor" id to facts from sysfs and /dev through DeviceFacts:
 * its label, and whether it is internal. Sizes come from statvfs, clamped to int64. The mount
 * watch polls the mountinfo descriptor on a thread of its own. The free functions at the end work
 * out, from paths alone, which folder below a set of roots a path lies in.
 */
#include "Platform/src/linux/volumes.h"

#include "Platform/src/linux/kernel_memory.h"
#include "Platform/src/linux/watch_thread.h"
#include "Platform/src/text_scan.h"
#include "platform/files.h"
#include "platform/provider.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <map>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Upper bound on the bytes of mountinfo read; anything larger is not read.
constexpr std::size_t kMaxMountInfoBytes = 16 * 1024 * 1024;

using text::trim;

// statvfs counts are unsigned 64-bit; a product above INT64_MAX, or one that overflows 64 bits, is
// clamped to INT64_MAX instead of wrapping.
std::int64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out;
    if (__builtin_mul_overflow(a, b, &out) || out > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(out);
}

// Same form as the sysfs "dev" files, so ids from either source compare equal: major 8, minor 1
// gives "8:1".
std::string deviceId(dev_t dev) { return std::to_string(major(dev)) + ":" + std::to_string(minor(dev)); }

class LinuxMountWatch : public MountChangeWatch {
public:
    LinuxMountWatch(int fd, std::function<void()> onChange)
        : thread_([fd, onChange = std::move(onChange)](const detail::StopSignal& stop) {
              // The thread owns fd and closes it when the loop ends; the stop descriptor comes
              // first so a stop request wins over a change seen in the same poll.
              pollfd fds[2] = {{stop.fd(), POLLIN, 0}, {fd, POLLPRI, 0}};
              while (!stop.requested()) {
                  int n = ::poll(fds, 2, -1);
                  if (n < 0) {
                      if (errno == EINTR) continue;
                      break;
                  }
                  if (fds[0].revents != 0 || stop.requested()) break;
                  // The kernel flags a changed mount table with POLLERR | POLLPRI, once per change.
                  if ((fds[1].revents & (POLLPRI | POLLERR)) != 0) onChange();
                  // POLLNVAL would come back at once on every poll, so the loop ends instead of
                  // spinning.
                  if ((fds[1].revents & POLLNVAL) != 0) break;
              }
              ::close(fd);
          }) {}
    ~LinuxMountWatch() override { stop(); }
    void stop() override { thread_.stop(); }

private:
    detail::WatchThread thread_;
};

}  // namespace

namespace mounts {

// Lines are split on spaces, with runs of spaces collapsed. Since the optional fields vary in
// number, the "-" separator is searched for from field 6 on. In "36 35 98:0 /a /b rw m:1 - ext3
// /dev/r rw" the separator is field 7, so the type is ext3 and the source is /dev/r. Lines with
// too few fields or bad numbers are skipped without notice.
std::vector<MountInfoEntry> parseMountInfo(std::string_view text) {
    std::vector<MountInfoEntry> out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        std::vector<std::string_view> parts;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ') ++i;
            if (i > start) parts.push_back(line.substr(start, i - start));
        }
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        // At least the six fixed fields and a separator followed by the type and the source; super
        // options may be missing.
        if (parts.size() < 7 || separator + 2 >= parts.size()) continue;

        MountInfoEntry e;
        auto num = [](std::string_view s, auto& value) {
            auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
            return ec == std::errc() && ptr == s.data() + s.size();
        };
        std::size_t colon = parts[2].find(':');
        if (colon == std::string_view::npos || !num(parts[0], e.mountId) || !num(parts[1], e.parentId) ||
            !num(parts[2].substr(0, colon), e.major) || !num(parts[2].substr(colon + 1), e.minor))
            continue;
        // Paths and source are passed through unescapeOctal because they can hold escaped
        // characters; the option fields are kept as they are.
        e.root = kmem::unescapeOctal(parts[3]);
        e.mountPoint = kmem::unescapeOctal(parts[4]);
        e.mountOptions = std::string(parts[5]);
        e.filesystemType = std::string(parts[separator + 1]);
        e.source = kmem::unescapeOctal(parts[separator + 2]);
        e.superOptions = separator + 3 < parts.size() ? std::string(parts[separator + 3]) : std::string();
        out.push_back(std::move(e));
    }
    return out;
}

// Only a whole "ro" item counts: "ro,noatime" is read-only, "errors=remount-ro" is not.
bool optionsSayReadOnly(std::string_view options) {
    while (!options.empty()) {
        std::size_t comma = options.find(',');
        if (options.substr(0, comma) == "ro") return true;
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return false;
}

bool isHiddenSystemMount(std::string_view mountPoint) {
    // "/boot/efi" is hidden, "/bootstrap" is not.
    return mountPoint == "/boot" || mountPoint.rfind("/boot/", 0) == 0 || mountPoint == "/efi";
}

// Only "\x" followed by two hex digits is decoded: "My\x20Disk" becomes "My Disk", while "\x2" at
// the end stays literal.
std::string unescapeUdev(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.size() - i >= 4 && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 &&
            hex(text[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3])));
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace mounts

namespace {

// Reads the pieces of sysfs and /dev the volume list needs, under the configured roots.
class DeviceFacts {
public:
    // Holds roots by reference, so a DeviceFacts must not outlive the KernelRoots it was built
    // from.
    explicit DeviceFacts(const KernelRoots& roots) : roots_(roots) {}

    // "major:minor" of a kernel block device name ("sda1", "dm-0"); empty when unknown.
    std::string idOfBlockName(const std::string& name) const {
        if (name.empty()) return {};
        auto text = readFile(roots_.sys / "class" / "block" / name / "dev", 64);
        return text ? std::string(trim(*text)) : std::string();
    }

    // The block device a mount lives on. Filesystems such as btrfs report an anonymous device
    // number in mountinfo, so their source node is resolved instead.
    std::string idOfMount(const mounts::MountInfoEntry& e) const {
        // A nonzero major is taken as is; major 0 is the anonymous case described above.
        if (e.major != 0) return std::to_string(e.major) + ":" + std::to_string(e.minor);
        if (e.source.rfind("/dev/", 0) != 0) return {};
        std::error_code ec;
        // "/dev/mapper/x" becomes roots_.dev/mapper/x, which is resolved to its kernel name (such
        // as dm-0) and looked up in sysfs.
        fs::path node = roots_.dev / e.source.substr(5);
        fs::path resolved = fs::canonical(node, ec);
        if (!ec)
            if (auto id = idOfBlockName(resolved.filename().string()); !id.empty()) return id;
        struct stat st{};
        // Falls back to the device number of the node itself when sysfs has no entry for the
        // resolved name.
        if (::stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return deviceId(st.st_rdev);
        return {};
    }

    bool isBlockDevice(const std::string& id) const {
        std::error_code ec;
        // Mounts whose id has no sys/dev/block entry (tmpfs, proc and the like) count as
        // non-block.
        return !id.empty() && fs::exists(roots_.sys / "dev" / "block" / id, ec);
    }

    // Removable media or anything on USB counts as external; a mapping is external when any
    // device beneath it is. None when sysfs does not know the device.
    std::optional<bool> isInternal(const std::string& id) const {
        std::error_code ec;
        fs::path device = fs::canonical(roots_.sys / "dev" / "block" / id, ec);
        if (ec) return std::nullopt;
        return !isExternal(device, 0);
    }

    // Labels keyed by "major:minor", from the links of /dev/disk/by-label.
    std::map<std::string, std::string> labels() const {
        std::map<std::string, std::string> out;
        std::error_code ec;
        // A missing by-label folder, or any error while listing it, just ends the loop, leaving
        // the labels found so far.
        for (fs::directory_iterator it(roots_.dev / "disk" / "by-label", ec), end; !ec && it != end; it.increment(ec)) {
            std::string label = mounts::unescapeUdev(it->path().filename().string());
            if (label.empty()) continue;
            std::string id;
            std::error_code linkError;
            fs::path target = fs::read_symlink(it->path(), linkError);
            if (!linkError) id = idOfBlockName(target.lexically_normal().filename().string());
            struct stat st{};
            if (id.empty() && ::stat(it->path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) id = deviceId(st.st_rdev);
            // emplace keeps the first label seen when two links lead to the same device.
            if (!id.empty()) out.emplace(id, label);
        }
        return out;
    }

private:
    bool isExternal(const fs::path& device, int depth) const {
        // Depth bounds the walk through parents and slaves; past 8 levels the device is taken as
        // internal.
        if (depth > 8) return false;
        std::error_code ec;
        if (device.string().find("/usb") != std::string::npos) return true;
        // A partition inherits the answer of the whole disk above it in the sysfs tree.
        if (fs::exists(device / "partition", ec)) return isExternal(device.parent_path(), depth + 1);
        if (auto removable = readFile(device / "removable", 64); removable && trim(*removable) == "1") return true;
        // For a mapping, each lower device in slaves/ is checked; one external device is enough.
        for (fs::directory_iterator it(device / "slaves", ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code lowerError;
            fs::path lower = fs::canonical(roots_.sys / "class" / "block" / it->path().filename(), lowerError);
            if (!lowerError && isExternal(lower, depth + 1)) return true;
        }
        return false;
    }

    const KernelRoots& roots_;
};

std::optional<std::vector<mounts::MountInfoEntry>> readMountInfo(const KernelRoots& roots) {
    auto text = readFile(roots.proc / "self" / "mountinfo", kMaxMountInfoBytes);
    if (!text) return std::nullopt;
    return mounts::parseMountInfo(*text);
}

}  // namespace

LinuxVolumes::LinuxVolumes(KernelRoots roots) : roots_(std::move(roots)) {}

std::optional<VolumeCapacity> LinuxVolumes::capacity(const fs::path& path) {
    struct statvfs st{};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    VolumeCapacity c;
    // Both sizes use the fragment size f_frsize, the unit the block counts are given in.
    c.totalBytes = saturatingProduct(st.f_blocks, st.f_frsize);
    c.availableBytes = saturatingProduct(st.f_bavail, st.f_frsize);
    c.importantAvailableBytes = c.availableBytes;
    return c;
}

std::vector<MountedVolume> LinuxVolumes::mountedVolumes() {
    std::vector<MountedVolume> out;
    auto entries = readMountInfo(roots_);
    if (!entries) return out;
    DeviceFacts facts(roots_);
    auto labels = facts.labels();
    for (const auto& e : *entries) {
        if (mounts::isHiddenSystemMount(e.mountPoint)) continue;
        // Read-only at either the mount or the superblock level excludes the mount, which is why
        // every listed volume has isReadOnly false.
        if (mounts::optionsSayReadOnly(e.mountOptions) || mounts::optionsSayReadOnly(e.superOptions)) continue;
        std::string id = facts.idOfMount(e);
        if (!facts.isBlockDevice(id)) continue;
        // Containers bind single files (resolv.conf, hosts) from the host's disk.
        struct stat st{};
        // The mount point must be a folder.
        if (::stat(e.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        auto cap = capacity(e.mountPoint);
        if (!cap) continue;

        MountedVolume v;
        v.mountPath = e.mountPoint;
        if (auto it = labels.find(id); it != labels.end()) v.name = it->second;
        v.totalBytes = cap->totalBytes;
        v.availableBytes = cap->availableBytes;
        v.importantAvailableBytes = cap->importantAvailableBytes;
        // Stays unknown when sysfs has no record of the device.
        v.isInternal = facts.isInternal(id);
        v.isReadOnly = false;
        v.device = e.source;
        v.filesystemType = e.filesystemType;
        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(out.begin(), out.end(), [&](const MountedVolume& o) { return o.mountPath == v.mountPath; });
        // The replacement keeps the list position of the first mount on that point.
        if (same != out.end())
            *same = std::move(v);
        else
            out.push_back(std::move(v));
    }
    return out;
}

std::string LinuxVolumes::rootVolumeName() {
    auto entries = readMountInfo(roots_);
    if (!entries) return std::string(kRootVolumeFallbackName);
    DeviceFacts facts(roots_);
    std::string id;
    for (const auto& e : *entries)
        if (e.mountPoint == "/") id = facts.idOfMount(e);  // the last mount on "/" is the visible one
    if (!id.empty()) {
        auto labels = facts.labels();
        if (auto it = labels.find(id); it != labels.end()) return it->second;
    }
    return std::string(kRootVolumeFallbackName);
}

std::unique_ptr<MountChangeWatch> LinuxVolumes::watchMountChanges(std::function<void()> onChange) {
    // The kernel signals changes to the mount table through this descriptor; it is handed to the
    // watch thread, which closes it.
    int fd = ::open((roots_.proc / "self" / "mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    try {
        return std::make_unique<LinuxMountWatch>(fd, std::move(onChange));
    } catch (const std::exception&) {
        // The watch thread closes the descriptor once it runs; it never started.
        ::close(fd);
        return nullptr;
    }
}

Volumes& volumes() {
    static LinuxVolumes real;
    return provide<Volumes>(real);
}

bool isMountedFolderBelow(const fs::path& root, const fs::path& folder) {
    struct stat rootStatus{}, folderStatus{};
    if (::stat(root.c_str(), &rootStatus) != 0) return false;
    if (::lstat(folder.c_str(), &folderStatus) != 0) return false;
    // lstat on the folder, so a link is never followed; a folder counts as mounted when its device
    // differs from the root's. A folder that cannot be examined gives false.
    return S_ISDIR(folderStatus.st_mode) && folderStatus.st_dev != rootStatus.st_dev;
}

// Returns the first absolute, non-"/" root that the normalised path lies strictly below, with the
// folder one level under it. Root "/media/u/" and path "/media/u/Disk/x" give {"/media/u",
// "/media/u/Disk"}.
std::optional<VolumeFolder> volumeFolderOf(const fs::path& path, const std::vector<fs::path>& roots) {
    if (!path.is_absolute()) return std::nullopt;
    const fs::path normal = path.lexically_normal();
    for (const fs::path& root : roots) {
        // "a/b/" ends in an empty component; it names the same folder as "a/b".
        fs::path base = root.lexically_normal();
        if (!base.has_filename() && base.has_relative_path()) base = base.parent_path();
        // Relative roots and "/" itself are skipped, since every absolute path would lie below
        // "/".
        if (!base.is_absolute() || base == base.root_path()) continue;
        auto at = normal.begin();
        bool below = true;
        for (const auto& piece : base) {
            if (at == normal.end() || *at != piece) {
                below = false;
                break;
            }
            ++at;
        }
        // A path equal to the root, including "/media/u/" with its trailing empty component, is
        // not below it.
        if (!below || at == normal.end() || at->empty()) continue;
        return VolumeFolder{base, base / *at};
    }
    return std::nullopt;
}

}  // namespace platform

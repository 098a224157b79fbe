/*
 * Reads the loop devices under <sys>/block and the mount table in <proc>/self/mountinfo into
 * AttachedImage records, classifies each backing file, and renders the records and bundle metadata
 * as property lists. External programs are found by findSystemTool and run by runTool through
 * ChildProcess with an argument vector; runToolOrThrow turns a nonzero status into a ToolError.
 * currentAccess chooses losetup and mount as root or udisksctl otherwise, and each changing call
 * first passes requireAccess. attachLoopDevice yields the device node that mountVolume,
 * unmountVolume and detachLoopDevice then take.
 */
#include "Platform/tools/common/disk_tool.h"

#include "Platform/src/linux/volumes.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/property_list.h"
#include "platform/tool_locator.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::disktool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";
// sysfs reports a page as the size of every attribute file.
constexpr std::size_t kSysfsFileBytes = 65536;

std::string trimmed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

template <class T>
bool parseNumber(std::string_view text, T& value) {
    // The whole text must be consumed: "12" parses, while "12" with a trailing newline, "+12", an
    // empty text or a value out of T's range all fail.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The number after "loop", or none for any other name.
std::optional<unsigned> loopNumber(std::string_view name) {
    // "loop12" gives 12; "loop" and "loop-control" give none because the rest is empty or not a
    // number.
    if (name.substr(0, 4) != "loop") return std::nullopt;
    unsigned n = 0;
    if (!parseNumber(name.substr(4), n)) return std::nullopt;
    return n;
}

std::string lowercasedASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size check comes first so substr never starts before the text; "Disk.SparseBundle" ends
    // with ".sparsebundle" here.
    return text.size() >= suffix.size() && lowercasedASCII(text.substr(text.size() - suffix.size())) == lowercasedASCII(suffix);
}

ImageKind classifyBackingFile(const std::string& backingFile) {
    const fs::path file(backingFile);
    const fs::path folder = file.parent_path();
    // A bundle image is kBundleImageName directly inside a folder ending in .sparsebundle in any
    // case; a RAM image starts with kRAMImagePrefix and its parent must equal kRAMImageDirectory
    // exactly, so a file in a subfolder of it counts as other.
    if (file.filename() == kBundleImageName && endsWithNoCase(folder.filename().string(), ".sparsebundle"))
        return ImageKind::sparseBundle;
    if (folder == fs::path(kRAMImageDirectory) && file.filename().string().rfind(kRAMImagePrefix, 0) == 0)
        return ImageKind::ram;
    return ImageKind::other;
}

std::string imagePathFor(ImageKind kind, const std::string& backingFile, std::int64_t sectors) {
    switch (kind) {
        case ImageKind::sparseBundle: return fs::path(backingFile).parent_path().string();
        case ImageKind::ram: return fmt::format("{}{}", kRAMScheme, sectors);
        case ImageKind::other: break;
    }
    return backingFile;
}

std::vector<AttachedImage> listAttachedImages(const KernelRoots& roots) {
    const fs::path block = roots.sys / "block";
    DIR* dir = ::opendir(block.c_str());
    if (!dir) throw ToolError(fmt::format("cannot read {}: {}", block.string(), std::strerror(errno)));
    std::vector<std::pair<unsigned, std::string>> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (auto n = loopNumber(entry->d_name)) names.emplace_back(*n, entry->d_name);
    }
    ::closedir(dir);
    // Pairs sort by number first, so loop2 comes before loop10, which a sort by name would
    // reverse.
    std::sort(names.begin(), names.end());

    // The table is read once for all devices, and a failed read throws rather than listing every
    // image as unmounted.
    auto mountInfo = readFile(roots.proc / "self" / "mountinfo", 64 * 1024 * 1024);
    if (!mountInfo) throw ToolError(fmt::format("cannot read {}", (roots.proc / "self" / "mountinfo").string()));
    const auto mounts = mounts::parseMountInfo(*mountInfo);

    std::vector<AttachedImage> images;
    for (const auto& [number, name] : names) {
        const fs::path node = block / name;
        // A device without a backing file is free; one that goes away meanwhile is skipped.
        auto backing = readFile(node / "loop" / "backing_file", kSysfsFileBytes);
        if (!backing) continue;
        auto dev = readFile(node / "dev", kSysfsFileBytes);
        auto size = readFile(node / "size", kSysfsFileBytes);
        // A device missing dev or size, or whose values fail to parse below, is skipped rather
        // than listed with zeros.
        if (!dev || !size) continue;

        AttachedImage image;
        image.device = "/dev/" + name;
        std::string backingText = *backing;
        if (!backingText.empty() && backingText.back() == '\n') backingText.pop_back();
        // "/img/a.ext4 (deleted)" becomes "/img/a.ext4" with backingFileDeleted set; the strict >
        // leaves a text that is only the mark as it is.
        if (backingText.size() > kDeletedMark.size() &&
            backingText.compare(backingText.size() - kDeletedMark.size(), kDeletedMark.size(), kDeletedMark) == 0) {
            image.backingFileDeleted = true;
            backingText.resize(backingText.size() - kDeletedMark.size());
        }
        if (backingText.empty()) continue;
        image.backingFile = backingText;
        const std::string devText = trimmed(*dev);
        // dev reads like "7:3", split at the colon into major 7 and minor 3; both halves must be
        // whole numbers.
        const auto colon = devText.find(':');
        if (colon == std::string::npos || !parseNumber(std::string_view(devText).substr(0, colon), image.major) ||
            !parseNumber(std::string_view(devText).substr(colon + 1), image.minor))
            continue;
        if (!parseNumber(std::string_view(trimmed(*size)), image.sectors)) continue;

        // A deleted file's path is not classified, so it is never reported as a bundle folder or
        // RAM disk.
        image.kind = image.backingFileDeleted ? ImageKind::other : classifyBackingFile(image.backingFile);
        image.imagePath = imagePathFor(image.kind, image.backingFile, image.sectors);
        // Every mount with the same device number is kept, in mount-table order, so one device can
        // have several mount points.
        for (const auto& mount : mounts)
            if (mount.major == image.major && mount.minor == image.minor) image.mountPoints.push_back(mount.mountPoint);
        struct stat st{};
        if (!image.backingFileDeleted && ::stat(image.backingFile.c_str(), &st) == 0) image.backingOwner = st.st_uid;
        images.push_back(std::move(image));
    }
    return images;
}

std::string infoPlist(const std::vector<AttachedImage>& images) {
    plist::Array list;
    for (const auto& image : images) {
        plist::Array entities;
        // An unmounted image still gets one entity with only dev-entry; a mounted one gets an
        // entity per mount point.
        if (image.mountPoints.empty()) {
            entities.push_back(plist::Dictionary{{"dev-entry", image.device}});
        } else {
            for (const auto& mountPoint : image.mountPoints)
                entities.push_back(plist::Dictionary{{"dev-entry", image.device}, {"mount-point", mountPoint}});
        }
        list.push_back(plist::Dictionary{{"image-path", image.imagePath},
                                         {"blockcount", image.sectors},
                                         {"blocksize", kSectorBytes},
                                         {"system-entities", std::move(entities)}});
    }
    return plist::toXML(plist::Dictionary{{"images", std::move(list)}});
}

std::string ext4Label(std::string_view name) {
    if (name.size() <= kExt4LabelBytes) return std::string(name);
    std::size_t keep = kExt4LabelBytes;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return std::string(name.substr(0, keep));
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<BundleInfo> readBundleInfo(const fs::path& bundle) {
    auto text = readFile(bundle / kInfoPlistName, 1024 * 1024, true);
    if (!text) return std::nullopt;
    auto root = plist::parse(*text);
    if (!root || !root->dictionary()) return std::nullopt;
    BundleInfo info;
    // A missing or non-integer size reads as 0; a volume name that is not a plain name is dropped,
    // leaving it empty.
    if (auto size = root->find(kSizeKey)) info.sizeBytes = size->integer().value_or(0);
    if (auto name = root->find(kVolumeNameKey); name && name->string() && isPlainName(*name->string()))
        info.volumeName = *name->string();
    return info;
}

std::string bundleInfoPlist(std::int64_t sizeBytes, const std::string& volumeName) {
    return plist::toXML(plist::Dictionary{{"CFBundleInfoDictionaryVersion", "6.0"},
                                          {"diskimage-bundle-type", "com.nivaro.hivelo.ext4-image"},
                                          {std::string(kSizeKey), sizeBytes},
                                          {std::string(kVolumeNameKey), volumeName}});
}

// ---- Running programs ----

std::string CommandResult::message() const {
    // Prefers standard error, then standard output, then the bare status, so a silent failure
    // still says something.
    std::string text = trimmed(err);
    if (text.empty()) text = trimmed(out);
    if (text.empty()) text = fmt::format("exit status {}", status);
    return text;
}

std::optional<fs::path> findSystemTool(std::string_view name) {
    if (auto found = tools::findOnSearchPath(name)) return found;
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        fs::path candidate = fs::path(folder) / name;
        if (tools::isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

CommandResult runTool(std::string_view name, const std::vector<std::string>& arguments) {
    CommandResult result;
    // udisksctl comes only from the search path, matching the test in currentAccess; other tools
    // may also come from the system folders.
    auto program = name == "udisksctl" ? tools::findOnSearchPath(name) : findSystemTool(name);
    // A tool not found leaves status at -1, so runToolOrThrow reports it with this message.
    if (!program) {
        result.err = fmt::format("{} was not found", name);
        return result;
    }
    try {
        ChildProcess child(SpawnOptions{*program, arguments, std::nullopt, std::nullopt});
        if (!child.launch()) {
            result.err = fmt::format("{} did not start", name);
            return result;
        }
        // Each chunk goes to out or err by its stream; the status is taken once the child has
        // exited.
        result.status = child.readUntilExit([&](OutputStream stream, std::string_view bytes, bool) {
                                 (stream == OutputStream::standardOutput ? result.out : result.err).append(bytes);
                             })
                            .terminationStatus();
    } catch (const std::exception& error) {
        // Exceptions from spawning become status -1 with the reason in err, so callers see one
        // failure shape.
        result.status = -1;
        result.err = fmt::format("cannot start {}: {}", program->string(), error.what());
    }
    return result;
}

CommandResult runToolOrThrow(std::string_view what, std::string_view name, const std::vector<std::string>& arguments) {
    CommandResult result = runTool(name, arguments);
    if (result.status != 0) throw ToolError(fmt::format("{}: {}", what, result.message()));
    return result;
}

// ---- Attaching and mounting ----

Access currentAccess() {
    if (::geteuid() == 0) return Access::root;
    if (tools::findOnSearchPath("udisksctl")) return Access::udisks;
    return Access::none;
}

void requireAccess(Access access, std::string_view tool, std::string_view verb) {
    if (access != Access::none) return;
    throw ToolError(fmt::format("{}: {} failed - disk images need root (losetup and mount) or udisksctl (udisks2), "
                                "and this user has neither; nothing was changed",
                                tool, verb));
}

namespace {

// "Mapped file /x as /dev/loop3." -> "/dev/loop3"; "Mounted /dev/loop3 at /media/u/X" -> the folder.
std::optional<std::string> textAfter(const std::string& output, std::string_view marker) {
    // Scans line by line and returns the text after the last marker on the first line that has
    // one, a trailing period removed; with rfind, "Mapped file /a as b as /dev/loop3." still gives
    // "/dev/loop3".
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        std::string line = trimmed(std::string_view(output).substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? output.size() : end + 1;
        auto at = line.rfind(marker);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + marker.size());
        if (!rest.empty() && rest.back() == '.') rest.pop_back();
        if (!rest.empty()) return rest;
    }
    return std::nullopt;
}

bool isLoopDeviceNode(const std::string& text) {
    return text.rfind("/dev/", 0) == 0 && loopNumber(std::string_view(text).substr(5)).has_value();
}

// A folder under `root` for the volume: the name itself, else "<name> 1", "<name> 2", ...; an
// existing folder is taken only when it is a real, empty folder with nothing mounted on it.
std::pair<fs::path, bool> mountFolderFor(const fs::path& root, const std::string& volumeName) {
    struct stat rootStat{};
    // The root's device number is kept to spot candidates that have another file system mounted on
    // them.
    if (::stat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode))
        throw ToolError(fmt::format("the volumes folder {} is not usable: {}", root.string(), std::strerror(errno)));
    // mkdir either creates a fresh folder atomically or fails with EEXIST, so two callers never
    // both claim the same new folder; after 100 names it gives up.
    for (int n = 0; n < 100; ++n) {
        const fs::path candidate = root / (n == 0 ? volumeName : fmt::format("{} {}", volumeName, n));
        if (::mkdir(candidate.c_str(), 0755) == 0) return {candidate, true};
        if (errno != EEXIST) throw ToolError(fmt::format("cannot make {}: {}", candidate.string(), std::strerror(errno)));
        struct stat st{};
        // lstat rejects symlinks and non-folders; a different st_dev means something is already
        // mounted there.
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != rootStat.st_dev) continue;
        std::error_code error;
        // An existing empty folder is reused but reported as not created, so a failed mount leaves
        // it in place.
        if (fs::is_empty(candidate, error) && !error) return {candidate, false};
    }
    throw ToolError(fmt::format("no free folder for \"{}\" in {}", volumeName, root.string()));
}

}  // namespace

std::string attachLoopDevice(Access access, const fs::path& file) {
    requireAccess(access, "hdiutil", "attach");
    if (access == Access::root) {
        // --find picks a free device and --show prints its node, which is checked to be a loop
        // device node before it is returned.
        auto result = runToolOrThrow("losetup", "losetup", {"--find", "--show", file.string()});
        std::string device = trimmed(result.out);
        if (!isLoopDeviceNode(device)) throw ToolError("losetup printed no loop device: " + result.message());
        return device;
    }
    auto result = runToolOrThrow("udisksctl loop-setup", "udisksctl",
                                 {"loop-setup", "--no-user-interaction", "--file", file.string()});
    auto device = textAfter(result.out, " as ");
    if (!device || !isLoopDeviceNode(*device)) throw ToolError("udisksctl printed no loop device: " + result.message());
    return *device;
}

void detachLoopDevice(Access access, const std::string& device) {
    requireAccess(access, "hdiutil", "detach");
    if (access == Access::root) {
        runToolOrThrow("losetup", "losetup", {"--detach", device});
        return;
    }
    runToolOrThrow("udisksctl loop-delete", "udisksctl", {"loop-delete", "--no-user-interaction", "--block-device", device});
}

std::string mountVolume(Access access, const std::string& device, const std::string& volumeName) {
    requireAccess(access, "hdiutil", "mount");
    // udisks chooses its own mount point, so volumeName is not used here; the folder is read from
    // "... at <folder>".
    if (access == Access::udisks) {
        auto result = runToolOrThrow("udisksctl mount", "udisksctl",
                                     {"mount", "--no-user-interaction", "--block-device", device});
        auto mountPoint = textAfter(result.out, " at ");
        if (!mountPoint) throw ToolError("udisksctl printed no mount point: " + result.message());
        return *mountPoint;
    }
    // The name becomes one folder under the volumes root, so it must be a single path component.
    if (!isPlainName(volumeName)) throw ToolError(fmt::format("\"{}\" cannot name a volume folder", volumeName));
    const fs::path root = paths::volumesRoot();
    // When foreignFolder returns a value for the root, its description becomes the error and
    // nothing is created.
    if (auto foreign = foreignFolder(root)) throw ToolError(describe(*foreign));
    std::error_code error;
    fs::create_directories(root, error);
    if (error) throw ToolError(fmt::format("cannot make the volumes folder {}: {}", root.string(), error.message()));
    auto [folder, created] = mountFolderFor(root, volumeName);
    // runTool rather than runToolOrThrow, so a folder this call created can be removed before the
    // error is raised.
    CommandResult result = runTool("mount", {"-t", "ext4", "-o", "nosuid,nodev", device, folder.string()});
    if (result.status != 0) {
        if (created) ::rmdir(folder.c_str());
        throw ToolError("mount: " + result.message());
    }
    return folder.string();
}

void unmountVolume(Access access, const std::string& device, const std::string& mountPoint, bool force) {
    requireAccess(access, "hdiutil", "unmount");
    if (access == Access::udisks) {
        std::vector<std::string> arguments{"unmount", "--no-user-interaction", "--block-device", device};
        if (force) arguments.push_back("--force");
        runToolOrThrow("udisksctl unmount", "udisksctl", arguments);
        return;
    }
    std::vector<std::string> arguments;
    // As root, force becomes umount --lazy, detaching a busy file system now and finishing once it
    // is released.
    if (force) arguments.push_back("--lazy");
    arguments.push_back(mountPoint);
    runToolOrThrow(fmt::format("couldn't unmount \"{}\"", mountPoint), "umount", arguments);
    std::error_code error;
    const fs::path root = fs::weakly_canonical(paths::volumesRoot(), error);
    // Only a folder directly in the canonical volumes root is removed, and rmdir leaves a
    // non-empty one; mountPoint itself is compared as given, not canonicalized.
    if (!error && fs::path(mountPoint).parent_path() == root) ::rmdir(mountPoint.c_str());
}

void formatExt4(const std::string& target, const std::string& volumeName) {
    const std::string owner = fmt::format("root_owner={}:{}", ::geteuid(), ::getegid());
    // -F formats even a regular image file, -m 0 reserves no blocks for root, and root_owner gives
    // the top folder to the effective user and group.
    runToolOrThrow("mkfs.ext4", "mkfs.ext4", {"-q", "-F", "-m", "0", "-L", ext4Label(volumeName), "-E", owner, target});
}

std::optional<AttachedImage> findImage(const std::vector<AttachedImage>& images, const std::string& deviceOrMountPoint) {
    for (const auto& image : images)
        if (image.device == deviceOrMountPoint) return image;
    if (deviceOrMountPoint.rfind("/dev/", 0) == 0) return std::nullopt;
    std::error_code error;
    fs::path wanted = fs::weakly_canonical(fs::path(deviceOrMountPoint).lexically_normal(), error);
    if (error) wanted = fs::path(deviceOrMountPoint).lexically_normal();
    std::string wantedText = wanted.string();
    while (wantedText.size() > 1 && wantedText.back() == '/') wantedText.pop_back();
    for (const auto& image : images)
        for (const auto& mountPoint : image.mountPoints)
            if (mountPoint == wantedText) return image;
    return std::nullopt;
}

}  // namespace platform::disktool

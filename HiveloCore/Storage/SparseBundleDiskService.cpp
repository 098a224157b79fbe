/*
 * Drives the disk-image tool for sparse bundle disks and inspects the bundles on disk. Operations
 * that touch an attached disk first look the bundle up in the tool's list of attached images by
 * canonical path, so they act on the image as attached now. runStep turns a failed tool run into a
 * SparseDiskError carrying the tool's own output. Mounting reuses a live mount; otherwise it
 * attaches and takes the mount point from the list, the attach output or a guess under the volumes
 * root. Compaction and deletion detach first, and listing scans folders, measures each bundle and
 * matches it against the attached images.
 */
#include "HiveloCore/Storage/SparseBundleDiskService.h"

#include "HiveloCore/Memory/HardwareAdaptiveLimits.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Storage/DiskToolRunner.h"
#include "HiveloCore/Storage/DiskVolumeName.h"
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "HiveloCore/Storage/MountPointPresence.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/data_files.h"
#include "platform/files.h"
#include "platform/kernel_memory.h"
#include "platform/paths.h"
#include "platform/property_list.h"
#include "platform/trash.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fmt/format.h>
#include <map>
#include <set>
#include <system_error>

namespace hivelo {

namespace fs = std::filesystem;

namespace {

// Passed to readVolumeHeadroom as the volume's reserve when sizing the largest bundle the volume
// can take.
constexpr std::int64_t kVolumeReserveBytes = 25'000'000'000;
constexpr const char* kInfoPlistName = "Info.plist";

void logInfo(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").info(message, "virtual-disks"); }
void logWarning(const std::string& message) { quil::QuilAppLogger::shared("Hivelo").warn(message, "virtual-disks"); }

// Only A to Z are lowered, and every other byte, UTF-8 included, is kept as is, so extension
// comparisons do not depend on the locale.
std::string lowercasedASCII(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// At least one character must precede the suffix, so ".sparsebundle" alone fails.
// "Disk.SparseBundle" passes because the suffix is compared lowercased.
bool hasBundleExtension(const std::string& path) {
    const std::string suffix = SparseBundleDiskService::bundleExtension;
    return path.size() > suffix.size() && lowercasedASCII(path.substr(path.size() - suffix.size())) == suffix;
}

// Runs one hdiutil step; a non-zero exit throws commandFailed with the tool's own words.
quil::QuilProcessResult runStep(const std::vector<std::string>& arguments) {
    quil::QuilProcessResult result = diskToolRunner().run(DiskToolRunner::hdiutilPath, arguments);
    if (result.exitCode != 0) {
        // Stderr is preferred, and stdout is used only when stderr is empty, so the error carries
        // whatever the tool printed.
        std::string output = result.stderrString();
        throw SparseDiskError::commandFailed(output.empty() ? result.stdoutString() : output);
    }
    return result;
}

// A failed query becomes commandFailed, so callers handle a single error type and stop instead of
// guessing the attach state.
std::vector<AttachedDiskImageInfo> queryImages() {
    try {
        return HDIUtilDiskInspector::queryAttachedImages();
    } catch (const HDIUtilDiskInspector::QueryError& error) {
        throw SparseDiskError::commandFailed(error.what());
    }
}

// This is an exact string match, so both sides must already be canonical: standardizedImagePath on
// the image side, canonicalPath on ours. The first match wins.
std::optional<AttachedDiskImageInfo> attachedImageOf(const std::vector<AttachedDiskImageInfo>& images,
                                                     const std::string& canonicalBundle) {
    for (const auto& image : images)
        if (image.standardizedImagePath == canonicalBundle) return image;
    return std::nullopt;
}

// "<root>/" of each volumes root.
std::vector<std::string> volumesRootPrefixes() {
    std::vector<std::string> prefixes;
    for (const auto& root : platform::paths::volumesRoots()) {
        std::string text = root.lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        // Trailing slashes are stripped and one is added back, so "/media/" and "/media" both give
        // "/media/". The root stays "/" rather than becoming "//".
        prefixes.push_back(text == "/" ? text : text + "/");
    }
    return prefixes;
}

// The first non-empty line holding a volumes root, from there to its end, trimmed. Where udisks
// mounts (as it does for a user who is not root) depends on the system.
std::optional<std::string> mountPointFromAttachOutput(const std::string& output) {
    const std::vector<std::string> prefixes = volumesRootPrefixes();
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The last line is taken even without a final line feed.
        start = end == std::string::npos ? output.size() : end + 1;
        if (line.empty()) continue;
        // The earliest: "/run/media/u/" holds "/media/u/".
        std::size_t at = std::string::npos;
        for (const auto& prefix : prefixes) at = std::min(at, line.find(prefix));
        if (at == std::string::npos) continue;
        // The rest of the line is kept whole and only trimmed at its ends, because a mount path
        // may hold spaces. For example, with the root "/media/u", the line "/dev/loop3
        // /media/u/My Disk " yields "/media/u/My Disk".
        return quil::unicode::trimmedWhitespaceAndNewlines(std::string_view(line).substr(at));
    }
    return std::nullopt;
}

// A real folder (not a link) holding a regular Info.plist.
bool isBundleFolder(const fs::path& folder) {
    std::error_code error;
    // Both checks use symlink_status, so a link to a folder or to a plist fails. A missing entry
    // reports no directory or regular type, which also gives false.
    if (fs::symlink_status(folder, error).type() != fs::file_type::directory) return false;
    return fs::symlink_status(folder / kInfoPlistName, error).type() == fs::file_type::regular;
}

// The volumes listing's entry holding `folder`, for its internal flag.
std::optional<MountedStorageVolume> volumeHolding(const std::string& folder) {
    std::optional<MountedStorageVolume> best;
    for (auto& volume : VirtualMemoryReader::listMountedStorageVolumes({})) {
        const std::string mount = HDIUtilDiskInspector::canonicalPath(volume.mountPath);
        // The trailing slash keeps "/data/xy" from counting as inside "/data/x". The root volume
        // holds every folder, so the longest matching mount wins; for example, "/data/x" beats "/"
        // for "/data/x/disks".
        const bool inside = mount == "/" || folder == mount || folder.rfind(mount + "/", 0) == 0;
        if (inside && (!best || mount.size() > HDIUtilDiskInspector::canonicalPath(best->mountPath).size()))
            best = std::move(volume);
    }
    return best;
}

}  // namespace

VirtualSparseDisk SparseBundleDiskService::createAndMountVirtualDisk(const fs::path& directory, const std::string& name,
                                                                     std::int64_t sizeGB, bool* created,
                                                                     std::stop_token stop) {
    // This starts false and turns true only after the tool has made the bundle and no stop was
    // seen. A later mount failure therefore still reports the bundle as created.
    if (created) *created = false;
    // The bounds are inclusive: 2 and 8192 pass, while 1 and 8193 throw before any folder is made.
    if (sizeGB < minSparseDiskGB || sizeGB > maxSparseDiskGB) throw SparseDiskError::invalidSize(invalidSizeMessage);
    platform::ensurePrivateDirectory(directory);

    const std::string volumeName = filteredDiskVolumeName(name, defaultVolumeName);
    // The filtered name serves as both the volume label and the bundle name; a name filtered to
    // "Work" gives "Work.sparsebundle".
    const fs::path bundle = directory / (volumeName + bundleExtension);
    std::error_code error;
    // Because this uses symlink_status, a dangling link or a plain file at that name also counts
    // as taken. Such an entry is passed to mountVirtualDisk and never overwritten.
    if (fs::exists(fs::symlink_status(bundle, error))) {
        VirtualSparseDisk disk = mountVirtualDisk(bundle.string(), volumeName, stop);
        logInfo(fmt::format("Mounted the existing virtual disk {} ({}); no new disk was created", volumeName,
                            disk.bundlePath));
        return disk;
    }
    // Checked just before the tool starts, so a stop requested earlier leaves no bundle behind.
    StorageOperationCancelled::throwIfRequested(stop, "virtual disk creation");
    runStep({"create", "-size", fmt::format("{}g", sizeGB), "-type", "SPARSEBUNDLE", "-fs", "APFS", "-volname",
             volumeName, bundle.string()});
    // The tool runs to its end, so a stop seen here arrived during creation. The removal happens
    // only while the entry still passes isBundleFolder and foreignFolder does not flag the folder.
    if (stop.stop_requested()) {
        // Nothing had that name before: the bundle there now is the one just made.
        if (isBundleFolder(bundle) && !platform::foreignFolder(directory)) fs::remove_all(bundle, error);
        logInfo(fmt::format("Virtual disk creation stopped; removed the new bundle {}", bundle.string()));
        throw StorageOperationCancelled("virtual disk creation");
    }
    if (created) *created = true;
    logInfo(fmt::format("Created the virtual disk {} of {} GB at {}", volumeName, sizeGB, bundle.string()));
    // No stop token is passed here, so a completed creation is always followed by a full mount
    // attempt.
    return mountVirtualDisk(bundle.string(), volumeName);
}

VirtualSparseDisk SparseBundleDiskService::mountVirtualDisk(const std::string& bundlePath, const std::string& volumeName,
                                                            std::stop_token stop) {
    const std::string canonical = HDIUtilDiskInspector::canonicalPath(bundlePath);
    // Each result carries the canonical path as both id and bundle path, plus fresh size figures.
    // Its createdAt is the time of this call, not the bundle's own creation time.
    auto measured = [&](std::optional<std::string> mountPath, std::optional<std::string> deviceNode) {
        VirtualSparseDisk disk;
        disk.id = canonical;
        disk.name = volumeName;
        disk.bundlePath = canonical;
        disk.isMounted = mountPath.has_value();
        disk.mountPath = std::move(mountPath);
        disk.deviceNode = std::move(deviceNode);
        disk.virtualSizeBytes = readSparseBundleVirtualSizeBytes(canonical);
        disk.actualDiskBytes = directoryAllocatedBytes(canonical);
        disk.createdAt = std::chrono::system_clock::now();
        return disk;
    };

    // An image that is attached with a mount point still present is returned without attaching
    // again. An attached image whose mount point has vanished falls through to a new attach.
    if (auto image = attachedImageOf(queryImages(), canonical)) {
        auto mountPoint = image->primaryMountPoint();
        if (mountPoint && mountPointIsPresent(*mountPoint)) return measured(*mountPoint, image->deviceNode);
    }
    StorageOperationCancelled::throwIfRequested(stop, "virtual disk mount");
    const quil::QuilProcessResult attach = runStep({"attach", canonical});

    const auto image = attachedImageOf(queryImages(), canonical);
    std::string mountPoint;
    // The mount point comes from, in order: the refreshed attached-image list, the first
    // volumes-root path in the attach output, and finally a guess under volumesRoot() named after
    // the volume.
    if (image && image->primaryMountPoint()) mountPoint = *image->primaryMountPoint();
    else if (auto fromOutput = mountPointFromAttachOutput(attach.stdoutString())) mountPoint = *fromOutput;
    else mountPoint = (platform::paths::volumesRoot() / volumeName).string();

    std::optional<std::string> deviceNode;
    if (image) deviceNode = image->deviceNode;
    const bool present = mountPointIsPresent(mountPoint);
    if (!present) logWarning(fmt::format("Attached {} but found no mounted volume at {}", canonical, mountPoint));
    // An image that is attached but not found mounted comes back with isMounted false and no
    // mountPath, yet still keeps its device node when the list showed one.
    return measured(present ? std::optional<std::string>(mountPoint) : std::nullopt, std::move(deviceNode));
}

void SparseBundleDiskService::detachVirtualDisk(const VirtualSparseDisk& disk) {
    const std::string canonical = HDIUtilDiskInspector::canonicalPath(disk.bundlePath);
    // The device is taken from the list as it is now: a device number remembered in the record
    // may since serve another image.
    const auto image = attachedImageOf(queryImages(), canonical);
    // An image that is missing, or has no device node, is treated as already detached: no tool
    // runs and nothing is thrown.
    if (!image || image->deviceNode.empty()) return;
    runStep({"detach", image->deviceNode});
}

std::int64_t SparseBundleDiskService::compactVirtualDisk(const VirtualSparseDisk& disk, std::stop_token stop) {
    StorageOperationCancelled::throwIfRequested(stop, "virtual disk compaction");
    const std::int64_t before = directoryAllocatedBytes(disk.bundlePath);
    // The record's own isMounted flag decides both the detach and the later remount; the
    // attached-image list is not consulted for either.
    const bool wasMounted = disk.isMounted;
    if (wasMounted) detachVirtualDisk(disk);

    // Stopped while detaching: the disk goes back as it was, uncompacted.
    const bool stopped = stop.stop_requested();
    quil::QuilProcessResult result;
    // The tool is called directly rather than through runStep, so a failure cannot throw before
    // the remount. The exit code is checked only after the disk is mounted again.
    if (!stopped) result = diskToolRunner().run(DiskToolRunner::hdiutilPath, {"compact", disk.bundlePath});
    if (wasMounted) {
        try {
            (void)mountVirtualDisk(disk.bundlePath, disk.name);
        } catch (const std::exception& error) {
            logWarning(fmt::format("Could not mount {} again after compacting: {}", disk.bundlePath, error.what()));
        }
    }
    if (stopped) throw StorageOperationCancelled("virtual disk compaction");
    if (result.exitCode != 0) {
        std::string output = result.stderrString();
        throw SparseDiskError::commandFailed(output.empty() ? result.stdoutString() : output);
    }
    const std::int64_t after = directoryAllocatedBytes(disk.bundlePath);
    // Negative drops are clamped to 0. For example, 10 GB before and 7 GB after gives 3 GB, while
    // a bundle that grew from 10 GB to 10.2 GB gives 0.
    return std::max<std::int64_t>(saturatingSubtract(before, after), 0);
}

void SparseBundleDiskService::deleteVirtualDisk(const VirtualSparseDisk& disk) {
    const fs::path bundle = HDIUtilDiskInspector::canonicalPath(disk.bundlePath);
    // Anything other than a real folder with the bundle extension and an Info.plist is refused
    // before any detach, so a bad record never unmounts anything.
    if (!hasBundleExtension(bundle.string()) || !isBundleFolder(bundle))
        throw std::system_error(std::make_error_code(std::errc::not_a_directory),
                                bundle.string() + " is not a virtual disk bundle");
    // The identity recorded here is compared later with whatever sits at the same name right
    // before the move.
    const auto examined = platform::dataFiles().status(bundle);
    if (!examined) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), bundle.string());
    // Run as root, a disk in another user's folder stays where it is, attached as it was.
    platform::requireOwnFolder(bundle.parent_path());

    if (disk.isMounted) detachVirtualDisk(disk);

    // The final check and the move both address the child by name through this opened parent, so
    // they look at the same entry.
    auto opening = platform::trash().openFolderBelow("/", bundle.parent_path());
    if (!opening.outcome.ok())
        throw std::system_error(opening.outcome.errnoCode ? opening.outcome.errnoCode : EIO, std::generic_category(),
                                "Cannot open " + bundle.parent_path().string() + " for the Trash");
    const std::string name = bundle.filename().string();
    // Whatever sits at that name now must be the folder examined above, before the detach.
    const auto now = platform::dataFiles().status(opening.folder->path() / name);
    // The move is refused with ESTALE when the entry has vanished, is now a link, has a different
    // identity (it was replaced during the detach) or no longer holds an Info.plist.
    if (!now || now->isSymbolicLink || now->identity != examined->identity || !isBundleFolder(opening.folder->path() / name))
        throw std::system_error(ESTALE, std::generic_category(),
                                bundle.string() + " changed while it was being detached; it was not moved to the Trash");
    auto move = opening.folder->moveChildToTrash(name);
    // A foreign-folder outcome is raised as ForeignFolderError before the generic failure check,
    // so callers can tell the two apart.
    if (move.outcome.foreign) throw platform::ForeignFolderError(*move.outcome.foreign);
    if (!move.outcome.ok())
        throw std::system_error(move.outcome.errnoCode ? move.outcome.errnoCode : EIO, std::generic_category(),
                                "Cannot move " + bundle.string() + " to the Trash");
    logInfo(fmt::format("Moved the virtual disk {} to the Trash", bundle.string()));
}

std::int64_t SparseBundleDiskService::directoryAllocatedBytes(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    // A folder that cannot be opened gives 0, and subfolders denied to the user are skipped rather
    // than fatal.
    if (error) return 0;
    std::int64_t total = 0;
    auto& files = platform::dataFiles();
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        // An error while advancing ends the walk with the total so far, so the result may come out
        // low but this never throws.
        if (error) break;
        std::error_code typeError;
        // Folders add nothing themselves; only their entries count. The iterator does not descend
        // through links to folders.
        if (it->symlink_status(typeError).type() == fs::file_type::directory) continue;
        // saturatingAdd keeps a very large total from overflowing.
        if (auto status = files.status(it->path())) total = saturatingAdd(total, status->allocatedBytes);
    }
    return total;
}

std::int64_t SparseBundleDiskService::readSparseBundleVirtualSizeBytes(const fs::path& bundleURL) {
    // The plist is read with a 1 MiB limit; when nothing can be read, the size is 0.
    auto text = platform::readFile(bundleURL / kInfoPlistName, 1024 * 1024);
    if (!text) return 0;
    auto root = platform::plist::parse(*text);
    // A root that is not a dictionary, a missing "size" key or a value that is not an integer all
    // give 0.
    if (!root || !root->dictionary()) return 0;
    const platform::plist::Value* size = root->find("size");
    return size ? size->integer().value_or(0) : 0;
}

std::int64_t SparseBundleDiskService::maxSafeSparseDiskGB(const fs::path& folder, std::int64_t internalReserveGB) {
    fs::path existing = folder;
    std::error_code error;
    // Climbs to the nearest existing ancestor, so a folder that is not made yet is measured on the
    // volume that will hold it. The loop stops at the root, whose parent is itself.
    while (!fs::exists(existing, error) && existing.has_parent_path() && existing != existing.parent_path())
        existing = existing.parent_path();
    const auto headroom = VirtualMemoryReader::readVolumeHeadroom(existing.string(), kVolumeReserveBytes);
    const auto volume = volumeHolding(HDIUtilDiskInspector::canonicalPath(existing.string()));
    const std::int64_t total = std::max<std::int64_t>(headroom.totalBytes, 0);
    const std::int64_t available = std::max<std::int64_t>(headroom.availableBytes, 0);
    // Physical memory is floored at one GiB and the reserve at 5 GB. Negative volume figures
    // become 0, and a volume not found in the listing is treated as internal.
    HardwareCapabilitySnapshot hardware(std::max<std::int64_t>(platform::kernel().physicalMemoryBytes(), kBytesPerGiB), 0,
                                        total, available, total, available, volume ? volume->isInternal : true,
                                        std::max<std::int64_t>(internalReserveGB, 5));
    return HardwareAdaptiveLimits::compute(hardware).maxSparseDiskGB;
}

std::vector<VirtualSparseDisk> SparseBundleDiskService::listVirtualDisks(
    const std::vector<fs::path>& directories, const std::vector<std::string>& extraBundlePaths,
    const std::optional<std::vector<AttachedDiskImageInfo>>& attachedImages) {
    std::vector<AttachedDiskImageInfo> images;
    // A list the caller supplies is used as is. A failed query is only logged, so every bundle is
    // then reported detached.
    if (attachedImages) {
        images = *attachedImages;
    } else {
        try {
            images = HDIUtilDiskInspector::queryAttachedImages();
        } catch (const HDIUtilDiskInspector::QueryError& failure) {
            logWarning(fmt::format("Listing virtual disks without their mount state: {}", failure.what()));
        }
    }
    std::map<std::string, AttachedDiskImageInfo> attachedByPath;
    for (const auto& image : images)
        if (image.isSparseBundle) attachedByPath[image.standardizedImagePath] = image;

    std::vector<std::string> candidates;
    std::set<std::string> taken;
    std::set<std::string> scannedFolders;
    for (const auto& directory : directories) {
        const std::string folder = HDIUtilDiskInspector::canonicalPath(directory.string());
        // Each canonical folder is scanned once, even when it is listed twice or under another
        // spelling.
        if (!scannedFolders.insert(folder).second) continue;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) continue;
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            if (error) break;
            const std::string entryName = it->path().filename().string();
            if (entryName.empty() || entryName.front() == '.') continue;
            if (lowercasedASCII(it->path().extension().string()) != bundleExtension) continue;
            // A link could lead anywhere, and a folder without Info.plist is no bundle of ours.
            if (!isBundleFolder(it->path())) continue;
            const std::string canonical = HDIUtilDiskInspector::canonicalPath(it->path().string());
            // An entry whose canonical path resolves outside the scanned folder is dropped.
            if (fs::path(canonical).parent_path() != fs::path(folder)) continue;
            // The set keeps the first occurrence, so candidates keep their scan order and appear
            // once each.
            if (taken.insert(canonical).second) candidates.push_back(canonical);
        }
    }
    for (const auto& extra : extraBundlePaths) {
        std::error_code error;
        // A link among the extra paths is skipped before it is made canonical.
        if (fs::symlink_status(extra, error).type() == fs::file_type::symlink) continue;
        const std::string canonical = HDIUtilDiskInspector::canonicalPath(extra);
        if (!hasBundleExtension(canonical) || !isBundleFolder(canonical)) continue;
        if (taken.insert(canonical).second) candidates.push_back(canonical);
    }

    std::vector<VirtualSparseDisk> disks;
    auto& files = platform::dataFiles();
    for (const auto& canonical : candidates) {
        VirtualSparseDisk disk;
        disk.id = canonical;
        disk.bundlePath = canonical;
        // The name is the bundle's file stem, not a label read from the image.
        disk.name = fs::path(canonical).stem().string();
        disk.actualDiskBytes = directoryAllocatedBytes(canonical);
        disk.virtualSizeBytes = readSparseBundleVirtualSizeBytes(canonical);
        if (auto entry = attachedByPath.find(canonical); entry != attachedByPath.end()) {
            auto mountPoint = entry->second.primaryMountPoint();
            // The disk counts as mounted only while its mount point exists; the device node is
            // recorded either way.
            if (mountPoint && mountPointIsPresent(*mountPoint)) {
                disk.mountPath = *mountPoint;
                disk.isMounted = true;
            }
            disk.deviceNode = entry->second.deviceNode;
        }
        auto status = files.status(canonical);
        // A bundle with no creation time gets the present moment, so it sorts among the newest.
        disk.createdAt = status && status->createdAt ? *status->createdAt : std::chrono::system_clock::now();
        disks.push_back(std::move(disk));
    }
    // stable_sort keeps scan order among bundles with equal times.
    std::stable_sort(disks.begin(), disks.end(),
                     [](const VirtualSparseDisk& a, const VirtualSparseDisk& b) { return a.createdAt > b.createdAt; });
    return disks;
}

std::vector<VirtualSparseDisk> SparseBundleDiskService::listVirtualDisks(const fs::path& directory) {
    return listVirtualDisks({directory}, {}, std::nullopt);
}

}  // namespace hivelo

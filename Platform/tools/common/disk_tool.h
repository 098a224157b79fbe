#pragma once
// What the hdiutil and diskutil stand-ins share: the attached-image list read from the kernel's
// loop devices and mount table, the property list they print, and attaching, mounting,
// unmounting and detaching through losetup/mount as root or through udisksctl otherwise.
// External programs run by argv, never through a shell.
#include "Platform/src/linux/kernel_roots.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::disktool {

// A sparse bundle: a folder "<name>.sparsebundle" holding these two files.
inline constexpr std::string_view kInfoPlistName = "Info.plist";
inline constexpr std::string_view kBundleImageName = "image.ext4";
// Info.plist keys: the virtual size in bytes, and the volume's full name (the ext4 label is
// cut to 16 bytes).
inline constexpr std::string_view kSizeKey = "size";
inline constexpr std::string_view kVolumeNameKey = "volume-name";
// RAM images: files in the memory file system, one per RAM disk.
inline constexpr std::string_view kRAMImageDirectory = "/dev/shm";
inline constexpr std::string_view kRAMImagePrefix = "hivelo-ram-";
inline constexpr std::string_view kRAMScheme = "ram://";
inline constexpr std::int64_t kSectorBytes = 512;
inline constexpr std::size_t kExt4LabelBytes = 16;

// A failure the tool reports on standard error before it exits with `exitCode`.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message, int exitCode = 1) : std::runtime_error(message), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

enum class ImageKind { sparseBundle, ram, other };

// One attached loop device.
struct AttachedImage {
    std::string device;  // "/dev/loop3"
    unsigned major = 0;
    unsigned minor = 0;
    std::string backingFile;  // as the kernel names it, without its " (deleted)" mark
    bool backingFileDeleted = false;
    std::int64_t sectors = 0;  // 512-byte sectors
    ImageKind kind = ImageKind::other;
    // The bundle folder, "ram://<sectors>", or the backing file.
    std::string imagePath;
    // Where this mount namespace has the device mounted, in mount-table order.
    std::vector<std::string> mountPoints;
    // Owner of the backing file; none when it cannot be read.
    std::optional<std::uint32_t> backingOwner;

    bool operator==(const AttachedImage&) const = default;
};

// What a backing file is: a bundle's image, a RAM image, or anything else; and the image path
// that stands for it.
ImageKind classifyBackingFile(const std::string& backingFile);
std::string imagePathFor(ImageKind kind, const std::string& backingFile, std::int64_t sectors);

// Every attached loop device, by device number, from <sys>/block/loop*/ and
// <proc>/self/mountinfo. Throws ToolError when either cannot be read: an unreadable list is
// never taken for an empty one.
std::vector<AttachedImage> listAttachedImages(const KernelRoots& roots = {});

// The "hdiutil info -plist" document: "images", each with "image-path", "blockcount",
// "blocksize" and "system-entities" ("dev-entry", "mount-point" when mounted).
std::string infoPlist(const std::vector<AttachedImage>& images);

// The name cut to the 16 bytes an ext4 label holds, never inside a UTF-8 sequence.
std::string ext4Label(std::string_view name);
// A name that can be one path component: not empty, not "." or "..", no "/" or NUL, at most
// 255 bytes.
bool isPlainName(std::string_view name);
// Case-insensitive ASCII suffix test.
bool endsWithNoCase(std::string_view text, std::string_view suffix);

// The bundle's Info.plist values; none when the file is missing or unreadable.
struct BundleInfo {
    std::int64_t sizeBytes = 0;
    std::string volumeName;  // empty when absent or not a plain name
};
std::optional<BundleInfo> readBundleInfo(const std::filesystem::path& bundle);
std::string bundleInfoPlist(std::int64_t sizeBytes, const std::string& volumeName);

// ---- Running programs ----

struct CommandResult {
    int status = -1;  // exit code, 128 + signal, or -1 when the program could not start
    std::string out;
    std::string err;
    // Standard error trimmed, else standard output trimmed, else "exit status N".
    std::string message() const;
};

// A system program: the search path first, then the system folders (a user's search path
// often lacks /usr/sbin).
std::optional<std::filesystem::path> findSystemTool(std::string_view name);
// Runs `name` found by findSystemTool with `arguments`; standard input is /dev/null.
CommandResult runTool(std::string_view name, const std::vector<std::string>& arguments);
// As runTool, but throws ToolError("<what>: <message>") unless the program exits 0.
CommandResult runToolOrThrow(std::string_view what, std::string_view name, const std::vector<std::string>& arguments);

// ---- Attaching and mounting ----

// root: losetup and mount; udisks: udisksctl (found on the search path only); none: neither
// can be used and every change is refused.
enum class Access { root, udisks, none };
Access currentAccess();
// Throws a ToolError naming `verb` when `access` is none.
void requireAccess(Access access, std::string_view tool, std::string_view verb);

// Attaches `file` to a free loop device and returns its node.
std::string attachLoopDevice(Access access, const std::filesystem::path& file);
void detachLoopDevice(Access access, const std::string& device);
// Mounts the ext4 file system on `device` at "<volumes root>/<volumeName>" (as root; the first
// free "<name> N" when that is taken) or where udisks puts it; returns the mount point.
std::string mountVolume(Access access, const std::string& device, const std::string& volumeName);
// Unmounts one mount point of `device`; `force` unmounts a busy file system lazily. As root the
// folder is removed afterwards when it sits directly in the volumes root and is empty.
void unmountVolume(Access access, const std::string& device, const std::string& mountPoint, bool force);

// Formats `target` (a device or an image file) as ext4 labelled with `volumeName`, the root
// folder owned by the calling user.
void formatExt4(const std::string& target, const std::string& volumeName);

// The image attached to `device` or mounted at `mountPointOrDevice`; none when there is none.
std::optional<AttachedImage> findImage(const std::vector<AttachedImage>& images, const std::string& deviceOrMountPoint);

}  // namespace platform::disktool

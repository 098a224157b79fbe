// Our hdiutil: the verbs the engine runs, with the same arguments and the output it reads.
//   create -size <N>g -type SPARSEBUNDLE -fs APFS -volname <name> <bundle>
//       a folder holding Info.plist and a sparse ext4 image of N GiB
//   attach [-nomount] <bundle>       a loop device over the image, mounted under the volumes root
//   attach -nomount ram://<sectors>  a loop device over a file in /dev/shm, left unformatted
//   detach <device|mount point> [-force]
//   compact <bundle>                 hands the image's unused blocks back to the host disk
//   info -plist                      the attached images, read from the kernel each time
// As root through losetup and mount, otherwise through udisksctl.
#include "Platform/tools/common/disk_tool.h"

#include "platform/files.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <linux/magic.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::disktool;

namespace {

constexpr int kUsageError = 64;  // EX_USAGE
// Used to turn -size into bytes: 10g becomes 10 × 1073741824 = 10737418240 bytes.
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
constexpr std::int64_t kMaxSizeGiB = 8192;
constexpr std::int64_t kMaxRAMBytes = 1LL << 40;

[[noreturn]] void usage(const std::string& problem) {
    throw ToolError(fmt::format("hdiutil: {}\n"
                                "usage: hdiutil create -size <N>g -type SPARSEBUNDLE -fs APFS -volname <name> <bundle>\n"
                                "       hdiutil attach [-nomount] <bundle> | attach -nomount ram://<sectors>\n"
                                "       hdiutil detach <device|mount point> [-force]\n"
                                "       hdiutil compact <bundle>\n"
                                "       hdiutil info -plist",
                                problem),
                    kUsageError);
}

// Every message starts "hdiutil: <verb> failed - ". create relies on that prefix to avoid wrapping
// an error twice.
[[noreturn]] void fail(std::string_view verb, const std::string& reason) {
    throw ToolError(fmt::format("hdiutil: {} failed - {}", verb, reason));
}

std::string errnoText(int e) { return std::strerror(e); }

// An open descriptor with an exclusive lock: attach, detach and compact of one image take
// turns, so no two loop devices ever serve the same file system.
class ImageLock {
public:
    // O_NOFOLLOW refuses a symlink as the last path component. fstat then checks the file actually
    // opened, not the path. flock blocks until any other holder of the same image closes its
    // descriptor.
    ImageLock(std::string_view verb, const fs::path& image) {
        fd_ = ::open(image.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) fail(verb, fmt::format("{}: {}", image.string(), errnoText(errno)));
        struct stat st{};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fail(verb, fmt::format("{} is not a disk image file", image.string()));
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            // A signal that interrupts the wait retries it; any other error closes the descriptor
            // and fails.
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd_);
            fail(verb, fmt::format("cannot lock {}: {}", image.string(), errnoText(e)));
        }
    }
    // Closing the descriptor releases the lock, so the lock lasts exactly as long as the object.
    ~ImageLock() { ::close(fd_); }
    // Copying is deleted because two copies would close the same descriptor twice.
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

private:
    int fd_ = -1;
};

// If making the path absolute fails, the text is used as given. Normalising is purely lexical:
// "a/./b/../c" becomes "a/c" without following links.
fs::path absoluteLexical(const std::string& text) {
    std::error_code error;
    fs::path p = fs::absolute(fs::path(text), error);
    return (error ? fs::path(text) : p).lexically_normal();
}

// Keeps a lone "/": "x//" becomes "x", while "/" stays "/".
std::string withoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The bundle as it stands after resolving links: a real folder holding Info.plist and a
// regular image file.
struct Bundle {
    fs::path folder;
    fs::path image;
    BundleInfo info;
};

// Resolves links in the part of the path that exists, then insists on a real folder whose name
// ends in .sparsebundle (any case), a readable Info.plist and a regular image file.
Bundle openBundle(std::string_view verb, const std::string& argument) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(absoluteLexical(argument), error);
    if (error) fail(verb, fmt::format("{}: {}", argument, error.message()));
    // Without this, "Work.sparsebundle/" would have an empty filename and stem, failing the suffix
    // check and the fallback volume name.
    folder = withoutTrailingSlashes(folder.string());
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) fail(verb, fmt::format("{}: {}", argument, errnoText(errno)));
    if (!S_ISDIR(st.st_mode) || !endsWithNoCase(folder.string(), ".sparsebundle"))
        fail(verb, fmt::format("{} is not a sparse bundle", argument));
    auto info = readBundleInfo(folder);
    if (!info) fail(verb, fmt::format("{} holds no readable {}", argument, kInfoPlistName));
    const fs::path image = folder / kBundleImageName;
    // lstat does not follow links, so an image that is a symlink is refused.
    if (::lstat(image.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(verb, fmt::format("{} holds no disk image file {}", argument, kBundleImageName));
    // An empty name in Info.plist falls back to the folder's stem: "/x/Work.sparsebundle" gives
    // "Work".
    if (info->volumeName.empty()) info->volumeName = folder.stem().string();
    return Bundle{folder, image, *info};
}

std::optional<AttachedImage> imageBackedBy(const std::vector<AttachedImage>& images, const fs::path& file) {
    for (const auto& image : images)
        if (!image.backingFileDeleted && fs::path(image.backingFile) == file) return image;
    return std::nullopt;
}

std::vector<AttachedImage> attachedImages(std::string_view verb) {
    try {
        return listAttachedImages();
    } catch (const ToolError& error) {
        // fail never returns, so no return is needed after the catch.
        fail(verb, fmt::format("cannot read the attached images: {}", error.what()));
    }
}

void printAttached(const std::string& device, const std::optional<std::string>& mountPoint) {
    // A mounted image prints as device, tab, "ext4", tab, mount point; an unmounted one prints the
    // device alone.
    if (mountPoint) std::printf("%s\text4\t%s\n", device.c_str(), mountPoint->c_str());
    else std::printf("%s\n", device.c_str());
}

// ---- create ----

int create(const std::vector<std::string>& args) {
    std::optional<std::int64_t> sizeGiB;
    std::optional<std::string> volumeName, bundleArgument;
    // Options may come in any order, and a repeated -size or -volname keeps the last value.
    // value() advances i past the option's argument, so that argument is never taken as the
    // bundle.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) usage(a + " needs a value");
            return args[++i];
        };
        if (a == "-size") {
            std::string text = value();
            std::int64_t n = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            // Only digits followed by exactly "g" pass. "20g" gives 20; "20", "20G", "0g", "+5g"
            // and "-5g" are refused. A number too big for int64 sets error.
            if (error != std::errc() || end == text.data() || std::string_view(end) != "g" || n < 1 || n > kMaxSizeGiB)
                usage(fmt::format("-size must be a whole number of gigabytes from 1g to {}g, not \"{}\"", kMaxSizeGiB, text));
            sizeGiB = n;
        } else if (a == "-type") {
            if (value() != "SPARSEBUNDLE") usage("only -type SPARSEBUNDLE is supported");
        } else if (a == "-fs") {
            if (value() != "APFS") usage("only -fs APFS is supported (made as ext4)");
        } else if (a == "-volname") {
            volumeName = value();
        } else if (!a.empty() && a[0] == '-') {
            usage("unknown option " + a);
        } else if (!bundleArgument) {
            bundleArgument = a;
        } else {
            usage("more than one image named");
        }
    }
    if (!sizeGiB || !volumeName || !bundleArgument) usage("create needs -size, -volname and a bundle");
    if (!isPlainName(*volumeName)) usage(fmt::format("\"{}\" cannot name a volume", *volumeName));
    if (!endsWithNoCase(*bundleArgument, ".sparsebundle")) usage("the bundle name must end in .sparsebundle");
    const Access access = currentAccess();
    requireAccess(access, "hdiutil", "create");

    // Only the parent is canonicalised, because the bundle must not exist yet. mkdir then fails on
    // an existing name, so nothing is ever written into an existing folder.
    const fs::path requested = absoluteLexical(*bundleArgument);
    std::error_code error;
    const fs::path parent = fs::canonical(requested.parent_path(), error);
    if (error) fail("create", fmt::format("{}: {}", requested.parent_path().string(), error.message()));
    const fs::path bundle = parent / requested.filename();
    // A parent that platform::foreignFolder reports is refused, with its description, before
    // anything is created.
    if (auto foreign = platform::foreignFolder(parent)) fail("create", platform::describe(*foreign));
    if (::mkdir(bundle.c_str(), 0755) != 0) fail("create", fmt::format("{}: {}", bundle.string(), errnoText(errno)));

    const fs::path info = bundle / kInfoPlistName;
    const fs::path image = bundle / kBundleImageName;
    // Removes in reverse order of creation. Removing a file that was never made just fails
    // quietly, so undo works whichever step threw.
    auto undo = [&] {
        ::unlink(image.c_str());
        ::unlink(info.c_str());
        ::rmdir(bundle.c_str());
    };
    try {
        // Info.plist is written first and records the size in bytes, e.g. 10737418240 for 10g.
        platform::writeFileAtomically(info, bundleInfoPlist(*sizeGiB * kGiB, *volumeName), 0644);
        // O_EXCL and O_NOFOLLOW make sure this creates a new file rather than opening anything
        // already there.
        int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) fail("create", fmt::format("{}: {}", image.string(), errnoText(errno)));
        // ftruncate gives the image its full length without writing blocks. errno is saved because
        // close may change it.
        int truncated = ::ftruncate(fd, *sizeGiB * kGiB);
        int e = errno;
        ::close(fd);
        if (truncated != 0) fail("create", fmt::format("{}: {}", image.string(), errnoText(e)));
        formatExt4(image.string(), *volumeName);
    } catch (const ToolError& failure) {
        undo();
        // Errors already built by fail are rethrown unchanged. Others, such as one from
        // formatExt4, are wrapped once as "hdiutil: create failed - ...".
        if (std::string_view(failure.what()).rfind("hdiutil:", 0) == 0) throw;
        fail("create", failure.what());
    } catch (const std::exception& failure) {
        undo();
        fail("create", failure.what());
    }
    std::printf("created: %s\n", bundle.c_str());
    return 0;
}

// ---- attach ----

int attachRAM(std::string_view address, bool noMount) {
    if (!noMount) usage("a ram:// image is attached with -nomount and formatted with diskutil erasevolume");
    // The caller has already checked that the address starts with kRAMScheme.
    std::string_view digits = address.substr(kRAMScheme.size());
    std::int64_t sectors = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), sectors);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || sectors < 1 ||
        sectors > kMaxRAMBytes / kSectorBytes)
        usage(fmt::format("\"{}\" is not a ram://<sectors> address", address));
    const std::int64_t bytes = sectors * kSectorBytes;
    const Access access = currentAccess();
    requireAccess(access, "hdiutil", "attach");

    const std::string folder(kRAMImageDirectory);
    struct statfs fsInfo{};
    if (::statfs(folder.c_str(), &fsInfo) != 0) fail("attach", fmt::format("{}: {}", folder, errnoText(errno)));
    // Only a tmpfs folder keeps the backing file in memory, not on disk.
    if (fsInfo.f_type != TMPFS_MAGIC) fail("attach", folder + " is not a memory file system");
    struct statvfs space{};
    if (::statvfs(folder.c_str(), &space) != 0) fail("attach", fmt::format("{}: {}", folder, errnoText(errno)));
    // Free space available to unprivileged users is counted in blocks of f_frsize bytes. The check
    // happens before the file is made, so a disk that cannot fit is refused early.
    const auto available = static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
    if (bytes > available)
        fail("attach", fmt::format("{} has {} bytes free, too few for a RAM disk of {} bytes", folder, available, bytes));

    std::string name = fmt::format("{}/{}XXXXXX", folder, kRAMImagePrefix);
    // mkostemp replaces the XXXXXX in name in place and creates a new file, so name then holds the
    // real path.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail("attach", fmt::format("{}: {}", name, errnoText(errno)));
    int truncated = ::ftruncate(fd, bytes);
    int e = errno;
    ::close(fd);
    if (truncated != 0) {
        ::unlink(name.c_str());
        fail("attach", fmt::format("{}: {}", name, errnoText(e)));
    }
    // If no loop device can be attached, the backing file is removed so no memory is left held. On
    // success it stays until detach deletes it.
    try {
        std::string device = attachLoopDevice(access, name);
        printAttached(device, std::nullopt);
    } catch (const ToolError& failure) {
        ::unlink(name.c_str());
        fail("attach", failure.what());
    }
    return 0;
}

int attach(const std::vector<std::string>& args) {
    bool noMount = false;
    std::optional<std::string> target;
    for (const auto& a : args) {
        if (a == "-nomount") noMount = true;
        else if (!a.empty() && a[0] == '-') usage("unknown option " + a);
        else if (!target) target = a;
        else usage("more than one image named");
    }
    if (!target) usage("attach needs an image");
    if (target->rfind(kRAMScheme, 0) == 0) return attachRAM(*target, noMount);

    const Access access = currentAccess();
    requireAccess(access, "hdiutil", "attach");
    const Bundle bundle = openBundle("attach", *target);
    // Held from before the listing to the end of the call, so a concurrent attach of the same
    // image waits and then finds this loop device.
    ImageLock lock("attach", bundle.image);
    const auto images = attachedImages("attach");
    if (auto existing = imageBackedBy(images, bundle.image)) {
        // Attached already: never a second loop device over the same file system.
        if (noMount || !existing->mountPoints.empty()) {
            printAttached(existing->device, existing->mountPoints.empty()
                                                ? std::nullopt
                                                : std::optional<std::string>(existing->mountPoints.front()));
            return 0;
        }
        try {
            printAttached(existing->device, mountVolume(access, existing->device, bundle.info.volumeName));
        } catch (const ToolError& failure) {
            fail("attach", failure.what());
        }
        return 0;
    }
    std::string device;
    try {
        device = attachLoopDevice(access, bundle.image);
    } catch (const ToolError& failure) {
        fail("attach", failure.what());
    }
    if (noMount) {
        printAttached(device, std::nullopt);
        return 0;
    }
    // If mounting fails, the new loop device is detached so no unmounted device is left behind.
    // Any detach error is swallowed so the mount error is the one reported.
    try {
        printAttached(device, mountVolume(access, device, bundle.info.volumeName));
    } catch (const ToolError& failure) {
        try {
            detachLoopDevice(access, device);
        } catch (const ToolError&) {
        }
        fail("attach", failure.what());
    }
    return 0;
}

// ---- detach ----

int detach(const std::vector<std::string>& args) {
    bool force = false;
    std::optional<std::string> target;
    for (const auto& a : args) {
        if (a == "-force") force = true;
        else if (!a.empty() && a[0] == '-') usage("unknown option " + a);
        else if (!target) target = a;
        else usage("more than one device named");
    }
    if (!target) usage("detach needs a device or a mount point");
    const Access access = currentAccess();
    requireAccess(access, "hdiutil", "detach");

    // The target is matched against the kernel's list of attached images. An unknown target fails
    // before anything is changed.
    auto found = findImage(attachedImages("detach"), *target);
    if (!found) fail("detach", fmt::format("{} is not an attached disk image", *target));
    // Loop devices that serve neither kind of image are never touched.
    if (found->kind == ImageKind::other)
        fail("detach", fmt::format("{} ({}) is neither a sparse bundle nor a RAM disk of hdiutil", found->device,
                                   found->backingFile));
    // Only sparse bundles are locked. The optional keeps the lock alive through the unmount and
    // detach below.
    std::optional<ImageLock> lock;
    if (found->kind == ImageKind::sparseBundle) {
        lock.emplace("detach", found->backingFile);
        // Read again under the lock: an attach may have mounted it meanwhile.
        found = findImage(attachedImages("detach"), found->device);
        if (!found) fail("detach", fmt::format("{} is not an attached disk image", *target));
    }
    try {
        // Every mount point is unmounted before the loop device is detached. -force is passed to
        // each unmount.
        for (const auto& mountPoint : found->mountPoints) unmountVolume(access, found->device, mountPoint, force);
        detachLoopDevice(access, found->device);
    } catch (const ToolError& failure) {
        fail("detach", failure.what());
    }
    if (found->kind == ImageKind::ram) {
        // The memory behind the disk goes with it.
        struct stat st{};
        // lstat does not follow links, so only a regular file owned by the effective user is
        // removed. A failed unlink is ignored.
        if (::lstat(found->backingFile.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(found->backingFile.c_str());
    }
    // Prints the device's last component, e.g. "/dev/loop3" gives "\"loop3\" ejected.".
    std::printf("\"%s\" ejected.\n", fs::path(found->device).filename().c_str());
    return 0;
}

// ---- compact ----

// Where nobody else sees a mount: a mount namespace of this process alone.
void privateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) fail("compact", fmt::format("cannot make a private mount namespace: {}", errnoText(errno)));
    // The private namespace alone is not enough: marking every mount private stops the temporary
    // mount from propagating back to the host's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail("compact", fmt::format("cannot make the mounts private: {}", errnoText(errno)));
}

std::int64_t allocatedBytes(const fs::path& file) {
    struct stat st{};
    // st_blocks counts 512-byte units whatever the file system's block size; a file that cannot be
    // read counts as 0.
    return ::stat(file.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : 0;
}

int compact(const std::vector<std::string>& args) {
    if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-')) usage("compact needs exactly one bundle");
    const Access access = currentAccess();
    requireAccess(access, "hdiutil", "compact");
    const Bundle bundle = openBundle("compact", args[0]);
    // The lock is taken before checking for an attachment and held to the end, so no attach can
    // begin while the image is trimmed.
    ImageLock lock("compact", bundle.image);
    if (auto attached = imageBackedBy(attachedImages("compact"), bundle.image))
        fail("compact", fmt::format("{} is attached as {}; detach it first", bundle.folder.string(), attached->device));
    const std::int64_t before = allocatedBytes(bundle.image);

    if (access == Access::udisks) {
        // fstrim needs root; e2fsck hands the free blocks back on the unattached image instead.
        auto result = runTool("e2fsck", {"-f", "-p", "-E", "discard", bundle.image.string()});
        // Exit 1 from e2fsck means errors were corrected, so it is accepted like 0.
        if (result.status != 0 && result.status != 1) fail("compact", "e2fsck: " + result.message());
    } else {
        privateMountNamespace();
        const char* base = std::getenv("TMPDIR");
        // TMPDIR is used only when it is an absolute path.
        std::string folder = std::string(base && base[0] == '/' ? base : "/tmp") + "/hivelo-compact-XXXXXX";
        if (!::mkdtemp(folder.data())) fail("compact", fmt::format("mkdtemp: {}", errnoText(errno)));
        std::string device;
        bool mounted = false;
        try {
            device = attachLoopDevice(access, bundle.image);
            runToolOrThrow("mount", "mount", {"-t", "ext4", "-o", "nosuid,nodev,noexec", device, folder});
            // mounted and device record what exists, so the failure path undoes only what was set
            // up, in reverse order, ignoring the results.
            mounted = true;
            runToolOrThrow("fstrim", "fstrim", {folder});
            runToolOrThrow("umount", "umount", {folder});
            mounted = false;
            detachLoopDevice(access, device);
            device.clear();
        } catch (const ToolError& failure) {
            if (mounted) (void)runTool("umount", {folder});
            if (!device.empty()) (void)runTool("losetup", {"--detach", device});
            ::rmdir(folder.c_str());
            fail("compact", failure.what());
        }
        ::rmdir(folder.c_str());
    }
    // Reports the drop in allocated bytes, floored at zero: 3 GiB before and 1 GiB after prints
    // 2147483648.
    const std::int64_t after = allocatedBytes(bundle.image);
    std::printf("Reclaimed %lld bytes of %s.\n", static_cast<long long>(before > after ? before - after : 0),
                bundle.folder.c_str());
    return 0;
}

// ---- info ----

int info(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0] != "-plist") usage("only info -plist is supported");
    std::fputs(infoPlist(attachedImages("info")).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The verb is removed before dispatch, so each handler sees only its own arguments.
        if (args.empty()) usage("no verb given");
        const std::string verb = args.front();
        args.erase(args.begin());
        if (verb == "create") return create(args);
        if (verb == "attach") return attach(args);
        if (verb == "detach") return detach(args);
        if (verb == "compact") return compact(args);
        if (verb == "info") return info(args);
        usage(fmt::format("unsupported verb \"{}\"", verb));
    } catch (const ToolError& error) {
        // Flushing first keeps any normal output ahead of the error message.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.what());
        return error.exitCode();
    }
}

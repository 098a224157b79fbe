// Our diskutil: the one verb the engine runs.
//   erasevolume APFS <name> <device>
// Formats a RAM disk that hdiutil has just attached (made as ext4) and mounts it under the
// volumes root. Any other device is refused before anything is written: it must be a loop
// device over a RAM image of this user, with nothing mounted from it.
#include "Platform/tools/common/disk_tool.h"

#include "platform/disk_images.h"

#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform::disktool;

namespace {

// Usage errors exit with this code; refuse() passes no code, so refusals and failed erases exit
// with ToolError's default instead.
constexpr int kUsageError = 64;  // EX_USAGE

[[noreturn]] void usage(const std::string& problem) {
    throw ToolError(fmt::format("diskutil: {}\nusage: diskutil erasevolume APFS <name> <device>", problem), kUsageError);
}

// Every check before the erase starts goes through here, so the message can truthfully say that
// nothing was written.
[[noreturn]] void refuse(const std::string& device, const std::string& reason) {
    throw ToolError(fmt::format("diskutil: erasevolume refused for {} - {}; nothing was written", device, reason));
}

// Expects exactly format, name and device, in that order. The cheap checks on the argument text
// run first, then access, then the kernel's list of attached images. Only after all of them pass
// is the device formatted and mounted.
int eraseVolume(const std::vector<std::string>& args) {
    if (args.size() != 3) usage("erasevolume needs a format, a name and a device");
    const std::string& format = args[0];
    const std::string& name = args[1];
    const std::string& device = args[2];
    if (format != "APFS") usage(fmt::format("format \"{}\" is not supported; use APFS (made as ext4)", format));
    if (!isPlainName(name)) usage(fmt::format("\"{}\" cannot name a volume", name));
    // rfind with position 0 is a starts-with test, so a path that merely contains the prefix
    // further in is refused.
    if (device.rfind(platform::disk_images::kBlockDevicePrefix, 0) != 0)
        refuse(device, "it is not a disk image's loop device");
    const Access access = currentAccess();
    requireAccess(access, "diskutil", "erasevolume");

    std::vector<AttachedImage> images;
    try {
        // A listing that cannot be read becomes a refusal rather than a failure, because nothing
        // has been touched yet.
        images = listAttachedImages();
    } catch (const ToolError& error) {
        refuse(device, fmt::format("the attached images cannot be read ({})", error.what()));
    }
    std::optional<AttachedImage> image;
    for (const auto& candidate : images)
        if (candidate.device == device) image = candidate;
    if (!image) refuse(device, "it is not an attached disk image");
    if (image->kind != ImageKind::ram) refuse(device, fmt::format("it is not a RAM disk (it serves {})", image->backingFile));
    // The owner is compared with the effective uid, so the tool only formats RAM disks whose
    // backing file belongs to whoever runs it.
    if (image->backingOwner != ::geteuid()) refuse(device, "the RAM disk was not attached by this user");
    if (!image->mountPoints.empty())
        refuse(device, fmt::format("it is mounted at {}", image->mountPoints.front()));

    // Printed before any change. main flushes stdout before writing an error, so this line always
    // comes first.
    std::printf("Started erase on %s\n", device.c_str());
    std::string mountPoint;
    try {
        // Formatting precedes mounting. If the mount fails, the device stays formatted but
        // unmounted, and the message says "failed" rather than "refused".
        formatExt4(device, name);
        mountPoint = mountVolume(access, device, name);
    } catch (const ToolError& error) {
        throw ToolError(fmt::format("diskutil: erasevolume failed on {} - {}", device, error.what()));
    }
    std::printf("Finished erase on %s (%s), mounted at %s\n", device.c_str(), name.c_str(), mountPoint.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) usage("no verb given");
        const std::string verb = args.front();
        args.erase(args.begin());
        // The verb has already been removed, so eraseVolume sees only its three arguments.
        if (verb == "erasevolume") return eraseVolume(args);
        usage(fmt::format("unsupported verb \"{}\"", verb));
    } catch (const ToolError& error) {
        // Flushing first keeps the progress lines ahead of the error when stdout and stderr share
        // a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.what());
        return error.exitCode();
    }
}

#pragma once
// Names that disk images carry on Linux where macOS has its own (the engine's "/dev/disk"
// checks). The hdiutil and diskutil stand-ins attach images as loop devices.
#include <string_view>

namespace platform::disk_images {

// The device node of every attached disk image begins with this (macOS: "/dev/disk").
inline constexpr std::string_view kBlockDevicePrefix = "/dev/loop";

}  // namespace platform::disk_images

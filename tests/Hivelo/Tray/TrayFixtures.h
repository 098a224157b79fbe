#pragma once
// Samples and settings for the tray item's tests and gallery.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Memory/VirtualMemorySnapshot.h"

#include <cmath>
#include <cstdint>

namespace traytest {

inline constexpr std::int64_t kTotal = 16'000'000'000;

// A sample with `usedPercent` of 16 GB in use and `swapBytes` of swap.
inline hivelo::VirtualMemorySnapshot sample(double usedPercent, std::int64_t swapBytes,
                                            hivelo::MemoryPressureLevel level = hivelo::MemoryPressureLevel::normal) {
    hivelo::VirtualMemorySnapshot s;
    s.totalPhysicalBytes = kTotal;
    s.usedBytes = static_cast<std::int64_t>(std::llround(kTotal * usedPercent / 100));
    s.swapUsedBytes = swapBytes;
    s.pressureLevel = level;
    return s;
}

inline hivelo::HiveloConfiguration trayConfig(hivelo::RAMTrayDisplayStyle style, bool semantic) {
    hivelo::HiveloConfiguration config;
    config.showMenuBarItem = true;
    config.trayStyle = style;
    config.useSemanticTrayColors = semantic;
    return config;
}

}  // namespace traytest

#pragma once
// The disk lab's virtual disk, RAM disk, benchmark and swap-rescue cards in English and Turkish,
// with the fixtures the tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// A 32 GiB machine: sparse disks up to 512 GB (presets 2 ... 512), RAM disks up to 6144 MiB
// (presets 512 ... 4096), benchmark samples 64 ... 1024 MiB.
hivelo::DynamicLimitsProfile fixtureDiskLabCardsLimits();
// Two sparse disks: "Workspace" mounted (pinned), "Archive" not mounted.
std::vector<hivelo::VirtualSparseDisk> fixtureSparseDisks();
// Two RAM disks, "QuilScratch" pinned and "BuildTmp" with a long mount path.
std::vector<hivelo::MountedRAMDisk> fixtureRAMDisks();
// RAM 14,500 MB/s at 92 ns, mmap 9,800 MB/s at 180 ns, cold disk 1,650 MB/s at 95.4 µs.
hivelo::MmapBenchmarkResult fixtureBenchmark();
// Three caches of 2.5 GB, 400 MB and 50 MB (largest first), the second with a very long path.
std::vector<hivelo::ReclaimableCacheCategory> fixtureCaches();
// The overview's fixture plus the limits; no disks, no result, no caches.
void fillDiskLabCardsFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

std::vector<Scene> diskLabCardScenes();

}  // namespace screensgallery

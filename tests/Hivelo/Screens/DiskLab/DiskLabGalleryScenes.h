#pragma once
// The disk lab tab's gallery scenes (storage picker, pool creator, active pools) in English and
// Turkish, with the fixtures its tests probe too.
#include "Hivelo/Screens/Shared/FakeStudioScreenModel.h"
#include "Hivelo/Screens/ScreensGalleryScenes.h"

namespace screensgallery {

// A 32 GiB machine: pools up to 24 GiB with presets 1 to 32 GiB, stress writes of 512 MB to
// 4 GB, RAM disks up to 8 GiB, sparse disks up to 1.5 TB.
hivelo::DynamicLimitsProfile fixtureDiskLabLimits();
// "Root" (internal, the target) and "Samsung T7" (external).
std::vector<hivelo::MountedStorageVolume> fixtureVolumes();
// Two pools, newest first: "pool-a" (32 GiB sparse, 12.6 MB on disk, with a stress report and
// a matching verification) and "pool-b" (8 GiB preallocated, with a verification that no longer
// matches).
std::vector<hivelo::DiskPoolAllocation> fixturePools();
// Saved pools that could not be mapped: one too small, one on a drive that is away.
std::vector<hivelo::UnmappedDiskPool> fixtureUnmappedPools();
// The overview's fixture plus the limits, the volumes (the target folder is Root's pool folder)
// and the two pools with their reports.
void fillDiskLabFixture(screenstest::FakeStudioScreenModel& model, quil::QuilLanguage language);

std::vector<Scene> diskLabScenes();

}  // namespace screensgallery

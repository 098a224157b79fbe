// The disk lab: the launch-time restore, the storage listing and volume choice, disk-backed
// pools, the benchmark, RAM disks, sparse-bundle virtual disks and the records that bring them
// back at the next launch. The engine work runs off the main actor; its outcome is applied on
// the main actor while the view model exists, the operation's busy flag cleared first.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Storage/DiskBenchmarkAndRAMDiskService.h"
#include "HiveloCore/Storage/DiskVolumeName.h"
#include "HiveloCore/Storage/HDIUtilDiskInspector.h"
#include "HiveloCore/Storage/StorageOperationCancelled.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <system_error>
#include <utility>

namespace hivelo {

namespace fs = std::filesystem;

// Filled off the main actor by listStorage and read on the main actor when the work ends; both
// closures share it through a shared pointer.
struct RAMStudioViewModel::StorageListing {
    // Copied from storageGeneration_ when the listing starts; the refresh's apply step drops the
    // lists unless this still equals the counter, so only the latest listing is shown.
    std::uint64_t generation = 0;
    std::vector<MountedStorageVolume> volumes;
    // False when the attached-image list could not be had: the disk lists below are then
    // unknown, never "nothing attached".
    bool imagesKnown = false;
    std::vector<VirtualSparseDisk> virtualDisks;
    std::vector<MountedRAMDisk> ramDisks;
    // Set only when a pool restore was asked for; left empty, it means no restore was tried.
    std::optional<DiskMemoryPoolService::RestoreResult> pools;
};

struct RAMStudioViewModel::LaunchRestore {
    // Each step is prepared on the main actor (reading the state of that moment) and gives the
    // work to run off it, or none to skip; the work answers whether it mounted or created
    // something. Steps run one at a time, in order.
    using Prepare = std::function<std::function<bool()>(RAMStudioViewModel&)>;
    // Consumed from the front by runLaunchRestoreStep.
    std::deque<Prepare> steps;
    // Set when any step's work answered true; it decides whether a fresh listing follows the
    // restore.
    bool changed = false;
};

namespace {

// Rethrows to read the failure: a std::exception gives its what() text, anything else a fixed
// message.
std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

// A failed operation's error toast; an operation cancelled by the quit is only logged.
void reportFailure(RAMStudioViewModel& vm, const std::exception_ptr& failure) {
    // The empty catch lets every failure other than cancellation fall through to the error toast
    // below.
    try {
        std::rethrow_exception(failure);
    } catch (const StorageOperationCancelled& cancelled) {
        vm.services().logger->info(cancelled.what(), "disk-lab");
        return;
    } catch (...) {
    }
    vm.showToast(describe(failure), true);
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return quil::unicode::lowercased(a) == quil::unicode::lowercased(b);
}

// Rounds to a whole number with no decimals, for example 1234.6 gives "1235".
std::string formatDecimal0(double value) { return fmt::format("{:.0f}", value); }

}  // namespace

// MARK: Listing

std::vector<fs::path> RAMStudioViewModel::buildKnownPoolDirectories(const fs::path& effectiveDir,
                                                                     const std::vector<MountedStorageVolume>& volumes) {
    // The effective folder first, then the default and legacy folders, then each listed volume's
    // pool folder; duplicates are kept.
    std::vector<fs::path> directories{effectiveDir, HiveloConfiguration::defaultPoolDirectoryURL(),
                                      HiveloConfiguration::legacyCachesPoolDirectoryURL()};
    for (const auto& volume : volumes) directories.emplace_back(volume.poolDirectoryPath);
    return directories;
}

// Runs off the main actor: touches only its arguments, the services and the file system.
void RAMStudioViewModel::listStorage(StorageListing& listing, RAMStudioServices& services, const fs::path& effectiveDir,
                                     const std::vector<std::string>& recordedBundles,
                                     const std::vector<DiskPoolAllocation>* poolsToRestore) {
    // A failing query leaves images empty, which marks the image lists below as unknown rather
    // than empty.
    std::optional<std::vector<AttachedDiskImageInfo>> images;
    try {
        images = HDIUtilDiskInspector::queryAttachedImages();
    } catch (const std::exception&) {
    }
    // RAM disks and mounted bundles are no place for pool files.
    std::set<std::string> excluded;
    // The mount points of RAM disks and sparse bundles are excluded from the volume list.
    if (images)
        for (const auto& image : *images)
            if (image.isRAMDisk || image.isSparseBundle) excluded.insert(image.mountPoints.begin(), image.mountPoints.end());
    // Volumes are listed even when the image query failed; only the disk lists depend on it.
    listing.volumes = VirtualMemoryReader::listMountedStorageVolumes(excluded);
    const auto directories = buildKnownPoolDirectories(effectiveDir, listing.volumes);
    if (images) {
        listing.imagesKnown = true;
        listing.virtualDisks = services.sparseDiskService->listVirtualDisks(directories, recordedBundles, images);
        try {
            // A failing RAM-disk discovery also marks the listing unknown, so the virtual disks
            // already filled in above are not shown either.
            listing.ramDisks = DiskBenchmarkAndRAMDiskService::discoverMountedRAMDisks(images);
        } catch (const std::exception&) {
            listing.imagesKnown = false;
        }
    }
    // The pool restore runs whether or not the images are known; it searches every directory built
    // above.
    if (poolsToRestore) listing.pools = services.diskPoolService->restorePools(*poolsToRestore, directories);
}

namespace {

std::vector<std::string> bundlePathsOf(const std::vector<PersistedSparseDiskRecord>& records) {
    std::vector<std::string> paths;
    paths.reserve(records.size());
    for (const auto& record : records) paths.push_back(record.bundlePath);
    return paths;
}

bool containsPool(const std::vector<DiskPoolAllocation>& pools, const std::string& id) {
    return std::any_of(pools.begin(), pools.end(), [&](const DiskPoolAllocation& p) { return p.id == id; });
}

// The records a listing keeps, brought up to date with what the main actor did meanwhile: a
// pool created while the listing ran stays (in front), one released meanwhile stays gone.
std::vector<DiskPoolAllocation> mergePoolRecords(std::vector<DiskPoolAllocation> keep,
                                                 const std::vector<DiskPoolAllocation>& atStart,
                                                 const std::vector<DiskPoolAllocation>& now) {
    // First, records that existed at the start but were released on the main actor since then are
    // dropped.
    std::erase_if(keep, [&](const DiskPoolAllocation& record) {
        return containsPool(atStart, record.id) && !containsPool(now, record.id);
    });
    std::vector<DiskPoolAllocation> added;
    // Then each record added since the start replaces any kept record with the same id or
    // canonical path and goes in front. For example, with atStart {A, B}, now {C, A} and keep {A,
    // B}: B is dropped as released, C is added, and the result is {C, A}.
    for (const auto& record : now) {
        if (containsPool(atStart, record.id)) continue;
        const std::string path = RAMStudioViewModel::canonicalPath(record.filePath);
        std::erase_if(keep, [&](const DiskPoolAllocation& kept) {
            return kept.id == record.id || RAMStudioViewModel::canonicalPath(kept.filePath) == path;
        });
        added.push_back(record);
    }
    added.insert(added.end(), keep.begin(), keep.end());
    return added;
}

// The pools a restore could not map whose records are still kept.
std::vector<UnmappedDiskPool> stillKept(const std::vector<UnmappedDiskPool>& unmapped,
                                        const std::vector<DiskPoolAllocation>& kept) {
    // Only pools whose record is still kept are shown as unmapped, so a record released meanwhile
    // leaves no stale row.
    std::vector<UnmappedDiskPool> shown;
    for (const auto& pool : unmapped)
        if (containsPool(kept, pool.record.id)) shown.push_back(pool);
    return shown;
}

}  // namespace

// Runs work on a detached worker, then posts apply to the main actor with whatever work threw, so
// apply sees both success and failure. The task handle is finished on the worker right after
// posting, failure or not.
void RAMStudioViewModel::runDiskWork(TaskPriority priority, std::function<void()> work,
                                     std::function<void(RAMStudioViewModel&, std::exception_ptr)> apply,
                                     TaskHandle task) {
    MainActorScheduler* scheduler = scheduler_.get();
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    // The raw self pointer is dereferenced only on the main actor, and only after the weak life
    // token still locks, so apply never runs once the view model is gone.
    scheduler->runDetached(priority, [scheduler, weakLife, self, task, work = std::move(work), apply = std::move(apply)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        scheduler->post([weakLife, self, apply, failure] {
            if (weakLife.lock()) apply(*self, failure);
        });
        task.finish();
    });
}

void RAMStudioViewModel::scheduleStorageAndVirtualDisksRefresh() {
    // Each call cancels the pending refresh and starts a new handle, so a burst of calls ends in
    // one refresh, kVolumeRefreshDebounce after the last call.
    volumeRefreshDebounceTask_.cancel();
    TaskHandle task = TaskHandle::start();
    volumeRefreshDebounceTask_ = task;
    task.setPendingWait(scheduler_->postAfter(kVolumeRefreshDebounce, guarded([task](RAMStudioViewModel& vm) {
        // A handle cancelled by a later call skips the refresh even if its timer has already
        // fired.
        if (task.isCancelled()) return;
        vm.refreshAllStorageAndVirtualDisks();
    })));
}

void RAMStudioViewModel::refreshAllStorageAndVirtualDisks() {
    auto listing = std::make_shared<StorageListing>();
    // Each listing takes the next generation, so a slower older listing cannot overwrite a newer
    // one when it finishes.
    listing->generation = ++storageGeneration_;
    const fs::path effectiveDir = config_.effectivePoolDirectoryURL();
    const auto recordedBundles = bundlePathsOf(persistedSparseDisks_);
    const bool restorePools = config_.autoRestoreVirtualDisksOnLaunch;
    // The pool records as they stand at the start, kept for mergePoolRecords to tell what the main
    // actor changed while the listing ran.
    auto poolsAtStart = std::make_shared<std::vector<DiskPoolAllocation>>(persistedDiskPools_);
    std::shared_ptr<RAMStudioServices> services = services_;
    runDiskWork(
        TaskPriority::utility,
        [listing, services, effectiveDir, recordedBundles, restorePools, poolsAtStart] {
            // Pools are restored only when auto-restore is on; otherwise listing->pools stays
            // empty and no pool records change.
            listStorage(*listing, *services, effectiveDir, recordedBundles, restorePools ? poolsAtStart.get() : nullptr);
        },
        [listing, poolsAtStart](RAMStudioViewModel& vm, std::exception_ptr) {
            // A newer listing is on its way; its lists are the ones to show.
            if (listing->generation != vm.storageGeneration_) return;
            // The disk lists and sparse records change only with a known image list; an unknown
            // one leaves what is shown as it is.
            if (listing->imagesKnown) {
                vm.setMountedVolumes(listing->volumes);
                vm.setVirtualSparseDisks(listing->virtualDisks);
                vm.setMountedRAMDisks(listing->ramDisks);
                // The records are reconciled against the discovered disks and saved only when the
                // table actually changed.
                auto reconciled = reconcilePersistedSparseRecords(vm.persistedSparseDisks_, listing->virtualDisks);
                if (reconciled != vm.persistedSparseDisks_) {
                    vm.persistedSparseDisks_ = std::move(reconciled);
                    vm.services_->configStore->saveVirtualSparseDisks(vm.persistedSparseDisks_);
                }
            }
            // Synced even when the image list is unknown, since the records may have changed since
            // the last sync.
            vm.syncAutoRestoreIndicators();
            if (listing->pools) {
                // The active pools are read again from the service; the pool records are merged
                // with the main actor's current list and saved only on change.
                vm.setActiveDiskPools(vm.services_->diskPoolService->listActivePools());
                auto keep = mergePoolRecords(listing->pools->persistedToKeep, *poolsAtStart, vm.persistedDiskPools_);
                if (keep != vm.persistedDiskPools_) {
                    vm.persistedDiskPools_ = std::move(keep);
                    vm.services_->configStore->saveDiskPools(vm.persistedDiskPools_);
                }
            }
            // Without a restore nothing was tried, so nothing is known to fail.
            vm.setUnmappedDiskPools(listing->pools ? stillKept(listing->pools->unmapped, vm.persistedDiskPools_)
                                                   : std::vector<UnmappedDiskPool>{});
            // Reached only by the newest listing, since older ones return above.
            vm.publishAndSyncSuiteTelemetry(false);
        });
}

// MARK: Launch-time restore

void RAMStudioViewModel::restorePersistentStorageAndDisksOnLaunch() {
    // The same listing as refreshAllStorageAndVirtualDisks, but its result goes to
    // applyLaunchRestore, which may also mount and recreate disks.
    const bool autoRestore = config_.autoRestoreVirtualDisksOnLaunch;
    auto listing = std::make_shared<StorageListing>();
    listing->generation = ++storageGeneration_;
    const fs::path effectiveDir = config_.effectivePoolDirectoryURL();
    const auto recordedBundles = bundlePathsOf(persistedSparseDisks_);
    auto poolsAtStart = std::make_shared<std::vector<DiskPoolAllocation>>(persistedDiskPools_);
    std::shared_ptr<RAMStudioServices> services = services_;
    runDiskWork(
        TaskPriority::utility,
        [listing, services, effectiveDir, recordedBundles, autoRestore, poolsAtStart] {
            listStorage(*listing, *services, effectiveDir, recordedBundles, autoRestore ? poolsAtStart.get() : nullptr);
        },
        [listing, poolsAtStart, autoRestore](RAMStudioViewModel& vm, std::exception_ptr) {
            // The start-time pool records are copied into applyLaunchRestore for the merge.
            vm.applyLaunchRestore(listing, *poolsAtStart, autoRestore);
        });
}

void RAMStudioViewModel::applyLaunchRestore(std::shared_ptr<StorageListing> listing,
                                            std::vector<DiskPoolAllocation> poolsAtStart, bool autoRestore) {
    RAMStudioServices& s = *services_;
    // A refresh started meanwhile lists later than this; the records below are reconciled all
    // the same, against the lists as they stand now.
    const bool newest = listing->generation == storageGeneration_;
    // Volumes are shown only from the newest listing, while the active pools are read fresh from
    // the service either way.
    if (newest && listing->imagesKnown) setMountedVolumes(listing->volumes);
    setActiveDiskPools(s.diskPoolService->listActivePools());
    if (listing->pools) persistedDiskPools_ = mergePoolRecords(listing->pools->persistedToKeep, poolsAtStart, persistedDiskPools_);
    // Unlike the refresh, the pool records are saved even when there was no restore and nothing
    // changed.
    s.configStore->saveDiskPools(persistedDiskPools_);
    setUnmappedDiskPools(listing->pools ? stillKept(listing->pools->unmapped, persistedDiskPools_)
                                        : std::vector<UnmappedDiskPool>{});
    if (listing->imagesKnown) {
        if (newest) {
            setVirtualSparseDisks(listing->virtualDisks);
            setMountedRAMDisks(listing->ramDisks);
        }
        persistedSparseDisks_ = reconcilePersistedSparseRecords(persistedSparseDisks_, listing->virtualDisks);
        // Saved unconditionally, even when reconciling changed nothing.
        s.configStore->saveVirtualSparseDisks(persistedSparseDisks_);
    }
    syncAutoRestoreIndicators();

    // Without the attached-image list nothing is known to be absent: mounting or creating now
    // could make a second copy of a disk that is there.
    if (!autoRestore || !listing->imagesKnown) {
        // With nothing to mount or create, this only publishes telemetry.
        finishLaunchRestore(false);
        return;
    }

    auto restore = std::make_shared<LaunchRestore>();
    std::map<std::string, bool> autoMount;
    // Auto-mount flags keyed by canonical path; with two records for one path, the later one in
    // the list wins.
    for (const auto& record : persistedSparseDisks_) autoMount[canonicalPath(record.bundlePath)] = record.shouldAutoMount;
    // Only unmounted discovered disks whose record asks for auto-mount get a step; a disk with no
    // record is skipped.
    for (const auto& disk : listing->virtualDisks) {
        if (disk.isMounted) continue;
        const std::string path = canonicalPath(disk.bundlePath);
        auto found = autoMount.find(path);
        if (found == autoMount.end() || !found->second) continue;
        // A mount that throws counts as a failure in the step's apply; one that returns counts as
        // a change.
        restore->steps.push_back([path, name = disk.name](RAMStudioViewModel& vm) -> std::function<bool()> {
            std::shared_ptr<RAMStudioServices> services = vm.services_;
            return [services, path, name] {
                services->sparseDiskService->mountVirtualDisk(path, name);
                return true;
            };
        });
    }

    // Disks created in this step do not count as present for the specs after them.
    std::set<std::string> present;
    // Names from the listing and from the disks already shown are both lowercased, so a disk in
    // either place counts as present.
    for (const auto& disk : listing->ramDisks) present.insert(quil::unicode::lowercased(disk.volumeName));
    for (const auto& disk : mountedRAMDisks_) present.insert(quil::unicode::lowercased(disk.volumeName));
    for (const auto& spec : persistedRAMDiskSpecs_) {
        // A spec already present, exactly or with a suffix, gets no step.
        if (isRAMDiskSpecPresent(spec.id(), present)) continue;
        restore->steps.push_back([spec](RAMStudioViewModel& vm) -> std::function<bool()> {
            std::shared_ptr<RAMStudioServices> services = vm.services_;
            MainActorScheduler* scheduler = vm.scheduler_.get();
            // The reserve and the physical size are read on the main actor when the step is
            // prepared; the work then uses only these copies.
            const std::int64_t reserveGB = vm.config_.swapHeadroomReserveGB;
            const std::int64_t physicalBytes = vm.hardwareProfile_.physicalBytes;
            return [services, scheduler, reserveGB, physicalBytes, spec] {
                // A fresh sample is taken on the worker just before the size check, so the check
                // uses the memory free at that moment.
                const auto sample = services->memoryReader->sample(scheduler->now(), reserveGB, false);
                // Too big for the memory free now: it stays pinned for a later launch.
                if (DiskBenchmarkAndRAMDiskService::maxSafeRAMDiskMB(sample.freeBytes, physicalBytes) < spec.sizeMB)
                    return false;
                DiskBenchmarkAndRAMDiskService::createSafeRAMDisk(spec.volumeName, spec.sizeMB, sample.freeBytes);
                return true;
            };
        });
    }
    // Starts the chain; each step's apply starts the next.
    runLaunchRestoreStep(std::move(restore));
}

void RAMStudioViewModel::runLaunchRestoreStep(std::shared_ptr<LaunchRestore> restore) {
    // Steps whose prepare returns no work are skipped within this loop, without any detached work.
    while (!restore->steps.empty()) {
        auto prepare = std::move(restore->steps.front());
        restore->steps.pop_front();
        auto work = prepare(*this);
        if (!work) continue;
        auto done = std::make_shared<bool>(false);
        // Only one step's work runs at a time: the loop returns after launching it, and its apply
        // calls back here for the next.
        runDiskWork(
            TaskPriority::userInitiated, [work = std::move(work), done] { *done = work(); },
            [restore, done](RAMStudioViewModel& vm, std::exception_ptr failure) {
                // A disk that cannot be mounted or made is left for the next launch, silently.
                if (!failure && *done) restore->changed = true;
                // If the view model is gone, apply never runs, and the remaining steps are dropped
                // with the chain.
                vm.runLaunchRestoreStep(restore);
            });
        return;
    }
    // Reached once the queue is empty, with every step either run or skipped.
    finishLaunchRestore(restore->changed);
}

void RAMStudioViewModel::finishLaunchRestore(bool changed) {
    // When something was mounted or created, a fresh listing follows and its apply publishes
    // telemetry; otherwise telemetry is published directly.
    if (changed) refreshAllStorageAndVirtualDisks();
    else publishAndSyncSuiteTelemetry(false);
}

// MARK: Volume selection

void RAMStudioViewModel::selectStorageVolume(const MountedStorageVolume& volume) {
    // The volume's pool folder becomes the custom pool directory, and the listing is refreshed
    // against it.
    const std::string directory = volume.poolDirectoryPath;
    modifyConfig([&directory](HiveloConfiguration& c) { c.customPoolDirectory = directory; });
    refreshAllStorageAndVirtualDisks();
    const std::string free = quil::QuilByteFormatter::format(volume.availableBytes);
    showToast(t("Target drive set to " + volume.name + " (" + free + " free)",
                "Hedef disk seçildi: " + volume.name + " (" + free + " boş)"),
              false);
}

std::string RAMStudioViewModel::poolDirectoryPanelPrompt() const {
    return t("Select Disk / Folder", "Disk / Klasör Seç");
}

std::string RAMStudioViewModel::poolDirectoryPanelMessage() const {
    return t("Choose an internal SSD folder or external NVMe/USB-C drive for virtual disks, mmap pools & benchmark "
             "tests.",
             "Sanal diskler, mmap havuzu ve hız testleri için dahili SSD veya harici NVMe/USB-C sürücü klasörü seçin.");
}

void RAMStudioViewModel::choosePoolDirectory(const std::optional<std::string>& chosenFolder) {
    // No choice, or an empty path, leaves the configuration and the listing unchanged.
    if (!chosenFolder || chosenFolder->empty()) return;
    const std::string folder = *chosenFolder;
    modifyConfig([&folder](HiveloConfiguration& c) { c.customPoolDirectory = folder; });
    refreshAllStorageAndVirtualDisks();
    // The folder name for the toast: a path ending in a separator normalizes to an empty file
    // name, so the parent's name is used; for example "/mnt/data/" gives "data".
    const std::string name = fs::path(folder).lexically_normal().filename().string().empty()
                                 ? fs::path(folder).lexically_normal().parent_path().filename().string()
                                 : fs::path(folder).lexically_normal().filename().string();
    showToast(t("Pool directory updated: " + name, "Havuz klasörü güncellendi: " + name), false);
}

// MARK: Disk-backed pools

void RAMStudioViewModel::createDiskPool(const std::string& name, std::int64_t sizeMB, PoolAllocationMode mode) {
    // A second call while a creation is running is ignored without a message.
    if (isCreatingPool_) return;
    setIsCreatingPool(true);
    const fs::path directory = config_.effectivePoolDirectoryURL();
    auto pool = std::make_shared<DiskPoolAllocation>();
    std::shared_ptr<RAMStudioServices> services = services_;
    // Its stop token goes to the service, so the creation can be stopped through
    // poolCreationTask_.
    poolCreationTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [services, directory, name, sizeMB, mode, pool, stop = poolCreationTask_.stopToken()] {
            *pool = services->diskPoolService->createDiskBackedPool(directory, name, sizeMB, mode, true, stop);
        },
        [pool](RAMStudioViewModel& vm, std::exception_ptr failure) {
            // The busy flag is cleared before the failure check, so a failed creation also frees
            // the button.
            vm.setIsCreatingPool(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            vm.setActiveDiskPools(vm.services_->diskPoolService->listActivePools());
            // The new pool is recorded so that a later launch can restore it.
            vm.upsertPersistedDiskPool(*pool);
            vm.publishAndSyncSuiteTelemetry(false);
            const std::string size = quil::QuilByteFormatter::format(pool->sizeBytes);
            const std::string used = quil::QuilByteFormatter::format(pool->actualDiskBytes);
            vm.showToast(vm.t("Mapped " + size + " " + titleEN(pool->allocationMode) + " pool (disk used: " + used + ")",
                              size + " " + titleTR(pool->allocationMode) + " havuz eşlendi (diskte: " + used + ")"),
                         false);
        },
        poolCreationTask_);
}

void RAMStudioViewModel::upsertPersistedDiskPool(const DiskPoolAllocation& pool) {
    // A pool replaces any record with the same id or the same canonical file path, goes in front,
    // and the list is saved each time.
    const std::string key = canonicalPath(pool.filePath);
    std::erase_if(persistedDiskPools_, [&](const DiskPoolAllocation& record) {
        return record.id == pool.id || canonicalPath(record.filePath) == key;
    });
    persistedDiskPools_.insert(persistedDiskPools_.begin(), pool);
    services_->configStore->saveDiskPools(persistedDiskPools_);
}

void RAMStudioViewModel::verifyDiskPool(const DiskPoolAllocation& pool) {
    // Several verifications may run at once, one per pool id; the id is removed when the
    // verification ends, whether it failed or not.
    verifyingPoolIDs_.insert(pool.id);
    auto report = std::make_shared<PoolVerificationReport>();
    std::shared_ptr<RAMStudioServices> services = services_;
    runDiskWork(
        TaskPriority::userInitiated, [services, id = pool.id, report] { *report = services->diskPoolService->verifyActivePool(id); },
        [report, id = pool.id, name = pool.name](RAMStudioViewModel& vm, std::exception_ptr failure) {
            if (auto found = vm.verifyingPoolIDs_.find(id); found != vm.verifyingPoolIDs_.end())
                vm.verifyingPoolIDs_.erase(found);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // Reports are kept per pool id, and a new report replaces the previous one for that
            // pool.
            auto reports = vm.poolVerifications_;
            reports[id] = *report;
            vm.setPoolVerifications(std::move(reports));
            const std::string rate = formatDecimal0(report->readThroughputMBps);
            vm.showToast(vm.t(name + " verified: " + rate + " MB/s · SHA " + report->checksumHex + " (" +
                                  (report->matchedOriginalChecksum ? "OK" : "CHANGED") + ")",
                              name + " doğrulandı: " + rate + " MB/s · SHA " + report->checksumHex + " (" +
                                  (report->matchedOriginalChecksum ? "EŞLEŞTİ" : "FARKLI") + ")"),
                         false);
        });
}

void RAMStudioViewModel::stressWriteDiskPool(const DiskPoolAllocation& pool, std::int64_t megabytes) {
    // Only one stress write at a time, across all pools; the busy value is the id of the pool
    // being tested.
    if (isStressTestingPoolID_) return;
    setIsStressTestingPoolID(pool.id);
    auto report = std::make_shared<PoolStressReport>();
    std::shared_ptr<RAMStudioServices> services = services_;
    poolStressTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [services, id = pool.id, megabytes, report, stop = poolStressTask_.stopToken()] {
            *report = services->diskPoolService->stressWritePool(id, megabytes, stop);
        },
        [report, id = pool.id, name = pool.name](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsStressTestingPoolID(std::nullopt);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            auto reports = vm.poolStressReports_;
            reports[id] = *report;
            vm.setPoolStressReports(std::move(reports));
            // The active pools are read again after the write, since it changes the pool's
            // recorded use.
            vm.setActiveDiskPools(vm.services_->diskPoolService->listActivePools());
            const std::string written = quil::QuilByteFormatter::format(report->writtenBytes);
            const std::string write = formatDecimal0(report->writeThroughputMBps);
            const std::string read = formatDecimal0(report->readThroughputMBps);
            vm.showToast(vm.t(name + " wrote " + written + ": " + write + " MB/s write · " + read + " MB/s read",
                              name + " " + written + " yazdı: " + write + " MB/s yazma · " + read + " MB/s okuma"),
                         false);
        },
        poolStressTask_);
}

void RAMStudioViewModel::releaseDiskPool(const DiskPoolAllocation& requested) {
    // A copy: `requested` may be an element of the list of pools this replaces.
    const DiskPoolAllocation pool = requested;
    // Its verification or stress write still reads the mapping; the card offers release again
    // once that is done.
    if (isStressTestingPoolID_ == pool.id || isVerifyingPool(pool.id)) return;
    RAMStudioServices& s = *services_;
    bool released = false;
    std::optional<std::string> deleteFailure;
    try {
        // A DiskPoolError is kept as a message; the pool still counts as unmapped, and only its
        // file remains.
        released = s.diskPoolService->releasePool(pool.id);
    } catch (const DiskPoolError& error) {
        deleteFailure = error.what();
    }
    // The pool's verification and stress reports are dropped in every case, the failed delete
    // included.
    auto verifications = poolVerifications_;
    verifications.erase(pool.id);
    setPoolVerifications(std::move(verifications));
    auto stressReports = poolStressReports_;
    stressReports.erase(pool.id);
    setPoolStressReports(std::move(stressReports));
    setActiveDiskPools(s.diskPoolService->listActivePools());
    if (deleteFailure) {
        // The file is still on the disk: its record stays, so the next launch maps it again
        // instead of leaving it behind unknown.
        publishAndSyncSuiteTelemetry(false);
        showToast(t("Unmapped " + pool.name + ", but its file could not be deleted: " + *deleteFailure,
                    pool.name + " kapatıldı, ancak dosyası silinemedi: " + *deleteFailure),
                  true);
        return;
    }
    // The record goes by id or by canonical path, so no duplicate record of the same file
    // survives.
    const std::string key = canonicalPath(pool.filePath);
    std::erase_if(persistedDiskPools_, [&](const DiskPoolAllocation& record) {
        return record.id == pool.id || canonicalPath(record.filePath) == key;
    });
    s.configStore->saveDiskPools(persistedDiskPools_);
    publishAndSyncSuiteTelemetry(false);
    // When nothing was released, the record is still dropped, but there is no toast and no forced
    // tick.
    if (!released) return;
    const std::string size = quil::QuilByteFormatter::format(pool.sizeBytes);
    showToast(t("Unmapped & deleted " + pool.name + " (" + size + " freed on disk)",
                pool.name + " kapatıldı ve diskten silindi (" + size + " boşaltıldı)"),
              false);
    // A forced tick follows so the memory figures reflect the freed mapping.
    startForcedTick();
}

void RAMStudioViewModel::releaseUnmappedDiskPool(const UnmappedDiskPool& pool) {
    // A copy: `pool` may be an element of the list this replaces.
    const DiskPoolAllocation record = pool.record;
    // Mapped again meanwhile: it is a pool of the list now, released from its own row.
    if (containsPool(activeDiskPools_, record.id)) return;
    RAMStudioServices& s = *services_;
    // fileKept is only a starting value: it is replaced by the service's answer, or the call
    // returns on an error.
    UnmappedPoolRelease outcome = UnmappedPoolRelease::fileKept;
    try {
        // The known folders are built from the mounted volumes shown now, not from a fresh
        // listing.
        outcome = s.diskPoolService->releaseUnmappedPool(
            record, buildKnownPoolDirectories(config_.effectivePoolDirectoryURL(), mountedVolumes_));
    } catch (const DiskPoolError& error) {
        // The file is still there: so is its record, to be released again.
        const std::string why = error.what();
        showToast(t("Could not delete the pool file of " + record.name + ": " + why,
                    record.name + " havuz dosyası silinemedi: " + why),
                  true);
        return;
    }
    if (outcome == UnmappedPoolRelease::volumeNotMounted) {
        // Its file is likely on the drive that is away. The record stays, so the pool comes back
        // under it once the drive does, and is released from its own row then; the row now says
        // why, whatever it said before.
        auto unmapped = unmappedDiskPools_;
        // Every row of this record is updated, and its old detail text is cleared.
        for (auto& kept : unmapped) {
            if (kept.record.id != record.id) continue;
            kept.reason = UnmappedDiskPool::Reason::volumeNotMounted;
            kept.detail.clear();
        }
        setUnmappedDiskPools(std::move(unmapped));
        showToast(t(record.name + " is kept: its file stays on a drive that is not mounted. Release it once the "
                                  "drive is back.",
                    record.name + " tutuldu: dosyası bağlı olmayan bir sürücüde duruyor. Sürücü geri "
                                  "takılınca bırakın."),
                  true);
        return;
    }
    // The record and its row are removed only after an outcome that leaves nothing to come back.
    const std::string key = canonicalPath(record.filePath);
    std::erase_if(persistedDiskPools_, [&](const DiskPoolAllocation& kept) {
        return kept.id == record.id || canonicalPath(kept.filePath) == key;
    });
    s.configStore->saveDiskPools(persistedDiskPools_);
    auto unmapped = unmappedDiskPools_;
    std::erase_if(unmapped, [&](const UnmappedDiskPool& kept) { return kept.record.id == record.id; });
    setUnmappedDiskPools(std::move(unmapped));
    publishAndSyncSuiteTelemetry(false);
    switch (outcome) {
        case UnmappedPoolRelease::fileDeleted:
            showToast(t("Forgot " + record.name + " and deleted its pool file",
                        record.name + " unutuldu ve havuz dosyası silindi"),
                      false);
            break;
        case UnmappedPoolRelease::fileAbsent:
            showToast(t("Forgot " + record.name + " (no file to delete)", record.name + " unutuldu (silinecek dosya yok)"),
                      false);
            break;
        case UnmappedPoolRelease::fileKept:
            // Not a pool file of ours in a pool folder, or another pool's: not ours to delete.
            showToast(t("Forgot " + record.name + "; its file was left in place: " + record.filePath,
                        record.name + " unutuldu; dosyasına dokunulmadı: " + record.filePath),
                      false);
            break;
        case UnmappedPoolRelease::volumeNotMounted: break;  // answered above
    }
}

// MARK: Benchmark

void RAMStudioViewModel::runRAMvsDiskBenchmark(std::int64_t sampleSizeMB) {
    // One benchmark at a time; a second call while one runs is ignored.
    if (isBenchmarking_) return;
    setIsBenchmarking(true);
    const fs::path directory = config_.effectivePoolDirectoryURL();
    auto result = std::make_shared<MmapBenchmarkResult>();
    benchmarkTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [directory, sampleSizeMB, result, stop = benchmarkTask_.stopToken()] {
            *result = DiskMemoryPoolService::runMemoryVsDiskBenchmark(directory, sampleSizeMB, stop);
        },
        [result](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsBenchmarking(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // The result is both shown and saved through the config store.
            vm.setLatestBenchmark(*result);
            vm.services_->configStore->saveLatestBenchmark(*result);
            const std::string ram = formatDecimal0(result->ramSequentialReadMBps);
            const std::string cold = formatDecimal0(result->coldDiskReadMBps);
            vm.showToast(vm.t("Benchmark complete: RAM " + ram + " MB/s vs Cold SSD " + cold + " MB/s",
                              "Test tamamlandı: RAM " + ram + " MB/s · Soğuk SSD " + cold + " MB/s"),
                         false);
        },
        benchmarkTask_);
}

// MARK: RAM disks

void RAMStudioViewModel::createRAMDisk(const std::string& name, std::int64_t sizeMB) {
    if (isManagingRAMDisk_) return;
    // The name is filtered first, with the default RAM-disk name as the fallback, and the
    // duplicate check uses the filtered name, ignoring case.
    const std::string filtered = filteredDiskVolumeName(name, DiskBenchmarkAndRAMDiskService::defaultRAMDiskVolumeName);
    for (const auto& disk : mountedRAMDisks_) {
        if (!sameIgnoringCase(disk.volumeName, filtered)) continue;
        showToast(t("RAM-Disk '" + filtered + "' is already mounted — eject it first or choose a different name.",
                    "'" + filtered + "' RAM-Disk zaten bağlı — önce çıkarın veya farklı bir ad girin."),
                  true);
        return;
    }
    setIsManagingRAMDisk(true);
    // The free bytes of the last snapshot, read on the main actor, are passed to the service with
    // the requested size.
    const std::int64_t freeBytes = snapshot_.freeBytes;
    auto disk = std::make_shared<MountedRAMDisk>();
    ramDiskTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [filtered, sizeMB, freeBytes, disk, stop = ramDiskTask_.stopToken()] {
            *disk = DiskBenchmarkAndRAMDiskService::createSafeRAMDisk(filtered, sizeMB, freeBytes, stop);
        },
        [disk, sizeMB](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsManagingRAMDisk(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // The spec keeps the volume name the service actually used and the requested size
            // raised to the minimum, so the disk is recreated at the next launch.
            vm.upsertPersistedRAMDiskSpec(PersistedRAMDiskSpec(
                disk->volumeName, std::max(sizeMB, PersistedRAMDiskSpec::kMinimumSizeMB), vm.now()));
            vm.refreshAllStorageAndVirtualDisks();
            vm.showToast(vm.t("Mounted RAM-Disk at " + disk->mountPath, "RAM-Disk bağlandı: " + disk->mountPath), false);
            vm.startForcedTick();
        },
        ramDiskTask_);
}

void RAMStudioViewModel::ejectRAMDisk(const MountedRAMDisk& disk) {
    if (isManagingRAMDisk_) return;
    setIsManagingRAMDisk(true);
    ramDiskTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [disk, stop = ramDiskTask_.stopToken()] { DiskBenchmarkAndRAMDiskService::ejectRAMDisk(disk, stop); },
        [disk](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsManagingRAMDisk(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // The disk leaves the shown list by id and the specs by name ignoring case, so it is
            // not recreated at the next launch.
            auto disks = vm.mountedRAMDisks_;
            std::erase_if(disks, [&](const MountedRAMDisk& listed) { return listed.id == disk.id; });
            vm.setMountedRAMDisks(std::move(disks));
            std::erase_if(vm.persistedRAMDiskSpecs_,
                          [&](const PersistedRAMDiskSpec& spec) { return sameIgnoringCase(spec.volumeName, disk.volumeName); });
            vm.services_->configStore->saveRAMDiskSpecs(vm.persistedRAMDiskSpecs_);
            vm.syncAutoRestoreIndicators();
            vm.refreshAllStorageAndVirtualDisks();
            vm.showToast(vm.t("Ejected RAM-Disk " + disk.volumeName + " — RAM reclaimed",
                              disk.volumeName + " RAM-Disk çıkarıldı — RAM geri alındı"),
                         false);
            vm.startForcedTick();
        },
        ramDiskTask_);
}

// MARK: Sparse-bundle virtual disks

void RAMStudioViewModel::createVirtualSparseDisk(const std::string& name, std::int64_t sizeGB) {
    if (isManagingSparseDisk_) return;
    setIsManagingSparseDisk(true);
    const fs::path directory = config_.effectivePoolDirectoryURL();
    auto disk = std::make_shared<VirtualSparseDisk>();
    // Filled in by the service, to tell a newly created bundle from an existing one it only
    // mounted.
    auto created = std::make_shared<bool>(false);
    std::shared_ptr<RAMStudioServices> services = services_;
    sparseDiskTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [services, directory, name, sizeGB, disk, created, stop = sparseDiskTask_.stopToken()] {
            *disk = services->sparseDiskService->createAndMountVirtualDisk(directory, name, sizeGB, created.get(), stop);
        },
        [disk, created, sizeGB](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsManagingSparseDisk(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // The record's auto-mount flag follows whether the disk is mounted after the call.
            vm.upsertPersistedSparseDisk({disk->name, canonicalPath(disk->bundlePath), disk->isMounted, disk->createdAt});
            vm.refreshAllStorageAndVirtualDisks();
            // The mount path when there is one, otherwise the disk's name.
            const std::string place = disk->mountPath.value_or(disk->name);
            if (*created) {
                const std::string size = std::to_string(sizeGB);
                vm.showToast(vm.t("Created & mounted " + size + " GB ext4 virtual disk at " + place,
                                  size + " GB ext4 sanal disk oluşturuldu ve bağlandı: " + place),
                             false);
                return;
            }
            // A bundle of that name was there already: it was mounted, with its own size.
            const std::string size = fmt::format("{:g}", std::round(static_cast<double>(disk->virtualSizeBytes) /
                                                                    static_cast<double>(1LL << 30) * 10) / 10);
            vm.showToast(vm.t("Mounted the existing " + size + " GB virtual disk " + disk->name + " at " + place,
                              "Mevcut " + size + " GB sanal disk " + disk->name + " bağlandı: " + place),
                         false);
        },
        sparseDiskTask_);
}

void RAMStudioViewModel::toggleMountSparseDisk(const VirtualSparseDisk& disk) {
    if (isManagingSparseDisk_) return;
    setIsManagingSparseDisk(true);
    std::shared_ptr<RAMStudioServices> services = services_;
    // Mount or unmount is decided from the disk's state at the moment of the call.
    const bool unmount = disk.isMounted;
    sparseDiskTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [services, disk, unmount, stop = sparseDiskTask_.stopToken()] {
            if (unmount) services->sparseDiskService->detachVirtualDisk(disk);
            else (void)services->sparseDiskService->mountVirtualDisk(disk.bundlePath, disk.name, stop);
        },
        [disk, unmount](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsManagingSparseDisk(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // Ejecting turns the record's auto-mount off, and mounting turns it on.
            vm.upsertPersistedSparseDisk({disk.name, canonicalPath(disk.bundlePath), !unmount, disk.createdAt});
            vm.refreshAllStorageAndVirtualDisks();
            if (unmount)
                vm.showToast(vm.t("Ejected virtual disk " + disk.name, disk.name + " sanal diski çıkarıldı"), false);
            else
                vm.showToast(vm.t("Mounted virtual disk " + disk.name, disk.name + " sanal diski bağlandı"), false);
        },
        sparseDiskTask_);
}

void RAMStudioViewModel::compactVirtualSparseDisk(const VirtualSparseDisk& disk) {
    if (isManagingSparseDisk_) return;
    setIsManagingSparseDisk(true);
    std::shared_ptr<RAMStudioServices> services = services_;
    auto reclaimed = std::make_shared<std::int64_t>(0);
    sparseDiskTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated,
        [services, disk, reclaimed, stop = sparseDiskTask_.stopToken()] {
            *reclaimed = services->sparseDiskService->compactVirtualDisk(disk, stop);
        },
        [disk, reclaimed](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsManagingSparseDisk(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            vm.refreshAllStorageAndVirtualDisks();
            vm.startForcedTick();
            const std::string bytes = quil::QuilByteFormatter::format(*reclaimed);
            vm.showToast(vm.t("Compacted " + disk.name + " — returned " + bytes + " to SSD",
                              disk.name + " sıkıştırıldı — SSD'ye " + bytes + " iade edildi"),
                         false);
        },
        sparseDiskTask_);
}

void RAMStudioViewModel::deleteVirtualSparseDisk(const VirtualSparseDisk& disk) {
    if (isManagingSparseDisk_) return;
    setIsManagingSparseDisk(true);
    std::shared_ptr<RAMStudioServices> services = services_;
    sparseDiskTask_ = TaskHandle::start();
    runDiskWork(
        TaskPriority::userInitiated, [services, disk] { services->sparseDiskService->deleteVirtualDisk(disk); },
        [disk](RAMStudioViewModel& vm, std::exception_ptr failure) {
            vm.setIsManagingSparseDisk(false);
            if (failure) {
                reportFailure(vm, failure);
                return;
            }
            // The record goes by canonical path, so only the record of this bundle is removed.
            const std::string key = canonicalPath(disk.bundlePath);
            std::erase_if(vm.persistedSparseDisks_, [&](const PersistedSparseDiskRecord& record) {
                return canonicalPath(record.bundlePath) == key;
            });
            vm.services_->configStore->saveVirtualSparseDisks(vm.persistedSparseDisks_);
            vm.syncAutoRestoreIndicators();
            vm.refreshAllStorageAndVirtualDisks();
            vm.startForcedTick();
            vm.showToast(vm.t("Moved " + disk.name + ".sparsebundle to Trash",
                              disk.name + ".sparsebundle Çöp Sepetine taşındı"),
                         false);
        },
        sparseDiskTask_);
}

// MARK: Auto-restore flags and persisted records

bool RAMStudioViewModel::isSparseDiskAutoRestoreEnabled(const VirtualSparseDisk& disk) const {
    // Looked up by canonical path, matching how syncAutoRestoreIndicators fills the set.
    return autoMountSparseDiskPaths_.count(canonicalPath(disk.bundlePath)) > 0;
}

void RAMStudioViewModel::toggleSparseDiskAutoRestore(const VirtualSparseDisk& disk) {
    const std::string path = canonicalPath(disk.bundlePath);
    // The flag is read from the published set, and the record is rewritten with it flipped; the
    // toast follows the new state.
    const bool on = autoMountSparseDiskPaths_.count(path) > 0;
    upsertPersistedSparseDisk({disk.name, path, !on, disk.createdAt});
    if (!on)
        showToast(t(disk.name + " will auto-mount on launch", disk.name + " açılışta otomatik bağlanacak"), false);
    else
        showToast(t(disk.name + " removed from auto-mount", disk.name + " otomatik bağlamadan çıkarıldı"), false);
}

bool RAMStudioViewModel::isRAMDiskAutoRestoreEnabled(const MountedRAMDisk& disk) const {
    return autoRestoreRAMDiskNames_.count(quil::unicode::lowercased(disk.volumeName)) > 0;
}

void RAMStudioViewModel::toggleRAMDiskAutoRestore(const MountedRAMDisk& disk) {
    // Unpinning removes every spec with that name, ignoring case.
    if (isRAMDiskAutoRestoreEnabled(disk)) {
        std::erase_if(persistedRAMDiskSpecs_,
                      [&](const PersistedRAMDiskSpec& spec) { return sameIgnoringCase(spec.volumeName, disk.volumeName); });
        services_->configStore->saveRAMDiskSpecs(persistedRAMDiskSpecs_);
        syncAutoRestoreIndicators();
        showToast(t(disk.volumeName + " will not auto-recreate after reboot",
                    disk.volumeName + " yeniden başlatma sonrası otomatik oluşturulmayacak"),
                  false);
        return;
    }
    // Rounds bytes to whole MiB and raises the result to the minimum; for example 536,870,912
    // bytes gives 512.
    const std::int64_t sizeMB =
        std::max<std::int64_t>(std::llround(static_cast<double>(disk.sizeBytes) / 1'048'576.0), PersistedRAMDiskSpec::kMinimumSizeMB);
    // The spec keeps the disk's own creation time.
    upsertPersistedRAMDiskSpec(PersistedRAMDiskSpec(disk.volumeName, sizeMB, disk.createdAt));
    const std::string size = DynamicLimitsProfile::formatMB(sizeMB);
    showToast(t(disk.volumeName + " (" + size + ") pinned for launch restore",
                disk.volumeName + " (" + size + ") açılışta otomatik geri yüklemeye sabitlendi"),
              false);
}

void RAMStudioViewModel::upsertPersistedSparseDisk(PersistedSparseDiskRecord record) {
    // A record for the same canonical path is replaced and the new one goes in front; the list is
    // saved and the indicators synced each time.
    const std::string key = canonicalPath(record.bundlePath);
    std::erase_if(persistedSparseDisks_,
                  [&](const PersistedSparseDiskRecord& existing) { return canonicalPath(existing.bundlePath) == key; });
    persistedSparseDisks_.insert(persistedSparseDisks_.begin(), std::move(record));
    services_->configStore->saveVirtualSparseDisks(persistedSparseDisks_);
    syncAutoRestoreIndicators();
}

void RAMStudioViewModel::upsertPersistedRAMDiskSpec(PersistedRAMDiskSpec spec) {
    // Specs are matched by id, so pinning a disk again replaces its old spec.
    const std::string key = spec.id();
    std::erase_if(persistedRAMDiskSpecs_, [&](const PersistedRAMDiskSpec& existing) { return existing.id() == key; });
    persistedRAMDiskSpecs_.insert(persistedRAMDiskSpecs_.begin(), std::move(spec));
    services_->configStore->saveRAMDiskSpecs(persistedRAMDiskSpecs_);
    syncAutoRestoreIndicators();
}

// Both sets are rebuilt from the records, and each is published only when it differs from the one
// shown.
void RAMStudioViewModel::syncAutoRestoreIndicators() {
    std::set<std::string> paths;
    for (const auto& record : persistedSparseDisks_)
        if (record.shouldAutoMount) paths.insert(canonicalPath(record.bundlePath));
    publishIfDifferent(autoMountSparseDiskPaths_, std::move(paths), &RAMStudioViewModel::autoMountSparseDiskPathsChanged);
    std::set<std::string> names;
    for (const auto& spec : persistedRAMDiskSpecs_) names.insert(spec.id());
    publishIfDifferent(autoRestoreRAMDiskNames_, std::move(names), &RAMStudioViewModel::autoRestoreRAMDiskNamesChanged);
}

std::vector<PersistedSparseDiskRecord> RAMStudioViewModel::reconcilePersistedSparseRecords(
    const std::vector<PersistedSparseDiskRecord>& existing, const std::vector<VirtualSparseDisk>& discovered) {
    std::vector<PersistedSparseDiskRecord> table;
    auto find = [&table](const std::string& path) {
        return std::find_if(table.begin(), table.end(),
                            [&](const PersistedSparseDiskRecord& record) { return record.bundlePath == path; });
    };
    for (const auto& record : existing) {
        const std::string path = canonicalPath(record.bundlePath);
        // The error_code form of exists does not throw; an error counts as absent.
        std::error_code error;
        if (!fs::exists(path, error) && !DiskMemoryPoolService::isOnUnmountedExternalVolume(path)) continue;
        PersistedSparseDiskRecord kept = record;
        kept.bundlePath = path;
        // Two records for one canonical path collapse into one: the later record wins and takes
        // the place where the first stood.
        if (auto found = find(path); found != table.end()) *found = std::move(kept);
        else table.push_back(std::move(kept));
    }
    // A discovered bundle with no record gets one, with auto-mount set to whether it is mounted
    // now.
    for (const auto& disk : discovered) {
        const std::string path = canonicalPath(disk.bundlePath);
        if (find(path) != table.end()) continue;
        table.push_back({disk.name, path, disk.isMounted, disk.createdAt});
    }
    // Newest first by creation time; the sort is stable, so ties keep their order.
    std::stable_sort(table.begin(), table.end(), [](const PersistedSparseDiskRecord& a, const PersistedSparseDiskRecord& b) {
        return a.createdAt > b.createdAt;
    });
    return table;
}

// A present name counts when it equals the key or starts with it followed by a space. For example,
// the key "scratch" matches "scratch" and "scratch 1" but not "scratchpad".
bool RAMStudioViewModel::isRAMDiskSpecPresent(const std::string& lowercasedKey, const std::set<std::string>& presentNames) {
    for (const auto& name : presentNames) {
        if (name == lowercasedKey) return true;
        if (name.size() > lowercasedKey.size() && name.compare(0, lowercasedKey.size(), lowercasedKey) == 0 &&
            name[lowercasedKey.size()] == ' ')
            return true;
    }
    return false;
}

}  // namespace hivelo

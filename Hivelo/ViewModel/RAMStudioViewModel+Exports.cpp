// Saving the history and a report, copying a suggested command, the one-click workload
// profiles, and the swap-headroom cache rescue.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "HiveloCore/Configuration/HiveloVersion.h"
#include "HiveloCore/Insights/SwapHeadroomError.h"
#include "HiveloCore/Storage/RAMTelemetryExporter.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "HiveloCore/Support/SaturatingArithmetic.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <string>
#include <system_error>
#include <utility>

namespace hivelo {

namespace {

// Exports are the user's own documents, readable as any file they save.
constexpr std::uint32_t kExportFileMode = 0644;

// Compared as written, with "." and ".." resolved: an absolute path below the absolute home.
bool isStrictlyInside(const std::filesystem::path& path, const std::filesystem::path& home) {
    // Both paths must be absolute; a relative one is refused outright rather than read against the
    // working folder.
    if (!path.is_absolute() || !home.is_absolute()) return false;
    // For example, home /Users/a and path /Users/a/Library/Caches give Library/Caches, which is
    // accepted, while /Users/a/../b normalizes to /Users/b and gives ../b, which is refused.
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(home.lexically_normal());
    // The result is empty when no relative path can be formed, as with different roots, and "."
    // when the path is the home itself; neither counts as strictly inside.
    if (relative.empty() || relative == ".") return false;
    const std::string first = relative.begin()->string();
    return first != "..";
}

}  // namespace

// MARK: Exports

void RAMStudioViewModel::writeExport(const std::filesystem::path& destination,
                                     const std::function<std::string()>& makeContents, std::string_view successEN,
                                     std::string_view successTR) {
    // Making and writing share one try, so an encoding failure shows its localized message and any
    // other exception shows its what() text, both as error toasts.
    try {
        // Nothing is written when the contents cannot be made.
        const std::string contents = makeContents();
        platform::writeFileAtomically(destination, contents, kExportFileMode);
    } catch (const RAMTelemetryExporter::EncodingError& error) {
        showToast(error.localizedDescription(language_), true);
        return;
    } catch (const std::exception& error) {
        showToast(error.what(), true);
        return;
    }
    // This is reached only when neither step threw, so the success toast never follows an error
    // toast.
    showToast(t(successEN, successTR), false);
}

void RAMStudioViewModel::exportHistoryCSV(const std::optional<std::filesystem::path>& destination) {
    // A missing or empty destination returns at once: nothing is written and no toast is shown.
    if (!destination || destination->empty()) return;
    // The history is copied first, and the lambda takes that local copy by reference, which holds
    // because writeExport calls it before returning.
    const std::vector<MemoryHistoryPoint> points = history_;
    writeExport(*destination, [&] { return RAMTelemetryExporter::makeHistoryCSV(points); }, "Exported CSV report",
                "CSV raporu dışa aktarıldı");
}

void RAMStudioViewModel::exportJSONReport(const std::optional<std::filesystem::path>& destination) {
    if (!destination || destination->empty()) return;
    // The bundle gathers the version, the export time, the current snapshot, both histories and
    // the latest benchmark as they stand at this call.
    RAMTelemetryExporter::ExportBundle bundle;
    bundle.appVersion = HiveloVersion::displayString();
    bundle.exportedAt = now();
    bundle.currentSnapshot = snapshot_;
    bundle.recentHistory = history_;
    bundle.offloadHistory = offloadHistory_;
    bundle.latestBenchmark = latestBenchmark_;
    writeExport(*destination, [&] { return RAMTelemetryExporter::makeJSONReport(bundle); }, "Exported JSON report",
                "JSON raporu dışa aktarıldı");
}

void RAMStudioViewModel::copyShellCommand(const std::string& command) {
    // A failed copy returns without a toast.
    if (!copyToPasteboard(command)) return;
    showToast(t("Copied command: " + command, "Komut kopyalandı: " + command), false);
}

// MARK: Workload profiles

void RAMStudioViewModel::applyWorkloadProfile(QuilWorkloadProfile profile) {
    // The profile is stored as active and apply then changes the same configuration, all inside
    // one modifyConfig call.
    modifyConfig([profile](HiveloConfiguration& c) {
        c.activeWorkloadProfile = profile;
        apply(profile, c);
    });
    showToast(t("Applied profile: " + titleEN(profile), "Profil uygulandı: " + titleTR(profile)), false);
    refreshNow();
}

// MARK: Swap-headroom cache rescue

void RAMStudioViewModel::scanReclaimableCaches() {
    // A call made while a scan is running returns at once, so this path starts at most one scan at
    // a time.
    if (isScanningCaches_) return;
    setIsScanningCaches(true);
    // The worker captures the scheduler and self as raw pointers, the services by shared ownership
    // and life_ only weakly; the posted closure checks that weak token before it touches self.
    MainActorScheduler* scheduler = scheduler_.get();
    std::shared_ptr<RAMStudioServices> services = services_;
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    scheduler->runDetached(TaskPriority::utility, [scheduler, services, weakLife, self] {
        // The scan runs off the main actor at utility priority, over the home folder.
        auto caches = services->cacheScanner->scan(platform::paths::home());
        scheduler->post([weakLife, self, caches = std::move(caches)]() mutable {
            // An expired token means the view model is gone, so the result is dropped and self is
            // never used.
            if (!weakLife.lock()) return;
            self->setIsScanningCaches(false);
            std::int64_t total = 0;
            // Sizes are summed with saturation, so a total beyond the 64-bit range stops at the
            // limit instead of wrapping.
            for (const auto& category : caches) total = saturatingAdd(total, category.sizeBytes);
            self->setReclaimableCaches(std::move(caches));
            const std::string bytes = quil::QuilByteFormatter::format(total);
            self->showToast(self->t("Found " + bytes + " reclaimable developer/app caches",
                                    "Swap için açılabilecek " + bytes + " güvenli önbellek bulundu"),
                            false);
        });
    });
}

void RAMStudioViewModel::trashCacheCategory(const ReclaimableCacheCategory& category) {
    // The title keeps the language of the request.
    const std::string title = t(category.titleEN, category.titleTR);
    MainActorScheduler* scheduler = scheduler_.get();
    std::shared_ptr<RAMStudioServices> services = services_;
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    // Only the category's id goes to the scanner, which finds its folder under the home folder
    // itself; a record whose path lies elsewhere is refused rather than taken as that folder.
    scheduler->runDetached(TaskPriority::userInitiated, [scheduler, services, weakLife, self, id = category.id,
                                                         path = category.path, title] {
        // These defaults stand until the try sets them; on failure only failure is read.
        SwapHeadroomCacheScanner::TrashResult result;
        std::optional<SwapHeadroomError> failure;
        std::vector<ReclaimableCacheCategory> caches;
        try {
            const std::filesystem::path home = platform::paths::home();
            // The recorded path is checked against the home first; when it lies outside, neither
            // trashing nor rescanning runs.
            if (!isStrictlyInside(path, home)) throw SwapHeadroomError::outsideHome();
            result = services->cacheScanner->moveContentsToTrash(id, home);
            // A fresh scan after the move replaces the shown list.
            caches = services->cacheScanner->scan(platform::paths::home());
        } catch (const SwapHeadroomError& error) {
            failure = error;
        }
        scheduler->post([weakLife, self, result, failure = std::move(failure), caches = std::move(caches), title]() mutable {
            if (!weakLife.lock()) return;
            if (failure) {
                // On failure the toast uses the language in force when the result arrives, and the
                // cache list is left as it was.
                self->showToast(failure->localizedDescription(self->language()), true);
                return;
            }
            self->setReclaimableCaches(std::move(caches));
            const std::string n = std::to_string(result.movedCount);
            self->showToast(self->t("Moved " + n + " item(s) from " + title + " to the Trash",
                                    title + " içinden " + n + " öğe Çöp Sepetine taşındı"),
                            false);
            // A forced tick follows only a successful move.
            self->startForcedTick();
        });
    });
}

}  // namespace hivelo

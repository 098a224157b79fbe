#pragma once
// The file-and-notification channel through which the suite's programs show each other what
// they are doing: one live-status file per program in a shared private folder, live tiles in
// its "LiveTiles" folder, and the "telemetryUpdated" notification that wakes the readers.
// Writes are atomic; every file or bus error is swallowed, so a missing or broken file simply
// reads as no status. Files are read only when they pass the private-file checks (a regular
// file of our own user, not writable by others, at most 64 KiB).
#include "QuilKit/Suite/LiveStatus/BrevikLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/CadrelLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/HiveloLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/LenwickLiveStatus.h"
#include "QuilKit/Suite/QuilLiveActivityTile.h"
#include "QuilKit/Suite/QuilScreenRect.h"
#include "QuilKit/Suite/QuilSuiteApp.h"
#include "QuilKit/Suite/QuilVirtualMemorySummary.h"
#include "QuilKit/Suite/LiveStatus/SondrelLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/TelmarLiveStatus.h"
#include "QuilKit/Suite/LiveStatus/VarnokLiveStatus.h"
#include "platform/notifications.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

class QuilSuiteTelemetryBus {
public:
    static constexpr std::string_view telemetryUpdatedNotification = "com.nivaro.suite.telemetryUpdated";
    static constexpr std::string_view lenwickDockHoverNotification = "com.nivaro.suite.lenwickDockHover";

    // Observing lasts while the caller holds the token; destroying it stops the handler. None
    // when observing could not start (no session bus).
    using ObserverToken = std::unique_ptr<platform::NotificationSubscription>;

    // The bus on the default folder: Application Support/Nivaro/SuiteTelemetry.
    static QuilSuiteTelemetryBus& shared();
    static std::filesystem::path defaultBaseDirectory();

    // A folder given is used as it stands; none means the default folder. Touches no file.
    explicit QuilSuiteTelemetryBus(std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    void publishHiveloStatus(const HiveloLiveStatus& status, bool notifyPeers);
    void publishVarnokStatus(const VarnokLiveStatus& status);
    void publishTelmarStatus(const TelmarLiveStatus& status);
    void publishSondrelStatus(const SondrelLiveStatus& status, bool notifyPeers);
    void publishCadrelStatus(const CadrelLiveStatus& status, bool notifyPeers);
    void publishLenwickStatus(const LenwickLiveStatus& status, bool notifyPeers);
    void publishBrevikStatus(const BrevikLiveStatus& status, bool notifyPeers);

    // The record when its file passes the checks, decodes and is fresh; else none.
    std::optional<HiveloLiveStatus> readHiveloStatus(LiveTimePoint now, double maxAgeSeconds) const;
    std::optional<VarnokLiveStatus> readVarnokStatus(LiveTimePoint now, double maxAgeSeconds) const;
    std::optional<TelmarLiveStatus> readTelmarStatus(LiveTimePoint now, double maxAgeSeconds) const;
    std::optional<SondrelLiveStatus> readSondrelStatus(LiveTimePoint now, double maxAgeSeconds) const;
    std::optional<CadrelLiveStatus> readCadrelStatus(LiveTimePoint now, double maxAgeSeconds) const;
    std::optional<LenwickLiveStatus> readLenwickStatus(LiveTimePoint now, double maxAgeSeconds) const;
    std::optional<BrevikLiveStatus> readBrevikStatus(LiveTimePoint now, double maxAgeSeconds) const;

    // Deletes the application's live-status file; rows without one are left alone.
    void clearStatus(QuilSuiteApp app);

    void publishLiveTile(const QuilLiveActivityTile& tile, bool notifyPeers);
    void clearLiveTile(QuilSuiteApp app);
    // Fresh tiles only: higher priority first, then newer first, otherwise in listing order.
    std::vector<QuilLiveActivityTile> readLiveTiles(LiveTimePoint now, double maxAgeSeconds) const;

    // The handlers run on the main actor, each call in a job of its own.
    ObserverToken observeTelemetryUpdates(std::function<void()> handler);
    // "mini" or "studio" as posted; none for every other object.
    ObserverToken observeLenwickDockHover(std::function<void(std::optional<std::string>)> handler);

    // Posts the text, or "none" without one.
    void postLenwickDockHoverTarget(const std::optional<std::string>& target);

    // Where a dragged panel would dock: "mini" before "studio", none when neither matches. A
    // target matches when both frames are wider and taller than 1 point and the target holds
    // the dragged frame's centre or overlaps at least 22 % of its area.
    static std::optional<std::string> detectDockDropTarget(const QuilScreenRect& draggedFrame,
                                                           const std::optional<QuilScreenRect>& miniTarget,
                                                           const std::optional<QuilScreenRect>& studioTarget);

    // The liveness half of the freshness rule: false below 1, else signal 0 succeeds or fails with EPERM.
    static bool isPIDAlive(std::int32_t pid);

    // Hivelo's own figures while its live status is fresh (18 s), else the kernel's, with
    // mounted sparse disks found in the pool folders. Never fails, never writes.
    QuilVirtualMemorySummary readVirtualMemorySummary(LiveTimePoint now) const;

private:
    struct KernelMemoryAndSwap {
        std::int64_t physicalTotal = 0;
        std::int64_t physicalUsed = 0;
        std::int64_t compressed = 0;
        std::int64_t swapTotal = 0;
        std::int64_t swapUsed = 0;
        bool swapEncrypted = false;
        std::string pressureLevel = "normal";
    };
    struct MountedSparseDisks {
        std::int64_t count = 0;
        std::int64_t totalCapacityBytes = 0;
        std::int64_t usedBytes = 0;
        std::vector<std::string> names;
    };
    static KernelMemoryAndSwap readKernelMemoryAndSwap();
    static MountedSparseDisks detectMountedHiveloSparseDisks();

    void publish(std::string_view fileName, const std::function<live::Json()>& encode, bool notifyPeers);
    template <class Record>
    std::optional<Record> read(std::string_view fileName, LiveTimePoint now, double maxAgeSeconds) const;

    std::filesystem::path baseDirectory_;
};

}  // namespace quil

/*
 * Builds the shared service set. The buses and the logger come from the options when given;
 * otherwise they are the process-wide instances, wrapped without ownership. Every other service is
 * then created fresh over them. The order matters: the audio reader takes the telemetry bus by
 * reference, and the offload service takes the memory reader and the freeze service, so those
 * exist before it. The freeze service's warning callback holds the logger only weakly.
 */
#include "Hivelo/ViewModel/RAMStudioServices.h"

#include "HiveloCore/Configuration/HiveloVersion.h"

#include <utility>

namespace hivelo {

namespace {

// The process-wide instances live until the process ends; the set only refers to them.
template <class T>
std::shared_ptr<T> unowned(T& instance) {
    // The deleter does nothing, so when the last copy of this pointer goes away the process-wide
    // instance is left alive.
    return std::shared_ptr<T>(&instance, [](T*) {});
}

}  // namespace

std::shared_ptr<RAMStudioServices> RAMStudioServices::make(Options options) {
    // Plain new instead of make_shared, because make_shared cannot reach the private constructor.
    std::shared_ptr<RAMStudioServices> services(new RAMStudioServices());
    services->telemetryBus =
        options.telemetryBus ? std::move(options.telemetryBus) : unowned(quil::QuilSuiteTelemetryBus::shared());
    services->commandBus =
        options.commandBus ? std::move(options.commandBus) : unowned(quil::QuilSuiteCommandBus::shared());
    services->logger = options.logger ? std::move(options.logger) : unowned(quil::QuilAppLogger::shared("Hivelo", [] {
        return quil::QuilAppVersion{HiveloVersion::shortVersion(), HiveloVersion::buildNumber()};
    }));

    services->memoryReader = std::make_unique<VirtualMemoryReader>();
    services->processScanner = std::make_unique<ProcessMemoryScanner>();
    services->audioProcessReader = std::make_unique<ActiveAudioProcessReader>(*services->telemetryBus);
    services->pressureObserver = std::make_unique<KernelPressureEventObserver>(kPressureDebounceSeconds);
    services->budgetEngine = std::make_unique<AppMemoryBudgetEngine>(kBudgetCooldownSeconds);
    services->trendTracker = std::make_unique<MemoryTrendTracker>(kTrendSampleSpacingSeconds);
    services->alertMonitor = std::make_unique<MemoryAlertMonitor>(kAlertCooldownSeconds);
    // A weak reference, so the callback never keeps the logger alive; a warning that arrives after
    // the logger is gone fails lock() and is dropped.
    std::weak_ptr<quil::QuilAppLogger> logger = services->logger;
    services->freezeService = std::make_unique<ProcessFreezeService>(
        std::nullopt, [logger](const std::string& message) {
            if (auto log = logger.lock()) log->warn(message, "freezer");
        });
    services->diskPoolService = std::make_unique<DiskMemoryPoolService>();
    services->sparseDiskService = std::make_unique<SparseBundleDiskService>();
    services->cacheScanner = std::make_unique<SwapHeadroomCacheScanner>();
    services->autoFreezeCoordinator = std::make_unique<AutoFreezeCoordinator>();
    services->configStore = std::make_unique<RAMConfigStore>();
    services->loginItemService = std::make_unique<HiveloLoginItemService>(std::nullopt, std::nullopt, true);
    // Built last: it takes references to memoryReader and freezeService, which must already be set
    // above.
    services->offloadService = std::make_unique<SmartOffloadService>(*services->memoryReader, *services->freezeService);
    return services;
}

}  // namespace hivelo

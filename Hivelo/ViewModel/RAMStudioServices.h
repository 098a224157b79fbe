#pragma once
// The engine services the view model works with, for the life of the process. The application
// takes the defaults; tests give their own folders, bus and logger, and put platform fakes
// under the services. The set is shared: the view model's detached work holds it, so no
// service goes away while a reading still uses it.
#include "HiveloCore/Insights/AppMemoryBudgetEngine.h"
#include "HiveloCore/Insights/MemoryAlertMonitor.h"
#include "HiveloCore/Insights/MemoryTrendTracker.h"
#include "HiveloCore/Insights/SwapHeadroomCacheScanner.h"
#include "HiveloCore/Memory/KernelPressureEventObserver.h"
#include "HiveloCore/Memory/VirtualMemoryReader.h"
#include "HiveloCore/Offload/SmartOffloadService.h"
#include "HiveloCore/Processes/ActiveAudioProcessReader.h"
#include "HiveloCore/Processes/AutoFreezeCoordinator.h"
#include "HiveloCore/Processes/ProcessFreezeService.h"
#include "HiveloCore/Processes/ProcessMemoryScanner.h"
#include "HiveloCore/Storage/DiskMemoryPoolService.h"
#include "HiveloCore/Storage/HiveloLoginItemService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "HiveloCore/Storage/SparseBundleDiskService.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"

#include <memory>

namespace hivelo {

struct RAMStudioServices {
    static constexpr double kPressureDebounceSeconds = 2;
    static constexpr double kBudgetCooldownSeconds = 120;
    static constexpr double kTrendSampleSpacingSeconds = 10;
    static constexpr double kAlertCooldownSeconds = 300;

    // The state files always live in the default folders (of the data home, which tests point
    // at a temporary folder).
    struct Options {
        // None: the process-wide telemetry bus and the shared "Hivelo" logger.
        std::shared_ptr<quil::QuilSuiteTelemetryBus> telemetryBus;
        std::shared_ptr<quil::QuilAppLogger> logger;
        // None: the process-wide command bus.
        std::shared_ptr<quil::QuilSuiteCommandBus> commandBus;
    };

    // Every service as the application creates it; what the freeze service sets aside is
    // logged as a warning (category "freezer").
    static std::shared_ptr<RAMStudioServices> make(Options options = {});

    RAMStudioServices(const RAMStudioServices&) = delete;
    RAMStudioServices& operator=(const RAMStudioServices&) = delete;

    // The buses and the logger first: services below refer to them.
    std::shared_ptr<quil::QuilSuiteTelemetryBus> telemetryBus;
    std::shared_ptr<quil::QuilAppLogger> logger;
    std::shared_ptr<quil::QuilSuiteCommandBus> commandBus;

    std::unique_ptr<VirtualMemoryReader> memoryReader;
    std::unique_ptr<ProcessMemoryScanner> processScanner;
    std::unique_ptr<ActiveAudioProcessReader> audioProcessReader;
    std::unique_ptr<KernelPressureEventObserver> pressureObserver;
    std::unique_ptr<AppMemoryBudgetEngine> budgetEngine;
    std::unique_ptr<MemoryTrendTracker> trendTracker;
    std::unique_ptr<MemoryAlertMonitor> alertMonitor;
    std::unique_ptr<ProcessFreezeService> freezeService;
    std::unique_ptr<DiskMemoryPoolService> diskPoolService;
    std::unique_ptr<SparseBundleDiskService> sparseDiskService;
    std::unique_ptr<SwapHeadroomCacheScanner> cacheScanner;
    std::unique_ptr<AutoFreezeCoordinator> autoFreezeCoordinator;
    std::unique_ptr<RAMConfigStore> configStore;
    std::unique_ptr<HiveloLoginItemService> loginItemService;
    // Over memoryReader and freezeService, which outlive it (members go in reverse order). Its
    // mapper and sleeper are the ones in place when the set is made.
    std::unique_ptr<SmartOffloadService> offloadService;

private:
    RAMStudioServices() = default;
};

}  // namespace hivelo

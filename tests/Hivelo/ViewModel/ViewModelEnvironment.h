#pragma once
// A view model on fakes in virtual time: a temporary home, every platform interface the view
// model reaches scripted, the telemetry bus and the logger in that home, and a scheduler the
// test drives. Ticks are recorded through the telemetry callback, with whether each scanned
// processes (the audio reading happens on scanning ticks only).
#include "FakeDiskTools.h"
#include "VirtualTimeScheduler.h"

#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "Platform/testing/fake_app_activations.h"
#include "Platform/testing/fake_audio.h"
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/fake_login_items.h"
#include "Platform/testing/fake_notifications.h"
#include "Platform/testing/fake_process_table.h"
#include "Platform/testing/fake_running_apps.h"
#include "Platform/testing/fake_signals.h"
#include "Platform/testing/fake_gpu.h"
#include "Platform/testing/fake_kernel_memory.h"
#include "Platform/testing/fake_pressure_source.h"
#include "Platform/testing/fake_volumes.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilMainActor.h"
#include "QuilKit/Suite/QuilSuiteCommandBus.h"
#include "QuilKit/Suite/QuilSuiteTelemetryBus.h"
#include "platform/provider.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace viewmodeltest {

// A toast the view model showed, as tests compare them.
struct Toast {
    std::string message;
    bool isError = false;
    bool operator==(const Toast&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Toast& toast) {
    return out << (toast.isError ? "error: " : "") << '"' << toast.message << '"';
}

struct RecordedTick {
    double at = 0;  // seconds of virtual time
    bool scanned = false;
};

class ViewModelEnvironment {
public:
    ViewModelEnvironment();
    ~ViewModelEnvironment();

    // The view model as the application would create it, with ticks recorded. Nothing has run
    // yet: the first runReady() starts the loop and the launch tick.
    hivelo::RAMStudioViewModel& create();
    // create() and runReady(): the launch tick is done.
    hivelo::RAMStudioViewModel& start();
    hivelo::RAMStudioViewModel& viewModel() { return *viewModel_; }

    void writeConfig(const hivelo::HiveloConfiguration& config);
    std::filesystem::path stateFolder() const;
    std::filesystem::path configFile() const { return stateFolder() / "config.json"; }
    std::filesystem::path liveStatusFile() const { return telemetryFolder() / "hivelo-live.json"; }
    std::filesystem::path telemetryFolder() const { return home.path() / "telemetry"; }
    // The configuration file as written, decoded; none when there is none.
    std::optional<hivelo::HiveloConfiguration> savedConfig() const;

    // Messages of the view model's log, oldest first.
    std::vector<std::string> logMessages(const std::string& category) const;

    // A process of the fake table that the suite's liveness test accepts.
    static constexpr std::int32_t kSiblingPID = 6100;

    const std::vector<RecordedTick>& ticks() const { return ticks_; }
    std::vector<int> scannedTickNumbers() const;

    platform::testing::ScopedHome home;
    platform::testing::FakeKernelMemory kernel;
    platform::testing::FakeProcessTable processes;
    platform::testing::FakeSignals signals{&processes};
    platform::testing::FakeRunningApps runningApps;
    platform::testing::FakeAudio audio;
    platform::testing::FakePressureSource pressure;
    platform::testing::FakeVolumes volumes;
    platform::testing::FakeGpu gpu;
    platform::testing::FakeLoginItems loginItems;
    platform::testing::FakeNotifications notifications;
    platform::testing::FakeJournal journal;
    platform::testing::FakeApplicationActivations activations;
    // The disk tools answer from the test's script; volumes are looked for under the home.
    FakeDiskTools diskTools;
    platform::testing::ScopedEnv volumesRootEnv{"NIVARO_VOLUMES_ROOT", (home.path() / "Volumes").string()};
    std::filesystem::path volumesRoot() const { return home.path() / "Volumes"; }

    std::shared_ptr<VirtualTimeScheduler> scheduler = std::make_shared<VirtualTimeScheduler>();
    std::shared_ptr<quil::QuilSuiteTelemetryBus> bus;
    std::shared_ptr<quil::QuilAppLogger> logger;
    // Commands in <home>/telemetry/Commands, fresh by the scheduler's clock; the kit's main
    // actor is the scheduler too.
    std::shared_ptr<quil::QuilSuiteCommandBus> commandBus;
    std::shared_ptr<hivelo::RAMStudioServices> services;
    // Calls of onConfigUpdated, with the record each got.
    std::vector<hivelo::HiveloConfiguration> configUpdates;

private:
    platform::ScopedOverride<platform::KernelMemory> kernelOverride_{kernel};
    platform::ScopedOverride<platform::ProcessTable> processesOverride_{processes};
    platform::ScopedOverride<platform::Signals> signalsOverride_{signals};
    platform::ScopedOverride<platform::RunningApplications> runningAppsOverride_{runningApps};
    platform::ScopedOverride<platform::AudioProcesses> audioOverride_{audio};
    platform::ScopedOverride<platform::PressureEvents> pressureOverride_{pressure};
    platform::ScopedOverride<platform::Volumes> volumesOverride_{volumes};
    platform::ScopedOverride<platform::Gpu> gpuOverride_{gpu};
    platform::ScopedOverride<platform::LoginItems> loginItemsOverride_{loginItems};
    platform::ScopedOverride<platform::Notifications> notificationsOverride_{notifications};
    platform::ScopedOverride<platform::Journal> journalOverride_{journal};
    platform::ScopedOverride<platform::ApplicationActivations> activationsOverride_{activations};
    std::unique_ptr<quil::QuilScopedMainActorBinding> kitMainActorBinding_;

    std::unique_ptr<hivelo::RAMStudioViewModel> viewModel_;
    std::vector<RecordedTick> ticks_;
    int audioReads_ = 0;
};

}  // namespace viewmodeltest

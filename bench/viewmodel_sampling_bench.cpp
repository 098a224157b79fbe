// The view model's sampling loop on this machine, under a QCoreApplication, for a fixed time at
// the configured interval (the default 2 s unless the state folder says otherwise), with the
// studio window counted as shown (a process scan every third tick). Prints the CPU time this
// process used from the end of the launch tick (start-up is not the loop's cost) for the given
// time, as seconds and as a share of one core. With --idle the same process runs its event loop
// for the same time without a view model: the yardstick for what Qt and the process cost by
// themselves.
//
//   viewmodel_sampling_bench [--seconds N] [--idle]
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include <QCoreApplication>
#include <QTimer>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// The whole process's CPU time, every thread, user and system.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    bool idle = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0) idle = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
    }
    QCoreApplication app(argc, argv);

    double cpuBefore = 0;
    auto wallBefore = std::chrono::steady_clock::now();
    double cpu = 0;
    double wall = 0;
    // The measured stretch: from now for `seconds`, then the event loop ends.
    auto startMeasuring = [&] {
        cpuBefore = cpuSeconds();
        wallBefore = std::chrono::steady_clock::now();
        QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)), &app, [&] {
            cpu = cpuSeconds() - cpuBefore;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            QCoreApplication::quit();
        });
    };
    int ticks = 0;  // loop ticks within the measured stretch
    std::unique_ptr<hivelo::RAMStudioViewModel> viewModel;
    if (idle) {
        startMeasuring();
    } else {
        viewModel = std::make_unique<hivelo::RAMStudioViewModel>(std::make_shared<hivelo::QtMainActorScheduler>(),
                                                                 hivelo::RAMStudioServices::make());
        bool launchTickDone = false;
        viewModel->setOnTelemetryUpdated([&](const auto&, const auto&, const auto&) {
            if (launchTickDone) {
                ++ticks;
                return;
            }
            launchTickDone = true;
            startMeasuring();
        });
    }
    app.exec();
    if (viewModel) viewModel->performSafeShutdownCleanup();
    viewModel.reset();

    // fmt, not printf: Qt has set the C locale from the environment.
    fmt::print("mode={} ticks={} wall_s={:.3f} cpu_s={:.4f} share_of_one_core_pct={:.4f}\n", idle ? "idle" : "viewmodel",
               ticks, wall, cpu, 100.0 * cpu / wall);
    return 0;
}

// The view model's sampling loop on this machine, under a QCoreApplication, for a fixed time at
// the configured interval (the default 2 s unless the state folder says otherwise), with the
// studio window counted as shown (a process scan every third tick). Prints the CPU time this
// process used from just before the view model was created to the end, as seconds and as a
// share of one core. With --idle the same process runs its event loop for the same time without
// a view model: the yardstick for what Qt and the process cost by themselves.
//
//   viewmodel_sampling_bench [--seconds N] [--idle]
#include "Hivelo/ViewModel/QtMainActorScheduler.h"
#include "Hivelo/ViewModel/RAMStudioServices.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include <QCoreApplication>
#include <QTimer>

#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    bool idle = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0) idle = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
    }
    QCoreApplication app(argc, argv);

    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    int ticks = 0;
    std::unique_ptr<hivelo::RAMStudioViewModel> viewModel;
    if (!idle) {
        viewModel = std::make_unique<hivelo::RAMStudioViewModel>(std::make_shared<hivelo::QtMainActorScheduler>(),
                                                                 hivelo::RAMStudioServices::make());
        viewModel->setOnTelemetryUpdated([&](const auto&, const auto&, const auto&) { ++ticks; });
    }
    QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)), &app, &QCoreApplication::quit);
    app.exec();
    if (viewModel) viewModel->performSafeShutdownCleanup();
    viewModel.reset();

    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    // fmt, not printf: Qt has set the C locale from the environment.
    fmt::print("mode={} ticks={} wall_s={:.3f} cpu_s={:.4f} share_of_one_core_pct={:.4f}\n", idle ? "idle" : "viewmodel",
               ticks, wall, cpu, 100.0 * cpu / wall);
    return 0;
}

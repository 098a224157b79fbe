/*
 * Provides the view-model tests' environment. The constructor prepares the simulated machine, a
 * sibling process, the telemetry and command buses, the main-actor binding and the logger. create
 * builds the services and the view model on these and hooks the telemetry and config callbacks
 * into ticks_ and configUpdates. start is create followed by one drain of the scheduler. The
 * destructor releases the view model and then the services before the members they use.
 */
#include "ViewModelEnvironment.h"

#include "Hivelo/ViewModel/KitMainActorBridge.h"
#include "HiveloCore/Storage/RAMConfigStore.h"
#include "platform/json.h"

#include <algorithm>

namespace viewmodeltest {

ViewModelEnvironment::ViewModelEnvironment() {
    // A quiet 16 GiB machine with a root volume of comfortable headroom.
    volumes.setDefaultCapacity(platform::VolumeCapacity{500'000'000'000, 300'000'000'000, 300'000'000'000});
    // A sibling process with a PID of its own, present in every environment.
    processes.add(platform::testing::FakeProcessTable::process(kSiblingPID, "sibling", 1000, 20'000'000));
    bus = std::make_shared<quil::QuilSuiteTelemetryBus>(telemetryFolder());
    // Weakly: the scheduler's pending jobs may hold the services, which hold the bus.
    commandBus = std::make_shared<quil::QuilSuiteCommandBus>(
        telemetryFolder(), [weak = std::weak_ptr<VirtualTimeScheduler>(scheduler)] {
            // Once the scheduler is gone, the bus's clock falls back to kStart.
            auto s = weak.lock();
            return s ? s->now() : VirtualTimeScheduler::kStart;
        });
    kitMainActorBinding_ =
        std::make_unique<quil::QuilScopedMainActorBinding>(std::make_shared<hivelo::KitMainActorBridge>(scheduler));
    logger = std::make_shared<quil::QuilAppLogger>("Hivelo", home.path() / "logs", 2'097'152, 5,
                                                   [] { return quil::QuilAppVersion{"1.5.1", "114"}; });
}

ViewModelEnvironment::~ViewModelEnvironment() {
    // The view model goes before the fakes it stands on.
    viewModel_.reset();
    services.reset();
}

hivelo::RAMStudioViewModel& ViewModelEnvironment::create() {
    hivelo::RAMStudioServices::Options options;
    options.telemetryBus = bus;
    options.logger = logger;
    options.commandBus = commandBus;
    services = hivelo::RAMStudioServices::make(options);
    viewModel_ = std::make_unique<hivelo::RAMStudioViewModel>(scheduler, services);
    viewModel_->setOnTelemetryUpdated([this](const auto&, const auto&, const auto&) {
        const int reads = audio.readCount();
        // Each telemetry update adds a tick, stamped with the virtual seconds elapsed. It is
        // marked scanned when the audio read count grew since the previous tick.
        ticks_.push_back({scheduler->elapsedSeconds(), reads > audioReads_});
        audioReads_ = reads;
    });
    viewModel_->setOnConfigUpdated([this](const hivelo::HiveloConfiguration& config) { configUpdates.push_back(config); });
    return *viewModel_;
}

hivelo::RAMStudioViewModel& ViewModelEnvironment::start() {
    create();
    // One drain, so the first tick has been applied by the time start returns.
    scheduler->runReady();
    return *viewModel_;
}

void ViewModelEnvironment::writeConfig(const hivelo::HiveloConfiguration& config) {
    hivelo::RAMConfigStore(stateFolder()).saveConfig(config);
}

std::filesystem::path ViewModelEnvironment::stateFolder() const { return hivelo::RAMConfigStore::defaultBaseDirectory(); }

std::optional<hivelo::HiveloConfiguration> ViewModelEnvironment::savedConfig() const {
    // Returns nullopt when the file is missing or does not parse.
    if (!std::filesystem::exists(configFile())) return std::nullopt;
    auto json = platform::json::parse(platform::testing::readTextFile(configFile()));
    if (!json) return std::nullopt;
    return hivelo::HiveloConfiguration::fromJson(*json);
}

std::vector<std::string> ViewModelEnvironment::logMessages(const std::string& category) const {
    auto entries = logger->recentEntries(1000, quil::QuilLogLevel::debug);
    // Reversed so the messages come out in the order they were logged; the lifecycle test relies
    // on that order.
    std::reverse(entries.begin(), entries.end());
    std::vector<std::string> messages;
    for (const auto& entry : entries)
        if (entry.category == category) messages.push_back(entry.message);
    return messages;
}

std::vector<int> ViewModelEnvironment::scannedTickNumbers() const {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < ticks_.size(); ++i)
        if (ticks_[i].scanned) numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

}  // namespace viewmodeltest

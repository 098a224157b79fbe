// Commands from the suite's other applications, and the desktop's application activations:
// both arrive from outside the view model and are handed to it on the main actor.
#include "Hivelo/ViewModel/RAMStudioViewModel.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Suite/QuilSuiteApp.h"

#include <algorithm>
#include <string>
#include <utility>

namespace hivelo {

namespace {

// U+0080...U+009F as UTF-8.
bool isC1Control(std::string_view text, std::size_t i) {
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string RAMStudioViewModel::suiteDisplayText(std::string_view text) {
    std::string clean;
    clean.reserve(std::min<std::size_t>(text.size(), 4 * kSuiteDisplayTextLimit));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) continue;
        if (isC1Control(text, i)) {
            ++i;
            continue;
        }
        clean.push_back(text[i]);
        // Far more than the cap can keep; a huge text is not walked whole.
        if (clean.size() >= 16 * kSuiteDisplayTextLimit) break;
    }
    return quil::unicode::prefixCharacters(clean, kSuiteDisplayTextLimit);
}

void RAMStudioViewModel::startSuiteCommandListener() {
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    suiteCommandListener_ = services_->commandBus->startListening(
        quil::QuilSuiteApp::hivelo, [weakLife, self](const quil::QuilSuiteCommandEnvelope& envelope) {
            if (weakLife.lock()) self->handleSuiteCommand(envelope);
        });
    if (!suiteCommandListener_->isObserving())
        services_->logger->warn("Suite commands arrive only at launch: " + suiteCommandListener_->failureReason(),
                                "suite");
}

void RAMStudioViewModel::startActivationWatch() {
    // The watch calls from its own thread; the activation is handled on the main actor.
    std::weak_ptr<MainActorScheduler> weakScheduler = scheduler_;
    std::weak_ptr<int> weakLife = life_;
    RAMStudioViewModel* self = this;
    activationWatch_ = platform::applicationActivations().watch(
        [weakScheduler, weakLife, self](const platform::ApplicationActivation& activation) {
            auto scheduler = weakScheduler.lock();
            if (!scheduler) return;
            scheduler->post([weakLife, self, activation] {
                if (weakLife.lock())
                    self->handleApplicationActivated(activation.desktopId, activation.pid, activation.name);
            });
        });
}

void RAMStudioViewModel::handleSuiteCommand(const quil::QuilSuiteCommandEnvelope& envelope) {
    using Kind = quil::QuilSuiteCommandKind;
    switch (envelope.kind) {
    case Kind::hiveloSmartOffload:
        startSuiteOffload(OffloadMode::gentleFreeze, kSuiteGentleOffloadMB);
        break;
    case Kind::hiveloBalancedOffload:
        startSuiteOffload(OffloadMode::balancedPulse, kSuiteBalancedOffloadMB);
        break;
    case Kind::hiveloThawAll:
        thawAllFrozenApps();
        break;
    case Kind::hiveloFreezePID:
        freezeSuitePID(envelope);
        break;
    case Kind::hiveloOpenDiskLab:
        setSelectedTab(RAMStudioTab::diskLab);
        if (onOpenStudioRequested_) onOpenStudioRequested_();
        break;
    case Kind::hiveloOpenAppFreezer:
        setSelectedTab(RAMStudioTab::appFreezer);
        if (onOpenStudioRequested_) onOpenStudioRequested_();
        break;
    case Kind::hiveloToggleHUD:
        if (onToggleFloatingHUDRequested_) onToggleFloatingHUDRequested_();
        break;
    default:
        break;  // addressed to another application
    }
}

void RAMStudioViewModel::startSuiteOffload(OffloadMode mode, std::int64_t targetMB) {
    if (!appGroups_.empty()) {
        runOffload(mode, targetMB);
        return;
    }
    // No scan has run yet (the command launched us): the forced tick finds what may be frozen.
    // A tick already in flight drops this one, and the wave takes the groups known by then.
    scheduler_->post(guarded([mode, targetMB](RAMStudioViewModel& vm) {
        std::weak_ptr<int> weakLife = vm.life_;
        RAMStudioViewModel* self = &vm;
        vm.performSampleTick(true, [weakLife, self, mode, targetMB] {
            if (weakLife.lock()) self->runOffload(mode, targetMB);
        });
    }));
}

void RAMStudioViewModel::freezeSuitePID(const quil::QuilSuiteCommandEnvelope& envelope) {
    if (!envelope.targetPID || *envelope.targetPID <= 1) return;
    const std::int32_t pid = *envelope.targetPID;
    const std::string pidText = std::to_string(pid);

    const auto group = std::find_if(appGroups_.begin(), appGroups_.end(), [pid](const AppMemoryGroup& g) {
        return std::find(g.pids.begin(), g.pids.end(), pid) != g.pids.end();
    });
    if (group != appGroups_.end()) {
        if (group->canFreeze()) {
            // A copy: the operation's refresh may replace the list.
            const AppMemoryGroup target = *group;
            freezeGroup(target);
        } else {
            showToast(t(group->displayName + " is frontmost or protected and cannot be frozen",
                        group->displayName + " ön planda veya korumalı olduğu için dondurulamadı"),
                      true);
        }
        return;
    }

    // Outside input: the freeze service asks the kernel whose process it is, and the name is
    // only ever shown.
    const std::string name = envelope.targetName ? suiteDisplayText(*envelope.targetName) : "PID " + pidText;
    const std::string source(quil::rawValue(envelope.sourceApp));
    try {
        services_->freezeService->freezePID(pid, name, "suite:" + pidText, std::nullopt, 0);
    } catch (const ProcessFreezeError& error) {
        showToast(error.description(), true);
        return;
    }
    reloadFrozenRecords();
    showToast(t("Frozen " + name + " (PID " + pidText + ") via " + source,
                source + " üzerinden " + name + " (PID " + pidText + ") donduruldu"),
              false);
    refreshNow();
}

}  // namespace hivelo

#pragma once
// The delegate on the view model's fakes in virtual time, with hot keys that a test presses and
// refuses, a plain widget as the HUD's content and a scripted quit alert.
#include "Hivelo/Shell/HiveloAppDelegate.h"

#include "../ViewModel/ViewModelEnvironment.h"

#include <QApplication>
#include <QLabel>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace shelltest {

// Hot keys as a test sees them: what was asked for, what was refused, and presses.
class FakeHotkeyBackend final : public quil::QuilHotkeyBackend {
public:
    struct State {
        std::vector<quil::QuilHotkeyDescriptor> asked;
        std::set<std::uint32_t> refusedKeyCodes;
        std::map<Registration, quil::QuilHotkeyID> live;
        Handler handler;
        Registration next = 1;
    };
    explicit FakeHotkeyBackend(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void installHandler(Handler handler) override { state_->handler = std::move(handler); }
    std::optional<Registration> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               quil::QuilHotkeyID id) override {
        state_->asked.push_back({keyCode, modifiers});
        if (state_->refusedKeyCodes.count(keyCode)) return std::nullopt;
        const Registration r = state_->next++;
        state_->live[r] = id;
        return r;
    }
    void unregisterHotKey(Registration registration) override { state_->live.erase(registration); }

private:
    std::shared_ptr<State> state_;
};

class ShellBench {
public:
    explicit ShellBench(std::set<std::uint32_t> refusedKeyCodes = {}) {
        hotkeys->refusedKeyCodes = std::move(refusedKeyCodes);
    }
    ~ShellBench() {
        delegate_.reset();
        QApplication::processEvents();
    }

    // The configuration the view model will load.
    void writeConfig(const hivelo::HiveloConfiguration& config) { env.writeConfig(config); }

    hivelo::HiveloAppDelegate& create() {
        hivelo::RAMStudioServices::Options serviceOptions;
        serviceOptions.telemetryBus = env.bus;
        serviceOptions.logger = env.logger;
        serviceOptions.commandBus = env.commandBus;
        env.services = hivelo::RAMStudioServices::make(serviceOptions);
        hivelo::HiveloAppDelegate::Options options;
        options.scheduler = env.scheduler;
        options.services = env.services;
        options.hotkeyBackend = std::make_unique<FakeHotkeyBackend>(hotkeys);
        options.hudContent = [this](hivelo::RAMStudioViewModel&, std::function<void()> onOpen,
                                    std::function<void()> onClose) -> QWidget* {
            hudOpenStudio = std::move(onOpen);
            hudClose = std::move(onClose);
            ++hudContentsMade;
            return new QLabel(QStringLiteral("HUD"));
        };
        options.presentQuitAlert = [this](const hivelo::HiveloQuitAlert& alert) {
            alerts.push_back(alert);
            return answerCancelAndQuit;
        };
        delegate_ = std::make_unique<hivelo::HiveloAppDelegate>(std::move(options));
        countTicks();
        env.scheduler->runReady();
        return *delegate_;
    }

    // Created, launched and 0.12 s on: the window decision has been made.
    hivelo::HiveloAppDelegate& launch() {
        create().applicationDidFinishLaunching();
        // The launch gave the ticks to the tray item; the tests count them instead.
        countTicks();
        env.scheduler->advanceSeconds(0.13);
        return *delegate_;
    }

    // Every finished sample tick.
    void countTicks() {
        delegate_->viewModel().setOnTelemetryUpdated([this](const auto&, const auto&, const auto&) { ++ticks; });
    }

    // Lets window events arrive and the jobs they post run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            env.scheduler->runReady();
        }
    }

    hivelo::HiveloAppDelegate& delegate() { return *delegate_; }
    hivelo::RAMStudioViewModel& vm() { return delegate_->viewModel(); }
    bool hudShown() {
        auto* hud = delegate_->floatingHUDController();
        return hud && hud->isVisible();
    }
    // Presses a registered hot key by its key code; its action runs once events are processed.
    bool press(std::uint32_t keyCode) {
        for (std::size_t i = 0; i < hotkeys->asked.size(); ++i) {
            if (hotkeys->asked[i].keyCode != keyCode) continue;
            for (const auto& [registration, id] : hotkeys->live)
                if (id.id == i + 1) {
                    hotkeys->handler(id);
                    QApplication::processEvents();
                    env.scheduler->runReady();
                    return true;
                }
        }
        return false;
    }

    viewmodeltest::ViewModelEnvironment env;
    std::shared_ptr<FakeHotkeyBackend::State> hotkeys = std::make_shared<FakeHotkeyBackend::State>();
    std::vector<hivelo::HiveloQuitAlert> alerts;
    bool answerCancelAndQuit = false;
    std::function<void()> hudOpenStudio;
    std::function<void()> hudClose;
    int hudContentsMade = 0;
    int ticks = 0;

private:
    std::unique_ptr<hivelo::HiveloAppDelegate> delegate_;
};

}  // namespace shelltest

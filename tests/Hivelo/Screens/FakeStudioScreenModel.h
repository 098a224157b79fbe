#pragma once
// The screens' model scripted by a test: state is set directly, publish() reports the change as
// the view model would, and every operation is recorded instead of carried out.
#include "Hivelo/Screens/StudioScreenModel.h"

#include <vector>

namespace screenstest {

class FakeStudioScreenModel final : public hivelo::StudioScreenModel {
public:
    quil::QuilLanguage languageValue = quil::QuilLanguage::en;
    hivelo::VirtualMemorySnapshot snapshotValue;
    std::vector<hivelo::MemoryHistoryPoint> historyValue;
    hivelo::HiveloConfiguration configValue;

    // Every configuration handed to setConfig, in order.
    std::vector<hivelo::HiveloConfiguration> configWrites;

    quil::QuilLanguage language() const override { return languageValue; }
    const hivelo::VirtualMemorySnapshot& snapshot() const override { return snapshotValue; }
    const std::vector<hivelo::MemoryHistoryPoint>& history() const override { return historyValue; }
    const hivelo::HiveloConfiguration& config() const override { return configValue; }

    // Records the write and, like the view model, publishes the new configuration.
    void setConfig(hivelo::HiveloConfiguration config) override {
        configWrites.push_back(config);
        configValue = std::move(config);
        publish();
    }

    void publish() { Q_EMIT stateChanged(); }
};

}  // namespace screenstest

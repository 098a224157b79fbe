#pragma once
// The screens' model over the application's view model: reads go to its published state, calls
// to its operations, and its publishedStateChanged() becomes stateChanged().
#include "Hivelo/Screens/StudioScreenModel.h"

namespace hivelo {

class RAMStudioViewModel;

class ViewModelScreenModel final : public StudioScreenModel {
    Q_OBJECT
public:
    // The view model must outlive this object.
    explicit ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent = nullptr);

    quil::QuilLanguage language() const override;
    const VirtualMemorySnapshot& snapshot() const override;
    const std::vector<MemoryHistoryPoint>& history() const override;
    const HiveloConfiguration& config() const override;
    void setConfig(HiveloConfiguration config) override;

private:
    RAMStudioViewModel& viewModel_;
};

}  // namespace hivelo

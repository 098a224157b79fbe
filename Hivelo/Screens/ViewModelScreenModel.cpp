#include "Hivelo/Screens/ViewModelScreenModel.h"

#include "Hivelo/ViewModel/RAMStudioViewModel.h"

namespace hivelo {

ViewModelScreenModel::ViewModelScreenModel(RAMStudioViewModel& viewModel, QObject* parent)
    : StudioScreenModel(parent), viewModel_(viewModel) {
    connect(&viewModel_, &RAMStudioViewModel::publishedStateChanged, this, &StudioScreenModel::stateChanged);
}

quil::QuilLanguage ViewModelScreenModel::language() const { return viewModel_.language(); }
const VirtualMemorySnapshot& ViewModelScreenModel::snapshot() const { return viewModel_.snapshot(); }
const std::vector<MemoryHistoryPoint>& ViewModelScreenModel::history() const { return viewModel_.history(); }
const HiveloConfiguration& ViewModelScreenModel::config() const { return viewModel_.config(); }
void ViewModelScreenModel::setConfig(HiveloConfiguration config) { viewModel_.setConfig(std::move(config)); }

}  // namespace hivelo

#include "Hivelo/Screens/Shared/ModelBinding.h"

#include "QuilKit/UI/Look/QuilUIPort.h"

namespace hivelo {
namespace {

// Lives as the view's child: it goes with the view, and so does the connection.
class ModelRefresh final : public QObject {
public:
    ModelRefresh(QObject* view, std::function<void()> refresh) : QObject(view), refresh_(std::move(refresh)) {}
    void schedule() { quil::ui::runOnceOnNextPass(this, pending_, refresh_); }
    void run() { refresh_(); }

private:
    std::function<void()> refresh_;
    bool pending_ = false;
};

}  // namespace

void bindToModel(StudioScreenModel& model, QObject* view, std::function<void()> refresh) {
    auto* binding = new ModelRefresh(view, std::move(refresh));
    QObject::connect(&model, &StudioScreenModel::stateChanged, binding, [binding] { binding->schedule(); });
    binding->run();
}

}  // namespace hivelo

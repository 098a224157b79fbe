#include "QuilKit/UI/Desktop/QuilAppInstance.h"

#include "QuilKit/UI/Desktop/QuilWindowActivation.h"


namespace quil {

QuilAppInstance::QuilAppInstance(std::string appName, std::function<void()> onReopen, platform::Notifications& bus,
                                 QObject* parent)
    : QObject(parent), busName_(platform::suiteBusName(appName)), onReopen_(std::move(onReopen)) {
    const std::string request = QuilWindowActivation::kReopenStudioWindowNotification;
    if (bus.claimName(busName_)) {
        role_ = Role::primary;
        // Signals arrive on the bus thread and are carried over to the interface thread; the
        // subscription ends before this object does, so `this` outlives every call.
        subscription_ = bus.observe(request, [this](const std::string&, const std::optional<std::string>& object) {
            if (object != busName_) return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (onReopen_) onReopen_();
                },
                Qt::QueuedConnection);
        });
        return;
    }
    if (bus.isNameOwned(busName_) && bus.post(request, busName_)) role_ = Role::secondary;
}

QuilAppInstance::~QuilAppInstance() {
    // Stops the handler before the object it points at goes.
    subscription_.reset();
}

}  // namespace quil

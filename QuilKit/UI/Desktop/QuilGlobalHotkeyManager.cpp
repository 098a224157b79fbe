#include "QuilKit/UI/Desktop/QuilGlobalHotkeyManager.h"

#include "QuilKit/UI/Desktop/QuilX11HotkeyBackend.h"

#include <QGuiApplication>

#include <limits>

namespace quil {
namespace {

// Where there is no way to grab keys system-wide (Wayland): every registration is refused.
class RefusingBackend final : public QuilHotkeyBackend {
public:
    void installHandler(Handler) override {}
    std::optional<Registration> registerHotKey(std::uint32_t, std::uint32_t, QuilHotkeyID) override { return std::nullopt; }
    void unregisterHotKey(Registration) override {}
};

}  // namespace

std::unique_ptr<QuilHotkeyBackend> QuilHotkeyBackend::forCurrentPlatform() {
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) return std::make_unique<QuilX11HotkeyBackend>();
    return std::make_unique<RefusingBackend>();
}

QuilGlobalHotkeyManager::QuilGlobalHotkeyManager(std::unique_ptr<QuilHotkeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(backend ? std::move(backend) : std::make_unique<RefusingBackend>()) {
    backend_->installHandler([this](const std::optional<QuilHotkeyID>& pressed) { return handleHotKeyEvent(pressed); });
}

QuilGlobalHotkeyManager::~QuilGlobalHotkeyManager() {
    unregisterAll();
    backend_->installHandler(nullptr);
}

std::optional<std::uint32_t> QuilGlobalHotkeyManager::registerHotkey(const QuilHotkeyDescriptor& descriptor,
                                                                     std::function<void()> action) {
    // Every id is handed out once, refused or not; after the last one nothing more registers.
    if (nextID_ > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto id = static_cast<std::uint32_t>(nextID_++);
    auto registration = backend_->registerHotKey(descriptor.keyCode, descriptor.carbonModifiers, {kSignature, id});
    if (!registration) return std::nullopt;
    hotKeyRefs_[id] = *registration;
    handlers_[id] = std::move(action);
    return id;
}

void QuilGlobalHotkeyManager::unregister(std::uint32_t id) {
    if (auto it = hotKeyRefs_.find(id); it != hotKeyRefs_.end()) {
        backend_->unregisterHotKey(it->second);
        hotKeyRefs_.erase(it);
    }
    handlers_.erase(id);
}

void QuilGlobalHotkeyManager::unregisterAll() {
    for (const auto& [id, registration] : hotKeyRefs_) backend_->unregisterHotKey(registration);
    hotKeyRefs_.clear();
    handlers_.clear();
}

int QuilGlobalHotkeyManager::handleHotKeyEvent(const std::optional<QuilHotkeyID>& pressed) {
    if (!pressed || pressed->signature != kSignature) return kEventNotHandledErr;
    const std::uint32_t id = pressed->id;
    // Queued with the manager as context: it runs after this answer, and not at all once the
    // manager is gone. An id unregistered meanwhile finds no action.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (auto it = handlers_.find(id); it != handlers_.end()) {
                auto action = it->second;  // the action may unregister itself
                if (action) action();
            }
        },
        Qt::QueuedConnection);
    return kNoErr;
}

}  // namespace quil

#include "QuilKit/Foundation/QuilLaunchAtLogin.h"

#include "platform/login_items.h"

#include <exception>

namespace quil {

bool QuilLaunchAtLogin::isEnabled() {
    return platform::loginItems().mainAppStatus() == platform::MainAppLoginStatus::enabled;
}

bool QuilLaunchAtLogin::setEnabled(bool enabled) {
    auto& items = platform::loginItems();
    try {
        if (enabled) items.registerMainApp(items.runningApplicationPath());
        else items.unregisterMainApp();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quil

/*
 * Derives a login item from the running program's identity sources, then asks the platform's
 * login-item service to report, register or remove it; setEnabled turns any thrown std::exception
 * into false.
 */
#include "QuilKit/Foundation/QuilLaunchAtLogin.h"

#include <exception>
#include <string>

namespace quil {

namespace {

// Folds ASCII upper-case to lower, keeps letters, digits, '-' and '_', turns spaces into '-' and
// drops every other byte, so "My App 2!" becomes "my-app-2".
std::string identifierPiece(std::string_view name) {
    std::string piece;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') piece += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') piece += c;
        else if (c == ' ') piece += '-';
    }
    return piece;
}

}  // namespace

std::optional<platform::LoginItem> QuilLaunchAtLogin::loginItem(const QuilAppIdentitySources& sources) {
    const std::string name = appIdentity::resolvedCurrentAppName(sources, "");
    std::string piece;
    if (auto identity = appIdentity::current(sources)) piece = std::string(rawValue(*identity));
    else piece = identifierPiece(name);
    // A name that filters down to nothing, or an empty resolved name, gives no item, so isEnabled
    // reports false and setEnabled fails.
    if (piece.empty() || name.empty()) return std::nullopt;
    return platform::LoginItem{"com.nivaro." + piece, name};
}

bool QuilLaunchAtLogin::isEnabled() {
    auto item = loginItem(appIdentity::runningProgramSources());
    return item && platform::loginItems().mainAppStatus(*item) == platform::MainAppLoginStatus::enabled;
}

bool QuilLaunchAtLogin::setEnabled(bool enabled) {
    auto item = loginItem(appIdentity::runningProgramSources());
    if (!item) return false;
    auto& items = platform::loginItems();
    try {
        if (enabled) items.registerMainApp(*item, items.runningApplicationPath());
        else items.unregisterMainApp(*item);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quil

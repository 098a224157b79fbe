/*
 * Converts registration methods to and from their stored strings through the shared raw-value
 * table; an unrecognised string yields none rather than a default.
 */
#include "HiveloCore/Storage/LoginItemUpdateResult.h"

namespace hivelo {

std::string rawValue(LoginItemRegistrationMethod method) {
    return std::string(kLoginItemRegistrationMethodRawValues.rawValue(method));
}

std::optional<LoginItemRegistrationMethod> loginItemRegistrationMethodFromRawValue(std::string_view raw) {
    return kLoginItemRegistrationMethodRawValues.fromRawValue(raw);
}

}  // namespace hivelo

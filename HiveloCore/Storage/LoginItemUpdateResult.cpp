#include "HiveloCore/Storage/LoginItemUpdateResult.h"

#include "HiveloCore/Support/RecordCoding.h"

namespace hivelo {

std::string rawValue(LoginItemRegistrationMethod method) {
    return method == LoginItemRegistrationMethod::serviceManagement ? "serviceManagement" : "launchAgent";
}

std::optional<LoginItemRegistrationMethod> loginItemRegistrationMethodFromRawValue(std::string_view raw) {
    return caseWithRawValue(kAllLoginItemRegistrationMethods, raw,
                            [](LoginItemRegistrationMethod method) { return rawValue(method); });
}

}  // namespace hivelo

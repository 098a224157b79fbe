/*
 * Maps each permission kind to its raw string and back through the shared raw-value table, and
 * gives the System Settings deep link for each kind; the id is the raw value itself.
 */
#include "QuilKit/Foundation/QuilSystemPermissionKind.h"

namespace quil {

std::string_view rawValue(QuilSystemPermissionKind kind) { return kQuilSystemPermissionKindRawValues.rawValue(kind); }

std::string_view id(QuilSystemPermissionKind kind) { return rawValue(kind); }

std::optional<QuilSystemPermissionKind> systemPermissionKindFromRawValue(std::string_view raw) {
    return kQuilSystemPermissionKindRawValues.fromRawValue(raw);
}

std::optional<std::string> settingsURL(QuilSystemPermissionKind kind) {
    switch (kind) {
        case QuilSystemPermissionKind::accessibility:
            return "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
        case QuilSystemPermissionKind::screenRecording:
            return "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
        case QuilSystemPermissionKind::systemAudio:
            return "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer;
    // each named kind returns its link from the switch.
    return std::nullopt;
}

}  // namespace quil

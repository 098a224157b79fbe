#pragma once
// The privacy permissions suite applications ask for, each with its settings link.
#include "platform/raw_values.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

enum class QuilSystemPermissionKind { accessibility, screenRecording, systemAudio };

inline constexpr auto kQuilSystemPermissionKindRawValues = platform::rawValues<QuilSystemPermissionKind>({
    {QuilSystemPermissionKind::accessibility, "accessibility"},
    {QuilSystemPermissionKind::screenRecording, "screenRecording"},
    {QuilSystemPermissionKind::systemAudio, "systemAudio"},
});
constexpr const auto& rawValuesOf(QuilSystemPermissionKind) { return kQuilSystemPermissionKindRawValues; }
inline constexpr std::array<QuilSystemPermissionKind, 3> kAllQuilSystemPermissionKinds =
    kQuilSystemPermissionKindRawValues.allCases();

// "accessibility", "screenRecording", "systemAudio"; also the `id`.
std::string_view rawValue(QuilSystemPermissionKind kind);
std::string_view id(QuilSystemPermissionKind kind);
// Exact, case-sensitive match of a raw value; none otherwise.
std::optional<QuilSystemPermissionKind> systemPermissionKindFromRawValue(std::string_view raw);
// The deep link into the matching privacy pane of System Settings.
std::optional<std::string> settingsURL(QuilSystemPermissionKind kind);

}  // namespace quil

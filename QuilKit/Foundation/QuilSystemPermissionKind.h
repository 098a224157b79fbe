#pragma once
// The privacy permissions suite applications ask for, each with its settings link.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

enum class QuilSystemPermissionKind { accessibility, screenRecording, systemAudio };

inline constexpr std::array<QuilSystemPermissionKind, 3> kAllQuilSystemPermissionKinds{
    QuilSystemPermissionKind::accessibility, QuilSystemPermissionKind::screenRecording,
    QuilSystemPermissionKind::systemAudio};

// "accessibility", "screenRecording", "systemAudio"; also the `id`.
std::string_view rawValue(QuilSystemPermissionKind kind);
std::string_view id(QuilSystemPermissionKind kind);
// Exact, case-sensitive match of a raw value; none otherwise.
std::optional<QuilSystemPermissionKind> systemPermissionKindFromRawValue(std::string_view raw);
// The deep link into the matching privacy pane of System Settings.
std::optional<std::string> settingsURL(QuilSystemPermissionKind kind);

}  // namespace quil

#pragma once
// What a piece of feedback is about.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

enum class QuilFeedbackKind { bug, feature, newApp, general };

inline constexpr std::array<QuilFeedbackKind, 4> kAllQuilFeedbackKinds{
    QuilFeedbackKind::bug, QuilFeedbackKind::feature, QuilFeedbackKind::newApp, QuilFeedbackKind::general};

std::string_view rawValue(QuilFeedbackKind kind);  // "bug", "feature", "new_app", "general"
std::string_view id(QuilFeedbackKind kind);        // the raw value
std::optional<QuilFeedbackKind> feedbackKindFromRawValue(std::string_view raw);  // exact raw values only

// The symbol the interface shows beside the kind.
std::string_view symbolName(QuilFeedbackKind kind);
// "Bug Report" / "Hata Bildirimi", ...; a nullopt language means the current one.
std::string title(QuilFeedbackKind kind, std::optional<QuilLanguage> language = std::nullopt);

}  // namespace quil

/*
 * Maps each feedback kind to its wire value, interface symbol and two titles through one table
 * indexed by the enum's numeric value. Lookups by kind index the table directly, so its rows must
 * stay in the enum's order. The reverse lookup scans the rows for an exact raw value.
 */
#include "QuilKit/Services/QuilFeedbackKind.h"

#include "QuilKit/Foundation/QuilText.h"

namespace quil {

namespace {

struct Row {
    QuilFeedbackKind kind;
    std::string_view raw;
    std::string_view symbol;
    std::string_view en;
    std::string_view tr;
};

constexpr std::array<Row, 4> kRows{{
    {QuilFeedbackKind::bug, "bug", "ladybug.fill", "Bug Report", "Hata Bildirimi"},
    {QuilFeedbackKind::feature, "feature", "sparkles", "Feature & Improvement", "Özellik & İyileştirme"},
    {QuilFeedbackKind::newApp, "new_app", "lightbulb.fill", "New App Idea", "Yeni Program Fikri"},
    {QuilFeedbackKind::general, "general", "bubble.left.and.bubble.right.fill", "General Feedback", "Genel Görüş"},
}};

// There is no bounds check: bug is 0, feature 1, newApp 2 and general 3, matching the rows above.
const Row& row(QuilFeedbackKind kind) { return kRows[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view rawValue(QuilFeedbackKind kind) { return row(kind).raw; }

std::string_view id(QuilFeedbackKind kind) { return row(kind).raw; }

// Case-sensitive and exact: "Bug" or "new-app" give nullopt.
std::optional<QuilFeedbackKind> feedbackKindFromRawValue(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.raw == raw) return r.kind;
    return std::nullopt;
}

std::string_view symbolName(QuilFeedbackKind kind) { return row(kind).symbol; }

std::string title(QuilFeedbackKind kind, std::optional<QuilLanguage> language) {
    return quilText(row(kind).en, row(kind).tr, std::nullopt, language);
}

}  // namespace quil

#pragma once
// The two button styles. A style turns the pressed state into a look: font, colours, paddings,
// corner radius, opacity and scale. QuilButton paints whichever style it is given.
#include <QColor>
#include <QEasingCurve>
#include <QFont>

#include <optional>
#include <variant>

namespace quil {

struct QuilButtonLook {
    QFont font;
    QColor foreground;
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double cornerRadius = 0;
    QColor fill;
    // A 1 pt inner border, when the style has one.
    std::optional<QColor> border;
    double opacity = 1;
    double scale = 1;
};

// The bright filled style of prominent actions. Pressing dims the fill and shrinks the button a
// little, both over a 0.12 s ease-out, forth on press and back on release.
struct QuilPrimaryButtonStyle {
    static constexpr int kPressAnimationMilliseconds = 120;

    // `pressed` runs from 0 (released) to 1 (held) while the animation plays.
    QuilButtonLook look(double pressed) const;
    static QEasingCurve pressCurve();

    bool operator==(const QuilPrimaryButtonStyle&) const = default;
};

// The everyday glass style; `isActive` marks the selected one of a group. Pressing dims it at once.
struct QuilGlassButtonStyle {
    bool isActive = false;

    QuilButtonLook look(bool pressed) const;

    bool operator==(const QuilGlassButtonStyle&) const = default;
};

using QuilButtonStyle = std::variant<QuilPrimaryButtonStyle, QuilGlassButtonStyle>;

}  // namespace quil

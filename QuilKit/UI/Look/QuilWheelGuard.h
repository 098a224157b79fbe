#pragma once
// Inside a scrolling page a value control (slider, spin box, combo box) takes the mouse wheel only
// while it has keyboard focus; otherwise the wheel scrolls the page, so scrolling past a control
// never changes a setting. The wheel alone no longer gives such a control focus: a click or the
// keyboard does. Outside a scrolling page the controls take the wheel as usual. A widget of another
// kind that picks a value (a painted segment picker) joins them with kValueControlProperty set true.
class QApplication;

namespace quil::ui {

inline constexpr const char* kValueControlProperty = "quilValueControl";

// Once per application, before its first window; a second call changes nothing.
void installWheelGuard(QApplication& application);

}  // namespace quil::ui

#pragma once
// An application's own handlers for the Edit menu's commands. Every field is optional: an absent
// one leaves its item to the standard command, which the focused widget performs. While a text
// widget has keyboard focus, overridden Undo, Redo, Cut, Copy, Paste and Select All still go to
// it; Duplicate exists only when given and always runs its handler.
#include <functional>

namespace quil {

struct QuilEditMenuOverrides {
    std::function<void()> undo;
    // Whether Undo is available; absent means available.
    std::function<bool()> canUndo;
    std::function<void()> redo;
    std::function<bool()> canRedo;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> duplicate;
    std::function<void()> selectAll;
};

}  // namespace quil

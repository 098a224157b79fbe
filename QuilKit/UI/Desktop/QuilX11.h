#pragma once
// The few X11 requests the kit's windows need, made on Qt's own connection to the display
// (QNativeInterface::QX11Application). Every function does nothing, or answers "none", when the
// program does not run on the xcb platform.
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
struct xcb_connection_t;

namespace quil::x11 {

xcb_connection_t* connection();
// The root window of the display's default screen; 0 without X11.
std::uint32_t rootWindow();

// A compositing manager owns _NET_WM_CM_S<screen>.
bool compositorRunning();

// Marks a top-level to show on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF); its native
// window is created when it does not exist yet.
void showOnAllDesktops(QWidget& window);

// Keeps a top-level out of the task bar, or lets it back in (_NET_WM_STATE_SKIP_TASKBAR). A
// window a window manager has mapped is asked for through that manager; otherwise the state
// property is written, which the manager (and Qt, when it maps the window) keeps.
void setSkipTaskbar(QWidget& window, bool skip);

// The key codes that produce a key symbol in any column of the current keyboard map.
std::vector<std::uint8_t> keyCodesFor(std::uint32_t keysym);
// The modifier bit that Num_Lock sets (Mod2 on most systems when it cannot be read).
std::uint16_t numLockMask();

}  // namespace quil::x11

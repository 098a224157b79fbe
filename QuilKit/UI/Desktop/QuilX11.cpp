/*
 * Talks through XCB to the X server behind Qt's xcb platform. It finds the default screen's root
 * window, tells whether a compositor runs, sets window-manager hints on a widget's native window,
 * and maps keysyms to keycodes and the Num Lock modifier bit. Every function first takes the
 * connection from the running QGuiApplication. When there is none it does nothing, or answers
 * null, 0, false, empty or the Mod2 fallback. Each request is waited on right away, and atoms are
 * looked up by name on every call.
 */
#include "QuilKit/UI/Desktop/QuilX11.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace quil::x11 {
namespace {

// XCB replies are allocated with malloc and must be released with free; Reply ties that release to
// scope.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

int defaultScreenNumber() {
    // DISPLAY is "[host]:display[.screen]".
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const char* colon = std::strrchr(display, ':');
    const char* dot = colon ? std::strchr(colon, '.') : nullptr;
    // E.g. "host:0.1" gives 1 and ":0" gives 0; an unset DISPLAY, or one with no screen part,
    // means screen 0.
    return dot ? std::atoi(dot + 1) : 0;
}

xcb_screen_t* defaultScreen(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Skips n screens. When the server has fewer, the iterator runs out and the result is null.
    for (int n = defaultScreenNumber(); it.rem && n > 0; --n) xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A window manager that follows the desktop conventions names its check window on the root.
bool windowManagerRunning(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // At least one 32-bit value, a window id, must be stored there.
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4;
}

bool isMapped(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // Viewable and unviewable both count as mapped; only an unmapped window answers false.
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

}  // namespace

xcb_connection_t* connection() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    // Null outside the xcb platform, where Qt offers no X11 interface.
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t rootWindow() {
    xcb_connection_t* c = connection();
    xcb_screen_t* screen = c ? defaultScreen(c) : nullptr;
    return screen ? screen->root : 0;
}

bool compositorRunning() {
    xcb_connection_t* c = connection();
    if (!c) return false;
    // The compositor selection is per screen, e.g. _NET_WM_CM_S0 for screen 0; any owner means a
    // compositor runs.
    const std::string name = "_NET_WM_CM_S" + std::to_string(defaultScreenNumber());
    const xcb_atom_t selection = atom(c, name.c_str());
    if (selection == XCB_ATOM_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void showOnAllDesktops(QWidget& window) {
    xcb_connection_t* c = connection();
    if (!c) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE) return;
    // All bits set is the desktop value meaning every desktop.
    const std::uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_flush(c);
}

void setSkipTaskbar(QWidget& window, bool skip) {
    xcb_connection_t* c = connection();
    const xcb_window_t root = rootWindow();
    if (!c || !root) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE) return;

    // A shown window is changed by a client message to the root; an unmapped one, or one without a
    // manager, gets its property written directly.
    if (isMapped(c, id) && windowManagerRunning(c, root)) {
        // The manager owns the state of a window it shows.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = 1;  // a request from an application
        // The substructure masks deliver the message to the window manager, which selects them on
        // the root.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        return;
    }

    // The other states of the property stay as they are.
    std::vector<xcb_atom_t> atoms;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    // Removing before appending keeps the atom listed only once, e.g. after two skip calls in a
    // row.
    std::erase(atoms, skipTaskbar);
    if (skip) atoms.push_back(skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                        atoms.data());
    xcb_flush(c);
}

std::vector<std::uint8_t> keyCodesFor(std::uint32_t keysym) {
    std::vector<std::uint8_t> codes;
    xcb_connection_t* c = connection();
    if (!c) return codes;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // E.g. min 8 and max 255 give a count of 248, which still fits the 8-bit count field.
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (!map) return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < perCode; ++j)
            if (syms[i * perCode + j] == keysym) {
                codes.push_back(static_cast<std::uint8_t>(first + i));
                // One match per keycode is enough, so each keycode appears once, in ascending
                // order.
                break;
            }
    return codes;
}

std::uint16_t numLockMask() {
    // Mod2 is the answer when there is no connection, no Num Lock key, no map, or no modifier
    // holding it.
    constexpr std::uint16_t fallback = XCB_MOD_MASK_2;
    xcb_connection_t* c = connection();
    if (!c) return fallback;
    const auto numLock = keyCodesFor(0xff7f);  // XK_Num_Lock
    if (numLock.empty()) return fallback;
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map) return fallback;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // Each of the 8 modifiers has keycodes_per_modifier slots. The first one holding a Num Lock
    // keycode gives the mask, e.g. modifier 4 gives 16.
    for (int mod = 0; mod < 8; ++mod)
        for (int k = 0; k < perModifier; ++k)
            for (auto code : numLock)
                if (codes[mod * perModifier + k] == code) return static_cast<std::uint16_t>(1u << mod);
    return fallback;
}

}  // namespace quil::x11

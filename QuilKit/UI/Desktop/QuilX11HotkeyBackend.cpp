/*
 * Grabs each hot key combination on the root window through Qt's X connection and turns matching
 * key presses from Qt's native event stream into calls to the installed handler. registerHotKey
 * maps the suite's key code to a keysym, then to the first X key code that produces it, and maps
 * the Carbon-style modifier bits to X modifier bits. It then grabs that pair once for each Lock
 * and NumLock combination. Each successful grab is stored under a fresh registration number in
 * grabs_, and its pair goes into a process-wide set shared by every instance; unregisterHotKey and
 * the destructor release the four grabs again. Presses are ignored until a handler is installed.
 */
#include "QuilKit/UI/Desktop/QuilX11HotkeyBackend.h"

#include "QuilKit/UI/Desktop/QuilX11.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace quil {
namespace {

// The combinations this program holds, over all backends: X11 does not refuse a client's second
// grab of its own combination, so the program does.
std::set<std::pair<std::uint8_t, std::uint16_t>>& heldCombinations() {
    // A function-local static, created on first use, so every backend instance sees one set of
    // (key code, X modifier mask) pairs.
    static std::set<std::pair<std::uint8_t, std::uint16_t>> held;
    return held;
}

// Lock, Mod2, Mod3 and Mod5 are masked off a press's state, so CapsLock, and NumLock where it is
// Mod2, never stop a match.
constexpr std::uint16_t kRelevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

// A fixed lookup; codes missing from the table, such as 0x0A or 0x34, give none, which makes
// registerHotKey refuse.
std::optional<std::uint32_t> QuilX11HotkeyBackend::keysymFor(std::uint32_t keyCode) {
    static const std::map<std::uint32_t, std::uint32_t> table = {
        {0x00, 'a'}, {0x01, 's'}, {0x02, 'd'}, {0x03, 'f'}, {0x04, 'h'}, {0x05, 'g'}, {0x06, 'z'}, {0x07, 'x'},
        {0x08, 'c'}, {0x09, 'v'}, {0x0B, 'b'}, {0x0C, 'q'}, {0x0D, 'w'}, {0x0E, 'e'}, {0x0F, 'r'}, {0x10, 'y'},
        {0x11, 't'}, {0x12, '1'}, {0x13, '2'}, {0x14, '3'}, {0x15, '4'}, {0x16, '6'}, {0x17, '5'}, {0x18, '='},
        {0x19, '9'}, {0x1A, '7'}, {0x1B, '-'}, {0x1C, '8'}, {0x1D, '0'}, {0x1E, ']'}, {0x1F, 'o'}, {0x20, 'u'},
        {0x21, '['}, {0x22, 'i'}, {0x23, 'p'}, {0x24, 0xff0d /* Return */}, {0x25, 'l'}, {0x26, 'j'},
        {0x27, '\''}, {0x28, 'k'}, {0x29, ';'}, {0x2A, '\\'}, {0x2B, ','}, {0x2C, '/'}, {0x2D, 'n'}, {0x2E, 'm'},
        {0x2F, '.'}, {0x30, 0xff09 /* Tab */}, {0x31, ' '}, {0x32, '`'}, {0x33, 0xff08 /* BackSpace */},
        {0x35, 0xff1b /* Escape */}, {0x60, 0xffc2 /* F5 */}, {0x61, 0xffc3}, {0x62, 0xffc4}, {0x63, 0xffc0 /* F3 */},
        {0x64, 0xffc5 /* F8 */}, {0x65, 0xffc6}, {0x67, 0xffc8 /* F11 */}, {0x6D, 0xffc7 /* F10 */},
        {0x6F, 0xffc9 /* F12 */}, {0x73, 0xff50 /* Home */}, {0x74, 0xff55 /* Prior */}, {0x75, 0xffff /* Delete */},
        {0x76, 0xffc1 /* F4 */}, {0x77, 0xff57 /* End */}, {0x78, 0xffbf /* F2 */}, {0x79, 0xff56 /* Next */},
        {0x7A, 0xffbe /* F1 */}, {0x7B, 0xff51 /* Left */}, {0x7C, 0xff53 /* Right */}, {0x7D, 0xff54 /* Down */},
        {0x7E, 0xff52 /* Up */},
    };
    auto it = table.find(keyCode);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Example: command plus shift gives Control (4) | Shift (1) = 5; bits beyond the four flags add
// nothing.
std::uint16_t QuilX11HotkeyBackend::x11Modifiers(std::uint32_t carbonModifiers) {
    std::uint16_t mask = 0;
    if (carbonModifiers & QuilHotkeyDescriptor::commandFlag) mask |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & QuilHotkeyDescriptor::shiftFlag) mask |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & QuilHotkeyDescriptor::optionFlag) mask |= XCB_MOD_MASK_1;
    if (carbonModifiers & QuilHotkeyDescriptor::controlFlag) mask |= XCB_MOD_MASK_4;
    return mask;
}

// root_ stays 0 off X11, which makes registration refuse and the filter match nothing; the filter
// is installed only when an application object exists.
QuilX11HotkeyBackend::QuilX11HotkeyBackend() : root_(x11::rootWindow()) {
    if (auto* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

QuilX11HotkeyBackend::~QuilX11HotkeyBackend() {
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    // Releases every grab this instance still holds on the server.
    for (const auto& [registration, grab] : grabs_) ungrab(grab);
}

void QuilX11HotkeyBackend::installHandler(Handler handler) { handler_ = std::move(handler); }

std::optional<QuilHotkeyBackend::Registration> QuilX11HotkeyBackend::registerHotKey(std::uint32_t keyCode,
                                                                                   std::uint32_t carbonModifiers,
                                                                                   QuilHotkeyID id) {
    xcb_connection_t* c = x11::connection();
    const auto keysym = keysymFor(keyCode);
    // No connection, no root window or no keysym for the key code: refused before any request is
    // sent.
    if (!c || !root_ || !keysym) return std::nullopt;
    const auto keycodes = x11::keyCodesFor(*keysym);
    if (keycodes.empty()) return std::nullopt;
    // Only the first key code for the keysym is grabbed, so other key codes producing the same
    // symbol do not match.
    const Grab grab{keycodes.front(), x11Modifiers(carbonModifiers), id};
    // A pair this program already holds, through any backend instance, is refused here because the
    // server would accept it again.
    if (heldCombinations().count({grab.keycode, grab.modifiers})) return std::nullopt;

    const std::uint16_t numLock = x11::numLockMask();
    // With NumLock on Mod2, Control+A is grabbed as Control, Control|Lock, Control|Mod2 and
    // Control|Lock|Mod2.
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
    // All four requests go out before any is checked, so the waits for their replies overlap
    // instead of running one after another.
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(c, 1, root_, static_cast<std::uint16_t>(grab.modifiers | variants[i]),
                                          grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool refused = false;
    for (auto cookie : cookies) {
        // BadAccess: another client holds the combination.
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    // Any refusal undoes the whole set, so a combination is held in all four lock states or in
    // none.
    if (refused) {
        ungrab(grab);
        return std::nullopt;
    }
    heldCombinations().insert({grab.keycode, grab.modifiers});
    // Registration numbers start at 1 and only grow, so this instance never reuses a released
    // number.
    const Registration registration = nextRegistration_++;
    grabs_.emplace(registration, grab);
    return registration;
}

// Ungrab requests need no reply, so they are sent unchecked and flushed at once.
void QuilX11HotkeyBackend::ungrab(const Grab& grab) {
    xcb_connection_t* c = x11::connection();
    if (!c || !root_) return;
    const std::uint16_t numLock = x11::numLockMask();
    for (std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)})
        xcb_ungrab_key(c, grab.keycode, root_, static_cast<std::uint16_t>(grab.modifiers | extra));
    xcb_flush(c);
}

void QuilX11HotkeyBackend::unregisterHotKey(Registration registration) {
    auto it = grabs_.find(registration);
    if (it == grabs_.end()) return;
    ungrab(it->second);
    // The pair is read from the entry before grabs_.erase invalidates the iterator.
    heldCombinations().erase({it->second.keycode, it->second.modifiers});
    grabs_.erase(it);
}

bool QuilX11HotkeyBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only XCB events are looked at, and nothing is consumed while no handler is installed.
    if (eventType != "xcb_generic_event_t" || !message || !handler_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The mask drops the bit the server sets on events that clients send.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // The grabs are on the root window, so presses reported for any other window belong to the
    // application.
    if (press->event != root_) return false;
    const std::uint16_t modifiers = press->state & kRelevantModifiers;
    // The first grab with the same key code and modifiers wins; the event is consumed only when
    // the handler answers kNoErr, otherwise it goes on to Qt.
    for (const auto& [registration, grab] : grabs_)
        if (grab.keycode == press->detail && grab.modifiers == modifiers)
            return handler_(grab.id) == QuilGlobalHotkeyManager::kNoErr;
    return false;
}

}  // namespace quil

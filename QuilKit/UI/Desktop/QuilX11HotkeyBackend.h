#pragma once
// System-wide hot keys on X11: a passive key grab on the root window for each combination, made
// four times so that NumLock and CapsLock do not matter, on Qt's own display connection. Presses
// are picked out of Qt's event stream by a native event filter on the interface thread; presses of
// other keys pass on untouched. A combination that another client (or this program) has grabbed
// already, or a key that the keyboard map lacks, is refused.
#include "QuilKit/UI/Desktop/QuilGlobalHotkeyManager.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <map>
#include <optional>

namespace quil {

class QuilX11HotkeyBackend final : public QuilHotkeyBackend, public QAbstractNativeEventFilter {
public:
    QuilX11HotkeyBackend();
    ~QuilX11HotkeyBackend() override;

    void installHandler(Handler handler) override;
    std::optional<Registration> registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers,
                                               QuilHotkeyID id) override;
    void unregisterHotKey(Registration registration) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X key symbol of a key in the suite's (Mac ANSI) virtual key codes; none for keys
    // without one here.
    static std::optional<std::uint32_t> keysymFor(std::uint32_t keyCode);
    // Command: Control, Shift: Shift, Option: Mod1 (Alt), Control: Mod4 (Super); other bits are ignored.
    static std::uint16_t x11Modifiers(std::uint32_t carbonModifiers);

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        QuilHotkeyID id;
    };
    void ungrab(const Grab& grab);

    Handler handler_;
    std::map<Registration, Grab> grabs_;
    Registration nextRegistration_ = 1;
    std::uint32_t root_ = 0;
};

}  // namespace quil

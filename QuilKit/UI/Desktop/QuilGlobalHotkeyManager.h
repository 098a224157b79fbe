#pragma once
// System-wide keyboard shortcuts: combinations that run an action of the program even while
// another program has the keyboard focus. Each registration gets the next id (from 1, never
// reused in the process, a refused registration consuming its id as well); a press runs its
// action on the interface thread, after the press has been answered.
//
// The shortcuts go through a backend: X11 key grabs on the root window (QuilX11HotkeyBackend);
// elsewhere (Wayland, offscreen) every registration is refused and the program runs without them.
//
//   QuilGlobalHotkeyManager hotkeys;  // lives as long as the program
//   hotkeys.registerHotkey({15, QuilHotkeyDescriptor::cmdOptionFlag}, [&] { toggleHud(); });  // Ctrl+Alt+R
#include "QuilKit/UI/Desktop/QuilHotkeyDescriptor.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quil {

// The kit's mark on its hot keys and the number of one of them.
struct QuilHotkeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const QuilHotkeyID&) const = default;
};

class QuilHotkeyBackend {
public:
    using Registration = std::uint64_t;
    // Called for a press with the identifier given at registration, or none when the press could
    // not be read; answers QuilGlobalHotkeyManager::kNoErr when it took the press.
    using Handler = std::function<int(const std::optional<QuilHotkeyID>& pressed)>;

    virtual ~QuilHotkeyBackend() = default;
    // Replaces the handler; none stops delivery.
    virtual void installHandler(Handler handler) = 0;
    // None when the system refused the combination (taken, or no such key here).
    virtual std::optional<Registration> registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers,
                                                       QuilHotkeyID id) = 0;
    virtual void unregisterHotKey(Registration registration) = 0;

    // X11 grabs on the xcb platform, a backend that refuses everything elsewhere.
    static std::unique_ptr<QuilHotkeyBackend> forCurrentPlatform();
};

class QuilGlobalHotkeyManager : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint32_t kSignature = ('Q' << 24) | ('U' << 16) | ('I' << 8) | 'L';
    static constexpr int kNoErr = 0;
    static constexpr int kEventNotHandledErr = -9874;

    explicit QuilGlobalHotkeyManager(std::unique_ptr<QuilHotkeyBackend> backend = QuilHotkeyBackend::forCurrentPlatform(),
                                     QObject* parent = nullptr);
    // Unregisters everything and detaches from the backend; actions still queued do not run.
    ~QuilGlobalHotkeyManager() override;

    // The id of the new hot key, or none when it was refused.
    std::optional<std::uint32_t> registerHotkey(const QuilHotkeyDescriptor& descriptor, std::function<void()> action);
    void unregister(std::uint32_t id);
    void unregisterAll();

    // A press from the backend: the kit's own are queued for the interface thread and answered
    // kNoErr; anything else is answered kEventNotHandledErr and left to others.
    int handleHotKeyEvent(const std::optional<QuilHotkeyID>& pressed);

    std::uint64_t nextID() const { return nextID_; }
    bool isRegistered(std::uint32_t id) const { return handlers_.count(id) > 0; }

private:
    std::unique_ptr<QuilHotkeyBackend> backend_;
    std::uint64_t nextID_ = 1;
    std::map<std::uint32_t, QuilHotkeyBackend::Registration> hotKeyRefs_;
    std::map<std::uint32_t, std::function<void()>> handlers_;
};

}  // namespace quil

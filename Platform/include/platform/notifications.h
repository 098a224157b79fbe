#pragma once
// Notifications between programs of the suite (the macOS distributed notification centre).
// On Linux they are D-Bus signals on the session bus: object /com/nivaro/Suite, interface
// com.nivaro.Suite, member Notification(s name, s object), broadcast. Observers match on the
// interface and member from any sender and accept a signal only when the bus says its sender
// runs as our own uid. "Is <app> running" is the ownership of "com.nivaro.<lower-case app>".
// With no session bus, posting does nothing and observing reports that it could not start.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "com.nivaro." + the application's name in lower case (ASCII), e.g. "com.nivaro.hivelo".
std::string suiteBusName(std::string_view applicationName);

// Whether a signal is accepted: its sender's uid is known and equal to ours.
bool acceptNotificationSender(std::optional<std::uint32_t> senderUid, std::uint32_t ownUid);

// Removes its match rule when destroyed; after the destructor returns the handler is not
// running and is never called again.
class NotificationSubscription {
public:
    virtual ~NotificationSubscription() = default;
};

class Notifications {
public:
    // The object is none when the signal carried an empty object text (D-Bus has no "no string").
    // Called on the backend's own bus thread, never on the caller's.
    using Handler = std::function<void(const std::string& name, const std::optional<std::string>& object)>;

    virtual ~Notifications() = default;

    // Broadcasts at once. Returns false (and does nothing) when there is no session bus or the
    // bus refused the message.
    virtual bool post(std::string_view name, std::optional<std::string_view> object = std::nullopt) = 0;

    // Starts listening for `name`. None when it could not start (no session bus, the match was
    // refused); `whyNot`, when given, then receives the reason.
    virtual std::unique_ptr<NotificationSubscription> observe(std::string name, Handler handler,
                                                              std::string* whyNot = nullptr) = 0;

    // Whether some connection owns the well-known bus name. False without a bus.
    virtual bool isNameOwned(std::string_view busName) = 0;

    // Takes the bus name for this process's lifetime (without replacing an owner). False when
    // someone else owns it or there is no bus.
    virtual bool claimName(std::string_view busName) = 0;
};

// The process-wide backend (the session bus unless a test put a fake in place).
Notifications& notifications();

}  // namespace platform
